// Particle systems per frame: 10 emitters of 1,000 particles each simulated
// by their animators and drawn by their renderers on the recording device
// (recording off), per render mode, against two floors: one that only writes
// the same four vertices per particle into an array, and one that first steps
// the particles as the animator does (ageing, colour keys, damping, forces, a
// random force of three draws, the turn, growth, bounds, rotation). The
// back-to-front sort on
// reversed input at 1,000 and 16,000 particles, beside the neighbour
// exchange sort it replaced.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/XorshiftRandom.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/ParticleServicesTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Velto;

namespace {

constexpr int kSystemCount = 10;
constexpr int kParticlesPerSystem = 1000;
constexpr float kFrame = 1.0f / 30.0f;

// A dynamic stream whose draws cost nothing.
class NullDynamicVBO final : public DynamicVBO {
public:
    void DrawChunk(const ChannelAssigns&, uint32_t) override {}
};

class ParticleDevice final : public RecordingGfxDevice {
public:
    ParticleDevice() : RecordingGfxDevice(kGfxRendererOpenGLES20) { SetRecording(false); }
    DynamicVBO* GetDynamicVBO() override { return &m_Stream; }

private:
    NullDynamicVBO m_Stream;
};

// Ten systems of long-lived particles in front of a camera.
class ParticleScene {
public:
    explicit ParticleScene(int mode)
    {
        SetGfxDevice(std::make_unique<ParticleDevice>());
        SetManagerByIndex(kRenderManagerSlot, m_Manager);
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        m_GameObjects.push_back(&cameraObject);
        m_Manager->SetCurrentCamera(cameraObject.QueryComponent<Camera>());
        for (int s = 0; s < kSystemCount; ++s) {
            GameObject& system = CreateGameObjectWithComponents(
                "system", {"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
            m_GameObjects.push_back(&system);
            auto* emitter = system.QueryComponent<EllipsoidParticleEmitter>();
            emitter->SetEmit(false);
            for (int i = 0; i < kParticlesPerSystem; ++i) {
                const float f = static_cast<float>(i);
                emitter->EmitParticle(Vector3f(f * 0.01f, static_cast<float>(s), 10.0f + f * 0.001f),
                    Vector3f(0.1f, 1.0f, 0.0f), 0.2f, 1e9f, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
            }
            auto* renderer = system.QueryComponent<ParticleRenderer>();
            renderer->SetRenderMode(mode);
            m_Systems.push_back({emitter, renderer});
        }
        m_Channels.Bind(kVertexChannelPosition, kVertexTargetPosition);
    }
    ~ParticleScene()
    {
        m_Manager->SetCurrentCamera(nullptr);
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        DeleteObjectInstance(m_Manager);
        DestroyGfxDevice();
    }

    void Frame()
    {
        for (const System& system : m_Systems) {
            system.emitter->Update(kFrame);
            system.renderer->Render(0, m_Channels);
        }
    }

private:
    struct System {
        ParticleEmitter* emitter;
        ParticleRenderer* renderer;
    };
    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedParticleSystemServices m_PlayerServices;   // emitters queue their renderers as in the player
    RenderManager* m_Manager = CreateObjectOfClass<RenderManager>();
    std::vector<GameObject*> m_GameObjects;
    std::vector<System> m_Systems;
    ChannelAssigns m_Channels;
};

void BM_ParticleSystems(benchmark::State& state)
{
    ParticleScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        scene.Frame();
    state.SetItemsProcessed(state.iterations() * kSystemCount * kParticlesPerSystem);
}
// 0 billboard, 1 forward stretch, 2 sorted billboard, 3 stretch, 4 horizontal, 5 vertical.
BENCHMARK(BM_ParticleSystems)->DenseRange(0, 5);

// The floors' billboard: the particle's four camera-facing corners written
// after out; returns the vertex after them.
inline ParticleVertex* WriteFloorBillboard(const Matrix4x4f& view, const Particle& particle, ParticleVertex* out)
{
    const Vector3f p = view.MultiplyPoint3(particle.position);
    const float h = particle.size * 0.5f;
    const Vector3f corners[4] = {Vector3f(p.x - h, p.y + h, p.z), Vector3f(p.x + h, p.y + h, p.z),
        Vector3f(p.x + h, p.y - h, p.z), Vector3f(p.x - h, p.y - h, p.z)};
    const Vector2f uvs[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
    for (int c = 0; c < 4; ++c)
        *out++ = ParticleVertex{corners[c], Vector3f(0, 0, 1), particle.color, uvs[c]};
    return out;
}

// The floor: four billboard vertices per particle written into an array.
void BM_ParticleFloor(benchmark::State& state)
{
    const int count = kSystemCount * kParticlesPerSystem;
    std::vector<Particle> particles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        particles[static_cast<size_t>(i)] = Particle{Vector3f(static_cast<float>(i) * 0.01f, 0, 10), Vector3f(0, 1, 0),
            0.2f, 0.0f, 0.0f, 1e9f, 1e9f, ColorRGBA32(255, 255, 255, 255)};
    }
    std::vector<ParticleVertex> vertices(static_cast<size_t>(count) * 4);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -1));
    for (auto _ : state) {
        ParticleVertex* out = vertices.data();
        for (const Particle& particle : particles)
            out = WriteFloorBillboard(view, particle, out);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParticleFloor);

// The floor of the whole frame: each particle stepped the way the animator
// does it, in a bare loop, then its four billboard vertices written. The
// settings are the animator's defaults, kept opaque to the compiler.
void BM_ParticleSimulateFloor(benchmark::State& state)
{
    const int count = kSystemCount * kParticlesPerSystem;
    std::vector<Particle> particles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        particles[static_cast<size_t>(i)] = Particle{Vector3f(static_cast<float>(i) * 0.01f, 0, 10),
            Vector3f(0.1f, 1, 0), 0.2f, 0.0f, 0.0f, 1e9f, 1e9f, ColorRGBA32(255, 255, 255, 255)};
    }
    std::vector<ParticleVertex> vertices(static_cast<size_t>(count) * 4);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -1));
    const ColorRGBA32 keys[5] = {
        {255, 255, 255, 10}, {255, 255, 255, 180}, {255, 255, 255, 255}, {255, 255, 255, 180}, {255, 255, 255, 10}};
    float dt = kFrame, damp = 1.0f, grow = 1.0f;
    Vector3f force(0, 0, 0), randomForce(0, 0, 0), turn(0, 0, 0);
    XorshiftRandom random(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dt);
        benchmark::DoNotOptimize(damp);
        benchmark::DoNotOptimize(grow);
        benchmark::DoNotOptimize(force);
        benchmark::DoNotOptimize(randomForce);
        benchmark::DoNotOptimize(turn);
        Vector3f minimum(1e30f, 1e30f, 1e30f), maximum(-1e30f, -1e30f, -1e30f);
        ParticleVertex* out = vertices.data();
        for (Particle& particle : particles) {
            particle.energy -= dt;
            const float u = std::clamp(particle.energy * 4.0f / particle.startEnergy, 0.0f, 3.99999f);
            const int n = static_cast<int>(u);
            const int w = static_cast<int>((u - static_cast<float>(n)) * 255.0f + 0.5f);
            const ColorRGBA32 a = keys[n], b = keys[n + 1];
            particle.color = ColorRGBA32(static_cast<uint8_t>(a.r + ((w * (b.r - a.r)) >> 8)),
                static_cast<uint8_t>(a.g + ((w * (b.g - a.g)) >> 8)),
                static_cast<uint8_t>(a.b + ((w * (b.b - a.b)) >> 8)),
                static_cast<uint8_t>(a.a + ((w * (b.a - a.a)) >> 8)));
            Vector3f v = particle.velocity * damp + force;
            v += RandomPointInsideBox(random, randomForce);
            v += Cross(turn, v);
            particle.velocity = v;
            particle.position += v * dt;
            particle.size *= grow;
            particle.rotation += particle.angularVelocity * dt;
            minimum = ComponentMin(minimum, particle.position);
            maximum = ComponentMax(maximum, particle.position);
            out = WriteFloorBillboard(view, particle, out);
        }
        benchmark::DoNotOptimize(minimum);
        benchmark::DoNotOptimize(maximum);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParticleSimulateFloor);

