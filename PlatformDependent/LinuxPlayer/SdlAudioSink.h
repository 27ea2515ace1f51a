#pragma once
#include "Runtime/Audio/Kit/AudioSink.h"

#include <cstdint>

namespace Velto {

struct SdlEntryPoints;

// The audio kit's output on the system's audio device through SDL2: SDL's
// audio thread pulls float stereo blocks from the mixer. Without a usable
// device it reports none, and the kit falls back to its no-sound output.
class SdlAudioSink final : public AudioKit::AudioSink {
public:
    SdlAudioSink();
    ~SdlAudioSink() override;

    bool HasDevice() const override { return m_HasDevice; }
    bool NeedsDevice() const override { return true; }
    bool Start(AudioKit::Mixer& mixer, int32_t sampleRate, uint32_t blockFrames) override;
    void Stop() override;

private:
    static void Pull(void* sink, uint8_t* stream, int length);

    const SdlEntryPoints* m_Sdl = nullptr;   // null when SDL2 could not be loaded
    bool m_SubsystemStarted = false;
    bool m_HasDevice = false;
    uint32_t m_Device = 0;
    AudioKit::Mixer* m_Mixer = nullptr;
};

} // namespace Velto
