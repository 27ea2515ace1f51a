#pragma once
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/Audio/Kit/WavFormat.h"
#include "Runtime/Audio/Kit/WavSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// How an AIFF fixture stores its samples.
struct AiffLayout {
    int bits = 16;          // 8, 16, 24 or 32
    bool aifc = false;      // an AIFF-C file ("NONE", or "sowt" when littleEndian)
    bool littleEndian = false;
};

// The 10 bytes of an 80-bit extended float of a positive rate.
inline void AppendExtended(std::vector<uint8_t>& out, double rate)
{
    int exponent = 0;
    const double fraction = std::frexp(rate, &exponent);   // rate = fraction * 2^exponent, fraction in [0.5, 1)
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
    const int biased = exponent - 1 + 16383;
    out.push_back(static_cast<uint8_t>(biased >> 8));
    out.push_back(static_cast<uint8_t>(biased));
    for (int i = 7; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(mantissa >> (8 * i)));
}

// The bytes of an AIFF (or AIFF-C) file of the given frames (interleaved when stereo).
inline std::vector<uint8_t> MakeAiffBytes(const std::vector<float>& samples, int32_t channels, double rate,
                                          const AiffLayout& layout = {})
{
    auto put32 = [](std::vector<uint8_t>& out, uint32_t value) {
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const int bytesPerSample = layout.bits / 8;
    std::vector<uint8_t> comm;
    comm.push_back(0);
    comm.push_back(static_cast<uint8_t>(channels));
    put32(comm, static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels)));
    comm.push_back(0);
    comm.push_back(static_cast<uint8_t>(layout.bits));
    AppendExtended(comm, rate);
    if (layout.aifc) {
        const char* compression = layout.littleEndian ? "sowt" : "NONE";
        comm.insert(comm.end(), compression, compression + 4);
        comm.insert(comm.end(), {0, 0});   // an empty name
    }
    std::vector<uint8_t> ssnd(8, 0);   // offset and block size 0
    for (float sample : samples) {
        const double scaled = std::clamp(static_cast<double>(sample), -1.0, 1.0) * 2147483647.0;
        const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(std::lround(scaled)));
        uint8_t word[4];
        for (int i = 0; i < bytesPerSample; ++i)
            word[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        for (int i = 0; i < bytesPerSample; ++i)
            ssnd.push_back(word[layout.littleEndian ? bytesPerSample - 1 - i : i]);
    }
    std::vector<uint8_t> file {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', layout.aifc ? uint8_t('C') : uint8_t('F')};
    for (const auto& [id, body] : {std::pair<const char*, const std::vector<uint8_t>*> {"COMM", &comm},
                                   std::pair<const char*, const std::vector<uint8_t>*> {"SSND", &ssnd}}) {
        file.insert(file.end(), id, id + 4);
        put32(file, static_cast<uint32_t>(body->size()));
        file.insert(file.end(), body->begin(), body->end());
        if (body->size() % 2 != 0)
            file.push_back(0);
    }
    const uint32_t formSize = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + i] = static_cast<uint8_t>(formSize >> (24 - 8 * i));
    return file;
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
