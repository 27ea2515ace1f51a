/*
 * Both service calls ignore their arguments and only call LogOnce, which raises the warning
 * through the WarningOnce member on the first call alone.
 */
#include "Runtime/Filters/Particles/NullParticleSystemServices.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullParticleSystemServices::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Particles: no particle system services are installed; renderers are not queued and spent "
                      "systems are not destroyed");
}

void NullParticleSystemServices::QueueRendererForUpdate(Component&)
{
    LogOnce();
}

void NullParticleSystemServices::ScheduleDestroy(GameObject&, float)
{
    LogOnce();
}

} // namespace Velto
