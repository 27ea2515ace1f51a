#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Quaternion.h"

#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleAnimator, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(ParticleAnimator)

namespace {

// Due at once: the destruction runs at the next delayed-call pass.
constexpr float kDestroyNow = -100.0f;
// The colour-table position never reaches the last key itself, so that a
// key and the one after it always exist.
constexpr float kColorIndexLimit = 4.0f - 1e-5f;

// The position in the colour table (0 death .. 4 birth) of a particle's
// remaining life. A NaN (an infinite or NaN energy) takes the birth end, so
// the integer part always stays inside the table.
float ColorTablePosition(const Particle& particle)
{
    const float u = particle.energy * 4.0f / particle.startEnergy;
    if (!(u < kColorIndexLimit))
        return kColorIndexLimit;
    return u > 0.0f ? u : 0.0f;
}

} // namespace

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(m_ColorAnimation[0], "colorAnimation[0]", 0x800);
    transfer.Transfer(m_ColorAnimation[1], "colorAnimation[1]", 0x800);
    transfer.Transfer(m_ColorAnimation[2], "colorAnimation[2]", 0x800);
    transfer.Transfer(m_ColorAnimation[3], "colorAnimation[3]", 0x800);
    transfer.Transfer(m_ColorAnimation[4], "colorAnimation[4]", 0x800);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", 0x800);
    transfer.Transfer(m_RndForce, "rndForce", 0x800);
    transfer.Transfer(m_Force, "force", 0x800);
    transfer.Transfer(m_Damping, "damping", 0x800);
    transfer.Transfer(m_StopSimulation, "stopSimulation", 0x1);
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if constexpr (TransferFunction::kIsReading)
        SetAutodestruct(autodestruct);
}

void ParticleAnimator::SetAutodestruct(bool autodestruct)
{
    if (!autodestruct)
        m_Autodestruct = kAutodestructOff;
    else if (m_Autodestruct == kAutodestructOff)
        m_Autodestruct = kAutodestructArmed;
}

bool ParticleAnimator::ShouldAutodestruct(const ParticleEmitterInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsWorldPlaying())
        return false;
    if (m_Autodestruct == kAutodestructHadParticles)
        return true;
    return info.hadEverEmitted && !info.emitOn;
}

void ParticleAnimator::UpdateAnimator(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime)
{
    if (particles.empty()) {
        // Repeats every frame until the game object is gone.
        if (ShouldAutodestruct(info)) {
            if (GameObject* const gameObject = GetGameObjectPtr())
                GetParticleSystemServices().ScheduleDestroy(*gameObject, kDestroyNow);
        }
        return;
    }
    if (m_Autodestruct == kAutodestructArmed)
        m_Autodestruct = kAutodestructHadParticles;
    if (m_StopSimulation)
        return;
    info.bounds.Init();
    AnimateParticles(particles, info, deltaTime);
    // A sum, not a product: the renderer only pads its bounds with it.
    info.maxParticleSizeWithGrowth = info.maxParticleSize + std::pow(1.0f + m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::AnimateParticles(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime)
{
    Transform* const transform = GetTransformPtr();
    const Quaternionf rotation = transform != nullptr ? transform->ComputeWorldRotation() : Quaternionf::identity;
    const Vector3f axis = info.worldSpace
                              ? m_WorldRotationAxis + RotateVectorByQuat(rotation, m_LocalRotationAxis)
                              : m_LocalRotationAxis + RotateVectorByQuat(Conjugate(rotation), m_WorldRotationAxis);
    const Vector3f turn = axis * deltaTime;
    const float damp = std::pow(m_Damping, deltaTime);
    const Vector3f force = m_Force * deltaTime;
    const Vector3f randomForce = m_RndForce * deltaTime;
    const float grow = std::pow(1.0f + m_SizeGrow, deltaTime);
    // Reversed: index 4 is birth, 0 death.
    const ColorRGBA32 keys[kColorKeyCount] = {
        m_ColorAnimation[4], m_ColorAnimation[3], m_ColorAnimation[2], m_ColorAnimation[1], m_ColorAnimation[0]};
    XorshiftRandom& sharedRandom = GetParticleRandom(kParticleRandomForce);

    // The generator, the bounds and the settings are worked on in locals and
    // stored once: each particle's colour is written byte by byte, and a byte
    // store may alias anything, so members would be reloaded every particle.
    XorshiftRandom random = sharedRandom;
    BoundsMinMax bounds = info.bounds;
    const bool animateColor = m_DoesAnimateColor;
    Particle* data = particles.data();
    size_t count = particles.size();
    size_t i = 0;
    while (i < count) {
        Particle& particle = data[i];
        particle.energy -= deltaTime;
        if (particle.energy <= 0.0f) {
            // The last particle takes the dead one's place; look at i again.
            --count;
            particle = data[count];
            continue;
        }
        if (animateColor) {
            const float u = ColorTablePosition(particle);
            const int n = static_cast<int>(u);
            const int weight = static_cast<int>((u - static_cast<float>(n)) * 255.0f + 0.5f);
            particle.color = LerpColorRGBA32(keys[n], keys[n + 1], weight);
        }
        particle.velocity = particle.velocity * damp + force;
        particle.velocity += RandomPointInsideBox(random, randomForce);
        particle.velocity += Cross(turn, particle.velocity);
        particle.position += particle.velocity * deltaTime;
        particle.size *= grow;
        bounds.EncapsulatePoint(particle.position);
        particle.rotation += particle.angularVelocity * deltaTime;
        ++i;
    }
    particles.resize(count);
    info.bounds = bounds;
    sharedRandom = random;
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf* outColors) const
{
    for (int i = 0; i < kColorKeyCount; ++i)
        outColors[i] = ConvertColor32ToColor(m_ColorAnimation[i]);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors)
{
    for (int i = 0; i < kColorKeyCount; ++i)
        m_ColorAnimation[i] = ConvertColorToColor32(colors[i]);
}

} // namespace Velto
