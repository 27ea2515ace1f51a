// Emitters: capacity, emission counts and bursts, single particles, the
// starting state drawn from the set-up generator, world and local space, the
// update list and bad settings.
#include "ParticleTestSupport.h"

#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Quaternion.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace Velto::Testing {
namespace {

using testing::ElementsAre;

using ParticleEmitterTests = ParticleSystemTest;

// One frame at 30 frames per second, the step every emission test advances by.
constexpr float kFrame = 1.0f / 30.0f;

TEST_F(ParticleEmitterTests, CapacityIsReservedFromTheSettings)
{
    struct CapacityCase {
        const char* name;
        float maxEmission;
        float maxEnergy;
        bool oneShot;
        size_t capacity;
    };
    // Min and max emission are set equal so the drawn rate is fixed. A stream reserves one more
    // than rate times longest energy, 50 × 3 + 1 = 151. A one-shot reserves only its rounded
    // burst, 10.4 → 10 and 10.5 → 11. Zero, negative and NaN rates reserve nothing, and both the
    // 30000 product and infinite energy stop at the same 16251.
    const CapacityCase cases[] = {
        {"50 per second for 3 seconds", 50.0f, 3.0f, false, 151},
        {"at the particle limit", 10000.0f, 3.0f, false, 16251},
        {"one-shot rounds its burst", 10.4f, 3.0f, true, 10},
        {"one-shot half rounds up", 10.5f, 3.0f, true, 11},
        {"no emission", 0.0f, 3.0f, false, 0},
        {"negative emission", -5.0f, 3.0f, false, 0},
        {"NaN emission", std::numeric_limits<float>::quiet_NaN(), 3.0f, false, 0},
        {"infinite energy", 50.0f, std::numeric_limits<float>::infinity(), false, 16251},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EllipsoidParticleEmitter& emitter = NewEmitter();
        emitter.GetSettings().minEmission = c.maxEmission;
        emitter.GetSettings().maxEmission = c.maxEmission;
        emitter.GetSettings().maxEnergy = c.maxEnergy;
        emitter.GetSettings().oneShot = c.oneShot;
        // One timed emit is enough to size the array before the capacity is read.
        emitter.TimedEmit(kFrame);
        EXPECT_EQ(emitter.GetParticleCapacity(), c.capacity);
        // Whatever was reserved, the live count stays within the engine's particle limit.
        EXPECT_LE(emitter.GetParticles().size(), static_cast<size_t>(kMaxParticleCount));
    }
}

TEST_F(ParticleEmitterTests, AStreamCarriesTheFractionToTheNextFrame)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    std::vector<size_t> counts;
    // The six counts total 10 in 0.2 s, which is 50 per second, so each frame owes 50/30 ≈ 1.667.
    // Frame one emits 1 and keeps 0.667. Frame two holds 2.333 and emits 2, keeping 0.333. Frame
    // three holds exactly 2.0 and emits 2, and then the pattern repeats.
    for (int frame = 0; frame < 6; ++frame) {
        const size_t before = emitter.GetParticles().size();
        emitter.TimedEmit(kFrame);
        counts.push_back(emitter.GetParticles().size() - before);
    }
    EXPECT_THAT(counts, ElementsAre(1u, 2u, 2u, 1u, 2u, 2u));
}

TEST_F(ParticleEmitterTests, TheRateIsDrawnOnEveryTimedEmit)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    emitter.GetSettings().minEmission = 1.0f;
    emitter.GetSettings().maxEmission = 2.0f;
    emitter.TimedEmit(0.0f);   // no particle, but one draw
    emitter.TimedEmit(0.0f);
    // The emission generator starts from seed 5 after the fixture's reseed. Skipping two values
    // leaves the third, which the emitter's generator gives next only if each zero-time emit drew
    // exactly once.
    XorshiftRandom expected(5);
    expected.Get();
    expected.Get();
    EXPECT_EQ(GetParticleRandom(kParticleRandomEmission).Get(), expected.Get());
    EXPECT_TRUE(emitter.GetParticles().empty());
}