// ---- Sorting ----

std::vector<Particle> ReversedParticles(int count)
{
    std::vector<Particle> particles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        particles[static_cast<size_t>(i)].position = Vector3f(0, 0, static_cast<float>(i));
    return particles;   // ascending z: the camera-space depth is reversed for the sort
}

void BM_SortReversed(benchmark::State& state)
{
    const std::vector<Particle> reversed = ReversedParticles(static_cast<int>(state.range(0)));
    std::vector<Particle> particles;
    Matrix4x4f flip = Matrix4x4f::identity;
    flip.Get(2, 2) = -1.0f;
    for (auto _ : state) {
        particles = reversed;
        ParticleRenderer::SortBackToFront(particles, flip);
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortReversed)->Arg(1000)->Arg(16000);

// The neighbour exchange sort that steps back after each exchange, for comparison.
void BM_ExchangeSortReversed(benchmark::State& state)
{
    const std::vector<Particle> reversed = ReversedParticles(static_cast<int>(state.range(0)));
    std::vector<Particle> particles;
    std::vector<float> depths;
    for (auto _ : state) {
        particles = reversed;
        depths.resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
            depths[i] = -particles[i].position.z;
        size_t i = 1;
        while (i < particles.size()) {
            if (depths[i] < depths[i - 1]) {
                std::swap(depths[i], depths[i - 1]);
                std::swap(particles[i], particles[i - 1]);
                i = i > 1 ? i - 1 : 1;
            } else {
                ++i;
            }
        }
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExchangeSortReversed)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
