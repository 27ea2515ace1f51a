#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Velto::AudioKit {

class SoundData;

// Renders a tracker module of any format libopenmpt plays (MOD, S3M, XM, IT
// and the rest; the only file that includes the library is ModuleFormat.cpp)
// into stereo float frames at kModuleRate with a guard frame, once through
// the song: it ends after its last order, where the song stops, or where a
// jump would repeat what was played; rendering stops after
// kModuleMaxSeconds. The sound's type is the kit's for the format (IT, S3M,
// XM; MOD for the others). Null for anything the library does not load;
// never reads past size.
std::unique_ptr<SoundData> DecodeModule(const uint8_t* bytes, size_t size);

constexpr int32_t kModuleRate = 44100;
constexpr uint32_t kModuleMaxSeconds = 180;

} // namespace Velto::AudioKit
