// The managed GameObject, Transform, Application, Resources, Input, Time,
// PlayerPrefs, Screen, SystemInfo and keyboard classes over their internal
// calls, tested from C# (managed/) in a scene the fixture prepares; level
// loads started by scripts, bundle-creation requests, the log handler on
// other threads and the finalizers' releases are driven from here.
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "MonoTestHelpers.h"

#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"
#include "PlatformDependent/LinuxPlayer/OpenURL.h"
#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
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
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CollisionRecords.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/PhysicsBindings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/LastSetPassState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptLogCallback.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Support/ConsoleCapture.h"
#include "Support/LoadingTestSupport.h"
#include "Support/MeshTestDevice.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TextTestFont.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

namespace Velto::Testing {

namespace {

// ---- Hooks (SceneScripts.cs) ----

ScriptingBool SceneTestHooks_QuitRequested()
{
    // Reports 1 only when an input manager is installed and its ShouldQuit is true. With the input
    // slot empty the script gets 0 rather than a crash, so the hook also works outside the
    // fixture's SetUp and TearDown.
    const InputManager* input = GetInputManager();
    return input != nullptr && input->ShouldQuit() ? 1 : 0;
}

// Converts the managed string and inserts it into the shared keyboard delegate. When no delegate
// exists, before CreateKeyboardDelegate in SetUp or after DestroyKeyboardDelegate in TearDown, the
// text is dropped without error.
void SceneTestHooks_TypeIntoKeyboard(MonoString* text)
{
    if (KeyboardDelegate* keyboard = GetKeyboardDelegate())
        keyboard->InsertText(ManagedStringToString(text));
}

// The level-load test also calls this directly between its cases, so scripts and native code clear
// the scene the same way.
void SceneTestHooks_ClearScene()
{
    DestroyEveryGameObject();
}

// The bundle SceneTestHooks.CreateBundleRequest refers to (ResourceBindingTests).
InstanceID g_RequestedBundle = 0;

// A bundle-creation request for that bundle, or with an empty reference,
// handed to the script the way a level load hands over its operation.
MonoObject* SceneTestHooks_CreateBundleRequest(ScriptingBool withBundle)
{
    // The reference starts empty, and only withBundle != 0 points it at g_RequestedBundle. A false
    // flag, or a fixture that never set the global, yields a request over instance ID 0.
    PPtr<AssetBundle> bundle;
    bundle.SetInstanceID(withBundle != 0 ? g_RequestedBundle : 0);
    AssetBundleCreateRequest* const request = new AssetBundleCreateRequest(bundle);
    MonoObject* const managed = CreateManagedAssetBundleCreateRequest(request);
    // Gives back the reference this hook got from new, as CreateManagedHandleElsewhereAndForget
    // does further down. From here on, the request lives on through what the managed object
    // returned to the script holds.
    request->Release();
    return managed;
}

void RegisterSceneTestHooksOnce()
{
    // A function-local static is initialized exactly once, and thread-safely. Every derived
    // fixture calls this from its own SetUpTestSuite, yet the four scene hooks are registered only
    // the first time.
    static const bool registered = [] {
        static const InternalCall kCalls[] = {
            {"SceneTestHooks::QuitRequested", &SceneTestHooks_QuitRequested},
            {"SceneTestHooks::TypeIntoKeyboard", &SceneTestHooks_TypeIntoKeyboard},
            {"SceneTestHooks::ClearScene", &SceneTestHooks_ClearScene},
            {"SceneTestHooks::CreateBundleRequest", &SceneTestHooks_CreateBundleRequest},
        };
        RegisterInternalCalls(kCalls);
        return true;
    }();
    (void)registered;
}

// The script behaviours' fixture with default tags, an input manager, a
// screen manager and the shared keyboard; every game object and the script
// log handler go at the end.
class SceneBindingTests : public ScriptBehaviourTest {
protected:
    // Static, so gtest calls it once per fixture class. Derived fixtures hide it and therefore
    // call it explicitly before registering their own hooks.
    static void SetUpTestSuite() { RegisterSceneTestHooksOnce(); }

    // The base SetUp runs first so the script runtime exists before any manager is installed. The
    // screen is then 320 wide and 480 high at scale 1.0, and URL opening is put in kLogOnly mode
    // for every test.
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        RegisterDefaultTagsAndLayers();
        SetManagerByIndex(kInputManagerSlot, m_Input.Get());
        CreateScreenManager();
        GetScreenManager()->SetScreenSize(320, 480);
        SetScreenScale(1.0f);
        CreateKeyboardDelegate();
        SetOpenURLMode(OpenURLMode::kLogOnly);
    }

    // Runs roughly in reverse of SetUp. The script log callback is undefined first. Game objects
    // are destroyed while the keyboard, screen manager and input manager still exist, and the base
    // teardown runs last.
    void TearDown() override
    {
        SetScriptLogCallbackDefined(false, false);
        DestroyEveryGameObject();
        DestroyKeyboardDelegate();
        DestroyScreenManager();
        SetManagerByIndex(kInputManagerSlot, nullptr);
        ScriptBehaviourTest::TearDown();
    }

    // Valid for the whole life of the fixture object, but the manager sits in the input slot only
    // between SetUp and TearDown.
    InputManager& Input() { return *m_Input.Get(); }

