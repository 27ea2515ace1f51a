#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Velto::AudioKit {

class SoundData;

// Decodes an MPEG audio stream (layer III, one or two channels) held in
// memory into float frames with a guard frame. Null for anything else, for a
// stream that yields no frames, and for one that ends before the length its
// own header declares; never reads past size.
std::unique_ptr<SoundData> DecodeMpeg(const uint8_t* bytes, size_t size);

} // namespace Velto::AudioKit
