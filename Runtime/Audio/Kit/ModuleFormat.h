#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Velto::AudioKit {

class SoundData;

// Renders a tracker module of the four-channel kind ("M.K.", "M!K!", "FLT4",
// "4CHN", or "6CHN"/"8CHN" for six and eight channels: 31 samples of 8-bit
// data, 64-row patterns) into stereo float frames at kModuleRate with a guard
// frame. Channels pan hard left and right in the left-right-right-left order.
// Played effects: 1 and 2 (slides), 9 (sample offset), A (volume slide),
// B (position jump), C (volume), D (pattern break), F (speed and tempo); the
// others are ignored, and so is the samples' finetune. The song ends after
// its last order, on F00, or when a jump comes back to a row already played;
// rendering stops after kModuleMaxSeconds. Null for anything else or for a
// module whose patterns or sample data end early; never reads past size.
std::unique_ptr<SoundData> DecodeModule(const uint8_t* bytes, size_t size);

constexpr int32_t kModuleRate = 44100;
constexpr uint32_t kModuleMaxSeconds = 180;

} // namespace Velto::AudioKit
