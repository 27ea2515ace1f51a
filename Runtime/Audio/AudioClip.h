#pragma once
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/StreamReadTransfer.h"

#include <cstdint>
#include <vector>

namespace Velto {

// How a clip's data becomes a kit sound.
enum AudioClipLoadType : int32_t {
    kAudioClipDecompressOnLoad = 0,   // decoded whole at load
    kAudioClipCompressedInMemory = 1, // kept encoded in memory
    kAudioClipStreamFromDisk = 2,     // read from the streamed-resource file
};

// One sound of a software stream with the voice that last played it.
struct AudioClipStreamInstance {
    AudioKit::Sound* sound = nullptr;
    AudioKit::Channel channel;
};

// A sound asset: an encoded audio file (WAV, AIFF, MP3 or a tracker module)
// read from a serialized file, or a range of its streamed-resource file. Once
// read it becomes one kit sound that hands paused voices to audio sources.
// Main thread, except AfterDataRead (the loading thread, before the clip is
// visible to anything else).
class AudioClip final : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(AudioClip, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    AudioClip(AllocatorLabel label, ObjectCreationMode mode);

    void AfterDataRead() override;
    // Makes the sound, unless the loading thread made it already (mode bit 2).
    void ActivateAfterLoad(int loadMode) override;

    // (Re)makes the sound; false when none could be made.
    bool LoadSound();
    // Stops and releases every kit sound of the clip.
    void ReleaseSounds();
    // After a restart of the kit: a clip whose data was freed is read again from its file.
    void ReloadSound();
    // A new paused voice of the sound in the clip's 2D or 3D mode; null when none.
    AudioKit::Channel CreateChannel();

    int32_t GetFrequency() const { return m_Frequency; }
    int32_t GetChannelCount() const { return m_ChannelCount; }
    int32_t GetBitsPerSample() const { return m_BitsPerSample; }
    // Seconds; 0 without a sound.
    float GetLength() const;
    // The kept encoded bytes of a clip kept compressed in memory, else 0.
    size_t GetRuntimeMemorySize() const;

    // The kit's mode bits for the clip's sounds.
    uint32_t GetKitMode() const;
    bool Is3D() const { return m_3D; }
    AudioKit::Sound* GetSound() const { return m_Sound; }
    const std::vector<uint8_t>& GetAudioData() const { return m_AudioData; }
    const StreamedResource& GetStreamedResource() const { return m_StreamedResource; }
    size_t CountStreamInstances() const { return m_StreamInstances.size(); }

    // ---- Set-up by code that builds clips (the content tool and tests) ----
    void SetAudioData(std::vector<uint8_t> data) { m_AudioData = std::move(data); }
    void SetType(int32_t type) { m_Type = type; }
    void Set3D(bool is3D) { m_3D = is3D; }
    void SetUseHardware(bool useHardware) { m_UseHardware = useHardware; }
    void SetLoadType(AudioClipLoadType loadType) { m_LoadType = loadType; }

protected:
    ~AudioClip() override;

private:
    AudioKit::CreateSoundExInfo FillCreateInfo() const;
    // A new kit sound from the streamed file or the data; frees decoded data.
    AudioKit::Sound* CreateSound();
    // Whether the streamed range lies inside its file; logs once when not.
    bool CheckStreamedRange() const;
    // For a clip without bytes of its own, the streamed-resource range it
    // plays from. False (logged) when the bytes cannot be had: the range
    // cannot be read, or the bytes were freed after decoding.
    bool GetBytesToWrite(std::vector<uint8_t>& outStreamedBytes) const;
    void ReadFormat();
    AudioKit::Channel CreatePooledStreamChannel();
    bool IsStream() const { return (GetKitMode() & AudioKit::kModeCreateStream) != 0; }

    int32_t m_Frequency = 0;
    int32_t m_Type = 0;                  // "m_Type": the kit's sound type
    int32_t m_Format = 0;                // "m_Format": the kit's sample format
    int32_t m_ChannelCount = 0;
    bool m_3D = true;                    // "m_3D"
    bool m_UseHardware = false;          // "m_UseHardware"
    int32_t m_BitsPerSample = 0;
    std::vector<uint8_t> m_AudioData;    // "m_AudioData"
    int32_t m_LoadType = kAudioClipDecompressOnLoad;   // "m_Stream"
    StreamedResource m_StreamedResource;
    AudioKit::Sound* m_Sound = nullptr;
    std::vector<AudioClipStreamInstance> m_StreamInstances;
};

} // namespace Velto
