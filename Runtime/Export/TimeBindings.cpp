// Internal calls of VeltoEngine.Time: the time manager's active record, the
// time scale, the frame counter and real time. 0 before the time manager exists.
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"

namespace Velto {

namespace {

float Time_get_time()
{
    const TimeManager* manager = GetTimeManager();
    return manager != nullptr ? static_cast<float>(manager->GetCurTime()) : 0.0f;
}

float Time_get_deltaTime()
{
    const TimeManager* manager = GetTimeManager();
    return manager != nullptr ? manager->GetDeltaTime() : 0.0f;
}

float Time_get_timeScale()
{
    const TimeManager* manager = GetTimeManager();
    return manager != nullptr ? manager->GetTimeScale() : 0.0f;
}

// Values of 100 or more (and NaN) are refused with a logged error.
void Time_set_timeScale(float scale)
{
    if (TimeManager* manager = GetTimeManager())
        manager->SetTimeScale(scale);
}

int32_t Time_get_frameCount()
{
    const TimeManager* manager = GetTimeManager();
    return manager != nullptr ? manager->GetFrameCount() : 0;
}

float Time_get_realtimeSinceStartup()
{
    const TimeManager* manager = GetTimeManager();
    return manager != nullptr ? static_cast<float>(manager->RealtimeSinceStartup()) : 0.0f;
}

} // namespace

void RegisterTimeBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Time::get_time", &Time_get_time},
        {"VeltoEngine.Time::get_deltaTime", &Time_get_deltaTime},
        {"VeltoEngine.Time::get_timeScale", &Time_get_timeScale},
        {"VeltoEngine.Time::set_timeScale", &Time_set_timeScale},
        {"VeltoEngine.Time::get_frameCount", &Time_get_frameCount},
        {"VeltoEngine.Time::get_realtimeSinceStartup", &Time_get_realtimeSinceStartup},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
