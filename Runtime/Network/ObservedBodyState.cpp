#include "Runtime/Network/ObservedBodyState.h"

#include "Runtime/Network/NullObservedBodyState.h"

namespace Velto {

namespace {

NullObservedBodyState g_NullObservedBodyState;
ObservedBodyState* g_ObservedBodyState = &g_NullObservedBodyState;

} // namespace

ObservedBodyState& GetObservedBodyState()
{
    return *g_ObservedBodyState;
}

void SetObservedBodyState(ObservedBodyState* state)
{
    g_ObservedBodyState = state != nullptr ? state : &g_NullObservedBodyState;
}

bool IsNullObservedBodyStateInstalled()
{
    return g_ObservedBodyState == &g_NullObservedBodyState;
}

} // namespace Velto
