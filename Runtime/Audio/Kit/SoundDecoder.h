#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/Audio/Kit/KitTypes.h"

namespace Velto::AudioKit {

class SoundData;

// Decodes encoded sound bytes: RIFF/WAVE, AIFF or AIFF-C by their signature,
// an MPEG layer III stream only when the caller suggests kSoundTypeMpeg (the
// retry after kErrFormat), else a tracker module of any format the module
// library plays. Null when no decoder takes them (the kit answers kErrFormat
// then).
std::unique_ptr<SoundData> DecodeSound(const uint8_t* bytes, size_t size,
                                       int32_t suggestedType = kSoundTypeUnknown);

} // namespace Velto::AudioKit
