#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Velto::AudioKit {

class SoundData;

// Decodes an AIFF or AIFF-C file of one or two channels in any coding
// libsndfile reads into float frames with a guard frame. The rate is the
// file's 80-bit float as it is (22,050.9 Hz stays 22,050.9), read here since
// the library rounds it to whole hertz. Null for anything else or for data
// that ends before the frame count of its "COMM" chunk; never reads past size.
std::unique_ptr<SoundData> DecodeAiff(const uint8_t* bytes, size_t size);

// An IEEE 754 80-bit extended float (as AIFF stores its rate) to a double:
// 0 for zero, negative, infinite or not-a-number values.
double ReadExtendedRate(const uint8_t* bytes);

} // namespace Velto::AudioKit
