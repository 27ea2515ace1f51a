// Animators: ageing and removal, the colour table, forces, damping, growth,
// rotation, bounds, freezing, autodestruction and bad energies.
#include "ParticleTestSupport.h"

#include "Runtime/Utilities/Quaternion.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace Velto::Testing {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using ParticleAnimatorTests = ParticleSystemTest;

constexpr float kFrame = 1.0f / 30.0f;

// Particle{} zeroes position, velocity, rotation and spin, so a step starts from the origin. The
// all-zero colour shows whether the step wrote one.
Particle MakeParticle(float energy, float startEnergy)
{
    Particle particle{};
    particle.size = 1.0f;
    particle.energy = energy;
    particle.startEnergy = startEnergy;
    particle.color = ColorRGBA32(0, 0, 0, 0);
    return particle;
}

// The animator of a system whose emitter does not emit by itself, stepped
// directly with an info record of the test's own.
class ParticleAnimatorFixture : public ParticleSystemTest {
protected:
    // Each test gets a system whose emitter is switched off, so only the particles a test passes
    // in are animated. The info is set to world space with freshly initialised bounds.
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        m_Emitter = &NewEmitter("system", {"ParticleAnimator"});
        m_Emitter->SetEmit(false);
        m_Animator = m_Emitter->QueryComponent<ParticleAnimator>();
        m_Info.worldSpace = true;
        m_Info.bounds.Init();
    }

    // One animation step of the given particles.
    std::vector<Particle> Step(std::vector<Particle> particles, float dt = kFrame)
    {
        // Step takes the particles by value, so the caller's vector is untouched, and it returns
        // what UpdateAnimator left, survivors only.
        m_Animator->UpdateAnimator(particles, m_Info, dt);
        return particles;
    }

    EllipsoidParticleEmitter* m_Emitter = nullptr;
    ParticleAnimator* m_Animator = nullptr;
    ParticleEmitterInfo m_Info;
};

TEST_F(ParticleAnimatorFixture, AParticleJustBornTakesTheBirthKeyBlend)
{
    // Default keys: colorAnimation[1] alpha 180, colorAnimation[0] alpha 10.
    m_Animator->SetColorKey(0, ColorRGBA32(200, 10, 0, 10));
    m_Animator->SetColorKey(1, ColorRGBA32(100, 255, 0, 180));
    const float start = 2.0f;
    // After one frame the energy is start + 0.001, so u = 4 * 2.001 / 2 lies past the top of the
    // table and is clamped.
    const std::vector<Particle> out = Step({MakeParticle(start + kFrame + 0.001f, start)});
    ASSERT_EQ(out.size(), 1u);
    // u is clamped to 4 - 1e-5: keys k[3] (colorAnimation[1]) to k[4]
    // (colorAnimation[0]) with weight 255.
    EXPECT_EQ(out[0].color, ColorRGBA32(100 + 255 * 100 / 256, 255 - (255 * 245 + 255) / 256, 0,
                                180 - (255 * 170 + 255) / 256));
}

TEST_F(ParticleAnimatorFixture, ColourFollowsTheRemainingLife)
{
    // Red is 0, 50, 100, 150 and 200 for keys 0 to 4.
    for (int i = 0; i < ParticleAnimator::kColorKeyCount; ++i)
        m_Animator->SetColorKey(i, ColorRGBA32(static_cast<uint8_t>(i * 50), 0, 0, 255));
    struct LifeCase {
        const char* name;
        float lifeLeft;   // of a start energy of 4
        uint8_t red;
    };
    // Table index 4 - u: colorAnimation[0] at birth, [4] at death.
    const LifeCase cases[] = {
        {"half", 2.0f, 100}, {"three quarters", 3.0f, 50}, {"a quarter", 1.0f, 150},
        {"between keys", 1.5f, 125},   // weight 128: 150 + floor(128 * -50 / 256)
    };
    for (const LifeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-second step from lifeLeft + 1 leaves lifeLeft, and u = 4 * lifeLeft / 4 =
        // lifeLeft. For example, half gives u = 2, table entry k[2] = colorAnimation[2] with red
        // 100 and weight 0.
        const std::vector<Particle> out = Step({MakeParticle(c.lifeLeft + 1.0f, 4.0f)}, 1.0f);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].color.r, c.red);
    }
    m_Animator->SetDoesAnimateColor(false);
    // With colour animation off, the colour stays the zero that MakeParticle gave.
    EXPECT_EQ(Step({MakeParticle(3.0f, 4.0f)}, 1.0f)[0].color, ColorRGBA32(0, 0, 0, 0));
}

