// The per-frame 3D update of 100 playing sources (the audio manager's frame
// update: listener, every source's position, velocity, cone, pan level,
// spread and rolloff handed to the kit), against a floor that computes the
// same 100 velocities, distances, rolloffs, pans and gains in a bare loop
// over plain arrays. Compare the two times: the aim is at most 2x the floor.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/NullSink.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/Audio/Kit/WavFormat.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace Velto;
using namespace Velto::AudioKit;

constexpr int kSources = 100;
constexpr float kFrameRate = 30.0f;

Vector3f SourcePosition(int i)
{
    return {std::cos(0.3f * static_cast<float>(i)) * 10.0f, 1.0f, std::sin(0.3f * static_cast<float>(i)) * 10.0f};
}

// A running audio manager on a null output, a listener at the origin and
// kSources 3D sources playing a looping clip around it.
class PlayingScene {
public:
    PlayingScene()
    {
        Testing::InitializeObjectModelForTests();
        SetAudioKitFactory([](std::unique_ptr<System>& out) -> Result {
            out = std::make_unique<SoftwareSystem>(std::make_unique<NullSink>(false));
            return kOK;
        });
        m_Manager = CreateObjectOfClass<AudioManager>();
        SetManagerByIndex(kAudioManagerSlot, m_Manager);
        m_Manager->ActivateAfterLoad(0);
        m_Clip = CreateObjectOfClass<AudioClip>();
        std::vector<uint8_t> wave = MakeWavHeader(44100, 1, 44100 * 2);
        wave.resize(wave.size() + 44100 * 2, 0x10);
        m_Clip->SetAudioData(wave);
        m_Clip->SetType(kSoundTypeWav);
        m_Clip->Set3D(true);
        m_Clip->LoadSound();
        m_Objects.push_back(&CreateGameObjectWithComponents("Listener", {"Transform", "AudioListener"}));
        for (int i = 0; i < kSources; ++i) {
            GameObject& object = CreateGameObjectWithComponents("Source", {"Transform"});
            object.GetTransformPtr()->SetLocalPosition(SourcePosition(i));
            auto* source = static_cast<AudioSource*>(AddComponent(object, ClassIDs::AudioSource));
            source->SetAudioClip(m_Clip);
            source->SetLoop(true);
            source->Play(0);
            m_Objects.push_back(&object);
        }
        m_Manager->Update();   // the pending starts
    }
    ~PlayingScene()
    {
        for (GameObject* object : m_Objects)
            DestroyGameObjectHierarchy(*object);
        DestroyObjectImmediately(m_Clip);
        m_Manager->StopAudioSystem();
        SetManagerByIndex(kAudioManagerSlot, nullptr);
        DestroyObjectImmediately(m_Manager);
        SetAudioKitFactory({});
    }

    AudioManager& Manager() { return *m_Manager; }

private:
    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    std::vector<GameObject*> m_Objects;
};

void BM_AudioSourceUpdate3D(benchmark::State& state)
{
    PlayingScene scene;
    for (auto _ : state)
        scene.Manager().Update();
    state.counters["sources"] = kSources;
}
BENCHMARK(BM_AudioSourceUpdate3D);

// The floor: the same per-source numbers from plain arrays, no objects and no kit.
struct BareSource {
    Vector3f position;
    Vector3f lastPosition;
    Vector3f velocity;
    float left = 0.0f;
    float right = 0.0f;
};

void BM_BarePansAndGains(benchmark::State& state)
{
    std::vector<BareSource> sources(kSources);
    for (int i = 0; i < kSources; ++i)
        sources[static_cast<size_t>(i)].position = sources[static_cast<size_t>(i)].lastPosition = SourcePosition(i);
    const Vector3f listener = Vector3f::zero;
    const Vector3f listenerRight = Vector3f::xAxis;
    const float minDistance = 1.0f;
    const float panLevel = 1.0f;
    const float spread = 0.0f;
    for (auto _ : state) {
        for (BareSource& source : sources) {
            source.velocity = (source.position - source.lastPosition) * kFrameRate;
            source.lastPosition = source.position;
            const Vector3f toSource = source.position - listener;
            const float distance = Magnitude(toSource);
            const float rolloff = minDistance / std::max(distance, 1e-6f);
            const float pan3D = Dot(toSource / distance, listenerRight) * (1.0f - spread / 360.0f);
            const float pan = pan3D * panLevel;
            const float gain = 1.0f + (std::min(rolloff, 1.0f) - 1.0f) * panLevel;
            const float angle = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
            source.left = gain * std::cos(angle);
            source.right = gain * std::sin(angle);
        }
        benchmark::DoNotOptimize(sources.data());
        benchmark::ClobberMemory();
    }
    state.counters["sources"] = kSources;
}
BENCHMARK(BM_BarePansAndGains);

} // namespace