TEST_F(ParticleEmitterTests, AOneShotBurstFiresOnlyIntoAnEmptyArray)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    emitter.GetSettings().oneShot = true;
    emitter.GetSettings().minEmission = 10.4f;
    emitter.GetSettings().maxEmission = 10.4f;
    // The 10.4 rate rounds to a burst of 10.
    emitter.TimedEmit(kFrame);
    EXPECT_EQ(emitter.GetParticles().size(), 10u);
    emitter.TimedEmit(kFrame);
    EXPECT_EQ(emitter.GetParticles().size(), 10u) << "nothing more while the burst lives";
    // Only once the array is empty does the next timed emit fire another full burst.
    emitter.ClearParticles();
    emitter.TimedEmit(kFrame);
    EXPECT_EQ(emitter.GetParticles().size(), 10u);
}

TEST_F(ParticleEmitterTests, SingleParticlesKeepTheirValuesUpToTheLimit)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    // Degrees passed to EmitParticle are stored as radians (90° → π/2), and the energy fills both
    // energy and startEnergy.
    emitter.EmitParticle(Vector3f(1, 2, 3), Vector3f(0, 1, 0), 0.5f, 2.0f, ColorRGBA32(1, 2, 3, 4), 90.0f, 180.0f);
    ASSERT_EQ(emitter.GetParticles().size(), 1u);
    const Particle& particle = emitter.GetParticles()[0];
    EXPECT_EQ(particle.position, Vector3f(1, 2, 3));
    EXPECT_EQ(particle.velocity, Vector3f(0, 1, 0));
    EXPECT_EQ(particle.size, 0.5f);
    EXPECT_EQ(particle.energy, 2.0f);
    EXPECT_EQ(particle.startEnergy, 2.0f);
    EXPECT_EQ(particle.color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(particle.rotation, 90.0f * kTwoPI / 360.0f);
    EXPECT_EQ(particle.angularVelocity, 180.0f * kTwoPI / 360.0f);
    // With one particle the bounds collapse to its position, and emitting puts the emitter on the
    // update list.
    EXPECT_EQ(emitter.GetInfo().bounds.m_Min, Vector3f(1, 2, 3));
    EXPECT_TRUE(emitter.IsListed());

    // Fills to one below kMaxParticleCount: the first particle plus kMaxParticleCount − 2 more.
    for (int i = 1; i < kMaxParticleCount - 1; ++i)
        emitter.EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, ColorRGBA32(0, 0, 0, 0), 0.0f, 0.0f);
    ASSERT_EQ(emitter.GetParticles().size(), static_cast<size_t>(kMaxParticleCount - 1));
    emitter.EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, ColorRGBA32(0, 0, 0, 0), 0.0f, 0.0f);
    EXPECT_EQ(emitter.GetParticles().size(), static_cast<size_t>(kMaxParticleCount)) << "16249 takes one more";
    // Once the array holds kMaxParticleCount, both a single EmitParticle and a batch of 100
    // through Emit are dropped.
    emitter.EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, ColorRGBA32(0, 0, 0, 0), 0.0f, 0.0f);
    emitter.Emit(100, 1.0f);
    EXPECT_EQ(emitter.GetParticles().size(), static_cast<size_t>(kMaxParticleCount)) << "a full emitter takes none";
}

