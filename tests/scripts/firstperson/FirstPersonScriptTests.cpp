// The first-person level's scripts (the character motor, the first-person
// player, the enemy spawners, walkers and spawn zones, and their small
// companions), tested from C# (managed/) through the managed test host in a
// scene with physics, audio, touches and the game's tags, on a frame step of
// 1/32 s with one fixed step per frame. The C# tests drive the frames and the
// touches through FirstPersonTestHooks.
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"

#include "PlatformDependent/LinuxPlayer/ScreenScale.h"
#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/Audio/Kit/WavFormat.h"
#include "Runtime/Audio/Kit/WavSink.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Support/ObjectModelTestSupport.h"

#include <algorithm>
#include <map>
#include <vector>

namespace Velto::Testing {

namespace {

// The game's own tags the scripts test (the bundle numbers them from 20000).
constexpr std::pair<uint32_t, const char*> kGameTags[] = {{20000, "Enemy"}, {20003, "Impact"}};

// The fingers on the screen: identity -> the touch as last reported.
std::map<uint64_t, PlatformTouch>& Fingers()
{
    // Built on first use and shared by Hooks_Touch, Hooks_ClearScene, SetUp and TearDown; the map
    // is ordered by identity, so the list of held fingers passed to ProcessTouches is always in
    // identity order.
    static std::map<uint64_t, PlatformTouch> fingers;
    return fingers;
}

class FirstPersonScriptTest;
// Set in SetUp and cleared in TearDown so that Hooks_Frames, a free function, can reach the
// running fixture; null between tests, when frame requests do nothing.
FirstPersonScriptTest* g_Fixture = nullptr;

// ---- Hooks (FirstPersonTestHooks.cs) ----

void Hooks_Frames(int32_t count);

// A finger's event in screen pixels (origin bottom left): phase 0 puts it
// down, 1 moves it, 3 lifts it, 4 cancels it. Touches that do not change
// are reported stationary by the next frame.
void Hooks_Touch(int32_t finger, int32_t phase, float x, float y, int32_t tapCount)
{
    // Finger 0 becomes identity 1, finger 1 identity 2, and so on.
    const uint64_t identity = static_cast<uint64_t>(finger) + 1;
    // The hook's y counts from the bottom, the stored location from the top: on a 320-pixel
    // screen, y = 20 becomes 300.
    const float height = static_cast<float>(GetScreenManager()->GetHeight());
    PlatformTouch& touch = Fingers()[identity];
    const Vector2f location(x, height - y);
    // A new touch starts with no movement; any later event keeps the last reported location, so a
    // move from (10, 300) to (15, 300) reports a step of 5 pixels.
    touch.previousLocation = phase == kTouchBegan ? location : touch.location;
    touch.identity = identity;
    touch.phase = phase;
    touch.location = location;
    touch.tapCount = tapCount;
    // Each event of a finger moves its timestamp on by 0.01, so successive events of one finger
    // never share a time.
    touch.timestamp += 0.01;
    // Copied because the erase below would leave the reference dangling.
    const PlatformTouch changed = touch;
    // Gathered before the erase, so an ending or cancelled finger still appears among the held
    // touches of its own event.
    std::vector<PlatformTouch> all;
    for (const auto& [id, held] : Fingers())
        all.push_back(held);
    // Dropped here so that later frames no longer report a lifted finger as stationary.
    if (phase == kTouchEnded || phase == kTouchCancelled)
        Fingers().erase(identity);
    ProcessTouches(std::span<const PlatformTouch>(&changed, 1), all);
}

void Hooks_SetScreen(int32_t width, int32_t height)
{
    // Later touch events flip y against this height.
    GetScreenManager()->SetScreenSize(width, height);
}

// Adds an animation whose clips (empty, one second long) bear the names.
void Hooks_AddAnimation(MonoObject* gameObjectHandle, MonoArray* names)
{
    GameObject* gameObject = ResolveManagedHandle<GameObject>(gameObjectHandle);
    if (gameObject == nullptr || names == nullptr)
        return;
    // Adds the component by class name; the hook returns silently above when the handle does not
    // resolve or no names are given.
    auto* animation = static_cast<Animation*>(AddComponentByClassName(*gameObject, "Animation"));
    std::vector<PPtr<AnimationClip>> clips;
    for (uintptr_t i = 0; i < mono_array_length(names); ++i) {
        // One new clip per name; TearDown destroys every AnimationClip, since these belong to no
        // game object.
        AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
        clip->SetName(ManagedStringToString(mono_array_get(names, MonoString*, i)).c_str());
        clips.emplace_back(clip);
    }
    // The list of clips is set in one call after every clip is named.
    animation->SetClips(clips);
}

void Hooks_SetBoxSize(MonoObject* box, Vector3f size)
{
    if (BoxCollider* collider = ResolveManagedHandle<BoxCollider>(box))
        collider->SetSize(size);
}

// A silent clip of the given length in seconds (24 kHz, mono).
MonoObject* Hooks_MakeClip(float seconds)
{
    constexpr int32_t kRate = 24000;
    // Seconds become frames at 24000 per second with at least one frame: 0.5 s gives 12000 frames,
    // and zero or negative lengths give 1.
    const uint32_t frames = static_cast<uint32_t>(std::max(seconds * kRate, 1.0f));
    // Two bytes per frame of 16-bit mono, so 12000 frames declare 24000 data bytes.
    std::vector<uint8_t> bytes = AudioKit::MakeWavHeader(kRate, 1, frames * 2);
    // The data bytes are zero, which plays as silence.
    bytes.resize(bytes.size() + frames * 2, 0);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->SetAudioData(std::move(bytes));
    clip->SetType(AudioKit::kSoundTypeWav);
    // Loaded only after its data and type are set.
    clip->LoadSound();
    return GetManagedTwin(clip);
}

int32_t Hooks_OneShotCount(MonoObject* source)
{
    AudioSource* audio = ResolveManagedHandle<AudioSource>(source);
    // -1 tells a handle that does not resolve apart from a source with no one-shots.
    return audio != nullptr ? static_cast<int32_t>(audio->GetOneShots().size()) : -1;
}

ScriptingBool Hooks_IsPlaying(MonoObject* source)
{
    AudioSource* audio = ResolveManagedHandle<AudioSource>(source);
    return audio != nullptr && audio->IsPlaying() ? 1 : 0;
}

// What the scripts' API only sets: a behaviour's or renderer's switch, a
// body's gravity, a source's clip and a camera's layer cull distances.
ScriptingBool Hooks_IsEnabled(MonoObject* component)
{
    // A Behaviour is checked first, then a Renderer; any other object, or a handle that does not
    // resolve, reads as disabled.
    Object* object = ResolveManagedHandle<Object>(component);
    if (auto* behaviour = DynamicObjectCast<Behaviour>(object))
        return behaviour->GetEnabled() ? 1 : 0;
    if (auto* renderer = DynamicObjectCast<Renderer>(object))
        return renderer->GetEnabled() ? 1 : 0;
    return 0;
}

ScriptingBool Hooks_UsesGravity(MonoObject* body)
{
    Rigidbody* rigidbody = ResolveManagedHandle<Rigidbody>(body);
    return rigidbody != nullptr && rigidbody->GetUseGravity() ? 1 : 0;
}

MonoObject* Hooks_ClipOf(MonoObject* source)
{
    AudioSource* audio = ResolveManagedHandle<AudioSource>(source);
    return audio != nullptr && audio->GetAudioClip() != nullptr ? GetManagedTwin(audio->GetAudioClip()) : nullptr;
}

float Hooks_CullDistance(MonoObject* cameraHandle, int32_t layer)
{
    Camera* camera = ResolveManagedHandle<Camera>(cameraHandle);
    // -1 for a camera that does not resolve or a layer outside 0 to kCullingLayerCount - 1.
    if (camera == nullptr || layer < 0 || layer >= kCullingLayerCount)
        return -1.0f;
    return camera->GetLayerCullDistances()[layer];
}

void Hooks_SetTimeScale(float scale)
{
    GetTimeManager()->SetTimeScale(scale);
}

void Hooks_ClearScene()
{
    // Each finger still down is then sent as cancelled, on its own and with no held touches, so
    // the next test starts with no finger on the screen.
    DestroyEveryGameObject();
    for (const auto& [identity, touch] : Fingers()) {
        PlatformTouch lifted = touch;
        lifted.phase = kTouchCancelled;
        ProcessTouches(std::span<const PlatformTouch>(&lifted, 1), std::span<const PlatformTouch>());
    }
    Fingers().clear();
    FlushTouchInput();
}

void RegisterHooksOnce()
{
    // A function-local static is initialised once, so the calls are registered once however often
    // SetUpTestSuite runs.
    static const bool registered = [] {
        // Each name is the managed method in FirstPersonTestHooks that the engine binds to the
        // function beside it.
        static const InternalCall kCalls[] = {
            {"FirstPersonTestHooks::Frames", &Hooks_Frames},
            {"FirstPersonTestHooks::Touch", &Hooks_Touch},
            {"FirstPersonTestHooks::SetScreen", &Hooks_SetScreen},
            {"FirstPersonTestHooks::AddAnimation", &Hooks_AddAnimation},
            {"FirstPersonTestHooks::SetBoxSize", &Hooks_SetBoxSize},
            {"FirstPersonTestHooks::MakeClip", &Hooks_MakeClip},
            {"FirstPersonTestHooks::OneShotCount", &Hooks_OneShotCount},
            {"FirstPersonTestHooks::IsPlaying", &Hooks_IsPlaying},
            {"FirstPersonTestHooks::IsEnabled", &Hooks_IsEnabled},
            {"FirstPersonTestHooks::UsesGravity", &Hooks_UsesGravity},
            {"FirstPersonTestHooks::ClipOf", &Hooks_ClipOf},
            {"FirstPersonTestHooks::CullDistance", &Hooks_CullDistance},
            {"FirstPersonTestHooks::SetTimeScale", &Hooks_SetTimeScale},
            {"FirstPersonTestHooks::ClearScene", &Hooks_ClearScene},
        };
        RegisterInternalCalls(kCalls);
        return true;
    }();
    (void)registered;
}

// Script behaviours over a scene with the game's tags, input with touches,
// a 480 x 320 screen, physics and a software audio mixer; frames of 1/32 s.
class FirstPersonScriptTest : public ScriptBehaviourTest {
public:
    // Public, so that Hooks_Frames can drive the base fixture's frames through g_Fixture.
    void StepFrames(int count) { Frames(count); }

protected:
    static void SetUpTestSuite() { RegisterHooksOnce(); }

