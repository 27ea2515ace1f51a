/*
 * Decodes an in-memory MPEG audio stream by handing the bytes to the shared sound-file decoder.
 */
#include "Runtime/Audio/Kit/MpegFormat.h"

#include "Runtime/Audio/Kit/Mixer.h"
#include "Runtime/Audio/Kit/SndFileDecoder.h"

namespace Velto::AudioKit {

std::unique_ptr<SoundData> DecodeMpeg(const uint8_t* bytes, size_t size)
{
    // The container tag tells the shared decoder which stream format to expect.
    return DecodeWithSndFile(bytes, size, SndFileContainer::kMpeg);
}

} // namespace Velto::AudioKit