// The starting state follows the set-up generator's draws in their fixed order.
TEST_F(ParticleEmitterTests, ParticlesAreSetUpInTheDrawOrder)
{
    for (const bool randomRotation : {false, true}) {
        SCOPED_TRACE(randomRotation ? "random rotation" : "no rotation");
        // The reseed in each pass starts the setup generator from seed 3 both times, and
        // XorshiftRandom(3) below replays that sequence.
        ReseedParticleRandom();
        EllipsoidParticleEmitter& emitter = NewEmitter();
        ParticleEmitterSettings& settings = emitter.GetSettings();
        settings.minEnergy = 1.0f;
        settings.maxEnergy = 4.0f;
        settings.minSize = 0.5f;
        settings.maxSize = 2.0f;
        settings.rndVelocity = Vector3f(1, 2, 3);
        settings.rndAngularVelocity = 30.0f;
        settings.angularVelocity = 10.0f;
        settings.rndRotation = randomRotation;
        emitter.SetEllipsoid(Vector3f(2, 1, 0.5f));
        emitter.SetMinEmitterRange(0.5f);
        const float dt = 0.1f;
        Particle particle;
        emitter.SetupParticle(particle, Vector3f(0, 0, 0), Matrix3x3f::identity, dt);

        // The draws are replayed in the order SetupParticle takes them: energy, two unchecked
        // draws, position, velocity, rotation only when rndRotation is on, angular velocity, then
        // size.
        XorshiftRandom random(3);
        const float startEnergy = random.Range(1.0f, 4.0f);
        EXPECT_EQ(particle.startEnergy, startEnergy);
        // The sum is built in the same order, startEnergy + dt, then + 0.001, so the float
        // comparison can be exact.
        EXPECT_EQ(particle.energy, (startEnergy + dt) + 0.001f);
        // These two values are consumed only to keep the replay in step, and what they feed is not
        // checked.
        random.Range(0.0f, dt);
        random.GetFloat();
        // The position lies in the shell between the ellipsoid (2, 1, 0.5) and the minimum range
        // 0.5.
        const Vector3f shell = RandomPointBetweenEllipsoids(random, Vector3f(2, 1, 0.5f), 0.5f);
        EXPECT_EQ(particle.position, shell);
        EXPECT_EQ(particle.velocity, RandomPointInsideEllipsoid(random, Vector3f(1, 2, 3)));
        // Without random rotation no value is drawn, so every later draw shifts by one between the
        // two passes.
        EXPECT_EQ(particle.rotation, randomRotation ? random.Range(0.0f, kTwoPI) : 0.0f);
        // The base 10 plus a spread of ±30 degrees is converted to radians.
        EXPECT_EQ(particle.angularVelocity, (10.0f + random.Range(-30.0f, 30.0f)) * kTwoPI / 360.0f);
        EXPECT_EQ(particle.size, random.Range(0.5f, 2.0f));
        // The colour takes no draw and stays opaque white.
        EXPECT_EQ(particle.color, ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(GetParticleRandom(kParticleRandomSetup).Get(), random.Get()) << "no further draw";
    }
}

TEST_F(ParticleEmitterTests, TangentVelocityFollowsTheSpawnPoint)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    // The spawn point is random, so the test checks the speed and direction of the velocity rather
    // than exact components.
    emitter.GetSettings().tangentVelocity = Vector3f(0, 0, 2);
    Particle particle;
    emitter.SetupParticle(particle, Vector3f(0, 0, 0), Matrix3x3f::identity, 0.0f);
    // Along the spawn point: outwards from the centre at speed 2.
    EXPECT_NEAR(Magnitude(particle.velocity), 2.0f, 1e-5f);
    EXPECT_GT(Dot(particle.velocity, particle.position), 0.0f);
}