    // 1/32 = 0.03125 s per frame, with one fixed step per frame.
    float FrameStep() const override { return 1.0f / 32.0f; }

    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        g_Fixture = this;
        // The default tags come first, then the game's Enemy (20000) and Impact (20003).
        RegisterDefaultTagsAndLayers();
        for (const auto& [tag, name] : kGameTags)
            RegisterTag(tag, name);
        SetManagerByIndex(kInputManagerSlot, m_Input.Get());
        // The screen manager is made before it is sized at 480 x 320, the height that touch events
        // flip y against.
        CreateScreenManager();
        GetScreenManager()->SetScreenSize(480, 320);
        SetScreenScale(1.0f);
        ResetTouchInput();
        // Touch state of an earlier test is dropped before any hook runs.
        Fingers().clear();

        // Without a physics SDK the test stops here, before the physics manager is installed.
        ASSERT_NE(GetPhysicsSDK(), nullptr);
        SetManagerByIndex(kPhysicsManagerSlot, m_Physics.Get());
        m_Physics->ActivateAfterLoad(0);

        // Installed before the audio manager is activated below; the software mixer writes to a
        // WAV sink at 24 kHz, the rate of the clips Hooks_MakeClip makes.
        SetAudioKitFactory([](std::unique_ptr<AudioKit::System>& out) -> AudioKit::Result {
            auto kit = std::make_unique<AudioKit::SoftwareSystem>(std::make_unique<AudioKit::WavSink>());
            kit->setSoftwareFormat(24000);
            out = std::move(kit);
            return AudioKit::kOK;
        });
        SetManagerByIndex(kAudioManagerSlot, m_Audio.Get());
        m_Audio->ActivateAfterLoad(0);

