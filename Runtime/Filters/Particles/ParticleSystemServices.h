#pragma once

namespace Velto {

class Component;
class GameObject;

// What particle systems and trails ask of the layers above them: queueing
// the game object's particle renderer for its per-frame scene update
// (rendering) and destroying a spent game object later (the player's
// destruction queue). The composition root installs the player's
// implementation at start-up; until then NullParticleSystemServices answers
// by doing nothing. Main thread only.
class ParticleSystemServices {
public:
    virtual ~ParticleSystemServices() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // The renderer is the game object's component of class ParticleRenderer.
    virtual void QueueRendererForUpdate(Component& renderer) = 0;
    // Destroys the game object `seconds` from now (0 or less: at the next
    // delayed-call pass).
    virtual void ScheduleDestroy(GameObject& gameObject, float seconds) = 0;
};

// Never null: the installed implementation or NullParticleSystemServices.
ParticleSystemServices& GetParticleSystemServices();
// Installs the implementation (not owned; it outlives every particle
// system); null brings back the null implementation.
void SetParticleSystemServices(ParticleSystemServices* services);
// True while NullParticleSystemServices answers.
bool IsNullParticleSystemServicesInstalled();

} // namespace Velto
