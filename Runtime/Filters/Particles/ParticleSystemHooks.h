#pragma once

// What particle systems ask of the layers above them: queueing the game
// object's particle renderer for its per-frame scene update (rendering) and
// destroying a spent game object later (the player's destruction queue).
// The null answers do nothing, so emitters and animators run before those
// layers exist; start-up installs the real ones. Main thread.
namespace Velto {

class Component;
class GameObject;

struct ParticleSystemHooks {
    // The renderer is the game object's component of class ParticleRenderer.
    void (*queueRendererForUpdate)(Component& renderer) = [](Component&) {};
    // Destroys the game object `seconds` from now (0 or less: at the next
    // delayed-call pass).
    void (*scheduleDestroy)(GameObject& gameObject, float seconds) = [](GameObject&, float) {};
};

// Installs the hooks (copied); a default-constructed record brings the null
// answers back. Each installer passes the whole record: read, change, set.
void SetParticleSystemHooks(const ParticleSystemHooks& hooks);
const ParticleSystemHooks& GetParticleSystemHooks();

} // namespace Velto
