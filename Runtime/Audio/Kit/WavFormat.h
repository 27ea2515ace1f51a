#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Velto::AudioKit {

class SoundData;

// Decodes a RIFF/WAVE file of one or two channels in any coding libsndfile
// reads (integer PCM, float, A-law, mu-law, ADPCM ...) into float frames with
// a guard frame. A data chunk that claims more bytes than the file holds
// gives the frames that are there. Null for anything else; never reads past
// size.
std::unique_ptr<SoundData> DecodeWav(const uint8_t* bytes, size_t size);

// The 44-byte header of a 16-bit PCM WAVE file with dataBytes of samples.
std::vector<uint8_t> MakeWavHeader(int32_t sampleRate, int32_t channels, uint32_t dataBytes);

// Converts float samples to 16-bit PCM, clamping to [-1, 1] (NaN gives 0).
int16_t FloatToPCM16(float sample);

} // namespace Velto::AudioKit