TEST_F(ParticleAnimatorFixture, NonFiniteEnergiesStayInsideTheColourTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_Animator->SetColorKey(0, ColorRGBA32(9, 9, 9, 9));
    m_Animator->SetColorKey(1, ColorRGBA32(9, 9, 9, 9));
    // Each energy ratio is infinite or NaN: infinity over infinity, infinity over 1, NaN, and a
    // positive energy over a start energy of 0. Keys 0 and 1 are equal, so any blend at the birth
    // end gives 9s; particles the step removes are not checked.
    const Particle particles[] = {MakeParticle(inf, inf), MakeParticle(inf, 1.0f), MakeParticle(nan, 1.0f),
        MakeParticle(1.0f, 0.0f)};
    for (const Particle& particle : particles) {
        const std::vector<Particle> out = Step({particle});
        for (const Particle& kept : out)
            EXPECT_EQ(kept.color, ColorRGBA32(9, 9, 9, 9)) << "the birth key";
    }
}

TEST_F(ParticleAnimatorFixture, DeadParticlesAreReplacedByTheLast)
{
    std::vector<Particle> particles = {MakeParticle(0.01f, 1.0f), MakeParticle(1.0f, 1.0f), MakeParticle(0.02f, 1.0f),
        MakeParticle(2.0f, 1.0f)};
    particles[1].size = 2.0f;
    particles[3].size = 4.0f;
    // With dt 0.5 the first and third particles die. Sizes 4 then 2 show that the last particle
    // took the first dead slot while the second kept its place.
    const std::vector<Particle> out = Step(particles, 0.5f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size, 4.0f) << "the last particle moved into the first dead one's place";
    EXPECT_EQ(out[1].size, 2.0f);
}

TEST_F(ParticleAnimatorFixture, ForcesDampingGrowthAndSpin)
{
    struct MotionCase {
        const char* name;
        float damping;
        Vector3f force;
        float sizeGrow;
        Vector3f velocity;   // expected after one second
        float size;
    };
    // With dt 1 the velocity becomes (1, 0, 0) * damping + force; for example, half per second
    // gives (0.5, 0, 0). A sizeGrow of 1 scales the size by 1 + 1 = 2.
    const MotionCase cases[] = {
        {"no damping", 1.0f, Vector3f(0, -2, 0), 0.0f, Vector3f(1, -2, 0), 1.0f},
        {"half per second", 0.5f, Vector3f(0, 0, 0), 0.0f, Vector3f(0.5f, 0, 0), 1.0f},
        {"damping 0 restarts from the force", 0.0f, Vector3f(0, 3, 0), 0.0f, Vector3f(0, 3, 0), 1.0f},
        {"size doubles", 1.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(1, 0, 0), 2.0f},
    };
    // m_Info is kept from case to case, yet m_Max is expected to equal only this case's position.
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Animator->SetDamping(c.damping);
        m_Animator->SetForce(c.force);
        m_Animator->SetSizeGrow(c.sizeGrow);
        Particle particle = MakeParticle(10.0f, 10.0f);
        particle.velocity = Vector3f(1, 0, 0);
        particle.angularVelocity = 0.5f;
        const std::vector<Particle> out = Step({particle}, 1.0f);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].velocity, c.velocity);
        // The particle starts at the origin, so after one second its position equals the new
        // velocity.
        EXPECT_EQ(out[0].position, c.velocity) << "moved with the new velocity";
        EXPECT_EQ(out[0].size, c.size);
        EXPECT_EQ(out[0].rotation, 0.5f);
        EXPECT_EQ(out[0].energy, 9.0f);
        EXPECT_EQ(m_Info.bounds.m_Max, c.velocity);
    }
}

