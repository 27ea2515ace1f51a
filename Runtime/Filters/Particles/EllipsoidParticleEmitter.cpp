/*
 * Spawns particles from an ellipsoidal shell around a moving emitter. SetupParticles calls
 * SetupParticle for each newly added particle and grows the emitter's bounds to include its
 * position. SetupParticle randomises energy, a position spread over the frame's path, velocity,
 * rotation, angular velocity and size, using the shared setup random stream and the emitter
 * settings.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(EllipsoidParticleEmitter, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(EllipsoidParticleEmitter)

namespace {

constexpr ColorRGBA32 kWhite(255, 255, 255, 255);
// Energy beyond the birth value: the animator takes the frame's time off in
// the same frame.
constexpr float kEnergyMargin = 0.001f;

} // namespace

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Aligns the stream before the ellipsoid that follows the base class's data.
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 0x800);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

void EllipsoidParticleEmitter::SetupParticles(std::vector<Particle>& particles, const Vector3f& baseVelocity,
    const Matrix3x3f& rotation, size_t firstIndex)
{
    const TimeManager* time = GetTimeManager();
    // Without a time manager, deltaTime is 0, so there is no spread along the path and no extra
    // frame of energy.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Only particles from firstIndex on are set up; earlier ones are left as they are.
    for (size_t i = firstIndex; i < particles.size(); ++i) {
        SetupParticle(particles[i], baseVelocity, rotation, deltaTime);
        GetInfo().bounds.EncapsulatePoint(particles[i].position);
    }
}

void EllipsoidParticleEmitter::SetupParticle(Particle& particle, const Vector3f& baseVelocity,
    const Matrix3x3f& rotation, float deltaTime) const
{
    XorshiftRandom& random = GetParticleRandom(kParticleRandomSetup);
    const ParticleEmitterSettings& settings = GetSettings();

    particle.startEnergy = ClampParticleEnergy(random.Range(settings.minEnergy, settings.maxEnergy));
    // For example, an energy of 2 with a frame of 0.02 is stored as 2.021, leaving about 2 after
    // the animator subtracts the frame.
    particle.energy = (particle.startEnergy + deltaTime) + kEnergyMargin;

    // Spread along the emitter's path during the frame.
    const Vector3f previous = GetPreviousEmitterPosition();
    const float spawnTime = random.Range(0.0f, deltaTime);
    // The spawn time moves the particle along the base velocity, and a separate random fraction
    // places it on the segment from the previous to the current emitter position.
    particle.position = previous + baseVelocity * spawnTime + (GetEmitterPosition() - previous) * random.GetFloat();

    const Vector3f shell = RandomPointBetweenEllipsoids(random, m_Ellipsoid, m_MinEmitterRange);
    // The shell offset lies between the outer ellipsoid and the minimum range, rotated into the
    // emitter's orientation.
    particle.position += rotation.MultiplyVector3(shell);
    particle.velocity = baseVelocity + rotation.MultiplyVector3(RandomPointInsideEllipsoid(random, settings.rndVelocity));
    particle.rotation = settings.rndRotation ? random.Range(0.0f, kTwoPI) : 0.0f;
    // Degrees become radians; for example, 90 degrees per second gives pi / 2.
    particle.angularVelocity =
        (settings.angularVelocity + random.Range(-settings.rndAngularVelocity, settings.rndAngularVelocity)) * kTwoPI
        / 360.0f;

    // The tangent directions are derived from the shell point (the second is
    // not perpendicular to it; kept as stored systems expect).
    const Vector3f t1 = SafeNormalize(Vector3f(shell.z, 0.0f, -shell.x));
    const Vector3f t2 = SafeNormalize(Vector3f(shell.x, 0.0f, -shell.y));
    const Vector3f t3 = SafeNormalize(shell);
    const Vector3f& tangent = settings.tangentVelocity;
    // The components of tangentVelocity scale t1, t2 and the radial t3 in turn, each rotated like
    // the shell point.
    particle.velocity += rotation.MultiplyVector3(t1 * tangent.x);
    particle.velocity += rotation.MultiplyVector3(t2 * tangent.y);
    particle.velocity += rotation.MultiplyVector3(t3 * tangent.z);

    particle.color = kWhite;
    // The colour always starts white; the size is uniform between the minimum and maximum
    // settings.
    particle.size = random.Range(settings.minSize, settings.maxSize);
}

} // namespace Velto
