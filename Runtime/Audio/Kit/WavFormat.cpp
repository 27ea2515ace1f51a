/*
 * Provides the WAVE helpers the kit needs. DecodeWav checks the RIFF/WAVE signature and hands
 * decoding to libsndfile. MakeWavHeader builds a 16-bit PCM header, and FloatToPCM16 converts
 * mixed float samples into that header's sample format.
 */
#include "Runtime/Audio/Kit/WavFormat.h"

#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SndFileDecoder.h"

#include <cmath>
#include <cstring>

namespace Velto::AudioKit {

namespace {

constexpr uint16_t kWaveFormatPCM = 1;

// Writes little-endian; 0x12345678 becomes the bytes 78 56 34 12.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

std::unique_ptr<SoundData> DecodeWav(const uint8_t* bytes, size_t size)
{
    // The signature is checked here, so non-WAVE bytes never reach libsndfile.
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return nullptr;
    return DecodeWithSndFile(bytes, size, SndFileContainer::kWave);
}

std::vector<uint8_t> MakeWavHeader(int32_t sampleRate, int32_t channels, uint32_t dataBytes)
{
    std::vector<uint8_t> header;
    header.reserve(44);
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own field: 44 header bytes minus 8, plus the data.
    PutU32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(header, 16);
    PutU16(header, kWaveFormatPCM);
    PutU16(header, static_cast<uint16_t>(channels));
    PutU32(header, static_cast<uint32_t>(sampleRate));
    // Byte rate for two-byte samples; 44100 Hz stereo gives 176400, and the block align below
    // gives 4.
    PutU32(header, static_cast<uint32_t>(sampleRate * channels * 2));
    PutU16(header, static_cast<uint16_t>(channels * 2));
    PutU16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutU32(header, dataBytes);
    return header;
}

int16_t FloatToPCM16(float sample)
{
    // This test also catches NaN, which returns 0, while minus infinity and values at or below -1
    // clamp to -32767.
    if (!(sample > -1.0f))
        return sample < 0.0f ? -32767 : 0;
    if (sample >= 1.0f)
        return 32767;
    // Scaled by 32767 so both signs share one range; 0.5 gives lround(16383.5) = 16384.
    return static_cast<int16_t>(std::lround(sample * 32767.0f));
}

} // namespace Velto::AudioKit
