#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

namespace Velto {

// The emitter that spawns particles in an ellipsoid shell around its
// transform. Main thread.
class EllipsoidParticleEmitter final : public ParticleEmitter {
    VELTO_DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    const Vector3f& GetEllipsoid() const { return m_Ellipsoid; }
    void SetEllipsoid(const Vector3f& ellipsoid) { m_Ellipsoid = ellipsoid; }
    float GetMinEmitterRange() const { return m_MinEmitterRange; }
    void SetMinEmitterRange(float range) { m_MinEmitterRange = range; }

    // One particle's starting state, drawn from the set-up generator in a
    // fixed order (energy, spawn time, shell point, random velocity, rotation
    // when random, angular velocity, size). deltaTime is the frame's.
    void SetupParticle(Particle& particle, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
        float deltaTime) const;

protected:
    ~EllipsoidParticleEmitter() override = default;

    void SetupParticles(std::vector<Particle>& particles, const Vector3f& baseVelocity, const Matrix3x3f& rotation,
        size_t firstIndex) override;

private:
    Vector3f m_Ellipsoid{1.0f, 1.0f, 1.0f};   // "m_Ellipsoid", half-extents in local axes
    float m_MinEmitterRange = 0.0f;           // "m_MinEmitterRange": 0 whole ellipsoid, 1 surface only
};

} // namespace Velto
