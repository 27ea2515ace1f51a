#include "Runtime/Audio/Kit/AiffFormat.h"

#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SndFileDecoder.h"

#include <cmath>
#include <cstring>

namespace Velto::AudioKit {

namespace {

constexpr double kMaxRate = 768000.0;

uint32_t ReadBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// What the "COMM" chunk says of the sound.
struct CommonChunk {
    uint32_t frames = 0;
    double rate = 0.0;
    bool framesCountSamples = true;   // false for AIFF-C codings that count packets
};

// Finds and reads the "COMM" chunk; false when there is none inside the bytes.
bool ReadCommonChunk(const uint8_t* bytes, size_t size, CommonChunk& outCommon)
{
    const bool isAifc = std::memcmp(bytes + 8, "AIFC", 4) == 0;
    size_t offset = 12;
    while (offset + 8 <= size) {
        const uint8_t* chunk = bytes + offset;
        const size_t chunkSize = ReadBE32(chunk + 4);
        if (chunkSize > size - offset - 8)
            return false;
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            if (chunkSize < 18)
                return false;
            outCommon.frames = ReadBE32(chunk + 10);
            outCommon.rate = ReadExtendedRate(chunk + 16);
            if (isAifc && chunkSize >= 22) {
                const uint8_t* coding = chunk + 26;
                outCommon.framesCountSamples = std::memcmp(coding, "NONE", 4) == 0 ||
                                               std::memcmp(coding, "sowt", 4) == 0 ||
                                               std::memcmp(coding, "twos", 4) == 0;
            }
            return true;
        }
        offset += 8 + chunkSize + (chunkSize & 1);
    }
    return false;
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
    if (std::memcmp(bytes + 8, "AIFF", 4) != 0 && std::memcmp(bytes + 8, "AIFC", 4) != 0)
        return nullptr;
    std::unique_ptr<SoundData> data = DecodeWithSndFile(bytes, size, SndFileContainer::kAiff);
    CommonChunk common;
    if (data == nullptr || !ReadCommonChunk(bytes, size, common))
        return nullptr;
    // The library reads the rate as a whole number; the clip needs it as stored.
    if (!(common.rate > 0.0) || common.rate > kMaxRate)
        return nullptr;
    data->frequency = static_cast<float>(common.rate);
    // The frame count is the file's word: data that ends early is refused, not cut.
    if (common.framesCountSamples && data->frames < common.frames)
        return nullptr;
    return data;
}

} // namespace Velto::AudioKit
