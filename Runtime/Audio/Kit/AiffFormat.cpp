#include "Runtime/Audio/Kit/AiffFormat.h"

#include "Runtime/Audio/Kit/Mixer.h"

#include <cmath>
#include <cstring>

namespace Velto::AudioKit {

namespace {

constexpr uint32_t kMaxRate = 768000;

uint32_t ReadBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint16_t ReadBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

struct AiffFormat {
    uint16_t channels = 0;
    uint32_t frames = 0;
    uint16_t bits = 0;
    double rate = 0.0;
    bool littleEndian = false;   // AIFF-C "sowt"
};

// One sample as a float in [-1, 1]; bytes holds bits / 8 of them.
float ReadSample(const uint8_t* p, const AiffFormat& format)
{
    const int bytes = format.bits / 8;
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int index = format.littleEndian ? bytes - 1 - i : i;
        value |= static_cast<uint32_t>(p[index]) << (24 - 8 * i);
    }
    return static_cast<float>(static_cast<int32_t>(value)) / 2147483648.0f;
}

// The "COMM" chunk; AIFF-C adds a compression type after the rate.
bool ReadCommon(const uint8_t* chunk, size_t chunkSize, bool isAifc, AiffFormat& outFormat)
{
    if (chunkSize < 18 || (isAifc && chunkSize < 22))
        return false;
    outFormat.channels = ReadBE16(chunk);
    outFormat.frames = ReadBE32(chunk + 2);
    outFormat.bits = ReadBE16(chunk + 6);
    outFormat.rate = ReadExtendedRate(chunk + 8);
    if (!isAifc)
        return true;
    if (std::memcmp(chunk + 18, "NONE", 4) == 0)
        return true;
    outFormat.littleEndian = std::memcmp(chunk + 18, "sowt", 4) == 0;
    return outFormat.littleEndian && outFormat.bits == 16;
}

bool IsSupported(const AiffFormat& format)
{
    return format.channels >= 1 && format.channels <= 2 && format.rate > 0.0 && format.rate <= kMaxRate &&
           (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
}

std::unique_ptr<SoundData> DecodeFrames(const uint8_t* samples, size_t available, const AiffFormat& format,
                                        size_t fileSize)
{
    const size_t frameBytes = static_cast<size_t>(format.bits / 8) * format.channels;
    // The frame count is the file's word; data that ends early is refused, not cut.
    if (format.frames == 0 || format.frames > 0x7fffffffu || available / frameBytes < format.frames)
        return nullptr;
    auto data = std::make_unique<SoundData>();
    data->frames = format.frames;
    data->channels = format.channels;
    data->frequency = static_cast<float>(format.rate);
    data->type = kSoundTypeAiff;
    data->format = format.bits == 8 ? kSoundFormatPCM8 : kSoundFormatPCM16;
    data->bits = format.bits;
    data->encodedBytes = static_cast<uint32_t>(fileSize);
    const size_t count = static_cast<size_t>(format.frames) * format.channels;
    data->samples.resize(count + format.channels);
    for (size_t i = 0; i < count; ++i)
        data->samples[i] = ReadSample(samples + i * (format.bits / 8), format);
    for (int c = 0; c < format.channels; ++c)   // guard frame
        data->samples[count + c] = data->samples[count - format.channels + c];
    return data;
}

} // namespace

double ReadExtendedRate(const uint8_t* bytes)
{
    const int exponent = ((bytes[0] & 0x7f) << 8) | bytes[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | bytes[2 + i];
    if ((bytes[0] & 0x80) != 0 || exponent == 0x7fff || mantissa == 0)
        return 0.0;
    return std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

std::unique_ptr<SoundData> DecodeAiff(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "FORM", 4) != 0)
        return nullptr;
    const bool isAifc = std::memcmp(bytes + 8, "AIFC", 4) == 0;
    if (!isAifc && std::memcmp(bytes + 8, "AIFF", 4) != 0)
        return nullptr;
    AiffFormat format;
    bool haveFormat = false;
    size_t offset = 12;
    while (offset + 8 <= size) {
        const uint8_t* chunk = bytes + offset;
        const size_t chunkSize = ReadBE32(chunk + 4);
        const size_t available = size - offset - 8;
        if (chunkSize > available)
            return nullptr;
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            if (!ReadCommon(chunk + 8, chunkSize, isAifc, format))
                return nullptr;
            haveFormat = true;
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            if (!haveFormat || !IsSupported(format) || chunkSize < 8)
                return nullptr;
            const size_t dataOffset = ReadBE32(chunk + 8);
            if (dataOffset > chunkSize - 8)
                return nullptr;
            return DecodeFrames(chunk + 16 + dataOffset, chunkSize - 8 - dataOffset, format, size);
        }
        offset += 8 + chunkSize + (chunkSize & 1);
    }
    return nullptr;
}

} // namespace Velto::AudioKit
