#pragma once
#include "Runtime/Audio/Kit/AudioKit.h"

#include <atomic>
#include <memory>

namespace Velto::AudioKit {

class AudioSink;
class Mixer;

// The kit's system on our software mixer: float stereo at the software
// format's rate, up to init's channel count of voices, output through a sink.
// Calls before init that need a running system answer kErrUninitialized.
// Tests derive from it to make chosen calls fail.
class SoftwareSystem : public System {
public:
    // sink: where the mix goes; null means a timer-driven null sink.
    explicit SoftwareSystem(std::unique_ptr<AudioSink> sink);
    ~SoftwareSystem() override;

    Result getNumDrivers(int32_t* outCount) override;
    Result setOutput(int32_t outputType) override;
    Result getDriver(int32_t* outDriver) override;
    Result setDriver(int32_t driver) override;
    Result getDriverCaps(int32_t driver, uint32_t* outCaps, int32_t* outMinFrequency, int32_t* outMaxFrequency,
                         int32_t* outSpeakerMode) override;
    Result setSpeakerMode(int32_t speakerMode) override;
    Result setDSPBufferSize(uint32_t bufferLength, int32_t bufferCount) override;
    Result setSoftwareFormat(int32_t sampleRate) override;
    Result getSoftwareFormat(int32_t* outSampleRate) override;
    Result init(int32_t maxChannels, uint32_t flags, void* extraDriverData) override;
    Result setStreamBufferSize(uint32_t size, uint32_t timeUnit) override;
    Result setCallback(SystemCallback callback) override;
    Result set3DRolloffCallback(RolloffCallback callback) override;
    Result close() override;

    Result getMasterChannelGroup(ChannelGroup** outGroup) override;
    Result createChannelGroup(const char* name, ChannelGroup** outGroup) override;
    Result lockDSP() override;
    Result unlockDSP() override;
    Result getDSPClock(uint32_t* outHi, uint32_t* outLo) override;
    Result update() override;
    Result begin3DStep() override;
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) override;
    Result set3DListenerAttributes(int32_t listener, const Vector3f* position, const Vector3f* velocity,
                                   const Vector3f* forward, const Vector3f* up) override;
    Result createSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, Sound** outSound) override;
    Result playSound(int32_t channelIndex, Sound* sound, bool paused, Channel* outChannel) override;
    Result createDSPByType(int32_t type, DSP** outDSP) override;
    Result createReverb(Reverb** outReverb) override;

    // ---- Not kit calls: for the owner and tests ----
    Mixer& GetMixer() { return *m_Mixer; }
    AudioSink& GetSink() { return *m_Sink; }
    bool IsInitialized() const { return m_Initialized.load(); }
    int32_t GetSpeakerMode() const { return m_SpeakerMode; }
    uint32_t GetDSPBufferLength() const { return m_BufferLength; }

private:
    std::unique_ptr<Mixer> m_Mixer;
    std::unique_ptr<AudioSink> m_Sink;
    std::atomic<bool> m_Initialized {false};
    int32_t m_SpeakerMode = kSpeakerModeStereo;
    uint32_t m_BufferLength = 1024;
    int32_t m_BufferCount = 4;
    uint32_t m_StreamBufferSize = 16384;
    SystemCallback m_Callback = nullptr;
};

} // namespace Velto::AudioKit
