/*
 * Records the mixer's output as interleaved 16-bit stereo. Start binds the mixer, sizes a float
 * block buffer and clears earlier samples. Each Advance pulls frames block by block through
 * Mixer::Mix and converts them with FloatToPCM16. Stop unbinds the mixer and writes a WAVE file
 * when a path was given. Every member access holds m_Lock, so readers on other threads see whole
 * blocks.
 */
#include "Runtime/Audio/Kit/WavSink.h"

#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/WavFormat.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto::AudioKit {

WavSink::WavSink(std::string path) : m_Path(std::move(path))
{
}

WavSink::~WavSink()
{
    Stop();
}

bool WavSink::Start(Mixer& mixer, int32_t sampleRate, uint32_t blockFrames)
{
    Mutex::AutoLock lock(m_Lock);
    m_Mixer = &mixer;
    m_SampleRate = sampleRate;
    // A block length of zero becomes one, so Advance always makes progress.
    m_BlockFrames = std::max<uint32_t>(blockFrames, 1);
    m_Block.assign(static_cast<size_t>(m_BlockFrames) * 2, 0.0f);
    // Each Start begins a new recording rather than appending to the last one.
    m_Samples.clear();
    return true;
}

void WavSink::Stop()
{
    bool wasStarted = false;
    {
        Mutex::AutoLock lock(m_Lock);
        wasStarted = m_Mixer != nullptr;
        m_Mixer = nullptr;
    }
    // Only a sink that was started writes, so a second Stop, or the destructor after one, does not
    // rewrite the file.
    if (wasStarted && !m_Path.empty() && !WriteFile(m_Path)) {
        VELTO_ERROR("Could not write the audio recording to %s", m_Path.c_str());
        Mutex::AutoLock lock(m_Lock);
        m_WriteFailed = true;
    }
}

bool WavSink::HasWriteFailed()
{
    Mutex::AutoLock lock(m_Lock);
    return m_WriteFailed;
}

void WavSink::Advance(uint64_t frames)
{
    Mutex::AutoLock lock(m_Lock);
    while (m_Mixer != nullptr && frames > 0) {
        // Large requests are split into blocks; 2500 frames with 1024-frame blocks mix 1024, 1024
        // and then 452.
        const uint32_t block = static_cast<uint32_t>(std::min<uint64_t>(frames, m_BlockFrames));
        m_Mixer->Mix(m_Block.data(), block);
        for (uint32_t i = 0; i < block * 2; ++i)
            m_Samples.push_back(FloatToPCM16(m_Block[i]));
        frames -= block;
    }
}

std::vector<int16_t> WavSink::GetSamples()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Samples;
}

uint64_t WavSink::GetFrameCount()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Samples.size() / 2;
}

int32_t WavSink::GetSampleRate()
{
    Mutex::AutoLock lock(m_Lock);
    return m_SampleRate;
}

bool WavSink::WriteFile(const std::string& path)
{
    Mutex::AutoLock lock(m_Lock);
    // Two bytes per sample; the size is truncated to 32 bits, as the header's field holds.
    const uint32_t dataBytes = static_cast<uint32_t>(m_Samples.size() * sizeof(int16_t));
    std::vector<uint8_t> bytes = MakeWavHeader(m_SampleRate, 2, dataBytes);
    for (int16_t sample : m_Samples) {
        bytes.push_back(static_cast<uint8_t>(sample & 0xff));
        // The sample is cast to unsigned before shifting, so the high byte of a negative sample
        // comes out as its two's-complement bits.
        bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(sample) >> 8) & 0xff));
    }
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}

} // namespace Velto::AudioKit
