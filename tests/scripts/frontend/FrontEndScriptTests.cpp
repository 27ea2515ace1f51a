// The menu and front-end scripts (scripts/frontend) of both modules, tested
// from C# (managed/) through the managed test host. The hooks below give the
// test classes what a player run gives the scripts: touches and the mouse
// button set frame by frame, real time moved by the test's own step, GUI
// repaint passes, and a record of every style and texture draw the scripts
// make (rectangle, text, image, style, GUI colour and matrix), plus a main
// camera and physics for the lists whose drag starts on a 3D object.
#include "BehaviourTestSupport.h"
#include "ManagedTestHost.h"
#include "PlatformDependent/LinuxPlayer/LinuxPlatformFacts.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitFactory.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/SoftwareSystem.h"
#include "Runtime/Audio/Kit/WavFormat.h"
#include "Runtime/Audio/Kit/WavSink.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/GUIDrawObserver.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptFieldAssignment.h"
#include "Runtime/Mono/ScriptGUICalls.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/ScopedPlatformFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Velto::Testing {
namespace {

class FrontEndScriptTests;
// Set last in SetUp and cleared first in TearDown; the Step, ClearScene and NewGameObject hooks do
// nothing or return null while it is null.
FrontEndScriptTests* g_Fixture = nullptr;

// The touches the platform facts report for the current frame; tests replace them with
// ClearTouches and AddTouch.
std::vector<Touch> g_Touches;
// The last address passed to OpenURL; TakeOpenedURL reads and clears it.
std::string g_OpenedURL;

// The Linux player's facts with the tests' touches and a recorded URL.
class ScriptedTouchFacts final : public LinuxPlatformFacts {
public:
    int GetTouchCount() override { return static_cast<int>(g_Touches.size()); }
    bool GetTouch(int index, Touch& outTouch) override
    {
        // Indices outside the list report no touch.
        if (index < 0 || static_cast<size_t>(index) >= g_Touches.size())
            return false;
        outTouch = g_Touches[static_cast<size_t>(index)];
        return true;
    }
    // A null address is recorded as "".
    void OpenURL(const char* url) override { g_OpenedURL = url != nullptr ? url : ""; }
};
// Every draw reported since StartRecording, in the order the scripts made them.
std::vector<GUIDrawRecord> g_Draws;

void RecordDraw(const GUIDrawRecord& record)
{
    g_Draws.push_back(record);
}

// Null for an index outside the records; the pointer is good only until the records change.
const GUIDrawRecord* DrawAt(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_Draws.size())
        return nullptr;
    return &g_Draws[static_cast<size_t>(index)];
}

// ---- Hooks (FrontEndTestHooks in managed/FrontEndTestHooks.cs) ----

