#pragma once
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/Misc/PlayerParticleSystemServices.h"

#include <functional>
#include <utility>

namespace Velto::Testing {

// Installs particle services while it lives (by default the player's, which
// the test programs do not install otherwise), then brings back the ones
// installed before.
class ScopedParticleSystemServices {
public:
    explicit ScopedParticleSystemServices(ParticleSystemServices& services = GetPlayerParticleSystemServices())
        : m_Previous(IsNullParticleSystemServicesInstalled() ? nullptr : &GetParticleSystemServices())
    {
        SetParticleSystemServices(&services);
    }
    ~ScopedParticleSystemServices() { SetParticleSystemServices(m_Previous); }
    ScopedParticleSystemServices(const ScopedParticleSystemServices&) = delete;
    ScopedParticleSystemServices& operator=(const ScopedParticleSystemServices&) = delete;

private:
    ParticleSystemServices* m_Previous;
};

// Particle services that hand each destruction request to the test instead
// of carrying it out, and queue renderers as the player does.
class RecordingParticleSystemServices final : public ParticleSystemServices {
public:
    using DestroyRequest = std::function<void(GameObject& gameObject, float seconds)>;

    explicit RecordingParticleSystemServices(DestroyRequest onDestroy) : m_OnDestroy(std::move(onDestroy)) {}

    const char* GetName() const override { return "recording particle system services"; }
    void QueueRendererForUpdate(Component& renderer) override
    {
        GetPlayerParticleSystemServices().QueueRendererForUpdate(renderer);
    }
    void ScheduleDestroy(GameObject& gameObject, float seconds) override { m_OnDestroy(gameObject, seconds); }

private:
    DestroyRequest m_OnDestroy;
};

} // namespace Velto::Testing
