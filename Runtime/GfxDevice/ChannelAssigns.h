#pragma once
#include <cstdint>

namespace Velto {

// GL vertex inputs a shader pass can feed: the fixed-function arrays of ES 1.1
// and the generic attributes of ES 2.0 go by the same numbers. Target 0 and 4
// are unused by the draw paths (4 is the shader text's "every texture stage"
// binding, resolved before drawing); texture coordinates of unit u are
// kVertexTargetTexCoord0 + u. Targets 13 to 28 are the shader text's generic
// attributes ATTR0 to ATTR15, which the draw paths ignore.
enum VertexInputTarget : int32_t {
    kVertexTargetNone = 0,
    kVertexTargetPosition = 1,
    kVertexTargetColor = 2,
    kVertexTargetNormal = 3,
    kVertexTargetTexCoord0 = 5,
    kVertexTargetTexCoord1 = 6,
    kVertexTargetTexCoord2 = 7,
    kVertexTargetTexCoord7 = 12,
    kVertexTargetCount = 13,
};

// Every target a record can hold.
constexpr int kChannelTargetCount = 29;

// Whether (mesh channel, target) is the layout the fixed-function path and the
// vertex buffers expect without remapping: position 1, normal 3, colour 2,
// uv0 5, uv1 6, tangent 7.
bool IsCanonicalChannelPair(int channel, int target);

// Which mesh channel feeds which vertex input of one shader pass, made per
// pass by the shader system and read by every draw path. Target mask bit t
// stands for target t; used-channel bit c for mesh channel c.
class ChannelAssigns {
public:
    ChannelAssigns();

    // Feeds the target from the channel (0-5) and marks both as used; a
    // non-canonical pair makes the record not directly mappable. Targets
    // outside 0..28 are ignored.
    void Bind(int channel, int target);
    // The target gets no channel; the used-channel mask is rebuilt and the
    // directly-mappable flag recomputed.
    void Unbind(int target);
    // Binds every target that other binds, with other's channel.
    void Merge(const ChannelAssigns& other);
    // Channel feeding the target, -1 when none.
    int GetSourceForTarget(int target) const { return m_Sources[target]; }
    uint32_t GetTargetMask() const { return m_TargetMask; }
    uint32_t GetUsedChannelMask() const { return m_UsedChannelMask; }
    // Every binding is a canonical pair. Only then does the used-channel mask
    // determine the whole set-up, so only then may a vertex-array object keyed
    // by that mask keep it: directly mappable and cacheable are one flag.
    bool IsDirectlyMappable() const { return m_Cacheable; }
    void RecomputeDirectlyMappable();
    bool IsCacheable() const { return m_Cacheable; }
    void SetCacheable(bool cacheable) { m_Cacheable = cacheable; }

    friend bool operator==(const ChannelAssigns&, const ChannelAssigns&) = default;

private:
    int32_t m_Sources[kChannelTargetCount];
    uint32_t m_TargetMask = 0;
    uint32_t m_UsedChannelMask = 0;
    bool m_Cacheable = true;
};

} // namespace Velto
