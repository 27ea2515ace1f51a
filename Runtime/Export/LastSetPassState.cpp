/*
 * Holds the single LastSetPassState, created on first use, that SetPass fills.
 */
#include "Runtime/Export/LastSetPassState.h"

namespace Velto {

LastSetPassState& GetLastSetPassState()
{
    static LastSetPassState state;
    return state;
}

} // namespace Velto
