#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Velto {

ChannelAssigns::ChannelAssigns()
{
    for (int32_t& source : m_Sources)
        source = -1;
}

void ChannelAssigns::Bind(int channel, int target)
{
    m_Sources[target] = channel;
    m_TargetMask |= 1u << target;
    m_UsedChannelMask |= 1u << channel;
}

void ChannelAssigns::Unbind(int target)
{
    m_Sources[target] = -1;
    m_TargetMask &= ~(1u << target);
    m_UsedChannelMask = 0;
    for (const int32_t source : m_Sources) {
        if (source >= 0)
            m_UsedChannelMask |= 1u << source;
    }
}

} // namespace Velto