// The screen and the cameras' window.
void SetScreen(int32_t width, int32_t height)
{
    GetScreenManager()->SetScreenSize(width, height);
    // The cameras' window matches the screen, so both always change together.
    GetRenderManager()->SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

void FrontEndTestHooks_SetScreenSize(int32_t width, int32_t height)
{
    SetScreen(width, height);
}

void FrontEndTestHooks_ClearTouches()
{
    g_Touches.clear();
}

void FrontEndTestHooks_AddTouch(int32_t fingerId, float x, float y, int32_t phase)
{
    // Fields not set here stay zeroed; every touch has a tap count of 1.
    Touch touch{};
    touch.fingerId = fingerId;
    // The position is kept exactly as given.
    touch.position = Vector2f(x, y);
    touch.tapCount = 1;
    touch.phase = phase;
    g_Touches.push_back(touch);
}

void FrontEndTestHooks_SetMouse(float x, float y, ScriptingBool held)
{
    InputManager* input = GetInputManager();
    input->SetMousePosition(Vector2f(x, y));
    // Mouse button 0 is held or released by the key state the input manager keeps.
    input->SetKeyState(InputManager::MouseButtonKey(0), held != 0);
}

void FrontEndTestHooks_Step(float seconds, ScriptingBool repaint);

void FrontEndTestHooks_StartRecording()
{
    // Earlier records are cleared; the listener stays installed until TearDown removes it.
    g_Draws.clear();
    SetGUIDrawListener(&RecordDraw);
}

int32_t FrontEndTestHooks_RecordCount()
{
    return static_cast<int32_t>(g_Draws.size());
}

// Kind 0 a style draw, 1 a texture draw; -1 no such record.
int32_t FrontEndTestHooks_RecordAt(int32_t index, Rectf& outPosition, ColorRGBAf& outColor, Matrix4x4f& outMatrix,
                                   int32_t& outImage, void*& outStyle, int32_t& outFlags)
{
    const GUIDrawRecord* record = DrawAt(index);
    if (record == nullptr)
        return -1;
    // Bit 1 holds on and bit 2 enabled: a record that is both gives 3.
    outFlags = (record->on ? 1 : 0) | (record->enabled ? 2 : 0);
    outPosition = record->position;
    outColor = record->color;
    outMatrix = record->matrix;
    outImage = record->image;
    // Passed back to C# only as an opaque pointer.
    outStyle = const_cast<void*>(record->style);
    return record->kind == GUIDrawRecord::kTexture ? 1 : 0;
}

MonoString* FrontEndTestHooks_RecordText(int32_t index)
{
    const GUIDrawRecord* record = DrawAt(index);
    // A missing record gives an empty string.
    return CreateManagedString(record != nullptr ? record->text : std::string());
}

MonoObject* FrontEndTestHooks_NewGameObject(MonoString* name);

// The address the platform was last asked to open; "" when none.
MonoString* FrontEndTestHooks_TakeOpenedURL()
{
    MonoString* url = CreateManagedString(g_OpenedURL);
    // Cleared once read, so a second call returns "" until another address is opened.
    g_OpenedURL.clear();
    return url;
}

// A silent 24 kHz mono clip of the frames.
MonoObject* FrontEndTestHooks_MakeClip(int32_t frames)
{
    constexpr int32_t kRate = 24000;
    // At least one frame: 2400 frames make 4800 zero bytes, 0.1 s of silence at 24 kHz.
    const uint32_t count = static_cast<uint32_t>(std::max(frames, 1));
    std::vector<uint8_t> bytes = AudioKit::MakeWavHeader(kRate, 1, count * 2);
    bytes.resize(bytes.size() + count * 2, 0);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->SetAudioData(std::move(bytes));
    clip->SetType(AudioKit::kSoundTypeWav);
    clip->LoadSound();
    return GetManagedTwin(clip);
}

// The GUI text's string and pixel offset, which scripts can only write.
MonoString* FrontEndTestHooks_TextOf(MonoObject* handle, Vector2f& outOffset)
{
    const GUIText* text = ResolveManagedHandle<GUIText>(handle);
    // A handle that does not resolve gives a zero offset and an empty string.
    outOffset = text != nullptr ? text->GetPixelOffset() : Vector2f(0.0f, 0.0f);
    return CreateManagedString(text != nullptr ? text->GetText() : std::string());
}

int32_t FrontEndTestHooks_OneShotCount(MonoObject* source)
{
    AudioSource* audio = ResolveManagedHandle<AudioSource>(source);
    // -1 for a source that does not resolve, 0 for one with no one-shots.
    return audio != nullptr ? static_cast<int32_t>(audio->GetOneShots().size()) : -1;
}

// One physics step: queries see colliders moved since the last one.
void FrontEndTestHooks_StepPhysics()
{
    GetPhysicsManager()->FixedStep();
}
void FrontEndTestHooks_ClearScene();

// Puts a box collider of the given size on the game object.
void FrontEndTestHooks_AddBox(MonoObject* handle, Vector3f size)
{
    GameObject* gameObject = ResolveManagedHandle<GameObject>(handle);
    if (gameObject == nullptr)
        return;
    std::string error;
    Component* box = AddComponentByClassName(*gameObject, "BoxCollider", &error);
    // On failure this ends the hook and reports the error as a test failure.
    ASSERT_NE(box, nullptr) << error;
    static_cast<BoxCollider*>(box)->SetSize(size);
}

class FrontEndScriptTests : public ScriptBehaviourTest {
public:
    // Returns the managed twin so that C# can work with the new object.
    MonoObject* MakeGameObject(const std::string& name) { return GetManagedTwin(&NewGameObject(name.c_str())); }

    // Every game object of the test goes (the fixture's managers stay).
    void ClearScene()
    {
        std::vector<Object*> objects;
        FindObjectsOfClass(ClassIDs::GameObject, &objects, false);
        std::vector<InstanceID> roots;
        for (Object* object : objects) {
            // Only roots, objects without a transform or without a parent, are kept.
            Transform* transform = static_cast<GameObject*>(object)->GetTransformPtr();
            if (transform == nullptr || transform->GetParent() == nullptr)
                roots.push_back(object->GetInstanceID());
        }
        for (const InstanceID instanceID : roots) {
            // Each root is looked up again by instance ID before it is destroyed, so an object
            // already gone by then is skipped.
            if (GameObject* gameObject = DynamicObjectCast<GameObject>(FindObjectInRegistry(instanceID)))
                DestroyObjectImmediately(gameObject);
        }
        // Touches and input state are cleared together with the scene.
        g_Touches.clear();
        GetInputManager()->ResetInput();
    }

    void Step(float seconds, bool repaint)
    {
        // Time moves by the test's own step; with repaint, queued GUI events are processed before
        // the repaint is sent.
        FrameAfter(seconds);
        if (repaint) {
            ProcessQueuedGUIEvents();
            SendRepaintEvent();
        }
        // Ends the input frame after the frame and any repaint.
        GetInputManager()->EndFrame();
    }

protected:
    static void SetUpTestSuite()
    {
        static const InternalCall kCalls[] = {
            {"FrontEndTestHooks::SetScreenSize", &FrontEndTestHooks_SetScreenSize},
            {"FrontEndTestHooks::ClearTouches", &FrontEndTestHooks_ClearTouches},
            {"FrontEndTestHooks::AddTouch", &FrontEndTestHooks_AddTouch},
            {"FrontEndTestHooks::SetMouse", &FrontEndTestHooks_SetMouse},
            {"FrontEndTestHooks::Step", &FrontEndTestHooks_Step},
            {"FrontEndTestHooks::StartRecording", &FrontEndTestHooks_StartRecording},
            {"FrontEndTestHooks::RecordCount", &FrontEndTestHooks_RecordCount},
            {"FrontEndTestHooks::RecordAt", &FrontEndTestHooks_RecordAt},
            {"FrontEndTestHooks::RecordText", &FrontEndTestHooks_RecordText},
            {"FrontEndTestHooks::NewGameObject", &FrontEndTestHooks_NewGameObject},
            {"FrontEndTestHooks::AddBox", &FrontEndTestHooks_AddBox},
            {"FrontEndTestHooks::ClearScene", &FrontEndTestHooks_ClearScene},
            {"FrontEndTestHooks::StepPhysics", &FrontEndTestHooks_StepPhysics},
            {"FrontEndTestHooks::TakeOpenedURL", &FrontEndTestHooks_TakeOpenedURL},
            {"FrontEndTestHooks::MakeClip", &FrontEndTestHooks_MakeClip},
            {"FrontEndTestHooks::OneShotCount", &FrontEndTestHooks_OneShotCount},
            {"FrontEndTestHooks::TextOf", &FrontEndTestHooks_TextOf},
        };
        // Initialising the static once keeps the calls from being registered again.
        static const bool registered = (RegisterInternalCalls(kCalls), true);
        (void)registered;
    }

    // The script asset of the skin class, known to the script manager so that
    // the C# tests can make skins with new; made once for the run.
    static MonoScript* SkinScript()
    {
        // Made once for the run; a failure is recorded by the expectation and returned as null.
        static MonoScript* script = [] {
            std::string error;
            MonoScript* made = CreateScriptObjectAssetForClassName("VeltoEngine.GUISkin", error);
            EXPECT_NE(made, nullptr) << error;
            if (made != nullptr)
                MonoTestEnvironment::Get().Manager().AddScript(made);
            return made;
        }();
        return script;
    }

    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // Every test stops here when the skin script could not be made.
        ASSERT_NE(SkinScript(), nullptr);
        RegisterDefaultTagsAndLayers();
        SetManagerByIndex(kInputManagerSlot, m_Input.Get());
        CreateScreenManager();
        // Installed before SetScreen, which sets the render manager's window.
        SetManagerByIndex(kRenderManagerSlot, m_RenderManager.Get());
        SetScreen(480, 320);
        SetManagerByIndex(kPhysicsManagerSlot, m_Physics.Get());
        m_Physics->ActivateAfterLoad(0);

        g_Touches.clear();
        g_Draws.clear();
        // Installs the scripted facts until reset in TearDown.
        m_InstalledFacts = std::make_unique<Testing::ScopedPlatformFacts>(m_Facts);
        g_OpenedURL.clear();
        SetAudioKitFactory([](std::unique_ptr<AudioKit::System>& out) -> AudioKit::Result {
            auto kit = std::make_unique<AudioKit::SoftwareSystem>(std::make_unique<AudioKit::WavSink>());
            kit->setSoftwareFormat(24000);
            out = std::move(kit);
            return AudioKit::kOK;
        });
        SetManagerByIndex(kAudioManagerSlot, m_Audio.Get());
        m_Audio->ActivateAfterLoad(0);

        // The GUI event manager and clip are set up before the fixture is published.
        InitGUIEventManager();
        InitGUIClip();
        g_Fixture = this;
    }

    void TearDown() override
    {
        // Hooks and draw recording stop before any object is destroyed.
        g_Fixture = nullptr;
        SetGUIDrawListener(nullptr);
        g_Draws.clear();
        g_Touches.clear();
        DestroyTestObjects();
        // GUI state is cleaned up in the reverse order of SetUp.
        CleanupGUIClip();
        CleanupGUIEventManager();
        m_InstalledFacts.reset();
        SetManagerByIndex(kPhysicsManagerSlot, nullptr);
        // Audio stops before its manager leaves its slot and the factory is removed.
        m_Audio->StopAudioSystem();
        SetManagerByIndex(kAudioManagerSlot, nullptr);
        SetAudioKitFactory({});
        // The screen manager goes before the render and input slots are emptied.
        DestroyScreenManager();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        SetManagerByIndex(kInputManagerSlot, nullptr);
        ScriptBehaviourTest::TearDown();
    }

    // Reports g_Touches and records opened addresses for the whole test.
    ScriptedTouchFacts m_Facts;
    std::unique_ptr<Testing::ScopedPlatformFacts> m_InstalledFacts;
    ScopedObject<InputManager> m_Input = ScopedObject<InputManager>::Create();
    ScopedObject<PhysicsManager> m_Physics = ScopedObject<PhysicsManager>::Create();
    ScopedObject<RenderManager> m_RenderManager = ScopedObject<RenderManager>::Create();
    ScopedObject<AudioManager> m_Audio = ScopedObject<AudioManager>::Create();
};

void FrontEndTestHooks_Step(float seconds, ScriptingBool repaint)
{
    // Without a running test the step does nothing.
    if (g_Fixture != nullptr)
        g_Fixture->Step(seconds, repaint != 0);
}

void FrontEndTestHooks_ClearScene()
{
    if (g_Fixture != nullptr)
        g_Fixture->ClearScene();
}

MonoObject* FrontEndTestHooks_NewGameObject(MonoString* name)
{
    // Null when no test is running.
    return g_Fixture != nullptr ? g_Fixture->MakeGameObject(ManagedStringToString(name)) : nullptr;
}

// Each names a C# test class that the managed test host runs in this fixture.
VELTO_MANAGED_TEST_F(FrontEndScriptTests, ScrollListTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, ScrollList2DTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, ObjectScrollListTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, PageViewerTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, ScreenFaderTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, MenuDressingTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, MenuDecorationTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, PauseMenuTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, FrameRateTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, GuiKitTests)
VELTO_MANAGED_TEST_F(FrontEndScriptTests, SkinShowcaseTests)

} // namespace
} // namespace Velto::Testing
