#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Velto::AudioKit {

class SoundData;

// The containers the kit reads through libsndfile (the only file that
// includes it is SndFileDecoder.cpp).
enum class SndFileContainer {
    kWave,   // RIFF/WAVE and WAVE_FORMAT_EXTENSIBLE, any coding libsndfile reads
    kAiff,   // AIFF and AIFF-C, any coding libsndfile reads
    kMpeg,   // MPEG layer III
};

// Decodes encoded bytes held in memory, when libsndfile reads them as the
// container, into float frames (one or two channels) with a guard frame;
// samples that are not finite become 0. Null for other data, for more than
// two channels, for data that yields no frames, and for data that ends
// before the length its own header declares. Never reads past size. The
// sound's type is the container's; its format and bits follow the coding.
std::unique_ptr<SoundData> DecodeWithSndFile(const uint8_t* bytes, size_t size, SndFileContainer container);

} // namespace Velto::AudioKit
