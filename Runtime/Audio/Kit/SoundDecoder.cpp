#include "Runtime/Audio/Kit/SoundDecoder.h"

#include "Runtime/Audio/Kit/AiffFormat.h"
#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/ModuleFormat.h"
#include "Runtime/Audio/Kit/MpegFormat.h"
#include "Runtime/Audio/Kit/WavFormat.h"

namespace Velto::AudioKit {

std::unique_ptr<SoundData> DecodeSound(const uint8_t* bytes, size_t size, int32_t suggestedType)
{
    using Decoder = std::unique_ptr<SoundData> (*)(const uint8_t*, size_t);
    // Each decoder checks its own signature first and answers null for other data.
    static constexpr Decoder kDecoders[] = {&DecodeWav, &DecodeAiff, &DecodeModule};
    for (Decoder decoder : kDecoders) {
        if (std::unique_ptr<SoundData> data = decoder(bytes, size))
            return data;
    }
    // MPEG streams carry no file signature to tell them by, so they are tried
    // only when asked for.
    if (suggestedType == kSoundTypeMpeg)
        return DecodeMpeg(bytes, size);
    return nullptr;
}

} // namespace Velto::AudioKit
