// Animators step their particles several lanes at a time: the result is
// compared byte for byte with a plain one-particle-at-a-time step of the same
// settings, over particle counts around the batch width, with particles
// dying on the way, and the random generator left at the same place.
#include "ParticleTestSupport.h"

#include "Runtime/Utilities/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Velto::Testing {
namespace {

constexpr float kStepTime = 1.0f / 30.0f;

// The animator's settings turned into one frame's factors, as it derives them.
struct PlainStep {
    Vector3f turn;
    Vector3f force;
    Vector3f randomForce;
    float damp;
    float grow;
    ColorRGBA32 keys[ParticleAnimator::kColorKeyCount];   // index 4 birth, 0 death
    bool animateColor;
};

float PlainColorTablePosition(const Particle& particle)
{
    const float u = particle.energy * 4.0f / particle.startEnergy;
    if (!(u < 4.0f - 1e-5f))
        return 4.0f - 1e-5f;
    return u > 0.0f ? u : 0.0f;
}

// One particle after another in a single pass: ageing, removal by the last
// particle, colour, velocity, random force, turn, position, growth, bounds
// and rotation.
void PlainAnimate(std::vector<Particle>& particles, BoundsMinMax& bounds, XorshiftRandom& random,
    const PlainStep& step, float deltaTime)
{
    size_t count = particles.size();
    size_t i = 0;
    while (i < count) {
        Particle& particle = particles[i];
        particle.energy -= deltaTime;
        if (particle.energy <= 0.0f) {
            --count;
            particle = particles[count];
            continue;
        }
        if (step.animateColor) {
            const float u = PlainColorTablePosition(particle);
            const int n = static_cast<int>(u);
            const int weight = static_cast<int>((u - static_cast<float>(n)) * 255.0f + 0.5f);
            particle.color = LerpColorRGBA32(step.keys[n], step.keys[n + 1], weight);
        }
        particle.velocity = particle.velocity * step.damp + step.force;
        particle.velocity += RandomPointInsideBox(random, step.randomForce);
        particle.velocity += Cross(step.turn, particle.velocity);
        particle.position += particle.velocity * deltaTime;
        particle.size *= step.grow;
        bounds.EncapsulatePoint(particle.position);
        particle.rotation += particle.angularVelocity * deltaTime;
        ++i;
    }
    particles.resize(count);
}

// Particles of every kind: varied positions (some -0), velocities (some
// zero), sizes, spins and lives across the whole colour table; every fifth
// one expires this frame, the last one too when there are more than two.
std::vector<Particle> MixedParticles(size_t count)
{
    std::vector<Particle> particles(count);
    for (size_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        Particle& particle = particles[i];
        particle.position = Vector3f(i % 3 == 0 ? -0.0f : f * 0.37f - 5.0f, std::sin(f) * 3.0f, 10.0f + f * 0.01f);
        particle.velocity = i % 4 == 1 ? Vector3f(0.0f, -0.0f, 0.0f) : Vector3f(std::cos(f), 0.5f - f * 0.001f, -f * 0.02f);
        particle.size = 0.1f + static_cast<float>(i % 7) * 0.3f;
        particle.rotation = f * 0.1f;
        particle.angularVelocity = i % 2 == 0 ? 0.0f : -1.5f;
        particle.startEnergy = 2.0f;
        particle.energy = 0.05f + static_cast<float>(i % 11) * 0.2f;
        if (i % 5 == 4 || (count > 2 && i + 1 == count))
            particle.energy = kStepTime * 0.5f;
        particle.color = ColorRGBA32(1, 2, 3, 4);
    }
    return particles;
}

struct AnimatorCase {
    const char* name;
    bool animateColor;
    Vector3f randomForce;
    Vector3f worldAxis;
    Vector3f localAxis;
    float damping;
    float sizeGrow;
};

class ParticleAnimatorLanesTests : public ParticleSystemTest {};

TEST_F(ParticleAnimatorLanesTests, SameBytesAsOneParticleAtATime)
{
    const AnimatorCase cases[] = {
        {"defaults", true, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 0.0f},
        {"random force and turns", true, Vector3f(3.0f, 0.5f, 7.0f), Vector3f(0.2f, 1.0f, -0.3f),
            Vector3f(-1.0f, 0.25f, 2.0f), 0.8f, 0.3f},
        {"no colour", false, Vector3f(1.0f, 2.0f, 0.0f), Vector3f(0, 0, 5.0f), Vector3f(0, 0, 0), 0.5f, -0.2f},
    };
    const size_t counts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 1000};
    EllipsoidParticleEmitter& emitter = NewEmitter("system", {"ParticleAnimator"});
    emitter.SetEmit(false);
    auto* animator = emitter.QueryComponent<ParticleAnimator>();
    emitter.GetTransformPtr()->SetLocalRotationNormalized(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
    for (int i = 0; i < ParticleAnimator::kColorKeyCount; ++i) {
        animator->SetColorKey(i, ColorRGBA32(static_cast<uint8_t>(250 - i * 60), static_cast<uint8_t>(i * 40),
                                     static_cast<uint8_t>(i % 2 == 0 ? 255 : 0), static_cast<uint8_t>(10 + i * 45)));
    }
    animator->SetForce(Vector3f(0.0f, -9.81f, 0.5f));
    for (const AnimatorCase& c : cases) {
        animator->SetDoesAnimateColor(c.animateColor);
        animator->SetRndForce(c.randomForce);
        animator->SetWorldRotationAxis(c.worldAxis);
        animator->SetLocalRotationAxis(c.localAxis);
        animator->SetDamping(c.damping);
        animator->SetSizeGrow(c.sizeGrow);
        for (const size_t count : counts) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " particles");
            for (const bool worldSpace : {true, false}) {
                ParticleEmitterInfo info;
                info.worldSpace = worldSpace;
                info.bounds.Init();
                const Quaternionf rotation = emitter.GetTransformPtr()->ComputeWorldRotation();
                const Vector3f axis = worldSpace
                                          ? c.worldAxis + RotateVectorByQuat(rotation, c.localAxis)
                                          : c.localAxis + RotateVectorByQuat(Conjugate(rotation), c.worldAxis);
                PlainStep step{axis * kStepTime, animator->GetForce() * kStepTime, c.randomForce * kStepTime,
                    std::pow(c.damping, kStepTime), std::pow(1.0f + c.sizeGrow, kStepTime), {}, c.animateColor};
                for (int k = 0; k < ParticleAnimator::kColorKeyCount; ++k)
                    step.keys[k] = animator->GetColorKey(ParticleAnimator::kColorKeyCount - 1 - k);

                std::vector<Particle> expected = MixedParticles(count);
                BoundsMinMax expectedBounds = info.bounds;
                XorshiftRandom expectedRandom = GetParticleRandom(kParticleRandomForce);
                PlainAnimate(expected, expectedBounds, expectedRandom, step, kStepTime);

                std::vector<Particle> particles = MixedParticles(count);
                animator->AnimateParticles(particles, info, kStepTime);

                ASSERT_EQ(particles.size(), expected.size());
                // An empty vector's data may be null, which memcmp must not be given.
                if (!particles.empty()) {
                    EXPECT_EQ(std::memcmp(particles.data(), expected.data(), particles.size() * sizeof(Particle)), 0);
                }
                EXPECT_EQ(std::memcmp(&info.bounds, &expectedBounds, sizeof(BoundsMinMax)), 0);
                // Both generators were drawn as often: their next numbers agree.
                EXPECT_EQ(GetParticleRandom(kParticleRandomForce).Get(), expectedRandom.Get());
            }
        }
    }
}

} // namespace
} // namespace Velto::Testing
