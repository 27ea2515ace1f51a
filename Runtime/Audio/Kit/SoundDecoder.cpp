#include "Runtime/Audio/Kit/SoundDecoder.h"

#include "Runtime/Audio/Kit/AiffFormat.h"
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/ModuleFormat.h"
#include "Runtime/Audio/Kit/MpegFormat.h"
#include "Runtime/Audio/Kit/WavFormat.h"

#include <cstring>

namespace Velto::AudioKit {

namespace {

// WAVE and AIFF files are told by their first twelve bytes; a broken one is
// refused, never handed on to the module decoder.
bool IsWaveOrAiff(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 12)
        return false;
    if (std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0)
        return true;
    return std::memcmp(bytes, "FORM", 4) == 0 &&
           (std::memcmp(bytes + 8, "AIFF", 4) == 0 || std::memcmp(bytes + 8, "AIFC", 4) == 0);
}

} // namespace

std::unique_ptr<SoundData> DecodeSound(const uint8_t* bytes, size_t size, int32_t suggestedType)
{
    if (IsWaveOrAiff(bytes, size)) {
        if (std::unique_ptr<SoundData> data = DecodeWav(bytes, size))
            return data;
        return DecodeAiff(bytes, size);
    }
    // MPEG streams carry no file signature to tell them by, so they are tried
    // only when asked for, and then before the module formats.
    if (suggestedType == kSoundTypeMpeg) {
        if (std::unique_ptr<SoundData> data = DecodeMpeg(bytes, size))
            return data;
    }
    return DecodeModule(bytes, size);
}

} // namespace Velto::AudioKit
