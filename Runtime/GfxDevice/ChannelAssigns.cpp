/*
 * Records which mesh channel feeds each vertex input. Bind updates the masks one bit at a time and
 * can only clear the cacheable flag. Unbind rebuilds the used-channel mask from all sources and
 * recomputes the flag, because the removed channel may still feed another target.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Velto {

bool IsCanonicalChannelPair(int channel, int target)
{
    // Indexed by channel; for example, channel 1 (normal) is canonical only with target 3 and
    // channel 2 (colour) only with target 2.
    static constexpr int kCanonicalTarget[6] = {kVertexTargetPosition, kVertexTargetNormal, kVertexTargetColor,
        kVertexTargetTexCoord0, kVertexTargetTexCoord1, kVertexTargetTexCoord2};
    return channel >= 0 && channel < 6 && kCanonicalTarget[channel] == target;
}

ChannelAssigns::ChannelAssigns()
{
    // -1 marks a target with no channel.
    for (int32_t& source : m_Sources)
        source = -1;
}

void ChannelAssigns::Bind(int channel, int target)
{
    if (target < 0 || target >= kChannelTargetCount)
        return;
    m_Sources[target] = channel;
    m_TargetMask |= 1u << target;
    // The target bit is set even for channel -1, which adds nothing to the used-channel mask.
    if (channel >= 0 && channel < 32)
        m_UsedChannelMask |= 1u << channel;
    // Once false, the flag stays false across Binds; only RecomputeDirectlyMappable can set it
    // again.
    if (m_Cacheable)
        m_Cacheable = IsCanonicalChannelPair(channel, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kChannelTargetCount)
        return;
    m_Sources[target] = -1;
    m_TargetMask &= ~(1u << target);
    m_UsedChannelMask = 0;
    for (const int32_t source : m_Sources) {
        if (source >= 0 && source < 32)
            m_UsedChannelMask |= 1u << source;
    }
    RecomputeDirectlyMappable();
}

void ChannelAssigns::Merge(const ChannelAssigns& other)
{
    for (int target = 0; target < kChannelTargetCount; ++target) {
        // Targets bound only in this record keep their channels.
        if ((other.m_TargetMask & (1u << target)) != 0)
            Bind(other.m_Sources[target], target);
    }
}

void ChannelAssigns::RecomputeDirectlyMappable()
{
    m_Cacheable = true;
    // The flag is true only when every bound target has a canonical pair; an empty record is
    // cacheable.
    for (int target = 0; target < kChannelTargetCount && m_Cacheable; ++target) {
        if ((m_TargetMask & (1u << target)) != 0)
            m_Cacheable = IsCanonicalChannelPair(m_Sources[target], target);
    }
}

} // namespace Velto
