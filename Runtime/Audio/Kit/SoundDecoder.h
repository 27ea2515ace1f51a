#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Velto::AudioKit {

class SoundData;

// Decodes encoded sound bytes by what they start with: RIFF/WAVE, AIFF or
// AIFF-C, or a four-channel tracker module. Null when no decoder takes them
// (the kit answers kErrFormat then).
std::unique_ptr<SoundData> DecodeSound(const uint8_t* bytes, size_t size);

} // namespace Velto::AudioKit
