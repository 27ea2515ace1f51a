/*
 * Sets up the Bullet-backed physics SDK, which owns the scenes it creates and a table of numbered
 * float parameters seeded from defaults. Its constructor installs Bullet's process-wide callbacks
 * for friction, restitution and compound child pairs, along with the sleep delay. Scenes read
 * parameters through GetParameter, and errors are formatted by ReportPhysicsError into the
 * caller's error stream.
 */
#include "Runtime/Dynamics/BulletWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

namespace Velto {

namespace {

// The SDK's parameters with their values before anyone sets them. The sleep
// velocities are stored squared, the bounce threshold negated.
constexpr struct {
    // The table also fixes which parameter numbers exist: SetParameter refuses any number not
    // listed here.
    int32_t number;
    float value;
} kDefaultParameters[] = {
    {kPhysicsSkinWidth, 0.025f},
    {kPhysicsDefaultSleepLinearVelocitySquared, 0.15f * 0.15f},
    {kPhysicsDefaultSleepAngularVelocitySquared, 0.14f * 0.14f},
    {kPhysicsBounceThreshold, -2.0f},
    {kPhysicsMaxAngularVelocity, 7.0f},
    {kPhysicsContinuousCollision, 0.0f},
    {kPhysicsContinuousCollisionEpsilon, 0.01f},
    {kPhysicsImprovedSpringSolver, 1.0f},
};

// Materials combine by averaging; Bullet would multiply.
btScalar AverageFriction(const btCollisionObject* body0, const btCollisionObject* body1)
{
    // Example: frictions 0.2 and 0.6 combine to 0.4, where a product would give 0.12.
    return (body0->getFriction() + body1->getFriction()) * btScalar(0.5);
}

btScalar AverageRestitution(const btCollisionObject* body0, const btCollisionObject* body1)
{
    return (body0->getRestitution() + body1->getRestitution()) * btScalar(0.5);
}

// Every actor is a compound, so every shape pair passes here: the two
// shapes' layers decide, and two triggers never touch.
bool ChildShapesMayCollide(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    const BulletShape* const a = static_cast<const BulletShape*>(shape0->getUserPointer());
    const BulletShape* const b = static_cast<const BulletShape*>(shape1->getUserPointer());
    // Shapes without a BulletShape behind them are always allowed to collide.
    if (a == nullptr || b == nullptr)
        return true;
    if (a->IsTrigger() && b->IsTrigger())
        return false;
    // The group test uses the first shape's scene.
    return a->GetOwner().GetScene().GroupsCollide(a->GetGroup(), b->GetGroup());
}

// Bullet's globals, the same for every scene. The sleep delay is ours: a body
// sleeps after kPhysicsSleepDelay seconds below its sleep velocities, the
// time the wake-up counter of a woken body covers (Bullet's default is 2 s).
void InstallBulletGlobals()
{
    // These globals are shared by every Bullet world in the process and are rewritten each time an
    // SDK is constructed.
    gDeactivationTime = kPhysicsSleepDelay;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMayCollide;
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
}

} // namespace

void ReportPhysicsError(PhysicsErrorStream& stream, int32_t code, const char* file, int32_t line, const char* format,
                        ...)
{
    // Messages longer than the buffer are cut to 511 characters.
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    stream.ReportError(code, message, file, line);
}

bool IsFiniteVector(const Vector3f& v)
{
    // NaN or an infinity in any component fails.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFiniteQuaternion(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// ---- SDK ----

BulletPhysicsSDK::BulletPhysicsSDK(PhysicsErrorStream& errorStream)
    : m_ErrorStream(errorStream)
{
    InstallBulletGlobals();
    // Every SDK starts from the defaults; values set on one SDK do not reach another.
    for (const auto& parameter : kDefaultParameters)
        m_Parameters.push_back({parameter.number, parameter.value});
}

BulletPhysicsSDK::~BulletPhysicsSDK()
{
    // Scenes are destroyed here, while the SDK they were built with is still complete.
    m_Scenes.clear();
}

BulletPhysicsSDK::Parameter* BulletPhysicsSDK::FindParameter(int32_t parameter)
{
    // A linear search; the table is small and does not grow after construction.
    for (Parameter& entry : m_Parameters) {
        if (entry.number == parameter)
            return &entry;
    }
    return nullptr;
}

void BulletPhysicsSDK::SetParameter(int32_t parameter, float value)
{
    Parameter* const entry = FindParameter(parameter);
    if (entry == nullptr) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter, "setParameter: unknown parameter %d",
                            parameter);
        return;
    }
    // Non-finite values are refused and the previous value is kept, as the message reports.
    if (!std::isfinite(value)) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidParameter,
                            "setParameter: parameter %d must be a finite number; kept %g", parameter, entry->value);
        return;
    }
    entry->value = value;
}

float BulletPhysicsSDK::GetParameter(int32_t parameter) const
{
    Parameter* const entry = const_cast<BulletPhysicsSDK*>(this)->FindParameter(parameter);
    // Unknown numbers read as 0 without any error.
    return entry != nullptr ? entry->value : 0.0f;
}

PhysicsScene* BulletPhysicsSDK::CreateScene()
{
    m_Scenes.push_back(std::make_unique<BulletScene>(*this));
    // The SDK owns the scene; the pointer stays valid until ReleaseScene or the SDK's destruction.
    return m_Scenes.back().get();
}

void BulletPhysicsSDK::ReleaseScene(PhysicsScene& scene)
{
    const auto found = std::find_if(m_Scenes.begin(), m_Scenes.end(),
                                    [&](const std::unique_ptr<BulletScene>& owned) { return owned.get() == &scene; });
    if (found == m_Scenes.end()) {
        VELTO_PHYSICS_ERROR(m_ErrorStream, kPhysicsErrorInvalidOperation, "releaseScene: not a scene of this SDK");
        return;
    }
    // Erasing destroys the scene together with what it owns.
    m_Scenes.erase(found);
}

std::unique_ptr<PhysicsSDK> CreatePhysicsSDK(PhysicsErrorStream& errorStream)
{
    return std::make_unique<BulletPhysicsSDK>(errorStream);
}

} // namespace Velto
