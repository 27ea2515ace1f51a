#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Velto::AudioKit {
class WavSink;
}

namespace Velto {

// Where the player's sound goes, as chosen on the command line.
enum class AudioOutputKind {
    kNull,   // no device; the mix clock follows real time
    kSdl,    // the system's audio device
    kWav,    // a 16-bit stereo WAVE recording, advanced one frame period per frame
};

// Parses "null", "sdl" or "wav:FILE"; false for anything else (or an empty file name).
bool ParseAudioOutput(const std::string& text, AudioOutputKind& outKind, std::string& outPath);

// Installs the audio kit factory for the chosen output before the engine
// starts, and for a recording moves it on by one frame period after each
// frame, so that its length follows the number of frames run. Main thread.
class AudioOutput {
public:
    AudioOutput(AudioOutputKind kind, std::string wavPath);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void AdvanceFrame(double framePeriod);
    // True when the recording was to be written and could not be (reported
    // when it failed); valid once the engine's clean-up has stopped the audio.
    bool HasRecordingFailed() const;

private:
    AudioOutputKind m_Kind;
    std::unique_ptr<AudioKit::WavSink> m_Recording;   // the kit holds a forwarder to it
    double m_RecordedSeconds = 0.0;
    uint64_t m_RecordedFrames = 0;
};

} // namespace Velto
