/*
 * Refuses every component and serializes nothing; each call goes through LogOnce, whose warning is
 * gated by m_Warning.
 */
#include "Runtime/Network/NullObservedBodyState.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullObservedBodyState::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Network: no observed body state is installed; network views cannot observe rigidbodies");
}

bool NullObservedBodyState::Accepts(const Component&)
{
    LogOnce();
    return false;
}

bool NullObservedBodyState::Serialize(Component&, StatePacker&, InstanceID)
{
    LogOnce();
    return false;
}

} // namespace Velto