TEST_F(ParticleAnimatorFixture, RandomForceAndRotationAxis)
{
    m_Animator->SetRndForce(Vector3f(1, 1, 1));
    Particle particle = MakeParticle(10.0f, 10.0f);
    const std::vector<Particle> out = Step({particle}, 1.0f);
    // A generator seeded with 2 is expected to give the same draw as the animator's random force,
    // and the expected velocity is that draw alone.
    XorshiftRandom force(2);
    EXPECT_EQ(out[0].velocity, RandomPointInsideBox(force, Vector3f(1, 1, 1)));

    m_Animator->SetRndForce(Vector3f(0, 0, 0));
    // The random force is off again. With dt 0.5 the turn is (0, 0.5, 0), and its cross product
    // with (1, 0, 0) is (0, 0, -0.5).
    m_Animator->SetWorldRotationAxis(Vector3f(0, 1, 0));
    particle.velocity = Vector3f(1, 0, 0);
    const std::vector<Particle> turned = Step({particle}, 0.5f);
    // v + (0, 0.5, 0) x v
    EXPECT_EQ(turned[0].velocity, Vector3f(1, 0, -0.5f));
}

TEST_F(ParticleAnimatorFixture, StoppedSimulationKeepsParticlesAndBounds)
{
    // A stopped simulation neither ages nor removes the nearly spent particle, and it leaves the
    // bounds as they were.
    m_Animator->SetStopSimulation(true);
    m_Info.bounds.EncapsulatePoint(Vector3f(7, 7, 7));
    const std::vector<Particle> out = Step({MakeParticle(0.001f, 1.0f)}, 1.0f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].energy, 0.001f);
    EXPECT_EQ(m_Info.bounds.m_Max, Vector3f(7, 7, 7));
}

TEST_F(ParticleAnimatorFixture, GrowthPadsTheRendererBoundsBySum)
{
    m_Animator->SetSizeGrow(1.0f);
    m_Info.maxParticleSize = 0.5f;
    m_Info.maxEnergy = 3.0f;
    Step({MakeParticle(5.0f, 5.0f)});
    // 8 is (1 + sizeGrow) raised to maxEnergy, 2^3, added to the 0.5 maximum size rather than
    // multiplied by it.
    EXPECT_EQ(m_Info.maxParticleSizeWithGrowth, 0.5f + 8.0f);
}

TEST_F(ParticleAnimatorFixture, ColoursConvertBothWays)
{
    // Channels are clamped to 0..1 and scaled to bytes with rounding: 1.5 gives 255, -0.2 gives 0,
    // 0.5 gives 128, and the NaN key comes out 0. back[3].r is 0.2 * 255 = 51 over 255.
    const ColorRGBAf colors[5] = {ColorRGBAf(1.5f, -0.2f, 0.5f, 1.0f), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(1, 1, 1, 1),
        ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f), ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0)};
    m_Animator->SetColorAnimation(colors);
    EXPECT_EQ(m_Animator->GetColorKey(0), ColorRGBA32(255, 0, 128, 255));
    EXPECT_EQ(m_Animator->GetColorKey(4), ColorRGBA32(0, 0, 0, 0));
    ColorRGBAf back[5];
    m_Animator->GetColorAnimation(back);
    EXPECT_EQ(back[0].r, 1.0f);
    EXPECT_EQ(back[0].g, 0.0f);
    EXPECT_EQ(back[3].r, 51.0f / 255.0f);
}

// ---- Autodestruction ----

TEST_F(ParticleAnimatorFixture, AnEmptyDisarmedSystemIsKept)
{
    // Having emitted is not enough: without SetAutodestruct no request is made.
    m_Info.hadEverEmitted = true;
    Step({});
    EXPECT_THAT(DestroyRequests(), IsEmpty());
}

