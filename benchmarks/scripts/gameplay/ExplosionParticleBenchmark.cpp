// The particles of ten explosions at once (the children of each: two bright
// bursts of 2, a smoke burst of 4, a haze and a plume of 1, a ring of 4 and 2,
// a fallout of 50) animated by their emitters and animators with the
// explosion's settings, per particle, against a plain loop that applies the
// same motion, growth, fade and ageing to the same particle array. The ratio
// of the two per-particle times is the cost of the engine's update over the
// least a particle update must do.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleTypes.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

using namespace Velto;

namespace {

constexpr int kExplosions = 10;
constexpr std::array<int, 8> kChildParticles = {2, 2, 4, 1, 1, 4, 2, 50};
constexpr float kFrame = 1.0f / 30.0f;
// The burst emitter's animator: its damping and the size growth of its
// easing curve half a second after the burst; the fallout's third of gravity.
constexpr float kDamping = 0.1300004f;
constexpr float kSizeGrow = 0.688f;
const Vector3f kFalloutForce(0.0f, -9.81f / 3.0f, 0.0f);

int ParticlesPerFrame()
{
    int count = 0;
    for (const int particles : kChildParticles)
        count += particles;
    return count * kExplosions;
}

// A particle that lives through the whole run, thrown out from the centre.
Particle MakeParticle(int index)
{
    const float f = static_cast<float>(index);
    return Particle{Vector3f(std::sin(f), std::cos(f), 0.1f * f), Vector3f(std::cos(f) * 5.0f, 3.0f, std::sin(f) * 5.0f),
        4.0f, 0.0f, 0.3f, 1e9f, 1e9f, ColorRGBA32(255, 160, 60, 200)};
}

// Every child of ten explosions: a game object with an emitter and an animator.
class ExplosionParticles {
public:
    ExplosionParticles()
    {
        const ColorRGBAf colours[ParticleAnimator::kColorKeyCount] = {
            ColorRGBAf(1.0f, 0.94f, 0.8f, 0.5f), ColorRGBAf(1.0f, 0.86f, 0.5f, 0.5f), ColorRGBAf(1.0f, 0.71f, 0.5f, 0.75f),
            ColorRGBAf(0.72f, 0.32f, 0.26f, 0.43f), ColorRGBAf(0.1f, 0.2f, 0.45f, 0.0f)};
        int index = 0;
        for (int e = 0; e < kExplosions; ++e) {
            for (size_t c = 0; c < kChildParticles.size(); ++c) {
                GameObject& child =
                    CreateGameObjectWithComponents("child", {"EllipsoidParticleEmitter", "ParticleAnimator"});
                m_Children.push_back(&child);
                auto* emitter = child.QueryComponent<EllipsoidParticleEmitter>();
                auto* animator = child.QueryComponent<ParticleAnimator>();
                emitter->SetEmit(false);
                animator->SetDamping(kDamping);
                animator->SetSizeGrow(kSizeGrow);
                animator->SetColorAnimation(colours);
                if (c + 1 == kChildParticles.size())
                    animator->SetForce(kFalloutForce);
                for (int i = 0; i < kChildParticles[c]; ++i) {
                    const Particle p = MakeParticle(index++);
                    emitter->EmitParticle(p.position, p.velocity, p.size, p.energy, p.color, 0.0f, p.angularVelocity);
                }
                m_Emitters.push_back(emitter);
            }
        }
    }
    ~ExplosionParticles()
    {
        for (GameObject* child : m_Children)
            DestroyObjectImmediately(child);
    }

    void Frame()
    {
        for (ParticleEmitter* emitter : m_Emitters)
            emitter->Update(kFrame);
    }

private:
    Testing::ObjectModelReady m_ObjectModel;
    std::vector<GameObject*> m_Children;
    std::vector<ParticleEmitter*> m_Emitters;
};

void BM_ExplosionParticlesEngineUpdate(benchmark::State& state)
{
    ExplosionParticles particles;
    for (auto _ : state)
        particles.Frame();
    state.SetItemsProcessed(state.iterations() * ParticlesPerFrame());
}
BENCHMARK(BM_ExplosionParticlesEngineUpdate);

// The plain loop: ageing, damping and force, motion, growth, spin and a
// colour fade over one array of the same particles.
void BM_ExplosionParticlesPlainLoop(benchmark::State& state)
{
    std::vector<Particle> particles;
    for (int i = 0; i < ParticlesPerFrame(); ++i)
        particles.push_back(MakeParticle(i));
    const float damp = std::pow(kDamping, kFrame);
    const float grow = std::pow(1.0f + kSizeGrow, kFrame);
    const Vector3f force = kFalloutForce * kFrame;
    for (auto _ : state) {
        for (Particle& p : particles) {
            p.energy -= kFrame;
            p.velocity = p.velocity * damp + force;
            p.position += p.velocity * kFrame;
            p.size *= grow;
            p.rotation += p.angularVelocity * kFrame;
            p.color.a = static_cast<uint8_t>(p.color.a * 0.999f);
        }
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ParticlesPerFrame());
}
BENCHMARK(BM_ExplosionParticlesPlainLoop);

} // namespace
