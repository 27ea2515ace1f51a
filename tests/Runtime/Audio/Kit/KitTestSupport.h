#pragma once
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/Audio/Kit/WavFormat.h"
#include "Runtime/Audio/Kit/WavSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// A software kit system on a WAV sink that the test advances by hand, and
// sounds made from sample values.
namespace Velto::Testing {

// The bytes of a 16-bit PCM WAVE file of the given frames (interleaved when stereo).
inline std::vector<uint8_t> MakeWavBytes(const std::vector<float>& samples, int32_t channels, int32_t rate)
{
    std::vector<uint8_t> bytes =
        AudioKit::MakeWavHeader(rate, channels, static_cast<uint32_t>(samples.size() * sizeof(int16_t)));
    for (float sample : samples) {
        const uint16_t value = static_cast<uint16_t>(AudioKit::FloatToPCM16(sample));
        bytes.push_back(static_cast<uint8_t>(value & 0xff));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

class KitFixture {
public:
    explicit KitFixture(int32_t sampleRate = 44100, int32_t voices = 100)
    {
        auto sink = std::make_unique<AudioKit::WavSink>();
        m_Sink = sink.get();
        m_System = std::make_unique<AudioKit::SoftwareSystem>(std::move(sink));
        EXPECT_EQ(m_System->setSoftwareFormat(sampleRate), AudioKit::kOK);
        EXPECT_EQ(m_System->init(voices, 0, nullptr), AudioKit::kOK);
    }

    AudioKit::SoftwareSystem& System() { return *m_System; }
    AudioKit::WavSink& Sink() { return *m_Sink; }

    // A sound of the values (mono unless channels is 2), at rate Hz.
    AudioKit::Sound* MakeSound(const std::vector<float>& samples, uint32_t mode = AudioKit::kModeLoopOff,
                               int32_t channels = 1, int32_t rate = 44100)
    {
        m_Encoded = MakeWavBytes(samples, channels, rate);
        AudioKit::CreateSoundExInfo info {};
        info.cbsize = sizeof(info);
        info.length = static_cast<uint32_t>(m_Encoded.size());
        AudioKit::Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(m_Encoded.data()),
                                        mode | AudioKit::kModeOpenMemory, &info, &sound),
                  AudioKit::kOK);
        return sound;
    }
    AudioKit::Sound* MakeConstantSound(float value, uint32_t frames, uint32_t mode = AudioKit::kModeLoopOff)
    {
        return MakeSound(std::vector<float>(frames, value), mode);
    }

    AudioKit::Channel Play(AudioKit::Sound* sound, bool paused = false)
    {
        AudioKit::Channel channel;
        EXPECT_EQ(m_System->playSound(-1, sound, paused, &channel), AudioKit::kOK);
        return channel;
    }

    uint64_t Clock()
    {
        uint32_t hi = 0;
        uint32_t lo = 0;
        m_System->getDSPClock(&hi, &lo);
        return (static_cast<uint64_t>(hi) << 32) | lo;
    }

    // The index of the first recorded frame whose left or right sample is not 0; -1 when none.
    int64_t FirstSoundingFrame()
    {
        const std::vector<int16_t> samples = m_Sink->GetSamples();
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0)
                return static_cast<int64_t>(i / 2);
        return -1;
    }

private:
    AudioKit::WavSink* m_Sink = nullptr;
    std::unique_ptr<AudioKit::SoftwareSystem> m_System;
    std::vector<uint8_t> m_Encoded;
};

} // namespace Velto::Testing
