/*
 * Drives the emitter side of the particles: emitters whose game object is active sit on one static
 * intrusive list, and UpdateAllParticleSystems walks that list each frame with the time manager's
 * delta. Update refreshes m_Info from the settings and emits by time. It then passes the array and
 * info to a ParticleAnimator on the same game object and queues any particle renderer through the
 * services. TimedEmit reserves room, draws a rate, turns it into a count and tracks the emitter's
 * world position, while Emit grows the array and lets the subclass's SetupParticles fill the new
 * tail. UpdateManagerState keeps list membership in step with activity after loading, after
 * deactivation, and after each change to the particles or the emit flag.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleEmitter, ClassKind::Abstract)
VELTO_IMPLEMENT_TRANSFER(ParticleEmitter)

namespace {

constexpr float kMaxEnergy = 1e20f;
// Below this a frame's delta time gives an inverse time of 1.
constexpr float kMinInverseDeltaTime = 1e-5f;
// The largest count a frame's emission is converted to; above it the float
// cannot be converted to an unsigned count safely (and the capacity is far lower).
constexpr float kMaxEmissionCount = 1e9f;

// Built on first use and shared by all emitters; only UpdateManagerState adds to it, and emitters
// are visited in the order they were pushed.
List<ParticleEmitter>& EmitterList()
{
    static List<ParticleEmitter> list;
    return list;
}

// A non-negative float truncated to a count; negative and NaN give 0.
uint32_t TruncateToCount(float value)
{
    // For example 2.7 gives 2, 0.6 gives 0, and 5e9 is cut to 1e9 first so the cast stays within
    // uint32_t.
    return value >= 1.0f ? static_cast<uint32_t>(std::min(value, kMaxEmissionCount)) : 0u;
}

} // namespace

// For example -3 gives 0, 2.5 stays 2.5 and infinity gives 1e20.
float ClampParticleEnergy(float energy)
{
    // NaN compares false both ways and ends at 0.
    return energy > 0.0f ? std::min(energy, kMaxEnergy) : 0.0f;
}

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the settings and the two flags are stored; m_Info, the particles, the accumulator and
    // the emitter positions are rebuilt while running.
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x1);
    transfer.Transfer(m_Emit, "m_Emit", 0x800);
    transfer.Align();
    transfer.Transfer(m_Settings.minSize, "minSize", 0x800);
    transfer.Transfer(m_Settings.maxSize, "maxSize", 0x800);
    transfer.Transfer(m_Settings.minEnergy, "minEnergy", 0x800);
    transfer.Transfer(m_Settings.maxEnergy, "maxEnergy", 0x800);
    transfer.Transfer(m_Settings.minEmission, "minEmission", 0x800);
    transfer.Transfer(m_Settings.maxEmission, "maxEmission", 0x800);
    transfer.Transfer(m_Settings.worldVelocity, "worldVelocity", 0x800);
    transfer.Transfer(m_Settings.localVelocity, "localVelocity", 0x800);
    transfer.Transfer(m_Settings.rndVelocity, "rndVelocity", 0x800);
    transfer.Transfer(m_Settings.emitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_Settings.tangentVelocity, "tangentVelocity");
    transfer.Transfer(m_Settings.angularVelocity, "angularVelocity", 0x800);
    transfer.Transfer(m_Settings.rndAngularVelocity, "rndAngularVelocity", 0x800);
    transfer.Transfer(m_Settings.rndRotation, "rndRotation", 0x800);
    transfer.Transfer(m_Settings.useWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_Settings.oneShot, "m_OneShot");
}

ParticleEmitter::ParticleEmitter(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

// The list node unlinks itself and the array frees itself.
ParticleEmitter::~ParticleEmitter() = default;

// Resetting the position makes emitter velocity start from where the object now is, and clearing a
// one-shot system lets its next TimedEmit fire the burst again, since bursts need an empty array.
void ParticleEmitter::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    const bool active = IsGameObjectActive();
    if (active)
        ResetEmitterPos();
    if (m_Settings.oneShot)
        ClearParticles();
    UpdateManagerState(active);
}

void ParticleEmitter::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // With the latch cleared, an armed animator (ShouldAutodestruct needs hadEverEmitted) will not
    // destroy the object until the emitter emits again.
    m_Info.hadEverEmitted = false;
    UpdateManagerState(false);
}

// ---- Per frame ----

void ParticleEmitter::UpdateAllParticleSystems()
{
    const TimeManager* time = GetTimeManager();
    // Without a time manager every emitter runs with a delta of 0: time-based emission and ageing
    // stand still, but one-shot bursts still fire.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    List<ParticleEmitter>& list = EmitterList();
    ListNode<ParticleEmitter>* node = list.First();
    while (node != nullptr) {
        // Next is taken before Update so the walk survives the current node being unlinked during
        // its update.
        ListNode<ParticleEmitter>* const next = list.Next(node);
        node->GetOwner()->Update(deltaTime);
        node = next;
    }
}

void ParticleEmitter::Update(float deltaTime)
{
    // A disabled emitter on an active object can stay on the list but skips emission, animation
    // and the renderer queue.
    if (!IsGameObjectActive() || !m_Enabled)
        return;
    // m_Info is refilled before emission and animation because the animator reads maxEnergy,
    // maxParticleSize, worldSpace and emitOn from it; the growth size starts at maxSize and the
    // animator overwrites it when it simulates.
    m_Info.maxParticleSize = m_Settings.maxSize;
    m_Info.maxParticleSizeWithGrowth = m_Settings.maxSize;
    m_Info.maxEnergy = ClampParticleEnergy(m_Settings.maxEnergy);
    m_Info.worldSpace = m_Settings.useWorldSpace;
    m_Info.emitOn = m_Emit;
    // hadEverEmitted only latches true here and is cleared only by Deactivate.
    if (m_Emit)
        m_Info.hadEverEmitted = true;

    ParticleAnimator* const animator = QueryComponent<ParticleAnimator>();
    // A spent one-shot system waiting for its destruction does not fire again.
    const bool spentOneShot =
        animator != nullptr && m_Settings.oneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_Info);
    // Emitting before animating means new particles are aged, moved and counted in the bounds in
    // the same frame.
    if (m_Emit && !spentOneShot)
        TimedEmit(deltaTime);
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_Info, deltaTime);
    // No world particle collider class exists in this engine, so the
    // collision step never has a component to run for.
    if (Component* const renderer = QueryComponentOfClass(ClassIDs::ParticleRenderer))
        GetParticleSystemServices().QueueRendererForUpdate(*renderer);
}

// ---- Emission ----

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // One-shot reserves the burst size rounded to nearest (20.6 gives 21); continuous adds just
    // under one to emission times lifetime before truncation, both limited by kMaxParticleCount.
    const float maxCount = static_cast<float>(kMaxParticleCount);
    // Single precision on purpose: 50/s for 3 s reserves 151.
    const float target = m_Settings.oneShot ? std::min(m_Settings.maxEmission, maxCount) + 0.5f
                                            : std::min(m_Settings.maxEmission * m_Settings.maxEnergy, maxCount)
                                                  + 0.99999994f;
    const uint32_t capacity = TruncateToCount(std::min(target, maxCount + 1.0f));
    // Capacity only grows, and the room below is measured from it, so a lowered emission setting
    // still allows the old, larger count.
    if (m_Particles.capacity() < capacity)
        m_Particles.reserve(capacity);

    // Drawn on every call, even on one-shot frames that emit nothing, so the emission stream
    // advances once per emitting frame.
    float rate = GetParticleRandom(kParticleRandomEmission).Range(m_Settings.minEmission, m_Settings.maxEmission);
    rate = std::min(rate, static_cast<float>(capacity));

    uint32_t count = 0;
    if (!m_Settings.oneShot) {
        // Fractions carry over: rate 30 and delta 0.05 with 0.4 stored give 1.9, so one particle
        // now and 0.9 kept; the next frame gives 2.4, so two particles and 0.4 kept.
        const float accumulated = deltaTime * rate + m_EmissionAccumulator;
        count = TruncateToCount(accumulated);
        m_EmissionAccumulator = accumulated - static_cast<float>(count);
        // A NaN rate or time must not stick in the accumulator for good.
        if (!std::isfinite(m_EmissionAccumulator))
            m_EmissionAccumulator = 0.0f;
    } else if (m_Particles.empty()) {
        // A burst fires only into an empty array, rounding the rate to nearest: 7.6 gives 8.
        count = TruncateToCount(rate + 0.5f);
    }
    const size_t room = m_Particles.capacity() - m_Particles.size();
    // Clamping to the spare capacity keeps Emit's resize inside the reserved storage.
    count = static_cast<uint32_t>(std::min<size_t>(count, room));

    if (m_Settings.useWorldSpace) {
        // Positions shift on every emitting frame even when no particle follows, so emitter
        // velocity covers only the last frame; local space zeros both, giving no emitter velocity.
        m_PreviousEmitterPosition = m_EmitterPosition;
        Transform* const transform = GetTransformPtr();
        m_EmitterPosition = transform != nullptr ? transform->ComputeWorldPosition() : Vector3f::zero;
    } else {
        m_PreviousEmitterPosition = Vector3f::zero;
        m_EmitterPosition = Vector3f::zero;
    }
    if (count > 0)
        Emit(count, deltaTime > kMinInverseDeltaTime ? 1.0f / deltaTime : 1.0f);
}

void ParticleEmitter::Emit(uint32_t count, float invDeltaTime)
{
    if (count == 0)
        return;
    if (m_FirstEmission) {
        // A fresh emitter does not see a jump from the origin.
        ResetEmitterPos();
        m_FirstEmission = false;
    }
    const size_t oldCount = m_Particles.size();
    // At kMaxParticleCount already, nothing is set up; otherwise only the part that fits is
    // emitted.
    const size_t newCount = std::min<size_t>(oldCount + count, kMaxParticleCount);
    if (newCount <= oldCount)
        return;
    m_Particles.resize(newCount);
    Vector3f velocity;
    Matrix3x3f rotation;
    ComputeEmitVelocity(velocity, rotation, invDeltaTime);
    // Only the new tail starting at oldCount is handed over for setup; existing particles are
    // untouched.
    SetupParticles(m_Particles, velocity, rotation, oldCount);
}

void ParticleEmitter::ComputeEmitVelocity(Vector3f& outVelocity, Matrix3x3f& outRotation, float invDeltaTime)
{
    Transform* const transform = GetTransformPtr();
    const Quaternionf worldRotation = transform != nullptr ? transform->ComputeWorldRotation() : Quaternionf::identity;
    if (m_Settings.useWorldSpace) {
        if (transform != nullptr)
            m_EmitterPosition = transform->ComputeWorldPosition();
        QuaternionToMatrix(worldRotation, outRotation);
        // For example, a move of 0.5 units in a 0.02 s frame gives 25 units per second before
        // emitterVelocityScale.
        const Vector3f emitterVelocity =
            (m_EmitterPosition - m_PreviousEmitterPosition) * invDeltaTime * m_Settings.emitterVelocityScale;
        outVelocity = outRotation.MultiplyVector3(m_Settings.localVelocity) + m_Settings.worldVelocity + emitterVelocity;
    } else {
        // In local space particles get no rotation, and the world velocity is turned into the
        // emitter's axes by the conjugated rotation.
        outRotation = Matrix3x3f::identity;
        outVelocity =
            m_Settings.localVelocity + RotateVectorByQuat(Conjugate(worldRotation), m_Settings.worldVelocity);
    }
}

void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
    const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees)
{
    // A full array drops the particle silently; this path checks only kMaxParticleCount, not the
    // reserved room.
    if (m_Particles.size() >= static_cast<size_t>(kMaxParticleCount))
        return;
    Particle particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    // Degrees become radians: 90 gives about 1.571.
    particle.rotation = rotationDegrees * kTwoPI / 360.0f;
    particle.angularVelocity = angularVelocityDegrees * kTwoPI / 360.0f;
    particle.energy = energy;
    // Equal energies put the animator's colour position at the birth key on the first frame.
    particle.startEnergy = energy;
    particle.color = color;
    m_Particles.push_back(particle);
    // The point joins the current bounds at once; the animator re-initializes the bounds on its
    // next simulated frame.
    m_Info.bounds.EncapsulatePoint(position);
    UpdateManagerState(IsGameObjectActive());
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateManagerState(IsGameObjectActive());
}

void ParticleEmitter::SetEmit(bool emit)
{
    // Setting the same value does nothing, so an emitter that is already on keeps its position
    // history.
    if (m_Emit == emit)
        return;
    m_Emit = emit;
    UpdateManagerState(IsGameObjectActive());
    // Turning emission on resets the position so the first emitter velocity has no jump from where
    // the object was when emission stopped.
    if (emit)
        ResetEmitterPos();
}

void ParticleEmitter::ResetEmitterPos()
{
    Transform* const transform = GetTransformPtr();
    // Local-space emitters, or those without a transform, use the origin; equal previous and
    // current positions mean the next emitter velocity measures only motion after this reset.
    if (m_Settings.useWorldSpace && transform != nullptr)
        m_EmitterPosition = transform->ComputeWorldPosition();
    else
        m_EmitterPosition = Vector3f::zero;
    m_PreviousEmitterPosition = m_EmitterPosition;
}

void ParticleEmitter::UpdateManagerState(bool active)
{
    // Both branches check IsInList, so repeated calls with the same flag change nothing and an
    // emitter is never listed twice.
    if (active && !m_ListNode.IsInList())
        EmitterList().PushBack(m_ListNode);
    else if (!active && m_ListNode.IsInList())
        m_ListNode.Unlink();
}

} // namespace Velto
