#pragma once
#include "Runtime/GfxDevice/ChannelAssigns.h"

// The shader runtime's names for the channel-assignment record that passes
// fill and the draw paths read (one record type for both sides).
namespace Velto::ShaderText {

using ChannelAssignments = ::Velto::ChannelAssigns;

// Mesh channels, the sources of a binding.
enum VertexSource : int32_t {
    kSourceNone = -1,
    kSourceVertex = 0,
    kSourceNormal = 1,
    kSourceColor = 2,
    kSourceTexCoord0 = 3,
    kSourceTexCoord1 = 4,
    kSourceTangent = 5,
};

// Pass inputs, the targets of a binding.
enum ChannelTarget : int32_t {
    kTargetNone = 0,
    kTargetVertex = 1,
    kTargetColor = 2,
    kTargetNormal = 3,
    kTargetTexCoord = 4,   // every texture stage of a fixed-function pass
    kTargetTexCoord0 = 5,   // .. 12 TexCoord7
    kTargetAttr0 = 13,   // .. 28 ATTR15
    kTargetCount = kChannelTargetCount,
};

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" in any
// letter case give 0 to 5; anything else -1.
int ParseVertexSource(const char* name);

inline bool IsCanonicalChannelPair(int source, int target)
{
    return ::Velto::IsCanonicalChannelPair(source, target);
}

} // namespace Velto::ShaderText
