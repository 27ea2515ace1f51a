#pragma once
#include "Runtime/Filters/Particles/ParticleSystemServices.h"

namespace Velto {

// The player's particle services: particle renderers join the camera
// layer's queue of renderers updated before the frame is drawn, and spent
// systems and trails go to the player's delayed destruction.
class PlayerParticleSystemServices final : public ParticleSystemServices {
public:
    const char* GetName() const override { return "player particle system services"; }

    void QueueRendererForUpdate(Component& renderer) override;
    void ScheduleDestroy(GameObject& gameObject, float seconds) override;
};

// The process's one player particle services (the composition root installs it).
PlayerParticleSystemServices& GetPlayerParticleSystemServices();

} // namespace Velto
