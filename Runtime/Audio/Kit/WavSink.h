#pragma once
#include "Runtime/Audio/Kit/AudioSink.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto::AudioKit {

// Records the mix as 16-bit stereo PCM. The owner pulls frames with Advance
// (the player once per frame, tests as they need), so the recording is the
// same on every run. With a path, Stop writes a WAVE file there.
class WavSink final : public AudioSink {
public:
    explicit WavSink(std::string path = {});
    ~WavSink() override;

    bool HasDevice() const override { return false; }
    bool Start(Mixer& mixer, int32_t sampleRate, uint32_t blockFrames) override;
    void Stop() override;

    // Mixes and records frames now; nothing when not started.
    void Advance(uint64_t frames);

    // Interleaved left/right samples recorded so far.
    std::vector<int16_t> GetSamples();
    uint64_t GetFrameCount();
    // The rate the mixer was started at (44,100 Hz before a start).
    int32_t GetSampleRate();
    // Writes what was recorded as a WAVE file; false when the file cannot be written.
    bool WriteFile(const std::string& path);
    // True once Stop could not write the file at the path (reported then).
    bool HasWriteFailed();

private:
    std::string m_Path;
    Mutex m_Lock;
    Mixer* m_Mixer = nullptr;
    int32_t m_SampleRate = 44100;
    uint32_t m_BlockFrames = 1024;
    std::vector<float> m_Block;
    std::vector<int16_t> m_Samples;
    bool m_WriteFailed = false;
};

} // namespace Velto::AudioKit