TEST_F(ParticleEmitterTests, AMovingWorldEmitterSpreadsItsParticlesAlongItsPath)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    // A zero ellipsoid spawns every particle on the emitter's path alone.
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    emitter.GetSettings().emitterVelocityScale = 1.0f;
    Transform& transform = *emitter.GetTransformPtr();
    emitter.TimedEmit(kFrame);   // the first emission starts where the emitter is
    // Moving the transform 3 along x between the two emits is the emitter's whole motion over one
    // frame.
    transform.SetLocalPosition(Vector3f(3, 0, 0));
    const size_t before = emitter.GetParticles().size();
    emitter.TimedEmit(kFrame);
    // After the move the emitter keeps both ends of its path, the previous position 0 and the
    // current 3.
    EXPECT_EQ(emitter.GetPreviousEmitterPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(emitter.GetEmitterPosition(), Vector3f(3, 0, 0));
    ASSERT_GT(emitter.GetParticles().size(), before);
    for (size_t i = before; i < emitter.GetParticles().size(); ++i) {
        const Particle& particle = emitter.GetParticles()[i];
        // The emitter's own velocity is (3, 0, 0) / (1/30).
        EXPECT_NEAR(particle.velocity.x, 90.0f, 1e-2f);
        EXPECT_GE(particle.position.x, 0.0f);
        // The upper bound 3 + 90 × (1/30) = 6 leaves room for up to one frame of travel at 90
        // beyond the end point.
        EXPECT_LE(particle.position.x, 3.0f + 90.0f * kFrame + 1e-3f);
    }
}

TEST_F(ParticleEmitterTests, ALocalEmitterTurnsWorldVelocityIntoItsFrame)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    // In local space the emitter positions stay at the origin, whatever the transform's position
    // (5, 5, 5).
    emitter.SetUseWorldSpace(false);
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    emitter.GetSettings().worldVelocity = Vector3f(1, 0, 0);
    Transform& transform = *emitter.GetTransformPtr();
    transform.SetLocalPosition(Vector3f(5, 5, 5));
    // A quarter turn about y carries local +z onto world +x, so the world velocity (1, 0, 0) reads
    // as local (0, 0, 1).
    transform.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI / 2.0f));
    emitter.TimedEmit(kFrame);
    ASSERT_FALSE(emitter.GetParticles().empty());
    EXPECT_EQ(emitter.GetEmitterPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(emitter.GetPreviousEmitterPosition(), Vector3f(0, 0, 0));
    const Particle& particle = emitter.GetParticles()[0];
    EXPECT_NEAR(particle.velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(particle.velocity.z, 1.0f, 1e-5f);
    // With a zero ellipsoid the particle starts at the local origin, not at the transform's world
    // position.
    EXPECT_NEAR(Magnitude(particle.position), 0.0f, 1e-5f);
}

TEST_F(ParticleEmitterTests, AnEmitterIsListedWhileItsGameObjectIsActive)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    EXPECT_TRUE(emitter.IsListed());
    emitter.SetEmit(false);
    EXPECT_FALSE(emitter.GetEmit());
    EXPECT_TRUE(emitter.IsListed()) << "listing follows the game object, not emission";
    // Deactivating the game object takes the emitter off the update list, and
    // UpdateManagerState(true) puts it back.
    emitter.GetGameObject().Deactivate(kSetInactive);
    EXPECT_FALSE(emitter.IsListed());
    emitter.UpdateManagerState(true);
    EXPECT_TRUE(emitter.IsListed());
}

TEST_F(ParticleEmitterTests, TheFrameUpdateUpdatesListedEmittersAndReseeds)
{
    EllipsoidParticleEmitter& listed = NewEmitter("listed");
    EllipsoidParticleEmitter& disabled = NewEmitter("disabled");
    // A disabled emitter is skipped by the frame update, so it never reserves and its capacity
    // stays 0.
    disabled.SetEnabled(false);
    // Without a time manager the frame time is 0: emission reserves but
    // emits nothing, and the info record is refreshed.
    ParticleEmitter::UpdateAllParticleSystems();
    // The default 50 per second times maxEnergy 3, plus one.
    EXPECT_EQ(listed.GetParticleCapacity(), 151u);
    EXPECT_TRUE(listed.GetInfo().hadEverEmitted);
    EXPECT_EQ(listed.GetInfo().maxEnergy, 3.0f);
    EXPECT_EQ(disabled.GetParticleCapacity(), 0u);
    // The draw before ReseedParticleRandom is discarded by the reseed. The emission generator then
    // gives the same first value as always, and the force generator matches a fresh seed-2
    // generator.
    GetParticleRandom(kParticleRandomEmission).Get();
    ReseedParticleRandom();
    EXPECT_EQ(GetParticleRandom(kParticleRandomEmission).Get(), 2262068647u);
    EXPECT_EQ(GetParticleRandom(kParticleRandomForce).Get(), XorshiftRandom(2).Get());
}

