#pragma once
#include <cstdint>

namespace Velto {

// GL vertex inputs a shader pass can feed: the fixed-function arrays of ES 1.1
// and the generic attributes of ES 2.0 go by the same numbers. Target 0 and 4
// are unused; texture coordinates of unit u are kVertexTargetTexCoord0 + u.
enum VertexInputTarget : int32_t {
    kVertexTargetNone = 0,
    kVertexTargetPosition = 1,
    kVertexTargetColor = 2,
    kVertexTargetNormal = 3,
    kVertexTargetTexCoord0 = 5,
    kVertexTargetTexCoord1 = 6,
    kVertexTargetTexCoord7 = 12,
    kVertexTargetCount = 13,
};

// Which mesh channel feeds which vertex input of one shader pass, made per
// pass by the shader system and read by every draw path. Target mask bit t
// stands for target t; used-channel bit c for mesh channel c.
class ChannelAssigns {
public:
    ChannelAssigns();

    // Feeds the target from the channel (0-5) and marks both as used.
    void Bind(int channel, int target);
    // The target gets no channel; the used-channel mask is rebuilt.
    void Unbind(int target);
    // Channel feeding the target, -1 when none.
    int GetSourceForTarget(int target) const { return m_Sources[target]; }
    uint32_t GetTargetMask() const { return m_TargetMask; }
    uint32_t GetUsedChannelMask() const { return m_UsedChannelMask; }
    // Whether a vertex-array object may keep the set-up of this assignment.
    bool IsCacheable() const { return m_Cacheable; }
    void SetCacheable(bool cacheable) { m_Cacheable = cacheable; }

private:
    int32_t m_Sources[kVertexTargetCount];
    uint32_t m_TargetMask = 0;
    uint32_t m_UsedChannelMask = 0;
    bool m_Cacheable = true;
};

} // namespace Velto
