#pragma once
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The particle services of a player without rendering or destruction queue:
// no renderer is queued and no game object destroyed. Logs once, on its
// first call, that no particle services are installed.
class NullParticleSystemServices final : public ParticleSystemServices {
public:
    const char* GetName() const override { return "null particle system services"; }

    void QueueRendererForUpdate(Component& renderer) override;
    void ScheduleDestroy(GameObject& gameObject, float seconds) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