    // Created with the fixture, before SetUp runs, and destroyed with it after TearDown has
    // already cleared the slot.
    ScopedObject<InputManager> m_Input = ScopedObject<InputManager>::Create();
};

// ---- Audio (AudioTests.cs) ----

AudioSource* ResolveTestSource(MonoObject* handle)
{
    // Null when the handle does not resolve to an AudioSource. Each audio hook below then returns
    // its own sentinel value instead of touching the source.
    return ResolveManagedHandle<AudioSource>(handle);
}

// Builds a silent one-channel clip at 24 kHz with two bytes per frame, all zero. Frames below 1
// are raised to 1. For example, frames = 24000 gives 48000 data bytes, one second at kRate, while
// frames = 0 or -5 gives a single frame of 2 bytes.
MonoObject* AudioTestHooks_MakeClip(int32_t frames)
{
    constexpr int32_t kRate = 24000;
    const uint32_t count = static_cast<uint32_t>(std::max(frames, 1));
    std::vector<uint8_t> bytes = AudioKit::MakeWavHeader(kRate, 1, count * 2);
    // Appends count * 2 zero bytes after the header, so the data really has the size the header
    // declares.
    bytes.resize(bytes.size() + count * 2, 0);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->SetAudioData(std::move(bytes));
    clip->SetType(AudioKit::kSoundTypeWav);
    // Loaded only after both the data and the type are set.
    clip->LoadSound();
    // The script receives the clip's managed twin, not a new wrapper.
    return GetManagedTwin(clip);
}

// Reads the source's m_Delay field directly. An unresolved handle also gives 0, which cannot be
// told apart from a source with no delay.
uint64_t AudioTestHooks_PendingDelay(MonoObject* source)
{
    AudioSource* audio = ResolveTestSource(source);
    return audio != nullptr ? audio->m_Delay : 0;
}

ScriptingBool AudioTestHooks_IsPlaying(MonoObject* source)
{
    AudioSource* audio = ResolveTestSource(source);
    return audio != nullptr && audio->IsPlaying() ? 1 : 0;
}

// -1 marks an unresolved handle, so it stays distinct from a live source with no one-shots.
int32_t AudioTestHooks_OneShotCount(MonoObject* source)
{
    AudioSource* audio = ResolveTestSource(source);
    return audio != nullptr ? static_cast<int32_t>(audio->GetOneShots().size()) : -1;
}

// -1 is outside the range a volume normally takes, so an unresolved handle shows up in the script.
float AudioTestHooks_Volume(MonoObject* source)
{
    AudioSource* audio = ResolveTestSource(source);
    return audio != nullptr ? audio->GetVolume() : -1.0f;
}

// -1 marks an unresolved handle, the same way Volume does.
float AudioTestHooks_Pitch(MonoObject* source)
{
    AudioSource* audio = ResolveTestSource(source);
    return audio != nullptr ? audio->GetPitch() : -1.0f;
}

// An audio manager whose kit mixes at 24 kHz on a WAV sink.
class AudioBindingTests : public SceneBindingTests {
protected:
    // Registers the scene hooks first. The audio hooks then go in through a static whose
    // initializer uses the comma operator, so they are registered once per process however many
    // times gtest calls this.
    static void SetUpTestSuite()
    {
        SceneBindingTests::SetUpTestSuite();
        static const InternalCall kCalls[] = {
            {"AudioTestHooks::MakeClip", &AudioTestHooks_MakeClip},
            {"AudioTestHooks::PendingDelay", &AudioTestHooks_PendingDelay},
            {"AudioTestHooks::IsPlaying", &AudioTestHooks_IsPlaying},
            {"AudioTestHooks::OneShotCount", &AudioTestHooks_OneShotCount},
            {"AudioTestHooks::Volume", &AudioTestHooks_Volume},
            {"AudioTestHooks::Pitch", &AudioTestHooks_Pitch},
        };
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void SetUp() override
    {
        SceneBindingTests::SetUp();
        // Whenever the audio manager asks for a system, it gets a software mixer on a WAV sink at
        // 24000 Hz, the same rate MakeClip writes.
        SetAudioKitFactory([](std::unique_ptr<AudioKit::System>& out) -> AudioKit::Result {
            auto kit = std::make_unique<AudioKit::SoftwareSystem>(std::make_unique<AudioKit::WavSink>());
            kit->setSoftwareFormat(24000);
            out = std::move(kit);
            return AudioKit::kOK;
        });
        // The factory is set before the manager is installed and activated, so any system created
        // during activation comes from it.
        SetManagerByIndex(kAudioManagerSlot, m_Audio.Get());
        m_Audio->ActivateAfterLoad(0);
    }

    // Game objects, and with them the sources, go first. Clips are destroyed separately because
    // MakeClip's clips belong to no game object. Only then is the audio system stopped and the
    // factory emptied.
    void TearDown() override
    {
        DestroyEveryGameObject();
        DestroyEveryObjectOfClass(ClassIDs::AudioClip);
        m_Audio->StopAudioSystem();
        SetManagerByIndex(kAudioManagerSlot, nullptr);
        SetAudioKitFactory({});
        SceneBindingTests::TearDown();
    }

    ScopedObject<AudioManager> m_Audio = ScopedObject<AudioManager>::Create();
};

VELTO_MANAGED_TEST_F(AudioBindingTests, AudioTests)

TEST(AudioScriptDelayTests, DelaysBeyondTheRangeClampToTheLargestValue)
{
    // Runs outside any fixture, so no audio manager is installed. Both 0 and the largest uint64_t
    // value come back unchanged.
    EXPECT_EQ(ConvertScriptPlayDelay(0), 0u);
    EXPECT_EQ(ConvertScriptPlayDelay(88200), 88200u);   // no audio manager: no conversion
    EXPECT_EQ(ConvertScriptPlayDelay(std::numeric_limits<uint64_t>::max()), std::numeric_limits<uint64_t>::max());
}

// ---- Physics (PhysicsTests.cs) ----

void PhysicsTestHooks_Step(int32_t count)
{
    // Each step runs the fixed behaviours' update before the physics fixed step, in that order,
    // like one fixed frame. A count of 0 or less steps nothing.
    for (int32_t i = 0; i < count; ++i) {
        GetFixedBehaviourManager().UpdateAll();
        GetPhysicsManager()->FixedStep();
    }
}

float PhysicsTestHooks_FixedDeltaTime()
{
    // Dereferences the time manager without a check. The physics fixture's SetUp ensures one is
    // installed.
    return GetTimeManager()->GetFixedDeltaTime();
}

void PhysicsTestHooks_SetMass(MonoObject* body, float mass)
{
    // An unresolved handle, or one of another class, leaves the mass untouched without any error.
    if (Rigidbody* rigidbody = ResolveManagedHandle<Rigidbody>(body))
        rigidbody->SetMass(mass);
}

void PhysicsTestHooks_SetBoxSize(MonoObject* box, Vector3f size)
{
    // An unresolved handle leaves the size untouched.
    if (BoxCollider* collider = ResolveManagedHandle<BoxCollider>(box))
        collider->SetSize(size);
}

// Takes the managed hit struct by reference and returns its distance field. A script can use this
// to check that its struct agrees with the native ManagedRaycastHit layout.
float PhysicsTestHooks_HitDistance(const ManagedRaycastHit& hit)
{
    return hit.distance;
}

// The scene fixture with a time manager and a physics manager in their slots.
class PhysicsBindingTests : public SceneBindingTests {
protected:
    static void SetUpTestSuite()
    {
        SceneBindingTests::SetUpTestSuite();
        static const InternalCall kCalls[] = {
            {"PhysicsTestHooks::Step", &PhysicsTestHooks_Step},
            {"PhysicsTestHooks::FixedDeltaTime", &PhysicsTestHooks_FixedDeltaTime},
            {"PhysicsTestHooks::SetMass", &PhysicsTestHooks_SetMass},
            {"PhysicsTestHooks::SetBoxSize", &PhysicsTestHooks_SetBoxSize},
            {"PhysicsTestHooks::HitDistance", &PhysicsTestHooks_HitDistance},
        };
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void SetUp() override
    {
        SceneBindingTests::SetUp();
        // A failed ASSERT returns from SetUp early, before any slot is changed. TearDown then
        // restores the slots to what they already were.
        ASSERT_NE(GetPhysicsSDK(), nullptr);
        // Whatever managers sat in the time and physics slots are saved, so TearDown restores them
        // rather than leaving the slots empty.
        m_SavedTime = GetManagerByIndex(kTimeManagerSlot);
        m_SavedPhysics = GetManagerByIndex(kPhysicsManagerSlot);
        // The fixture's own time manager is installed only when none is present. Either way
        // TearDown puts back the saved pointer.
        if (GetTimeManager() == nullptr)
            SetManagerByIndex(kTimeManagerSlot, m_Time.Get());
        SetManagerByIndex(kPhysicsManagerSlot, m_Physics.Get());
        // Activated only after it is installed in its slot.
        m_Physics->ActivateAfterLoad(0);
    }

    void TearDown() override
    {
        // Colliders and bodies are destroyed while the fixture's physics manager is still
        // installed, before the saved managers are put back.
        DestroyEveryGameObject();
        SetManagerByIndex(kPhysicsManagerSlot, m_SavedPhysics);
        SetManagerByIndex(kTimeManagerSlot, m_SavedTime);
        SceneBindingTests::TearDown();
    }

    // Reads a field of a managed object by name.
    template<class T>
    static T FieldValue(MonoObject* object, const char* name)
    {
        // Value-initialized, so a missing field yields zero or null. The EXPECT_NE then reports
        // the field's name.
        T value{};
        // Looks the field up on the object's runtime class, so fields of the managed collision
        // type are found by their C# names.
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
        EXPECT_NE(field, nullptr) << name;
        if (field != nullptr)
            mono_field_get_value(object, field, &value);
        return value;
    }

    // Installed only when the time slot was empty, but always created with the fixture.
    ScopedObject<TimeManager> m_Time = ScopedObject<TimeManager>::Create();
    ScopedObject<PhysicsManager> m_Physics = ScopedObject<PhysicsManager>::Create();
    // Pointers saved from the slots in SetUp. They may be null, and TearDown restores them either
    // way.
    GameManager* m_SavedTime = nullptr;
    GameManager* m_SavedPhysics = nullptr;
};

VELTO_MANAGED_TEST_F(PhysicsBindingTests, PhysicsTests)

// The collision record as each side sees it: the other body, the velocity of
// the other relative to the receiver, and each contact from the receiver's side.
TEST_F(PhysicsBindingTests, ACollisionRecordIsSeenFromTheReceivingSide)
{
    GameObject& first = NewGameObject("First");
    Collider* firstCollider = static_cast<Collider*>(AddComponent(first, ClassIDs::BoxCollider));
    Rigidbody* firstBody = static_cast<Rigidbody*>(AddComponent(first, ClassIDs::Rigidbody));
    GameObject& second = NewGameObject("Second");
    Collider* secondCollider = static_cast<Collider*>(AddComponent(second, ClassIDs::BoxCollider));
    ASSERT_TRUE(firstCollider != nullptr && firstBody != nullptr && secondCollider != nullptr);

    // owners[1] is never set because the second object has no Rigidbody. The side-0 case therefore
    // expects the twin of nullptr as the other body.
    ContactRecord record;
    record.owners[0] = firstBody->GetInstanceID();
    record.colliders[0] = firstCollider->GetInstanceID();
    record.colliders[1] = secondCollider->GetInstanceID();
    record.relativeVelocity = Vector3f(1.0f, 2.0f, 3.0f);
    ContactPointRecord& point = record.contactPoints.emplace_back();
    point.collider0 = firstCollider->GetInstanceID();
    point.collider1 = secondCollider->GetInstanceID();
    point.point = Vector3f(4.0f, 5.0f, 6.0f);
    point.normal = Vector3f(0.0f, 1.0f, 0.0f);

    // One row of expected values per receiving side: the other body and collider, the velocity,
    // and the contact's own and other collider and its normal.
    struct Case {
        uint8_t receiverSide;
        Object* rigidbody;
        Object* collider;
        Vector3f relativeVelocity;
        Object* thisCollider;
        Object* otherCollider;
        Vector3f normal;
    };
    const Case cases[] = {
        // Delivered to the first body: the second is the other, velocity negated.
        {0, nullptr, secondCollider, Vector3f(-1.0f, -2.0f, -3.0f), firstCollider, secondCollider,
         Vector3f(0.0f, 1.0f, 0.0f)},
        // Delivered to the second (flipped): the first is the other, normals negated.
        {1, firstBody, firstCollider, Vector3f(1.0f, 2.0f, 3.0f), secondCollider, firstCollider,
         Vector3f(0.0f, -1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.receiverSide));
        // The same record is reused, and only receiverSide changes between the two passes.
        record.receiverSide = c.receiverSide;
        MonoObject* collision = BuildManagedCollision(record);
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(FieldValue<MonoObject*>(collision, "rigidbody"), GetManagedTwin(c.rigidbody));
        EXPECT_EQ(FieldValue<MonoObject*>(collision, "collider"), GetManagedTwin(c.collider));
        EXPECT_EQ(FieldValue<Vector3f>(collision, "relativeVelocity"), c.relativeVelocity);
        // The contacts field holds a managed array, read here as an object reference and
        // reinterpreted as one.
        auto* contacts = reinterpret_cast<MonoArray*>(FieldValue<MonoObject*>(collision, "contacts"));
        ASSERT_NE(contacts, nullptr);
        ASSERT_EQ(mono_array_length(contacts), 1u);
        // Reads element 0 with the native ManagedContactPoint layout, which must match the managed
        // struct field for field.
        const ManagedContactPoint& contact = mono_array_get(contacts, ManagedContactPoint, 0);
        EXPECT_EQ(contact.point, Vector3f(4.0f, 5.0f, 6.0f));
        EXPECT_EQ(contact.normal, c.normal);
        EXPECT_EQ(contact.thisCollider, GetManagedTwin(c.thisCollider));
        EXPECT_EQ(contact.otherCollider, GetManagedTwin(c.otherCollider));
    }
}

// A script calling with a non-finite value every frame gets one error per
// component and call site, not one per call.
TEST_F(PhysicsBindingTests, NonFiniteValuesAreRefusedWithOneErrorPerCallSite)
{
    ConsoleCapture capture;
    // The managed helper calls each of the four guarded members three times, so twelve bad calls
    // are made.
    CallStatic("PhysicsNonFiniteCalls", "CallEachThreeTimes", {});
    std::vector<std::string> messages;
    for (const ConsoleCapture::Report& report : capture.Reports())
        messages.push_back(report.message);
    // Unordered, and exactly four entries. Twelve calls give one message per call site, and any
    // repeat would add a fifth entry and fail the match.
    EXPECT_THAT(messages, testing::UnorderedElementsAre("Rigidbody.AddForce: the value is not finite; ignored.",
                                                        "Rigidbody.velocity: the value is not finite; ignored.",
                                                        "Rigidbody.AddExplosionForce: the value is not finite; ignored.",
                                                        "CharacterController.Move: the value is not finite; ignored."));
}

VELTO_MANAGED_TEST_F(SceneBindingTests, GameObjectTests)
VELTO_MANAGED_TEST_F(SceneBindingTests, TransformTests)
VELTO_MANAGED_TEST_F(SceneBindingTests, LightTests)
VELTO_MANAGED_TEST_F(SceneBindingTests, GUIElementTests)

// GUI texts from scripts, with a built-in font (and its material) whose
// letters advance 8 and whose lines are 16 high.
class GUITextBindingTests : public SceneBindingTests {
protected:
    void SetUp() override
    {
        SceneBindingTests::SetUp();
        m_Font = CreateObjectOfClass<Font>();
        // Filled before the material is attached and before it becomes the built-in font, so
        // scripts never see a half-built font.
        FillFixedWidthFont(*m_Font, 8.0f, 4.0f, Rectf(0.0f, 0.0f, 8.0f, -12.0f), Rectf(0.0f, 0.0f, 0.0f, 0.0f), 16.0f);
        m_Material = CreateObjectOfClass<Material>();
        m_Font->SetMaterial(m_Material);
        // Registered last, wrapping a fully prepared font. The scope ends in TearDown.
        m_BuiltinFont.emplace(m_Font);
    }

