#pragma once
#include <cstdint>
#include <map>

// What the vertex array set-up of the OpenGL ES 1.1 and ES 2.0 devices
// shares.
namespace Velto {

// Vertex-array objects of one VBO by used-channel mask; cleared whenever the
// VBO's vertex data change.
using VAOCache = std::map<uint32_t, uint32_t>;

// The vertex-input targets (ChannelAssigns) that a draw's missing channels
// take away: position, normal, colour and the two texture coordinates take
// their target, a missing tangent takes none. Target bits.
uint32_t GetTargetsOfMissingChannels(uint32_t missingChannels);

// Counts one buffer upload of that many bytes in the global device's frame
// statistics (GfxStatCounter indices); nothing without a device.
void CountBufferUpload(int uploadsCounter, int bytesCounter, int bytes);

// Monotonic clock ticks (nanoseconds) for the draw statistics.
int64_t GetDrawTimerTicks();

} // namespace Velto
