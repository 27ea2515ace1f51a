#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Particles/ParticleTypes.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <vector>

namespace Velto {

struct Matrix3x3f;

// The emission settings of an emitter, as stored (field names in quotes).
struct ParticleEmitterSettings {
    float minSize = 0.1f;                 // "minSize"
    float maxSize = 0.1f;                 // "maxSize"
    float minEnergy = 3.0f;               // "minEnergy", seconds
    float maxEnergy = 3.0f;               // "maxEnergy", seconds
    float minEmission = 50.0f;            // "minEmission", per second (one-shot: per burst)
    float maxEmission = 50.0f;            // "maxEmission"
    Vector3f worldVelocity{0.0f, 0.0f, 0.0f};     // "worldVelocity"
    Vector3f localVelocity{0.0f, 0.0f, 0.0f};     // "localVelocity"
    Vector3f rndVelocity{0.0f, 0.0f, 0.0f};       // "rndVelocity", per-axis extent
    float emitterVelocityScale = 0.05f;           // "emitterVelocityScale"
    Vector3f tangentVelocity{0.0f, 0.0f, 0.0f};   // "tangentVelocity"
    float angularVelocity = 0.0f;                 // "angularVelocity", degrees per second
    float rndAngularVelocity = 0.0f;              // "rndAngularVelocity", degrees per second
    bool rndRotation = false;                     // "rndRotation"
    bool useWorldSpace = true;                    // "Simulate in Worldspace?"
    bool oneShot = false;                         // "m_OneShot"
};

// Base of the particle emitters: owns its game object's particles, creates
// them over time or in one burst, and each frame drives the game object's
// animator and queues its renderer (the three find each other by class on
// the game object). An emitter is in the global update list exactly while its
// game object is active. Main thread.
class ParticleEmitter : public Component {
    VELTO_DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
    VELTO_DECLARE_TRANSFER()
public:
    ParticleEmitter(AllocatorLabel label, ObjectCreationMode mode);

    void ActivateAfterLoad(int loadMode) override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- Per frame ----
    // Steps every listed emitter with the time manager's delta time, in list
    // order; an update may unlist its own emitter.
    static void UpdateAllParticleSystems();
    // Emission, animation and the renderer's queueing for one frame; nothing
    // while the game object is inactive or the emitter disabled.
    void Update(float deltaTime);

    // ---- Emission ----
    // Reserves the capacity the settings need, draws a rate and emits this
    // frame's share of it (one-shot: the whole burst when the array is empty).
    void TimedEmit(float deltaTime);
    // Appends count particles set up from the settings (capped at
    // kMaxParticleCount); invDeltaTime scales the emitter's own velocity.
    void Emit(uint32_t count, float invDeltaTime);
    // Appends one particle with exactly these values (rotation and angular
    // velocity in degrees); nothing when the array is full.
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
        const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees);
    // Empties the array (its capacity is kept).
    void ClearParticles();

    bool GetEmit() const { return m_Emit; }
    void SetEmit(bool emit);
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    // Only the flag: particles alive keep their coordinates.
    bool GetUseWorldSpace() const { return m_Settings.useWorldSpace; }
    void SetUseWorldSpace(bool worldSpace) { m_Settings.useWorldSpace = worldSpace; }
    ParticleEmitterSettings& GetSettings() { return m_Settings; }
    const ParticleEmitterSettings& GetSettings() const { return m_Settings; }

    // Current and previous positions := the transform's world position
    // (world space) or zero (local space).
    void ResetEmitterPos();
    // Lists the emitter (at the end) when active, unlists it otherwise.
    void UpdateManagerState(bool active);
    bool IsListed() const { return m_ListNode.IsInList(); }

    // ---- The particles ----
    // The animator ages and removes them, the sorted renderer reorders them.
    std::vector<Particle>& GetParticles() { return m_Particles; }
    const std::vector<Particle>& GetParticles() const { return m_Particles; }
    size_t GetParticleCapacity() const { return m_Particles.capacity(); }
    ParticleEmitterInfo& GetInfo() { return m_Info; }
    const ParticleEmitterInfo& GetInfo() const { return m_Info; }
    const Vector3f& GetEmitterPosition() const { return m_EmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPosition; }

protected:
    ~ParticleEmitter() override;

    // Fills particles[firstIndex..] from the settings; baseVelocity and
    // rotation come from the emitter's transform (identity in local space).
    virtual void SetupParticles(std::vector<Particle>& particles, const Vector3f& baseVelocity,
        const Matrix3x3f& rotation, size_t firstIndex) = 0;

private:
    void ComputeEmitVelocity(Vector3f& outVelocity, Matrix3x3f& outRotation, float invDeltaTime);

    ListNode<ParticleEmitter> m_ListNode{this};
    std::vector<Particle> m_Particles;
    ParticleEmitterInfo m_Info;
    ParticleEmitterSettings m_Settings;
    Vector3f m_EmitterPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_PreviousEmitterPosition{0.0f, 0.0f, 0.0f};
    float m_EmissionAccumulator = 0.0f;   // the fraction of a particle carried to the next frame
    bool m_FirstEmission = true;
    bool m_Enabled = true;   // "m_Enabled"
    bool m_Emit = true;      // "m_Emit"
};

} // namespace Velto
