#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/DelayedCallManager.h"

namespace Velto::Testing {

// Puts a time manager and a delayed-call manager in their slots and moves the
// time past the first update (no movement) and the discarded one (0.02 s).
inline void InstallDelayedCallManagers(TimeManager& time, DelayedCallManager& calls)
{
    SetManagerByIndex(kTimeManagerSlot, &time);
    SetManagerByIndex(kDelayedCallManagerSlot, &calls);
    time.UpdateFrameTime();
    time.UpdateFrameTime();
}

inline void RemoveDelayedCallManagers()
{
    SetManagerByIndex(kTimeManagerSlot, nullptr);
    SetManagerByIndex(kDelayedCallManagerSlot, nullptr);
}

} // namespace Velto::Testing