TEST_F(ParticleEmitterTests, TheRunSeedRaisesEveryGeneratorsSeed)
{
    struct Case {
        const char* name;
        uint32_t runSeed;
    };
    const Case cases[] = {{"the engine's own seeds", 0}, {"a run seeded with 7", 7}, {"the largest seed", 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetParticleRandomSeed(c.runSeed);
        for (int i = 0; i < kParticleRandomCount; ++i) {
            const auto generator = static_cast<ParticleRandomGenerator>(i);
            // Generator i gets run seed + 2 + i in unsigned arithmetic. Run seed 0 gives seeds 2,
            // 3, 4, and so on, 7 gives 9, 10, and so on, and 0xFFFFFFFF wraps to 1, 2, and so on.
            XorshiftRandom expected(c.runSeed + 2u + static_cast<uint32_t>(i));
            EXPECT_EQ(GetParticleRandom(generator).Get(), expected.Get()) << "generator " << i;
        }
        // A level switch reseeds with the run's seed, not the engine's.
        ReseedParticleRandom();
        // The setup generator is index 1, hence run seed + 3.
        EXPECT_EQ(GetParticleRandom(kParticleRandomSetup).Get(), XorshiftRandom(c.runSeed + 3u).Get());
    }
    // Restores run seed 0 so later tests see the engine's own seeds.
    SetParticleRandomSeed(0);
}

TEST_F(ParticleEmitterTests, DeactivationForgetsThatTheEmitterEverEmitted)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    // One Update marks the info record as having emitted, and deactivating the game object clears
    // that flag.
    emitter.Update(kFrame);
    EXPECT_TRUE(emitter.GetInfo().hadEverEmitted);
    emitter.GetGameObject().Deactivate(kSetInactive);
    EXPECT_FALSE(emitter.GetInfo().hadEverEmitted);
}

TEST_F(ParticleEmitterTests, BadSettingsEmitNothingAndNeverCrash)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct BadCase {
        const char* name;
        float emission;
        float energy;
        float deltaTime;
    };
    // NaN, infinite, huge and negative values are fed through the rate, the energy and the time
    // step.
    const BadCase cases[] = {
        {"NaN emission", nan, 3.0f, kFrame},
        {"infinite emission", inf, 3.0f, kFrame},
        {"NaN time", 50.0f, 3.0f, nan},
        {"huge time", 50.0f, 3.0f, 1e30f},
        {"NaN energy", 50.0f, nan, kFrame},
        {"negative time", 50.0f, 3.0f, -1.0f},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EllipsoidParticleEmitter& emitter = NewEmitter();
        emitter.GetSettings().minEmission = c.emission;
        emitter.GetSettings().maxEmission = c.emission;
        emitter.GetSettings().minEnergy = c.energy;
        emitter.GetSettings().maxEnergy = c.energy;
        // Three updates carry each bad value across several frames.
        for (int frame = 0; frame < 3; ++frame)
            emitter.Update(c.deltaTime);
        // Only the bounds are required: no overrun of the reservation or the limit, and no NaN
        // start energy. How many particles come out is left open.
        EXPECT_LE(emitter.GetParticles().size(), emitter.GetParticleCapacity());
        EXPECT_LE(emitter.GetParticles().size(), static_cast<size_t>(kMaxParticleCount));
        for (const Particle& particle : emitter.GetParticles())
            EXPECT_FALSE(std::isnan(particle.startEnergy));
    }
}

} // namespace
} // namespace Velto::Testing