        // Before each frame, queued touches are flushed, the input frame ends and audio is
        // updated; one physics step runs per fixed step.
        m_BeforeFrame = [] {
            FlushTouchInput();
            GetInputManager()->EndFrame();
            GetAudioManager()->Update();
        };
        m_FixedStep = [] { GetPhysicsManager()->FixedStep(); };
    }

    void TearDown() override
    {
        // Game objects and the clips the hooks made go while the managers they use are still
        // installed.
        DestroyEveryGameObject();
        DestroyEveryObjectOfClass(ClassIDs::AnimationClip);
        DestroyEveryObjectOfClass(ClassIDs::AudioClip);
        // Audio stops before its manager leaves its slot and the factory is removed.
        m_Audio->StopAudioSystem();
        SetManagerByIndex(kAudioManagerSlot, nullptr);
        SetAudioKitFactory({});
        SetManagerByIndex(kPhysicsManagerSlot, nullptr);
        ResetTouchInput();
        Fingers().clear();
        DestroyScreenManager();
        SetManagerByIndex(kInputManagerSlot, nullptr);
        // Cleared before the base teardown, so no frame request reaches a fixture being torn down.
        g_Fixture = nullptr;
        ScriptBehaviourTest::TearDown();
    }

    // Each test gets fresh input, physics and audio managers, owned by the fixture and installed
    // in SetUp.
    ScopedObject<InputManager> m_Input = ScopedObject<InputManager>::Create();
    ScopedObject<PhysicsManager> m_Physics = ScopedObject<PhysicsManager>::Create();
    ScopedObject<AudioManager> m_Audio = ScopedObject<AudioManager>::Create();
};

void Hooks_Frames(int32_t count)
{
    // A frame request outside a running test does nothing.
    if (g_Fixture != nullptr)
        g_Fixture->StepFrames(count);
}

} // namespace

// Each names a C# test class that the managed test host runs in this fixture.
VELTO_MANAGED_TEST_F(FirstPersonScriptTest, MotorDriverTests)
VELTO_MANAGED_TEST_F(FirstPersonScriptTest, ShooterPlayerTests)
VELTO_MANAGED_TEST_F(FirstPersonScriptTest, EnemyWalkerTests)
VELTO_MANAGED_TEST_F(FirstPersonScriptTest, EnemySpawnerTests)
VELTO_MANAGED_TEST_F(FirstPersonScriptTest, SpawnZoneTests)
VELTO_MANAGED_TEST_F(FirstPersonScriptTest, SmallScriptTests)

} // namespace Velto::Testing
