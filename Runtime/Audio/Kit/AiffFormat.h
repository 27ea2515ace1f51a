#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Velto::AudioKit {

class SoundData;

// Decodes an AIFF file, or an AIFF-C file without compression ("NONE", or
// "sowt" little-endian 16-bit), of integer PCM (8, 16, 24 or 32 bits, one or
// two channels) into float frames with a guard frame. The rate is the file's
// 80-bit float as it is (22,050.9 Hz stays 22,050.9). Null for anything else
// or for data that ends early; never reads past size.
std::unique_ptr<SoundData> DecodeAiff(const uint8_t* bytes, size_t size);

// An IEEE 754 80-bit extended float (as AIFF stores its rate) to a double:
// 0 for zero, negative, infinite or not-a-number values.
double ReadExtendedRate(const uint8_t* bytes);

} // namespace Velto::AudioKit
