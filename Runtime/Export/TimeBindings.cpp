// Internal calls of VeltoEngine.Time: the time manager's active record.
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"

namespace Velto {

namespace {

// 0 before the time manager exists.
float Time_get_deltaTime()
{
    const TimeManager* manager = GetTimeManager();
    return manager != nullptr ? manager->GetDeltaTime() : 0.0f;
}

} // namespace

void RegisterTimeBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Time::get_deltaTime", &Time_get_deltaTime},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
