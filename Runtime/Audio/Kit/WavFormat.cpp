#include "Runtime/Audio/Kit/WavFormat.h"

#include "Runtime/Audio/Kit/Mixer.h"

#include <cmath>
#include <cstring>

namespace Velto::AudioKit {

namespace {

constexpr uint16_t kWaveFormatPCM = 1;
constexpr uint16_t kWaveFormatFloat = 3;

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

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

struct WavFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
};

// One sample of the data as a float in [-1, 1].
float ReadSample(const uint8_t* p, const WavFormat& format)
{
    if (format.tag == kWaveFormatFloat) {
        float value;
        std::memcpy(&value, p, sizeof(value));
        return std::isfinite(value) ? value : 0.0f;
    }
    switch (format.bits) {
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<int16_t>(ReadU16(p))) / 32768.0f;
    case 24: {
        const uint32_t bits = (static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 24);
        return static_cast<float>(static_cast<int32_t>(bits)) / 2147483648.0f;
    }
    default: return static_cast<float>(static_cast<int32_t>(ReadU32(p))) / 2147483648.0f;
    }
}

bool IsSupported(const WavFormat& format)
{
    if (format.channels < 1 || format.channels > 2 || format.sampleRate == 0 || format.sampleRate > 768000)
        return false;
    if (format.tag == kWaveFormatFloat)
        return format.bits == 32;
    return format.tag == kWaveFormatPCM &&
           (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
}

} // namespace

std::unique_ptr<SoundData> DecodeWav(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return nullptr;
    WavFormat format;
    bool haveFormat = false;
    size_t offset = 12;
    while (offset + 8 <= size) {
        const uint8_t* chunk = bytes + offset;
        const size_t chunkSize = ReadU32(chunk + 4);
        const size_t available = size - offset - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > available)
                return nullptr;
            format.tag = ReadU16(chunk + 8);
            format.channels = ReadU16(chunk + 10);
            format.sampleRate = ReadU32(chunk + 12);
            format.bits = ReadU16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || !IsSupported(format))
                return nullptr;
            const size_t frameBytes = static_cast<size_t>(format.bits / 8) * format.channels;
            const size_t frames = std::min(chunkSize, available) / frameBytes;
            if (frames == 0 || frames > 0x7fffffffu)
                return nullptr;
            auto data = std::make_unique<SoundData>();
            data->frames = static_cast<uint32_t>(frames);
            data->channels = format.channels;
            data->frequency = static_cast<float>(format.sampleRate);
            data->type = kSoundTypeWav;
            data->format = format.tag == kWaveFormatFloat ? kSoundFormatPCMFloat
                           : format.bits == 8             ? kSoundFormatPCM8
                                                          : kSoundFormatPCM16;
            data->bits = format.bits;
            data->encodedBytes = static_cast<uint32_t>(size);
            const size_t samples = frames * format.channels;
            data->samples.resize(samples + format.channels);
            const uint8_t* p = chunk + 8;
            for (size_t i = 0; i < samples; ++i, p += format.bits / 8)
                data->samples[i] = ReadSample(p, format);
            for (int c = 0; c < format.channels; ++c)   // guard frame
                data->samples[samples + c] = data->samples[samples - format.channels + c];
            return data;
        }
        offset += 8 + chunkSize + (chunkSize & 1);
        if (chunkSize > available)
            break;
    }
    return nullptr;
}

std::vector<uint8_t> MakeWavHeader(int32_t sampleRate, int32_t channels, uint32_t dataBytes)
{
    std::vector<uint8_t> header;
    header.reserve(44);
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    PutU32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(header, 16);
    PutU16(header, kWaveFormatPCM);
    PutU16(header, static_cast<uint16_t>(channels));
    PutU32(header, static_cast<uint32_t>(sampleRate));
    PutU32(header, static_cast<uint32_t>(sampleRate * channels * 2));
    PutU16(header, static_cast<uint16_t>(channels * 2));
    PutU16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutU32(header, dataBytes);
    return header;
}

int16_t FloatToPCM16(float sample)
{
    if (!(sample > -1.0f))
        return sample < 0.0f ? -32767 : 0;
    if (sample >= 1.0f)
        return 32767;
    return static_cast<int16_t>(std::lround(sample * 32767.0f));
}

} // namespace Velto::AudioKit
