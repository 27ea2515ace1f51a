/*
 * Holds the process-wide body state slot; the getter, the setter and the null check all forward to
 * one InstalledImplementation, which falls back to NullObservedBodyState.
 */
#include "Runtime/Network/ObservedBodyState.h"

#include "Runtime/Network/NullObservedBodyState.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<ObservedBodyState, NullObservedBodyState> g_ObservedBodyState;

} // namespace

ObservedBodyState& GetObservedBodyState()
{
    return g_ObservedBodyState.Get();
}

void SetObservedBodyState(ObservedBodyState* state)
{
    g_ObservedBodyState.Install(state);
}

bool IsNullObservedBodyStateInstalled()
{
    return g_ObservedBodyState.IsNull();
}

} // namespace Velto
