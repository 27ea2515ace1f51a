#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Particles/ParticleTypes.h"

#include <cstdint>
#include <vector>

namespace Velto {

// Simulates the particles of the emitter on its game object: ages them and
// removes the dead, applies damping, forces and a rotation about an axis,
// animates colour over life from five keys, grows their size, turns their
// sprites and rebuilds the emitter's bounds. It can destroy its game object
// once the system has run out. It has no update of its own: the emitter calls
// it right after emitting. Main thread.
class ParticleAnimator : public Component {
    VELTO_DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
    VELTO_DECLARE_TRANSFER()
public:
    static constexpr int kColorKeyCount = 5;

    using Super::Super;

    // The per-frame entry: autodestruct bookkeeping, then the particle loop.
    void UpdateAnimator(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime);
    bool ShouldAutodestruct(const ParticleEmitterInfo& info) const;
    void AnimateParticles(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime);

    void GetColorAnimation(ColorRGBAf* outColors) const;   // kColorKeyCount colours
    void SetColorAnimation(const ColorRGBAf* colors);       // kColorKeyCount colours
    const ColorRGBA32& GetColorKey(int index) const { return m_ColorAnimation[index]; }
    void SetColorKey(int index, const ColorRGBA32& color) { m_ColorAnimation[index] = color; }

    void SetDoesAnimateColor(bool animate) { m_DoesAnimateColor = animate; }
    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    void SetRndForce(const Vector3f& force) { m_RndForce = force; }
    float GetDamping() const { return m_Damping; }
    void SetDamping(float damping) { m_Damping = damping; }
    float GetSizeGrow() const { return m_SizeGrow; }
    void SetSizeGrow(float grow) { m_SizeGrow = grow; }
    void SetWorldRotationAxis(const Vector3f& axis) { m_WorldRotationAxis = axis; }
    void SetLocalRotationAxis(const Vector3f& axis) { m_LocalRotationAxis = axis; }
    void SetStopSimulation(bool stop) { m_StopSimulation = stop; }
    // True arms autodestruction (an armed or triggered state stays), false
    // turns it off.
    void SetAutodestruct(bool autodestruct);
    int GetAutodestructState() const { return m_Autodestruct; }

protected:
    ~ParticleAnimator() override = default;

private:
    enum AutodestructState : int32_t {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,         // no particle seen yet
        kAutodestructHadParticles = 2,
    };

    ColorRGBA32 m_ColorAnimation[kColorKeyCount] = {
        {255, 255, 255, 10}, {255, 255, 255, 180}, {255, 255, 255, 255}, {255, 255, 255, 180}, {255, 255, 255, 10}};
    Vector3f m_WorldRotationAxis{0.0f, 0.0f, 0.0f};   // "worldRotationAxis", length = rate
    Vector3f m_LocalRotationAxis{0.0f, 0.0f, 0.0f};   // "localRotationAxis"
    float m_SizeGrow = 0.0f;                         // "sizeGrow", relative growth per second
    Vector3f m_RndForce{0.0f, 0.0f, 0.0f};           // "rndForce", per-axis extent
    Vector3f m_Force{0.0f, 0.0f, 0.0f};              // "force"
    float m_Damping = 1.0f;                          // "damping", velocity factor per second
    int32_t m_Autodestruct = kAutodestructOff;       // "autodestruct" (stored as state != 0)
    bool m_DoesAnimateColor = true;                  // "Does Animate Color?"
    bool m_StopSimulation = false;                   // "stopSimulation"
};

} // namespace Velto