    // The built-in font scope is reset first, then the base teardown destroys the game objects
    // that may reference the font. Only after that are the font and its material deleted, so no
    // GUI text outlives them.
    void TearDown() override
    {
        m_BuiltinFont.reset();
        SceneBindingTests::TearDown();
        DeleteObjectInstance(m_Font);
        DeleteObjectInstance(m_Material);
    }

    // Owned by the fixture and deleted by hand in TearDown.
    Font* m_Font = nullptr;
    Material* m_Material = nullptr;
    std::optional<ScopedBuiltinFont> m_BuiltinFont;
};

VELTO_MANAGED_TEST_F(GUITextBindingTests, GUITextTests)
// ---- Animation (AnimationTests.cs) ----

AnimationClip* MakeLineClip(const char* name, float length, float endX, int32_t wrapMode)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName(name);
    clip->SetWrapMode(wrapMode);
    // Walk gives 2 / 2 = 1 and Run gives -1 / 1 = -1. A length of 0 would divide by zero, and
    // every caller here passes a positive length.
    const float slope = endX / length;
    const Vector3f tangent(slope, 0.0f, 0.0f);
    // A key at time 0 with x = 0 and one at length with x = endX. Both keys carry the slope as
    // their in and out tangents, so x moves along a straight line between them.
    const KeyframeTpl<Vector3f> keys[] = {{0.0f, Vector3f(0.0f, 0.0f, 0.0f), tangent, tangent},
                                          {length, Vector3f(endX, 0.0f, 0.0f), tangent, tangent}};
    Vector3Curve curve;
    curve.curve.Assign(keys, keys + 2);
    // Only a position curve is added, so the clip moves x alone.
    clip->GetPositionCurves().push_back(curve);
    return clip;
}

// Returns null when the handle is no Animation, and then makes no clips.
MonoObject* AnimationTestHooks_AddClips(MonoObject* handle)
{
    Animation* animation = ResolveManagedHandle<Animation>(handle);
    if (animation == nullptr)
        return nullptr;
    // Walk lasts 2 seconds and loops, moving x from 0 to 2 at one unit per second.
    AnimationClip* walk = MakeLineClip("Walk", 2.0f, 2.0f, kWrapModeLoop);
    // Five events at 0.5 seconds reach handlers that take different kinds of parameter. Events at
    // 1.0 and 1.5 seconds reach one handler each.
    const std::pair<float, const char*> events[] = {{0.5f, "OnStepText"},   {0.5f, "OnStepInt"},
                                                    {0.5f, "OnStepFloat"},  {0.5f, "OnStepEnum"},
                                                    {0.5f, "OnStepObject"}, {1.0f, "OnStepEvent"},
                                                    {1.5f, "OnTwoParameters"}};
    for (const auto& [time, function] : events) {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        // Every event carries the same string, int, float and object values, so each handler can
        // check the one it receives.
        event.data = "left";
        event.intParameter = 4;
        event.floatParameter = 0.25f;
        // The object parameter points at the Walk clip itself.
        event.objectReferenceParameter.SetInstanceID(walk->GetInstanceID());
        walk->GetEvents().push_back(event);
    }
    // Run lasts 1 second, plays once, and moves x from 0 to -1.
    AnimationClip* run = MakeLineClip("Run", 1.0f, -1.0f, kWrapModeOnce);
    // Replaces any clips the animation had. Run's twin is returned so the script can compare it
    // against what the animation reports.
    animation->SetClips({PPtr<AnimationClip>(walk), PPtr<AnimationClip>(run)});
    return GetManagedTwin(run);
}

// A looping clip "Wave" driving the script field "wave" of the behaviour's
// script from 0 to 10 over one second; the animation's only clip.
void AnimationTestHooks_AddFieldClip(MonoObject* handle, MonoObject* behaviourHandle)
{
    // Both handles must resolve, or nothing is created.
    Animation* animation = ResolveManagedHandle<Animation>(handle);
    auto* behaviour = ResolveManagedHandle<MonoBehaviour>(behaviourHandle);
    if (animation == nullptr || behaviour == nullptr)
        return;
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName("Wave");
    clip->SetWrapMode(kWrapModeLoop);
    FloatCurve curve;
    curve.attribute = "wave";
    // The class ID together with the behaviour's script instance ID selects the field to drive,
    // rather than a component property.
    curve.classID = ClassIDs::MonoBehaviour;
    curve.script.SetInstanceID(behaviour->GetScript().GetInstanceID());
    // The value is 0 at time 0 and 10 at time 1, with tangents of 10 on both keys, which is the
    // slope. The curve is therefore linear, for example 2.5 at time 0.25.
    const Keyframe keys[] = {{0.0f, 0.0f, 10.0f, 10.0f}, {1.0f, 10.0f, 10.0f, 10.0f}};
    curve.curve.Assign(keys, keys + 2);
    clip->GetFloatCurves().push_back(curve);
    animation->SetClips({PPtr<AnimationClip>(clip)});
}

// A new managed instance for the behaviour (as a script reload makes).
void AnimationTestHooks_RebuildInstance(MonoObject* behaviourHandle)
{
    // Null is passed as RebuildMonoInstance's argument.
    if (auto* behaviour = ResolveManagedHandle<MonoBehaviour>(behaviourHandle))
        behaviour->RebuildMonoInstance(nullptr);
}

double AnimationTestHooks_Clock()
{
    const TimeManager* time = GetTimeManager();
    // 0 when no time manager is installed.
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// The game clock moves to the time (states enabled by a play start from the
// clock), then the animation updates.
void AnimationTestHooks_StepTo(MonoObject* handle, double time)
{
    // The clock is set before the update, so states enabled during this step start from the same
    // time the update uses.
    if (TimeManager* clock = GetTimeManager())
        clock->SetTime(time);
    if (Animation* animation = ResolveManagedHandle<Animation>(handle))
        animation->UpdateAnimation(time);
}

double AnimationTestHooks_StateValue(MonoObject* wrapper, int32_t what)
{
    // Null when the wrapper carries no native pointer, and the hook then returns 0.
    const auto* state = static_cast<const AnimationState*>(GetWrapperNativePointer(wrapper));
    if (state == nullptr)
        return 0.0;
    // 0 time, 1 weight, 2 layer, 3 speed, 4 wrap mode. Any other value, including negative ones,
    // returns the enabled flag as 1 or 0.
    switch (what) {
    case 0: return state->time;
    case 1: return state->weight;
    case 2: return state->layer;
    case 3: return state->speed;
    case 4: return state->wrapMode;
    default: return state->enabled ? 1.0 : 0.0;
    }
}

const AnimationEvent* EventOf(MonoObject* wrapper)
{
    // Reads the native record straight from the wrapper's layout, with no type check. A null
    // wrapper gives null.
    return wrapper != nullptr ? static_cast<const AnimationEvent*>(reinterpret_cast<ManagedWrapper*>(wrapper)->nativeRecord)
                              : nullptr;
}

MonoString* AnimationTestHooks_EventFunction(MonoObject* wrapper)
{
    const AnimationEvent* event = EventOf(wrapper);
    // Returns a null string, not an empty one, when there is no event.
    return event != nullptr ? CreateManagedString(event->functionName) : nullptr;
}

ScriptingBool AnimationTestHooks_EventHasState(MonoObject* wrapper)
{
    const AnimationEvent* event = EventOf(wrapper);
    // 1 only when the event records the state that sent it.
    return event != nullptr && event->stateSender != nullptr ? 1 : 0;
}

// ---- Meshes, mesh filters and renderers (MeshTests.cs) ----

MonoString* MeshTestHooks_Draw(MonoObject* handle, int32_t subset)
{
    // Works only on the mesh test device. The dynamic_cast yields null on any other device, and
    // the hook then returns an explanatory string instead of drawing.
    MeshRenderer* const renderer = ResolveManagedHandle<MeshRenderer>(handle);
    auto* const device = dynamic_cast<MeshTestDevice*>(&GetGfxDevice());
    if (renderer == nullptr || device == nullptr)
        return CreateManagedString("no renderer or no test device");
    // Only the position channel is bound for this render.
    ChannelAssigns channels;
    channels.Bind(kVertexChannelPosition, kVertexTargetPosition);
    // The log is cleared before rendering, so the search below sees only this render's lines.
    device->GetLog().clear();
    renderer->Render(subset, channels);
    for (const std::string& line : device->GetLog()) {
        // rfind with position 0 checks whether the line starts with "DrawVBO". Only the first such
        // line is reported.
        if (line.rfind("DrawVBO", 0) == 0)
            return CreateManagedString(line.substr(0, line.find(',', line.find(',') + 1)));
    }
    return CreateManagedString("nothing drawn");
}

// The material whose pass PreparePass prepared, destroyed with its shader at
// the end of each test.
InstanceID g_PreparedMaterial = 0;

// Prepares pass 0 of a one-pass material as Material.SetPass leaves it for
// Graphics.DrawMeshNow.
void MeshTestHooks_PreparePass()
{
    // Shader-text globals are initialized before any shader text is parsed.
    ShaderText::InitializeGlobals();
    Material* const material = Material::CreateFromShaderText("Shader \"Mesh Test\" { SubShader { Pass { } } }", 0);
    // A failed ASSERT returns from this void hook, leaving g_PreparedMaterial unchanged.
    ASSERT_NE(material, nullptr);
    // Kept as an instance ID rather than a pointer. Later lookups go through the registry, so an
    // object already destroyed by a script is seen as missing.
    g_PreparedMaterial = material->GetInstanceID();
    LastSetPassState& state = GetLastSetPassState();
    // The shader and channels are recorded in the same state that SetPass fills for a later draw.
    state.shader = material->GetShaderReference().GetInstanceID();
    state.channels = material->SetPass(0);
}

void DestroyPreparedMaterial()
{
    // The pass state is reset first, so no shader ID survives into the next test even when no
    // material was prepared.
    GetLastSetPassState() = LastSetPassState();
    Material* const material = DynamicObjectCast<Material>(FindObjectInRegistry(g_PreparedMaterial));
    // Cleared before the early return, so a second call does nothing.
    g_PreparedMaterial = 0;
    if (material == nullptr)
        return;
    // The shader is reached through the material, so it is fetched before the material is
    // destroyed.
    Shader* const shader = material->GetShaderReference().Get();
    DestroyObjectImmediately(material);
    if (shader != nullptr)
        DestroyObjectImmediately(shader);
}

// The shader of the prepared pass goes away, as when a script destroys it.
void MeshTestHooks_DestroyPreparedShader()
{
    const Material* const material = DynamicObjectCast<Material>(FindObjectInRegistry(g_PreparedMaterial));
    // Only the shader goes. The material stays, and its reference can no longer be followed to a
    // live shader.
    if (material != nullptr && material->GetShaderReference().Get() != nullptr)
        DestroyObjectImmediately(material->GetShaderReference().Get());
}

// The meshes drawn since the last call, as the device logs them ("first" and
// "indices" of each draw, '|' between draws).
MonoString* MeshTestHooks_TakeDraws()
{
    auto* const device = dynamic_cast<MeshTestDevice*>(&GetGfxDevice());
    if (device == nullptr)
        return CreateManagedString("no test device");
    std::string text;
    for (const std::string& line : device->GetLog()) {
        if (line.rfind("DrawVBO", 0) == 0)
            text += (text.empty() ? "" : "|") + line.substr(0, line.find(',', line.find(',') + 1)) + ")";
    }
    // Clearing after reading means the next call reports only draws made since this one.
    device->GetLog().clear();
    return CreateManagedString(text);
}

// The scene fixture on the mesh test device; the scripts' meshes and
// material copies go at the end.
class MeshBindingTests : public SceneBindingTests {
protected:
    static void SetUpTestSuite()
    {
        SceneBindingTests::SetUpTestSuite();
        static const InternalCall kCalls[] = {
            {"MeshTestHooks::Draw", &MeshTestHooks_Draw},
            {"MeshTestHooks::PreparePass", &MeshTestHooks_PreparePass},
            {"MeshTestHooks::DestroyPreparedShader", &MeshTestHooks_DestroyPreparedShader},
            {"MeshTestHooks::TakeDraws", &MeshTestHooks_TakeDraws},
        };
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void SetUp() override
    {
        SceneBindingTests::SetUp();
        // The device is installed after the base SetUp, so every script in these tests renders on
        // it.
        SetGfxDevice(std::make_unique<MeshTestDevice>());
    }

    // The prepared material goes first, which also resets the pass state. Then come game objects,
    // the meshes and materials scripts made, and the base teardown. The device is destroyed last,
    // after every object that might render on it.
    void TearDown() override
    {
        DestroyPreparedMaterial();
        DestroyEveryGameObject();
        DestroyEveryObjectOfClass(ClassIDs::Mesh);
        DestroyEveryObjectOfClass(ClassIDs::Material);
        SceneBindingTests::TearDown();
        DestroyGfxDevice();
    }
};

VELTO_MANAGED_TEST_F(MeshBindingTests, MeshTests)

// ---- Particles (ParticleTests.cs) ----

MonoString* ParticleTestHooks_DescribeEmitter(MonoObject* handle)
{
    const ParticleEmitter* const emitter = ResolveManagedHandle<ParticleEmitter>(handle);
    if (emitter == nullptr)
        return CreateManagedString("no emitter");
    // Only the first particle is described; the rest count only toward count.
    const std::vector<Particle>& particles = emitter->GetParticles();
    char text[256];
    // An empty emitter reports "count=0" alone.
    if (particles.empty()) {
        std::snprintf(text, sizeof(text), "count=0");
    } else {
        const Particle& p = particles.front();
        // snprintf cuts off at the 256-byte buffer, so a very long description is truncated, never
        // overrun.
        std::snprintf(text, sizeof(text), "count=%zu rotation=%f angular=%f energy=%f/%f size=%f color=%d,%d,%d,%d",
            particles.size(), p.rotation, p.angularVelocity, p.energy, p.startEnergy, p.size, p.color.r, p.color.g,
            p.color.b, p.color.a);
    }
    return CreateManagedString(text);
}

MonoString* ParticleTestHooks_DescribeAnimator(MonoObject* handle)
{
    const ParticleAnimator* const animator = ResolveManagedHandle<ParticleAnimator>(handle);
    if (animator == nullptr)
        return CreateManagedString("no animator");
    char text[128];
    const Vector3f& force = animator->GetForce();
    // Each value is printed with two decimals, so scripts compare against rounded text.
    std::snprintf(text, sizeof(text), "force=(%.2f, %.2f, %.2f) damping=%.2f sizeGrow=%.2f", force.x, force.y, force.z,
        animator->GetDamping(), animator->GetSizeGrow());
    return CreateManagedString(text);
}

MonoString* ParticleTestHooks_DescribeRenderer(MonoObject* handle)
{
    const ParticleRenderer* const renderer = ResolveManagedHandle<ParticleRenderer>(handle);
    if (renderer == nullptr)
        return CreateManagedString("no renderer");
    char text[64];
    std::snprintf(text, sizeof(text), "mode=%d maxSize=%.2f", renderer->GetRenderMode(), renderer->GetMaxParticleSize());
    return CreateManagedString(text);
}

void ParticleTestHooks_Fill(MonoObject* handle, int32_t count)
{
    ParticleEmitter* const emitter = ResolveManagedHandle<ParticleEmitter>(handle);
    // The emitter check in the loop condition means a null emitter, or a count of 0 or less, emits
    // nothing. Each particle gets identical arguments.
    for (int32_t i = 0; emitter != nullptr && i < count; ++i)
        emitter->EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, ColorRGBA32(0, 0, 0, 0), 0.0f, 0.0f);
}

// The scene fixture with the particle hooks.
class ParticleBindingTests : public SceneBindingTests {
protected:
    static void SetUpTestSuite()
    {
        SceneBindingTests::SetUpTestSuite();
        static const InternalCall kCalls[] = {
            {"ParticleTestHooks::DescribeEmitter", &ParticleTestHooks_DescribeEmitter},
            {"ParticleTestHooks::DescribeAnimator", &ParticleTestHooks_DescribeAnimator},
            {"ParticleTestHooks::DescribeRenderer", &ParticleTestHooks_DescribeRenderer},
            {"ParticleTestHooks::Fill", &ParticleTestHooks_Fill},
        };
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void TearDown() override
    {
        // Game objects are destroyed here, and the base teardown does it again, which finds none
        // left.
        DestroyEveryGameObject();
        SceneBindingTests::TearDown();
    }
};

VELTO_MANAGED_TEST_F(ParticleBindingTests, ParticleTests)

// ---- Cameras (CameraScriptTests.cs) ----

Camera* ResolveTestCamera(MonoObject* handle)
{
    return ResolveManagedHandle<Camera>(handle);
}

void CameraTestHooks_SetFieldOfView(MonoObject* handle, float degrees)
{
    if (Camera* const camera = ResolveTestCamera(handle))
        camera->SetFov(degrees);
}

float CameraTestHooks_LayerCullDistance(MonoObject* handle, int32_t layer)
{
    const Camera* const camera = ResolveTestCamera(handle);
    // -1 for an unresolved camera or a layer outside 0 to kCullingLayerCount - 1. A layer equal to
    // kCullingLayerCount is already out of range.
    return camera != nullptr && layer >= 0 && layer < kCullingLayerCount ? camera->GetLayerCullDistances()[layer]
                                                                          : -1.0f;
}

void CameraTestHooks_SetEnabled(MonoObject* handle, ScriptingBool enabled)
{
    // Any nonzero script value enables the camera.
    if (Camera* const camera = ResolveTestCamera(handle))
        camera->SetEnabled(enabled != 0);
}

// The scene fixture with a render manager whose window is 480 x 320, so
// that cameras have a viewport; the scripts' game objects go at the end.
class CameraBindingTests : public SceneBindingTests {
protected:
    static void SetUpTestSuite()
    {
        SceneBindingTests::SetUpTestSuite();
        static const InternalCall kCalls[] = {
            {"CameraTestHooks::SetFieldOfView", &CameraTestHooks_SetFieldOfView},
            {"CameraTestHooks::LayerCullDistance", &CameraTestHooks_LayerCullDistance},
            {"CameraTestHooks::SetEnabled", &CameraTestHooks_SetEnabled},
        };
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void SetUp() override
    {
        SceneBindingTests::SetUp();
        SetManagerByIndex(kRenderManagerSlot, m_RenderManager.Get());
        // The window is 480 wide and 320 high, unlike the screen manager's 320 by 480.
        m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    }

    void TearDown() override
    {
        // Cameras are destroyed while the render manager is still in its slot, and only then is
        // the slot cleared.
        DestroyEveryGameObject();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        SceneBindingTests::TearDown();
    }

    ScopedObject<RenderManager> m_RenderManager = ScopedObject<RenderManager>::Create();
};

VELTO_MANAGED_TEST_F(CameraBindingTests, CameraScriptTests)

// The scene fixture with the animation hooks; the clips go at the end.
class AnimationBindingTests : public SceneBindingTests {
protected:
    static void SetUpTestSuite()
    {
        SceneBindingTests::SetUpTestSuite();
        static const InternalCall kCalls[] = {
            {"AnimationTestHooks::AddClips", &AnimationTestHooks_AddClips},
            {"AnimationTestHooks::AddFieldClip", &AnimationTestHooks_AddFieldClip},
            {"AnimationTestHooks::RebuildInstance", &AnimationTestHooks_RebuildInstance},
            {"AnimationTestHooks::Clock", &AnimationTestHooks_Clock},
            {"AnimationTestHooks::StepTo", &AnimationTestHooks_StepTo},
            {"AnimationTestHooks::StateValue", &AnimationTestHooks_StateValue},
            {"AnimationTestHooks::EventFunction", &AnimationTestHooks_EventFunction},
            {"AnimationTestHooks::EventHasState", &AnimationTestHooks_EventHasState},
        };
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    void TearDown() override
    {
        DestroyEveryGameObject();
        // Clips made by the hooks belong to no game object, so they are destroyed by class.
        DestroyEveryObjectOfClass(ClassIDs::AnimationClip);
        SceneBindingTests::TearDown();
    }
};

VELTO_MANAGED_TEST_F(AnimationBindingTests, AnimationTests)

VELTO_MANAGED_TEST_F(SceneBindingTests, ApplicationTests)

// ---- Network notifications (NetworkTests.cs) ----

void NetworkTestHooks_PlayerConnected(int32_t player)
{
    // Sent to every receiver, with the player number as the message's argument.
    SendNetworkMessageToAll(kOnPlayerConnected, player);
}

void NetworkTestHooks_PlayerDisconnected(int32_t player)
{
    SendNetworkMessageToAll(kOnPlayerDisconnected, player);
}

void NetworkTestHooks_ReceiveEvent(int32_t identifier)
{
    // A network manager is made just for this call and destroyed on return, so it handles exactly
    // one packet.
    ScopedObject<NetworkManager> network = ScopedObject<NetworkManager>::Create();
    NetworkPacket packet;
    // The identifier is cut to its low 8 bits, so for example 300 arrives as 44.
    packet.data = {static_cast<uint8_t>(identifier)};
    packet.sender = {0x7F000001u, 25000};
    network->HandlePacket(packet);
}

void NetworkTestHooks_MasterServerNotification(int32_t kind, int32_t value)
{
    // Kind 0 sends the master-server event, 1 the failed connection and 2 the disconnection. Any
    // other kind sends nothing.
    const MessageIdentifier* const messages[] = {&kOnMasterServerEvent, &kOnFailedToConnectToMasterServer,
                                                 &kOnDisconnectedFromMasterServer};
    if (kind >= 0 && kind < 3)
        SendNetworkMessageToAll(*messages[kind], value);
}

class NetworkBindingTests : public SceneBindingTests {
protected:
    static void SetUpTestSuite()
    {
        SceneBindingTests::SetUpTestSuite();
        static const InternalCall kCalls[] = {
            {"NetworkTestHooks::PlayerConnected", &NetworkTestHooks_PlayerConnected},
            {"NetworkTestHooks::PlayerDisconnected", &NetworkTestHooks_PlayerDisconnected},
            {"NetworkTestHooks::ReceiveEvent", &NetworkTestHooks_ReceiveEvent},
            {"NetworkTestHooks::MasterServerNotification", &NetworkTestHooks_MasterServerNotification},
        };
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }
};

VELTO_MANAGED_TEST_F(NetworkBindingTests, NetworkTests)

// The state InputTests.cs expects (see there).
class InputBindingTests : public SceneBindingTests {
protected:
    void SetUp() override
    {
        SceneBindingTests::SetUp();
        // Two axes share each name: "Twins" with 0.5 and -0.8, and "Tie" with 0.5 and -0.5.
        for (const auto& [name, value] : {std::pair{"Twins", 0.5f}, {"Twins", -0.8f}, {"Tie", 0.5f}, {"Tie", -0.5f}}) {
            InputAxis axis(name);
            axis.m_Value = value;
            Input().GetAxes().push_back(axis);
        }

        // Touch state is reset before one touch is fed in, so no touch from an earlier test
        // remains.
        ResetTouchInput();
        PlatformTouch touch;
        touch.identity = 1;
        touch.phase = kTouchBegan;
        touch.location = Vector2f(10.0f, 460.0f);
        touch.previousLocation = touch.location;
        touch.tapCount = 1;
        // The single began touch is passed as both spans, then flushed so scripts see it this
        // frame.
        ProcessTouches(std::span<const PlatformTouch>(&touch, 1), std::span<const PlatformTouch>(&touch, 1));
        FlushTouchInput();

        // Button 0 held since an earlier frame; button 2 and space pressed now.
        Input().SetKeyState(kFirstMouseButtonKey, true);
        // EndFrame between the calls makes button 0 held from an earlier frame. Button 2 and space
        // are set after it, so they count as pressed in the current frame.
        Input().EndFrame();
        Input().SetKeyState(kFirstMouseButtonKey + 2, true);
        Input().SetKeyState(GetKeyCode("space"), true);

        // A copy of the capabilities is saved and restored in TearDown, since the edits below
        // change the shared object.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        // Every render-texture format is marked unsupported except format 0.
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = false;
        caps.supportsRenderTextureFormat[0] = true;

        // The prefs file is written completely, a header and two entries, before its path is
        // handed over.
        std::ofstream(m_Prefs / "prefs") << "VeltoPlayerPrefs 1\nf Float 1.5\ns Text seven\n";
        SetPlayerPrefsPath((m_Prefs / "prefs").c_str());
    }

    void TearDown() override
    {
        // The prefs path is cleared, the capabilities restored and touches reset before the base
        // teardown.
        SetPlayerPrefsPath(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        ResetTouchInput();
        SceneBindingTests::TearDown();
    }

    GraphicsCaps m_SavedCaps;
    // The temporary prefs directory lives as long as the fixture.
    TemporaryDirectory m_Prefs;
};

VELTO_MANAGED_TEST_F(InputBindingTests, InputTests)

// ---- Level loads started by scripts ----

// A build of three levels: 0 "Menu" ("mainData", never loaded here), 1 "One"
// ("level0": probe "one") and 2 "Two" ("level1": probe "two"), each with its
// shared-assets file, in a data folder of its own with the persistent
// manager; the scene holds the game object "Old". Loads are integrated at the
// pass's integration point. What a level switch leaves behind (its scene, the
// default managers it fills in) goes at the end; the script manager stays.
class LevelBindingTests : public SceneBindingTests {
protected:
    void SetUp() override
    {
        SceneBindingTests::SetUp();
        // Scene paths in build order. "Two" sits in a subfolder, so lookups by name cannot rely on
        // the path alone.
        m_Levels.Start({"Assets/Menu.scene", "Assets/One.scene", "Assets/Levels/Two.scene"});
        BundleBuilder builder;
        // Each level file gets a probe with its label. The shared-assets files each get one
        // PreloadData object.
        builder.AddProbe("mainData", "menu");
        builder.AddObject<PreloadData>("sharedassets1.assets", 1);
        builder.AddProbe("level0", "one");
        builder.AddObject<PreloadData>("sharedassets2.assets", 1);
        builder.AddProbe("level1", "two");
        // If writing fails, SetUp stops here, and the test does not run on a half-built data
        // folder.
        ASSERT_TRUE(builder.Write());
        // Only the instance ID is kept. Tests check the registry to see whether the object
        // survived a load.
        m_Old = NewGameObject("Old").GetInstanceID();
        m_Integrate = &IntegrateLoadedOperations;
        // Earlier loading events are cleared, so counts see only this test's loads.
        LoadingEvents().clear();
    }

    void TearDown() override
    {
        // The preload manager is deleted before the base teardown. The level environment is
        // finished last, after every object is gone.
        DeletePreloadManager();
        SceneBindingTests::TearDown();
        m_Levels.Finish();
    }

    // The probes of the scene, by label.
    static std::vector<std::string> Probes()
    {
        std::vector<std::string> labels;
        for (Object* object : LiveObjectsOfClass(LevelProbe::kClassID))
            labels.push_back(static_cast<LevelProbe*>(object)->m_Label);
        // Sorted, so comparisons do not depend on registry order.
        std::sort(labels.begin(), labels.end());
        return labels;
    }

    ScriptLevelsEnvironment m_Levels;
    InstanceID m_Old = 0;
};

VELTO_MANAGED_TEST_F(LevelBindingTests, LevelTests)

// Every script form queues its load at once: the plain and additive ones must
// complete, so the next pass integrates them; the asynchronous ones load in
// the background (waited for here) and hand back their operation. A replacing
// load destroys the scene and tells the new one its index; an additive load
// keeps the scene and the loaded level.
TEST_F(LevelBindingTests, EveryLoadFormQueuesItsLevelWithItsFlags)
{
    // For each script form: whether it must complete, whether it is additive, what Start returns,
    // which probes should exist afterwards, and what State reports.
    struct Case {
        const char* form;
        bool mustComplete;
        bool additive;
        const char* started;
        std::vector<std::string> probes;
        const char* state;
    };
    const Case cases[] = {
        {"LoadLevel(1)", true, false, "True 0", {"one"}, "1 One False"},
        {"LoadLevel(\"tWO\")", true, false, "True 0", {"two"}, "2 Two False"},
        {"LoadLevelAdditive(1)", true, true, "True 0", {"one"}, "0 Menu False"},
        {"LoadLevelAdditive(\"Two\")", true, true, "True 0", {"two"}, "0 Menu False"},
        {"LoadLevelAsync(2)", false, false, "True 0 operation", {"two"}, "2 Two False"},
        {"LoadLevelAsync(\"One\")", false, false, "True 0 operation", {"one"}, "1 One False"},
        {"LoadLevelAdditiveAsync(2)", false, true, "True 0 operation", {"two"}, "0 Menu False"},
        {"LoadLevelAdditiveAsync(\"one\")", false, true, "True 0 operation", {"one"}, "0 Menu False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(CallStatic("LevelLoading", "Start", {CreateManagedString(c.form)}), c.started);
        EXPECT_EQ(GetPreloadManager().HasMustCompleteOperation(), c.mustComplete);
        // Must-complete loads are integrated by running a frame. Asynchronous ones are waited for
        // in the background instead.
        if (c.mustComplete)
            Frame();
        else
            GetPreloadManager().WaitForAllOperations();
        EXPECT_FALSE(IsLoadingLevel());
        EXPECT_EQ(Probes(), c.probes);
        // "Old" survives only additive loads.
        EXPECT_EQ(FindObjectInRegistry(m_Old) != nullptr, c.additive) << "the scene's own game object";
        // For example, LoadLevel(1) expects "one: loaded 1" exactly once. Additive loads expect no
        // such event at all.
        const std::string loadedEvent = c.probes.front() + ": loaded " + std::to_string(GetLoadedLevel());
        EXPECT_EQ(std::count(LoadingEvents().begin(), LoadingEvents().end(), loadedEvent), c.additive ? 0 : 1);
        EXPECT_EQ(CallStatic("LevelLoading", "State", {}), c.state);

        // The next form starts from level 0 with the game object "Old" alone.
        SceneTestHooks_ClearScene();
        // The level record is reset to 0, which is why the additive cases report "0 Menu False".
        ResetLevelRecord(0);
        LoadingEvents().clear();
        m_Old = NewGameObject("Old").GetInstanceID();
    }
}

// A level of the build whose file is gone or is no file: the error names the
// level and the file, then the usual line follows; nothing is queued.
TEST_F(LevelBindingTests, ALevelWhoseFileIsMissingOrUnreadableIsNamedWithItsFile)
{
    struct Case {
        const char* form;
        const char* file;
        bool folderInstead;   // a folder stands where the file was
        const char* cause;
        const char* usual;
    };
    const Case cases[] = {
        {"LoadLevel(1)", "level0", false,
         "Level 'One' (1) is in the build settings, but its file 'level0' cannot be loaded: it is missing",
         "Level 'One' (1) couldn't be loaded"},
        {"LoadLevel(\"tWO\")", "level1", true,
         "Level 'tWO' (2) is in the build settings, but its file 'level1' cannot be loaded: it is not a regular file",
         "Level 'tWO' (-1) couldn't be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // The level's file is deleted. In the second case a folder is then made under the same
        // name.
        ASSERT_TRUE(DeletePathRecursive(c.file));
        if (c.folderInstead) {
            ASSERT_TRUE(CreateDirectoryIfMissing(c.file));
        }
        Testing::ConsoleCapture capture;
        CallStatic("LevelLoading", "Start", {CreateManagedString(c.form)});
        EXPECT_FALSE(IsLoadingLevel());
        // Exactly two reports are expected, the cause and then the usual line. capture.Text()
        // shows everything when the count is off.
        ASSERT_EQ(capture.Reports().size(), 2u) << capture.Text();
        EXPECT_EQ(capture.Reports()[0].message, c.cause);
        // rfind at 0 is a prefix test, so the usual report only has to begin with the expected
        // text.
        EXPECT_EQ(capture.Reports()[1].message.rfind(c.usual, 0), 0u) << capture.Reports()[1].message;
    }
}

// ---- Resources and bundle-creation requests ----

// Resources by path (ResourceTests.cs) over a resource manager holding:
//   "docs/readme"    the text asset "Readme" of a file, not loaded yet
//   "actors/player"  the game object "Player" with a MarkedRecorder
//   "mixed/both"     "Player", then the text asset "Note"
//   "docs/gone"      a destroyed text asset, then "Note"
//   "docs/lost"      a destroyed text asset alone
// and the bundle "Weapons" of another file (not loaded yet) for the requests.
class ResourceBindingTests : public SceneBindingTests {
protected:
    void SetUp() override
    {
        SceneBindingTests::SetUp();
        // No levels are listed. The environment only provides a data folder for the files below.
        m_Files.Start({});
        BundleBuilder builder;
        TextAsset& readme = builder.AddObject<TextAsset>("resources.assets");
        readme.SetName("Readme");
        readme.AssignScript("read me");
        AssetBundle& bundle = builder.AddObject<AssetBundle>("weapons.bundle");
        bundle.SetName("Weapons");
        // Local IDs are read before Write, while the builder still holds the objects.
        const int32_t readmeLocalID = builder.GetLocalID(readme);
        const int32_t bundleLocalID = builder.GetLocalID(bundle);
        ASSERT_TRUE(builder.Write());
        PersistentManager& files = *GetPersistentManager();
        // Instance IDs are assigned from file and local ID without loading anything. The asserts
        // below confirm that neither object is in memory yet.
        const InstanceID readmeID = files.InstanceIDForPathAndLocalID("resources.assets", readmeLocalID);
        g_RequestedBundle = files.InstanceIDForPathAndLocalID("weapons.bundle", bundleLocalID);
        ASSERT_EQ(FindObjectInRegistry(readmeID), nullptr);
        ASSERT_EQ(FindObjectInRegistry(g_RequestedBundle), nullptr);

        GameObject& player = NewGameObject("Player");
        AddScript(player, "MarkedRecorder");
        m_Note->SetName("Note");
        // Created and destroyed at once, so only its ID remains, and that ID no longer resolves to
        // an object.
        ScopedObject<TextAsset> gone = ScopedObject<TextAsset>::Create();
        const InstanceID goneID = gone->GetInstanceID();
        gone.Destroy();

        ResourceManager::Container& container = m_Resources->m_Container;
        const auto add = [&container](const char* path, InstanceID instanceID) {
            PPtr<Object> reference;
            reference.SetInstanceID(instanceID);
            container.emplace(path, reference);
        };
        // "mixed/both" and "docs/gone" are each added twice, in the order the class comment lists.
        add("docs/readme", readmeID);
        add("actors/player", player.GetInstanceID());
        add("mixed/both", player.GetInstanceID());
        add("mixed/both", m_Note->GetInstanceID());
        add("docs/gone", goneID);
        add("docs/gone", m_Note->GetInstanceID());
        add("docs/lost", goneID);
        // Installed only after the container is filled.
        SetManagerByIndex(kResourceManagerSlot, m_Resources.Get());
    }

    void TearDown() override
    {
        SetManagerByIndex(kResourceManagerSlot, nullptr);
        // Reset so CreateBundleRequest in later fixtures refers to instance ID 0 again.
        g_RequestedBundle = 0;
        SceneBindingTests::TearDown();
        m_Files.Finish();
    }

    ScriptLevelsEnvironment m_Files;
    // Members are destroyed in reverse order, so m_Note goes first, then m_Resources, then
    // m_Files.
    ScopedObject<ResourceManager> m_Resources = ScopedObject<ResourceManager>::Create();
    ScopedObject<TextAsset> m_Note = ScopedObject<TextAsset>::Create();
};

VELTO_MANAGED_TEST_F(ResourceBindingTests, ResourceTests)

// ---- The log handler on other threads ----

class LogHandlerThreadTests : public SceneBindingTests {
protected:
    // Logs one message on a new thread and waits for it; attached: the thread
    // attaches itself for its whole life first. Whether the thread was
    // attached right after the message is returned.
    static bool LogOnAnotherThread(const char* message, bool attached)
    {
        // Written on the worker and read after join, which orders the two accesses.
        bool attachedAfterwards = false;
        std::thread worker([&] {
            if (attached)
                AttachCurrentThreadToScriptRuntime();
            VELTO_LOG("%s", message);
            // mono_domain_get is non-null only while the logging thread has a domain, so this
            // shows whether logging left the thread attached.
            attachedAfterwards = mono_domain_get() != nullptr;
            if (attached)
                DetachCurrentThreadFromScriptRuntime();
        });
        worker.join();
        return attachedAfterwards;
    }
};

TEST_F(LogHandlerThreadTests, AThreadedHandlerRunsOnTheLoggingThread)
{
    // Starts a recorder whose handler runs on whichever thread logs.
    CallStatic("ThreadLogRecorder", "Start", {});
    VELTO_LOG("main");
    EXPECT_FALSE(LogOnAnotherThread("worker", false)) << "a thread attached for the call is detached again";
    EXPECT_TRUE(LogOnAnotherThread("attached worker", true)) << "a thread attached for its life stays attached";
    // The recorder reports each message with the kind of thread it arrived on, in arrival order,
    // joined by '|'.
    EXPECT_EQ(CallStatic("ThreadLogRecorder", "Stop", {}), "main on main|worker on other|attached worker on other");
    // Collects garbage at the end of the test, after the recorder has stopped.
    CollectGarbage();
}

TEST_F(LogHandlerThreadTests, AMainThreadHandlerSeesNoOtherThread)
{
    CallStatic("ThreadLogRecorder", "StartMainThreadOnly", {});
    VELTO_LOG("main");
    // The worker's message must not reach a handler limited to the main thread, so only "main" is
    // recorded.
    LogOnAnotherThread("worker", false);
    EXPECT_EQ(CallStatic("ThreadLogRecorder", "Stop", {}), "main on main");
}

TEST_F(LogHandlerThreadTests, NothingIsForwardedWithoutTheScriptManager)
{
    CallStatic("ThreadLogRecorder", "Start", {});
    // With the script manager's slot empty, neither the main-thread message nor the worker's is
    // forwarded.
    SetManagerByIndex(kMonoManagerSlot, nullptr);
    VELTO_LOG("unseen");
    LogOnAnotherThread("unseen worker", false);
    // The environment's manager is put back before Stop, which needs the script runtime.
    SetManagerByIndex(kMonoManagerSlot, &MonoTestEnvironment::Get().Manager());
    // An empty result shows that nothing was recorded while the slot was empty.
    EXPECT_EQ(CallStatic("ThreadLogRecorder", "Stop", {}), "");
}

// ---- Finalizers release on the main thread ----

// An operation that records the thread it is deleted on.
class RecordingOperation : public AsyncOperation {
public:
    // Only the pointer is stored, so the test's atomic must outlive the operation.
    explicit RecordingOperation(std::atomic<int>* deletedOnMain) : m_DeletedOnMain(deletedOnMain) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

protected:
    // Stores 1 when deleted on the main thread and 2 otherwise. The test reads 0 as not yet
    // deleted.
    ~RecordingOperation() override { m_DeletedOnMain->store(CurrentThreadIsMainThread() ? 1 : 2); }

private:
    // Atomic, because the destructor's thread may differ from the thread that reads it.
    std::atomic<int>* m_DeletedOnMain;
};

// Makes the operation's managed handle on a thread of its own, attached to the
// script runtime for that call only, then gives back the caller's reference.
// The collector scans the stacks and registers of attached threads
// conservatively: a copy of the handle left in the test's frame or registers
// would keep it alive under some compilers, and a thread that has ended leaves
// none. False when no handle was made.
bool CreateManagedHandleElsewhereAndForget(AsyncOperation* operation)
{
    bool created = false;
    std::thread worker([&] {
        AttachCurrentThreadToScriptRuntime();
        // Succeeds only while the worker is attached. The handle itself is dropped when the thread
        // ends.
        created = CreateManagedAsyncOperation(operation) != nullptr;
        DetachCurrentThreadFromScriptRuntime();
    });
    worker.join();
    // Released after join. From then on, only the managed handle's reference keeps the operation
    // alive.
    operation->Release();
    return created;
}

TEST_F(SceneBindingTests, FinalizedKeyboardsAndOperationsAreReleasedOnTheMainThread)
{
    // 0 until the operation is deleted.
    std::atomic<int> deletedOnMain{0};
    ASSERT_TRUE(CreateManagedHandleElsewhereAndForget(new RecordingOperation(&deletedOnMain)));
    // The script opens a keyboard and drops its only reference, making a second object for the
    // collector.
    CallStatic("Garbage", "OpenKeyboardAndForget", {});
    // Nothing of those calls' frames stays for the collector to find.
    ClearStackBelow();
    // The collector finds both handles unreachable, and their releases are queued instead of run.
    CollectGarbage();
    EXPECT_EQ(deletedOnMain.load(), 0) << "nothing is released on the finalizer thread";
    // Two queued releases, the operation and the keyboard.
    EXPECT_EQ(GetQueuedFinalizerReleaseCount(), 2);
    // Runs on the test's thread, so the operation records 1 and the queue empties.
    ProcessFinalizerReleases();
    EXPECT_EQ(deletedOnMain.load(), 1);
    EXPECT_EQ(GetQueuedFinalizerReleaseCount(), 0);
}

} // namespace

} // namespace Velto::Testing