TEST_F(ParticleAnimatorFixture, AnArmedSystemGoesOnceItsParticlesAreGone)
{
    m_Animator->SetAutodestruct(true);
    m_Info.emitOn = true;
    m_Info.hadEverEmitted = true;
    Step({});
    EXPECT_THAT(DestroyRequests(), IsEmpty()) << "armed, still emitting, no particle seen";
    Step({MakeParticle(1.0f, 1.0f)});
    // Seeing a live particle moves the armed state from 1 to 2.
    EXPECT_EQ(m_Animator->GetAutodestructState(), 2);
    Step({});
    // In state 2, each empty step files another request.
    Step({});
    EXPECT_THAT(DestroyRequests(), ElementsAre("system@-100.000000", "system@-100.000000"))
        << "asked again every frame until gone";
}

TEST_F(ParticleAnimatorFixture, ASystemThatNeverHadParticlesGoesWhenEmissionStops)
{
    m_Animator->SetAutodestruct(true);
    Step({});
    EXPECT_THAT(DestroyRequests(), IsEmpty()) << "never emitted";
    m_Info.hadEverEmitted = true;
    m_Info.emitOn = false;
    // Emission stopped after having emitted, so the request comes from state 1 even though no
    // particle was ever seen.
    Step({});
    EXPECT_THAT(DestroyRequests(), ElementsAre("system@-100.000000"));
}

TEST_F(ParticleAnimatorFixture, ReadingTheFlagArmsWithoutLosingTheState)
{
    m_Animator->SetAutodestruct(true);
    EXPECT_EQ(m_Animator->GetAutodestructState(), 1);
    Step({MakeParticle(1.0f, 1.0f)});
    // Arming again in state 2 keeps 2, and disarming clears it to 0.
    m_Animator->SetAutodestruct(true);
    EXPECT_EQ(m_Animator->GetAutodestructState(), 2);
    m_Animator->SetAutodestruct(false);
    EXPECT_EQ(m_Animator->GetAutodestructState(), 0);
}

// A spent one-shot burst: the emitter does not fire again and the system
// asks for its destruction.
TEST_F(ParticleAnimatorTests, ASpentOneShotSystemDestroysItself)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("burst", {"ParticleAnimator"});
    emitter.GetSettings().oneShot = true;
    emitter.GetSettings().minEmission = 5.0f;
    emitter.GetSettings().maxEmission = 5.0f;
    emitter.GetSettings().minEnergy = 0.1f;
    emitter.GetSettings().maxEnergy = 0.1f;
    emitter.QueryComponent<ParticleAnimator>()->SetAutodestruct(true);
    // The first update fires the whole burst of five.
    emitter.Update(kFrame);
    EXPECT_EQ(emitter.GetParticles().size(), 5u);
    // Ten more frames, about 0.33 s, outlast the 0.1 s lives.
    for (int frame = 0; frame < 10; ++frame)
        emitter.Update(kFrame);
    EXPECT_TRUE(emitter.GetParticles().empty()) << "no second burst";
    EXPECT_FALSE(DestroyRequests().empty());
    EXPECT_EQ(DestroyRequests().front(), "burst@-100.000000");
}

TEST_F(ParticleAnimatorTests, AStreamAgesAndKeepsItsBoundsAroundTheParticles)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("stream", {"ParticleAnimator"});
    emitter.GetSettings().minEnergy = 1.0f;
    emitter.GetSettings().maxEnergy = 1.0f;
    emitter.QueryComponent<ParticleAnimator>()->SetForce(Vector3f(0, -2, 0));
    // Sixty frames make two seconds, past one full lifetime, so the count has settled.
    for (int frame = 0; frame < 60; ++frame)
        emitter.Update(kFrame);
    // 50 per second living a second.
    EXPECT_NEAR(static_cast<float>(emitter.GetParticles().size()), 50.0f, 2.0f);
    const BoundsMinMax& bounds = emitter.GetInfo().bounds;
    for (const Particle& particle : emitter.GetParticles()) {
        // The bounds are expected to contain every live particle's height.
        EXPECT_GE(particle.position.y, bounds.m_Min.y);
        EXPECT_LE(particle.position.y, bounds.m_Max.y);
        EXPECT_LE(particle.velocity.y, 0.0f);
    }
}

} // namespace
} // namespace Velto::Testing
