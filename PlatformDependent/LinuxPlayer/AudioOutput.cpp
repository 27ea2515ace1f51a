/*
 * Chooses where the engine's mixed sound goes and keeps a WAVE recording in step with the frames
 * run. ParseAudioOutput turns the command-line text into a kind and, for a recording, a file path.
 * The constructor installs an audio kit factory that builds a SoftwareSystem with an SDL sink, a
 * forwarder to this object's recording, or no sink for null; the destructor removes that factory.
 * AdvanceFrame then moves the recording on by whole sample frames after each engine frame.
 */
#include "PlatformDependent/LinuxPlayer/AudioOutput.h"

#include "PlatformDependent/LinuxPlayer/SdlAudioSink.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/Audio/Kit/WavSink.h"

#include <cmath>

namespace Velto {

namespace {

// The kit owns its sink; the recording stays with the shell, which advances
// it, so the kit gets this stand-in that forwards to it.
class RecordingForwarder final : public AudioKit::AudioSink {
public:
    explicit RecordingForwarder(AudioKit::WavSink& recording) : m_Recording(recording) {}
    bool HasDevice() const override { return false; }
    // Start and Stop pass straight through, so the kit starts and stops the recording while only
    // AdvanceFrame moves it forward.
    bool Start(AudioKit::Mixer& mixer, int32_t sampleRate, uint32_t blockFrames) override
    {
        return m_Recording.Start(mixer, sampleRate, blockFrames);
    }
    void Stop() override { m_Recording.Stop(); }

private:
    AudioKit::WavSink& m_Recording;
};

} // namespace

bool ParseAudioOutput(const std::string& text, AudioOutputKind& outKind, std::string& outPath)
{
    // Cleared first, so the path is empty for "null", "sdl" and for rejected text.
    outPath.clear();
    if (text == "null") {
        outKind = AudioOutputKind::kNull;
        return true;
    }
    if (text == "sdl") {
        outKind = AudioOutputKind::kSdl;
        return true;
    }
    // The prefix must be followed by at least one character: "wav:out.wav" gives the path
    // "out.wav", while "wav:" alone is rejected.
    if (text.rfind("wav:", 0) == 0 && text.size() > 4) {
        outKind = AudioOutputKind::kWav;
        outPath = text.substr(4);
        return true;
    }
    return false;
}

AudioOutput::AudioOutput(AudioOutputKind kind, std::string wavPath) : m_Kind(kind)
{
    if (kind == AudioOutputKind::kWav)
        m_Recording = std::make_unique<AudioKit::WavSink>(std::move(wavPath));
    // A plain pointer is captured because the factory cannot own the recording; it is null for
    // every kind but kWav, the only branch that uses it.
    AudioKit::WavSink* recording = m_Recording.get();
    SetAudioKitFactory([kind, recording](std::unique_ptr<AudioKit::System>& outSystem) {
        std::unique_ptr<AudioKit::AudioSink> sink;
        // For kNull no branch matches and the SoftwareSystem is built with an empty sink.
        if (kind == AudioOutputKind::kSdl)
            sink = std::make_unique<SdlAudioSink>();
        else if (kind == AudioOutputKind::kWav)
            sink = std::make_unique<RecordingForwarder>(*recording);
        outSystem = std::make_unique<AudioKit::SoftwareSystem>(std::move(sink));
        return AudioKit::kOK;
    });
}

AudioOutput::~AudioOutput()
{
    // An empty factory uninstalls this one, so no system is built later with a forwarder to the
    // recording this object frees.
    SetAudioKitFactory({});
}

bool AudioOutput::HasRecordingFailed() const
{
    return m_Recording != nullptr && m_Recording->HasWriteFailed();
}

void AudioOutput::AdvanceFrame(double framePeriod)
{
    if (m_Recording == nullptr)
        return;
    // Whole output frames for the time run so far, so that no rounding adds up.
    m_RecordedSeconds += framePeriod;
    // Example at 48000 Hz with a 1/144 s frame: the first frame gives round(333.3) = 333, the
    // second round(666.7) = 667, so it advances 334.
    const uint64_t due = static_cast<uint64_t>(std::llround(m_RecordedSeconds * m_Recording->GetSampleRate()));
    // Advance only gets a positive count; when due does not pass the frames already counted,
    // nothing is added this frame.
    if (due > m_RecordedFrames)
        m_Recording->Advance(due - m_RecordedFrames);
    m_RecordedFrames = due;
}

} // namespace Velto
