#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PlatformSurface.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PluginMessages.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Support/ConsoleCapture.h"
#include "Support/ManualClock.h"
#include "Support/ParticleServicesTestSupport.h"
#include "Support/SceneTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Support/TextTestFont.h"
#include "Support/WebStreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace Velto {
namespace {

using Testing::SceneEvents;

// Every tracing hook in this file writes through here. SetUp and TearDown clear the list, and
// tests clear it again just before the pass they check, so only that pass's events remain.
void Trace(const std::string& event)
{
    SceneEvents().push_back(event);
}

// A web stream whose ready levels the frame-time update and the preload step note.
WebStream* s_WatchedStream = nullptr;
// One entry per note, in call order. The web stream test expects {0, 1}: one note from the
// frame-time update and one from the texture upload of the same pass.
std::vector<int32_t> s_LevelsSeen;

// Does nothing unless a test has set s_WatchedStream, so ordinary passes that update time or
// upload textures leave s_LevelsSeen alone.
void NoteWatchedStream()
{
    if (s_WatchedStream != nullptr)
        s_LevelsSeen.push_back(s_WatchedStream->GetLevelsReady());
}

// A manager that records the player loop's hooks under a label.
class TracingManager : public GlobalGameManager {
    // The overrides only trace and never call the base class. SetUp puts three instances into the
    // physics, network and master-server slots, and the label prefix shows which slot's hook ran,
    // as in "network: network update".
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TracingManager, GlobalGameManager, 195)
public:
    using Super::Super;
    void BeforeFixedSteps() override { Trace(label + ": before fixed steps"); }
    void FixedStep() override { Trace(label + ": fixed step"); }
    void AfterFixedSteps() override { Trace(label + ": after fixed steps"); }
    void AfterScriptUpdate() override { Trace(label + ": after script update"); }
    void BeforeRender() override { Trace(label + ": before render"); }
    void TimeScaleZeroStep() override { Trace(label + ": time scale zero step"); }
    void NetworkUpdate() override { Trace(label + ": network update"); }
    void OnPlayerQuit() override { Trace(label + ": player quit"); }
    // SetUp sets this right after it creates the manager and before any pass runs.
    std::string label;
};
VELTO_IMPLEMENT_OBJECT_CLASS(TracingManager, ClassKind::Concrete)

// The delayed-call manager, recording each run with its phase.
class TracingDelayedCallManager : public DelayedCallManager {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TracingDelayedCallManager, DelayedCallManager, 196)
public:
    using Super::Super;
    // The trace entry is written before the base run, so it comes ahead of anything the delayed
    // calls themselves trace. The mode is written as a plain number, which the expected traces
    // match exactly.
    void RunDelayedCalls(int32_t mode) override
    {
        Trace("delayed calls " + std::to_string(mode));
        Super::RunDelayedCalls(mode);
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(TracingDelayedCallManager, ClassKind::Concrete)

// The time manager, recording its frame update.
class TracingTimeManager : public TimeManager {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TracingTimeManager, TimeManager, 197)
public:
    using Super::Super;
    // The note is taken before the base update runs. In the web stream test it sees 0 ready levels
    // here and 1 at the later texture upload, which shows the stream update happens between the
    // two.
    void UpdateFrameTime() override
    {
        Trace("update frame time");
        NoteWatchedStream();
        Super::UpdateFrameTime();
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(TracingTimeManager, ClassKind::Concrete)

// The audio manager, recording the loop's calls (it has no audio system).
class TracingAudioManager : public AudioManager {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TracingAudioManager, AudioManager, 194)
public:
    using Super::Super;
    // Both updates replace the base versions outright, so no audio work runs. Update also calls
    // onUpdate, the hook the recursion test uses to re-enter PlayerLoop during a pass.
    void FixedUpdate() override { Trace("audio fixed update"); }
    void Update() override
    {
        Trace("audio update");
        if (onUpdate != nullptr)
            onUpdate();
    }
    // The pause tests expect this entry just before the listener's "pause: true" or "pause:
    // false".
    void SetPause(bool pause) override { Trace(pause ? "audio paused" : "audio resumed"); }
    // Static, so it outlives a test; SetUp resets it to null.
    static inline void (*onUpdate)() = nullptr;
};
VELTO_IMPLEMENT_OBJECT_CLASS(TracingAudioManager, ClassKind::Concrete)

// The animation manager, recording the loop's calls.
class TracingAnimationManager : public AnimationManager {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TracingAnimationManager, AnimationManager, 199)
public:
    using Super::Super;
    // In the order test this appears once per fixed step and once more after the script update.
    void Update() override { Trace("animation"); }
};
VELTO_IMPLEMENT_OBJECT_CLASS(TracingAnimationManager, ClassKind::Concrete)

// Records the application messages it receives; may cancel a quit.
class ApplicationListener : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(ApplicationListener, Component, 198)
public:
    using Super::Super;
    // Run through the class declaration's callback (see the macro below), this maps the pause and
    // quit message IDs to these members so they are delivered to the component.
    static void RegisterHandlers()
    {
        RegisterMessageHandler<&ApplicationListener::OnApplicationPause>(kOnApplicationPause);
        RegisterMessageHandler<&ApplicationListener::OnApplicationQuit>(kOnApplicationQuit);
    }
    void OnApplicationPause(bool paused) { Trace(paused ? "pause: true" : "pause: false"); }
    // With cancelQuit set, an unforced PlayerCleanup returns false and the player keeps running. A
    // forced clean-up goes ahead anyway, as the quit test checks.
    void OnApplicationQuit()
    {
        Trace("quit");
        if (cancelQuit)
            GetInputManager()->CancelQuitApplication();
    }
    // Static and shared by every listener; the quit test turns it back off after using it.
    static inline bool cancelQuit = false;
};
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(ApplicationListener, ClassKind::Concrete,
                                            &ApplicationListener::RegisterHandlers, nullptr)

// A behaviour with OnGUI, listed with the GUI event manager while it lives.
class GUIProbe : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(GUIProbe, Behaviour, 188)
public:
    // The node is built pointing back at this probe, and Join links it into the GUI event
    // manager's behaviour list.
    GUIProbe(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode), m_GUINode(this) {}
    void Join() { GetGUIEventManager()->AddGUIBehaviour(m_GUINode); }
    // What its OnGUI does besides tracing (a text field taking the keyboard).
    static inline void (*onGUI)() = nullptr;

protected:
    // Protected, so probes are freed through the object model (DeleteObjectInstance in TearDown)
    // and not by a plain delete.
    ~GUIProbe() override = default;

private:
    ListNode<Behaviour> m_GUINode;
};
VELTO_IMPLEMENT_OBJECT_CLASS(GUIProbe, ClassKind::Concrete)

const Testing::TestClassDeclaration kDeclarations[] = {
    Testing::TestClassDeclaration(&TracingManager::DeclareClass),
    Testing::TestClassDeclaration(&TracingDelayedCallManager::DeclareClass),
    Testing::TestClassDeclaration(&TracingTimeManager::DeclareClass),
    Testing::TestClassDeclaration(&ApplicationListener::DeclareClass),
    Testing::TestClassDeclaration(&TracingAudioManager::DeclareClass),
    Testing::TestClassDeclaration(&TracingAnimationManager::DeclareClass),
    Testing::TestClassDeclaration(&GUIProbe::DeclareClass),
};

// The scripts as the GUI probes script them: without layout, each event they
// receive is traced ("GUI events" for a queued input event, "repaint").
class GUIProbeScriptHost final : public NullScriptHost {
public:
    const char* GetName() const override { return "GUI probe script host"; }
    // Answering no layout means DoGUI sees each event directly, so a queued key event and the
    // repaint each add exactly one trace entry.
    bool UsesGUILayout(const Behaviour&) override { return false; }
    bool DoGUI(Behaviour&, const InputEvent& event, bool, bool, bool, int) override
    {
        Trace(event.type == kEventRepaint ? "repaint" : "GUI events");
        // Runs after the trace on every event; the text-field test uses it to switch on text-field
        // input during the GUI step.
        if (GUIProbe::onGUI != nullptr)
            GUIProbe::onGUI();
        return false;
    }
};

// The recording device, tracing each texture upload: the preload manager's
// step starts by uploading the textures the loading thread read.
class TracingGfxDevice final : public RecordingGfxDevice {
public:
    // The base keeps a list of calls, which tests read back with GetCalls, CountCalls and
    // ClearCalls.
    TracingGfxDevice() : RecordingGfxDevice(kGfxRendererOpenGLES20) {}
    void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, bool newTexture, int mipSkip, int lightmapFormat) override
    {
        // Traces and notes first, then forwards, so "UploadTexture2D" still appears in the
        // recorded calls the order test checks.
        Trace("texture upload");
        NoteWatchedStream();
        RecordingGfxDevice::UploadTexture2D(textureID, dimension, data, width, height, format, mipCount, newTexture,
                                            mipSkip, lightmapFormat);
    }
};

// The platform's surface, tracing each present.
class TracingPlatformSurface final : public PlatformSurface {
public:
    const char* GetName() const override { return "tracing platform surface"; }
    // Every pass after the first begins with this entry; the first pass presents nothing.
    void PresentFrame() override { Trace("present"); }
    bool NeedsMSAAResolve(uint32_t) override { return false; }
    bool ResolveMSAA(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    // Reports a 0 x 0 screen.
    void GetScreenSize(int& outWidth, int& outHeight) override { outWidth = outHeight = 0; }
};

// An animation culled by the scene: each pass begins the scene's frame by
// hiding the animations no camera saw in the previous one.
class FrameStartAnimation final : public CulledAnimation {
public:
    int GetCullingLayer() const override { return 0; }
    AABB GetCullingWorldBounds() const override { return AABB::zero; }
    // Only a hide is traced. In the order test that gives one "scene begin frame" per pass, right
    // after the texture upload.
    void SetVisibleByCulling(bool visible) override
    {
        if (!visible)
            Trace("scene begin frame");
    }
};

// Particle services tracing the renderer queueing of each emitter's update.
class TracingParticleServices final : public ParticleSystemServices {
public:
    const char* GetName() const override { return "tracing particle services"; }
    // One "particles" entry each time an emitter's renderer is queued for update; batch mode still
    // produces it.
    void QueueRendererForUpdate(Component&) override { Trace("particles"); }
    // Destruction requests are ignored, so emitters stay alive until TearDown.
    void ScheduleDestroy(GameObject&, float) override {}
};

// The cameras render through steps that trace them, off-screen or on-screen.
std::vector<InstanceID> s_OffscreenCameras;

class TracingCameraSteps final : public CameraRenderSteps {
public:
    // Every camera reports the same depth, so depth never sets the order between them.
    float GetDepth(Camera&) override { return 0.0f; }
    // Membership in s_OffscreenCameras stands for having a target texture. The order test expects
    // "offscreen camera" before "onscreen camera", even though the off-screen one is added second.
    bool HasTargetTexture(Camera& camera) override
    {
        return std::find(s_OffscreenCameras.begin(), s_OffscreenCameras.end(), camera.GetInstanceID()) !=
               s_OffscreenCameras.end();
    }
    void Cull(Camera&) override {}
    void Render(Camera& camera) override { Trace(HasTargetTexture(camera) ? "offscreen camera" : "onscreen camera"); }
    void UpdateImplicitAspect(Camera&) override {}
};

// A background load that the main thread integrates; it may have to complete
// by the next pass. Main-thread events go to the trace.
class TracedLoadOperation final : public PreloadManagerOperation {
public:
    // destroyed is optional. When it is given, the destructor sets it, which lets the clean-up
    // test see that the queue freed the operation.
    explicit TracedLoadOperation(bool mustComplete, bool* destroyed = nullptr)
        : m_MustComplete(mustComplete), m_Destroyed(destroyed)
    {
    }
    void Perform() override {}
    // Perform does no work, so integration is the only event this load leaves in the trace.
    // Setting progress to 1 and marking it done is what lets the loop treat it as finished.
    void IntegrateMainThread() override
    {
        Trace("load integrated");
        SetProgress(1.0f);
        SetDone();
    }
    bool HasIntegrateMainThread() override { return true; }
    bool GetMustCompleteNextFrame() override { return m_MustComplete; }

private:
    // Private, so the object is only freed through its reference count (Release), never deleted
    // directly.
    ~TracedLoadOperation() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }
    bool m_MustComplete;
    bool* m_Destroyed;
};

// Makes the default manager for classID and installs it in the slot. The cast assumes classID is T
// or a subclass of it; for example, the tracing time manager goes in as a TimeManager. TearDown
// destroys whatever sits in any slot, including managers that tests add.
template<class T>
T* PutInSlot(int slot, ClassID classID)
{
    T* manager = static_cast<T*>(CreateDefaultManager(classID));
    SetManagerByIndex(slot, manager);
    return manager;
}

class PlayerLoopTests : public testing::Test {
protected:
    // The object model comes first, since everything after it creates objects. Static hooks are
    // reset because they live past each test. The trace is cleared last, so nothing setup records
    // reaches a test.
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        ResetPlayerLoopState();
        // Pass can then run back to back without sleeping to meet a frame rate.
        SetTargetFrameRate(0);   // no waiting
        CreateScreenManager();
        // Kept for the time-scale test.
        m_Time = PutInSlot<TimeManager>(kTimeManagerSlot, TracingTimeManager::kClassID);
        PutInSlot<DelayedCallManager>(kDelayedCallManagerSlot, TracingDelayedCallManager::kClassID);
        PutInSlot<InputManager>(kInputManagerSlot, ClassIDs::InputManager);
        PutInSlot<BuildSettings>(kBuildSettingsSlot, ClassIDs::BuildSettings);
        PutInSlot<AudioManager>(kAudioManagerSlot, TracingAudioManager::kClassID);
        TracingAudioManager::onUpdate = nullptr;
        PutInSlot<AnimationManager>(kAnimationManagerSlot, TracingAnimationManager::kClassID);
        // Three tracing managers whose labels mark each hook's slot in the trace.
        const std::pair<int, const char*> tracing[] = {
            {kPhysicsManagerSlot, "physics"}, {kNetworkManagerSlot, "network"}, {kMasterServerInterfaceSlot, "master"}};
        for (const auto& [slot, label] : tracing)
            PutInSlot<TracingManager>(slot, TracingManager::kClassID)->label = label;
        m_Scene = PutInSlot<Scene>(kSceneSlot, ClassIDs::Scene);
        // The device moves into the graphics layer; m_Device stays usable until TearDown calls
        // SetGfxDevice(nullptr).
        auto device = std::make_unique<TracingGfxDevice>();
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        SetPlatformSurface(&m_Surface);
        InitGUIEventManager();
        SetScriptHost(&m_ScriptHost);
        GUIProbe::onGUI = nullptr;
        SetPlayerPrefsPath((m_Folder / "prefs").c_str());
        SceneEvents().clear();
    }

    // The order matters. The preload queue goes first. The frame-start animation, a fixture
    // member, is unlinked from the scene's culling list and the one-frame renderers are cleared
    // while the scene still exists. Objects in m_Objects are deleted before the managers, and
    // queued plugin messages are delivered before the device and the managers go.
    void TearDown() override
    {
        DeletePreloadManager();
        m_FrameStart.cullingNode.Unlink();
        ClearIntermediateRendererList(m_Scene->GetIntermediateRenderers(), 0);
        for (Object* object : m_Objects)
            DeleteObjectInstance(object);
        s_OffscreenCameras.clear();
        m_ParticleServices.reset();
        CleanupGUIEventManager();
        SetScriptHost(nullptr);
        SetPlatformSurface(nullptr);
        SetScriptMessageSender(nullptr);
        {
            // Delivering drains the queue, so no message a test posted reaches the next test.
            Testing::ConsoleCapture quiet;   // messages a test left behind
            DeliverPluginMessages();
        }
        SetGfxDevice(nullptr);
        for (int slot = 0; slot < kManagerCount; ++slot) {
            // Slots that no test filled (for example player settings) hold null and are skipped.
            if (GameManager* manager = GetManagerFromTable(slot))
                DestroyObjectImmediately(manager);
        }
        for (const InstanceID gameObject : m_GameObjects)
            DestroyObjectImmediately(FindObjectInRegistry(gameObject));
        DestroyScreenManager();
        SetPlayerPrefsPath(nullptr);
        ResetPlayerLoopState();
        SceneEvents().clear();
    }

    // The ID is recorded so TearDown destroys the object after the managers.
    GameObject& MakeGameObject(const char* name, std::initializer_list<const char*> components)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, components);
        m_GameObjects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Something for every subsystem the player loop calls to act on, each
    // tracing what it does: a texture read by the loading thread, a culled
    // animation, a GUI behaviour with a queued key event, a particle system,
    // an off-screen and an on-screen camera, a one-frame renderer.
    void AddFrameProbes()
    {
        // The render manager slot is filled only here, so tests that skip the probes run with no
        // render manager and no cameras.
        QueueTextureUpload();
        m_Scene->AddAnimation(m_FrameStart);
        auto* probe = CreateObjectOfClass<GUIProbe>();
        m_Objects.push_back(probe);
        probe->Join();
        QueueGUIEvent();
        m_ParticleServices = std::make_unique<Testing::ScopedParticleSystemServices>(m_TracingParticles);
        MakeGameObject("Sparks", {"Transform", "EllipsoidParticleEmitter", "ParticleRenderer"});
        RenderManager* renderManager = PutInSlot<RenderManager>(kRenderManagerSlot, ClassIDs::RenderManager);
        renderManager->SetCameraRenderSteps(&m_CameraSteps);
        // The off-screen flag is recorded before AddCamera, so the camera already counts as having
        // a target texture once it is added.
        for (const bool offscreen : {false, true}) {
            auto* camera = CreateObjectOfClass<Camera>();
            m_Objects.push_back(camera);
            if (offscreen)
                s_OffscreenCameras.push_back(camera->GetInstanceID());
            renderManager->AddCamera(*camera);
        }
        AddFrameRenderer();
    }

    // A texture with pixels, as the loading thread leaves it for the next
    // preload step to upload.
    void QueueTextureUpload()
    {
        // The texture is created once per test. Each call marks its data as read again, so the
        // next preload step uploads it once more.
        if (m_Texture == nullptr) {
            m_Texture = CreateObjectOfClass<Texture2D>();
            m_Objects.push_back(m_Texture);
            // ASSERT_TRUE here returns from this helper only, not from the test.
            ASSERT_TRUE(m_Texture->InitTexture(4, 4, kTexFormatRGBA32));
        }
        m_Texture->AfterDataRead();
    }

    void QueueGUIEvent()
    {
        InputEvent key;
        key.type = kEventKeyDown;
        GetGUIEventManager()->QueueEvent(key);
    }

    // A one-frame renderer in the scene (as Graphics.DrawMesh leaves it).
    void AddFrameRenderer()
    {
        // One renderer per call. A rendering pass empties this list; batch mode leaves it, so it
        // grows across the batch-mode cases.
        m_Scene->GetIntermediateRenderers().push_back(
            IntermediateRenderer::Create(Matrix4x4f::identity, nullptr, PPtr<Material>(), 0));
    }

    // A skinned renderer of the scene disabled since its last update: it
    // left the scene at once but is still in the skin update list, which the
    // next skinning update takes it out of.
    SkinnedMeshRenderer& AddDisabledSkinnedRenderer()
    {
        // The returned reference stays valid until TearDown destroys its game object.
        GameObject& gameObject = MakeGameObject("Skin", {"Transform", "SkinnedMeshRenderer"});
        SkinnedMeshRenderer& renderer = *gameObject.QueryComponent<SkinnedMeshRenderer>();
        renderer.SetUpdateWhenOffscreen(true);
        UpdateQueuedRenderers();
        renderer.SetEnabled(false);
        EXPECT_TRUE(renderer.IsInSkinUpdateList());
        return renderer;
    }

    // Runs a pass with the clock a little further on.
    void Pass()
    {
        // 0.025 s per pass. How many fixed steps that makes depends on the time manager's fixed
        // timestep, which is why the order test counts them.
        m_Clock.now += 0.025;
        PlayerLoop(false, true);
    }

    Testing::TemporaryDirectory m_Folder;
    Testing::ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    Scene* m_Scene = nullptr;
    RecordingGfxDevice* m_Device = nullptr;
    std::vector<InstanceID> m_GameObjects;
    std::vector<Object*> m_Objects;   // deleted at the end, before the managers
    Texture2D* m_Texture = nullptr;
    GUIProbeScriptHost m_ScriptHost;
    TracingPlatformSurface m_Surface;
    FrameStartAnimation m_FrameStart;
    TracingParticleServices m_TracingParticles;
    TracingCameraSteps m_CameraSteps;
    std::unique_ptr<Testing::ScopedParticleSystemServices> m_ParticleServices;
};

// Keeps each call up to its '('; a call with none is kept whole, since find gives npos and
// substr(0, npos) takes the rest. For example, "UploadTexture2D(...)" becomes "UploadTexture2D".
std::vector<std::string> CallNames(const std::vector<std::string>& calls)
{
    std::vector<std::string> names;
    for (const std::string& call : calls)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

// Two warm-up passes get past the first pass, which presents nothing. Then the skinned renderer is
// added, the trace and device calls are cleared, and one of each probe input (plugin message,
// texture, GUI event, one-frame renderer) is queued for the pass under check.
TEST_F(PlayerLoopTests, OnePassRunsEveryStageInOrder)
{
    AddFrameProbes();
    MakeGameObject("Mover", {"Transform", "TestBehaviour"});
    MakeGameObject("Receiver", {"Transform"});
    SetScriptMessageSender([](GameObject&, const char* method, MonoObject*) {
        Trace(std::string("plugin message ") + method);
        return true;
    });
    Pass();
    Pass();
    const SkinnedMeshRenderer& skin = AddDisabledSkinnedRenderer();
    SceneEvents().clear();
    m_Device->ClearCalls();
    PluginSendMessage("Receiver", "Hello", "there");
    QueueTextureUpload();
    QueueGUIEvent();
    AddFrameRenderer();
    Pass();

    const std::vector<std::string>& trace = SceneEvents();
    // The number of fixed steps depends on the fixed timestep, so it is read from the trace and
    // only required to be at least one.
    const int fixedSteps =
        static_cast<int>(std::count(trace.begin(), trace.end(), std::string("behaviour: fixed update")));
    ASSERT_GE(fixedSteps, 1);
    std::vector<std::string> expected = {
        "present", "update frame time", "texture upload", "scene begin frame", "delayed calls 4",
    };
    // "physics: before fixed steps" comes only before the first step. With 2 steps, the list gets
    // that entry once, followed by two groups of five.
    for (int step = 0; step < fixedSteps; ++step) {
        if (step == 0)
            expected.push_back("physics: before fixed steps");
        for (const char* event : {"audio fixed update", "behaviour: fixed update", "animation", "physics: fixed step",
                                  "delayed calls 1"})
            expected.push_back(event);
    }
    for (const char* event :
         {"physics: after fixed steps", "GUI events", "behaviour: update", "delayed calls 2", "animation",
          "physics: after script update", "network: network update", "master: network update",
          "behaviour: late update", "delayed calls 2", "audio update", "particles", "physics: before render",
          "plugin message Hello", "offscreen camera", "onscreen camera", "repaint", "delayed calls 32"})
        expected.push_back(event);
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(m_Scene->GetIntermediateRenderers().empty()) << "the frame's one-frame renderers are cleared";
    EXPECT_FALSE(skin.IsInSkinUpdateList()) << "the skinning update ran";
    // Besides the trace, the device must see exactly this sequence in the pass: present, the frame
    // bracket and one texture upload.
    EXPECT_EQ(CallNames(m_Device->GetCalls()),
              (std::vector<std::string>{"PresentFrame", "BeginFrame", "IsValidState", "UploadTexture2D",
                                        "IsTextureValid", "SetTextureParams", "EndFrame"}));
}

TEST_F(PlayerLoopTests, OnlyTheFirstPassPresentsNothing)
{
    // The calls are cleared before each pass, so each count covers one pass: 0, 1, 1.
    for (int pass = 0; pass < 3; ++pass) {
        m_Device->ClearCalls();
        Pass();
        SCOPED_TRACE(pass);
        EXPECT_EQ(m_Device->CountCalls("PresentFrame"), pass == 0 ? 0 : 1);
    }
}

TEST_F(PlayerLoopTests, ATimeScaleOfZeroRunsTheZeroStepHookEveryPass)
{
    // With the time scale at 0, every one of the three passes calls the zero-step hook, giving a
    // count of 3.
    m_Time->SetTimeScale(0.0f);
    for (int pass = 0; pass < 3; ++pass)
        Pass();
    EXPECT_EQ(std::count(SceneEvents().begin(), SceneEvents().end(), std::string("physics: time scale zero step")),
              3);
}

TEST_F(PlayerLoopTests, ARecursiveCallIsRefusedAndChangesNothing)
{
    // Static, so the lambda can reach it without capturing anything; only a lambda without
    // captures converts to the plain function pointer onUpdate holds.
    static int passes;
    passes = 0;
    // The inner PlayerLoop call is refused. passes still counts one per outer pass, because the
    // refused call never reaches the audio update again.
    TracingAudioManager::onUpdate = [] {
        ++passes;
        PlayerLoop(false, true);
    };
    Testing::ConsoleCapture capture;
    Pass();
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(capture.Contains("PlayerLoop called recursively!"));
    SceneEvents().clear();
    Pass();
    EXPECT_EQ(passes, 2);
    // The next pass starts normally with "present", so the refused call left the loop's state as
    // it was.
    EXPECT_EQ(SceneEvents().front(), "present");
}

TEST_F(PlayerLoopTests, PauseAndResumeSendOneMessageEachAndPausingTwiceSendsOne)
{
    MakeGameObject("Listener", {"Transform", "ApplicationListener"});
    // The second pause in a row changes nothing and sends no second message.
    SetPlayerPause(kPlayerPausedState);
    SetPlayerPause(kPlayerPausedState);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedState);
    SetPlayerPause(kPlayerRunningState);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
    EXPECT_EQ(SceneEvents(),
              (std::vector<std::string>{"audio paused", "pause: true", "audio resumed", "pause: false"}));
}

TEST_F(PlayerLoopTests, PauseDoesNothingBeforeTheManagersAreLoaded)
{
    MakeGameObject("Listener", {"Transform", "ApplicationListener"});
    // Without build settings, which stands for the managers not yet being loaded, the pause
    // request is ignored entirely.
    DestroyObjectImmediately(GetManagerFromTable(kBuildSettingsSlot));
    SetPlayerPause(kPlayerPausedState);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
    EXPECT_TRUE(SceneEvents().empty());
}

TEST_F(PlayerLoopTests, EffectiveTargetFrameRate)
{
    struct Case {
        const char* name;
        int32_t target;
        int32_t vSyncCount;
        int32_t expected;
    };
    // Worked cases: -1 and 5000 both give 1000; 0 means no waiting; 45 stays 45. With vSyncCount 2
    // the rate is 60 / 2 = 30 whatever the target is, and with vSyncCount 1 it is 60.
    const Case cases[] = {
        {"default cap", -1, 0, 1000},  {"too high", 5000, 0, 1000}, {"no waiting", 0, 0, 0},
        {"plain", 45, 0, 45},          {"every second blank", 45, 2, 30},
        {"every blank", -1, 1, 60},
    };
    // Quality settings exist only in this test; the vSync count is written into the current level.
    QualitySettings* quality = PutInSlot<QualitySettings>(kQualitySettingsSlot, ClassIDs::QualitySettings);
    // The base screen manager reports a refresh rate of 0, which counts as 60.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTargetFrameRate(c.target);
        quality->GetLevel(quality->GetCurrentIndex()).vSyncCount = c.vSyncCount;
        EXPECT_EQ(GetEffectiveTargetFrameRate(), c.expected);
    }
}

TEST_F(PlayerLoopTests, APluginMessageFromAWorkerThreadArrivesInTheNextPass)
{
    MakeGameObject("Receiver", {"Transform"});
    SetScriptMessageSender([](GameObject& gameObject, const char* method, MonoObject*) {
        Trace(std::string(gameObject.GetName()) + "." + method);
        return true;
    });
    // The worker is joined before the pass, so both messages are queued when delivery runs.
    // "/Receiver" with a leading slash reaches the same object as "Receiver".
    std::thread worker([] {
        PluginSendMessage("Receiver", "First", "1");
        PluginSendMessage("/Receiver", "Second", "2");
    });
    worker.join();
    Pass();
    // Copies the trace, so the iterators below refer to a list that does not change.
    const std::vector<std::string> delivered(SceneEvents().begin(), SceneEvents().end());
    EXPECT_NE(std::find(delivered.begin(), delivered.end(), "Receiver.First"), delivered.end());
    const auto first = std::find(delivered.begin(), delivered.end(), "Receiver.First");
    EXPECT_EQ(first + 1 != delivered.end() ? *(first + 1) : "", "Receiver.Second");
    EXPECT_EQ(GetQueuedPluginMessageCount(), 0u);
}

TEST_F(PlayerLoopTests, AMessagePostedDuringDeliveryWaitsForTheNextPass)
{
    MakeGameObject("Echo", {"Transform"});
    static int received;
    received = 0;
    // Each delivery posts one new message. After the first delivery one has been received and one
    // is queued, so delivery only handles what was queued before it started.
    SetScriptMessageSender([](GameObject&, const char*, MonoObject*) {
        ++received;
        PluginSendMessage("Echo", "Again", "");   // a script that posts again
        return true;
    });
    PluginSendMessage("Echo", "Again", "");
    DeliverPluginMessages();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(GetQueuedPluginMessageCount(), 1u);
    DeliverPluginMessages();
    // The message queued by this second delivery is drained in TearDown.
    EXPECT_EQ(received, 2);
}

TEST_F(PlayerLoopTests, UndeliverableMessagesPrintWhyAndLeaveTheQueueEmpty)
{
    MakeGameObject("Deaf", {"Transform"});
    Testing::ConsoleCapture capture;
    // An unknown name, a null name (printed as an empty name) and an object with no receiver each
    // print their own line, and none of them stays in the queue.
    PluginSendMessage("Nobody", "Listen", "x");
    PluginSendMessage(nullptr, nullptr, nullptr);
    PluginSendMessage("Deaf", "Listen", "x");
    DeliverPluginMessages();
    EXPECT_TRUE(capture.Contains("SendMessage: object Nobody not found!\n"));
    EXPECT_TRUE(capture.Contains("SendMessage: object  not found!\n"));
    EXPECT_TRUE(capture.Contains("SendMessage: object Deaf does not have receiver for function Listen!\n"));
    EXPECT_EQ(GetQueuedPluginMessageCount(), 0u);
}

TEST(PluginMessageTests, StringsAndArgumentsCopyDeeply)
{
    // A string argument sets its integer and float fields to -1.
    PluginMessageArgument argument = PluginMessageArgument::FromString("text");
    EXPECT_EQ(argument.type, PluginMessageArgument::kString);
    EXPECT_EQ(argument.integerValue, -1);
    EXPECT_EQ(argument.floatValue, -1.0f);
    argument.array.push_back(PluginMessageArgument::FromString("inner"));
    // The copy has its own character buffer (a different pointer) and a copy of the nested array.
    const PluginMessageArgument copy = argument;
    EXPECT_NE(copy.stringValue.GetCharacters(), argument.stringValue.GetCharacters());
    EXPECT_STREQ(copy.array[0].stringValue.c_str(), "inner");
    // An empty string is stored with no buffer, and a null string has length 0.
    EXPECT_EQ(MessageString("").GetCharacters(), nullptr);
    EXPECT_EQ(MessageString(nullptr).GetLength(), 0);
    EXPECT_EQ(MessageString("abc").GetLength(), 3);
}

// A load that must complete by the next pass is integrated by that pass,
// before the frame's bookkeeping; other loads take one step per pass.
TEST_F(PlayerLoopTests, AMustCompleteLoadIsIntegratedByTheNextPass)
{
    // A first pass runs before the load is queued, so the pass under check is not the first.
    Pass();
    TracedLoadOperation* const load = new TracedLoadOperation(true);
    // The queue takes the load; the test keeps its own reference until the Release at the end, so
    // IsDone can still be read after integration.
    GetPreloadManager().AddToQueue(load);
    SceneEvents().clear();
    Pass();
    EXPECT_TRUE(load->IsDone());
    EXPECT_FALSE(IsLoadingLevel());
    const std::vector<std::string>& trace = SceneEvents();
    const auto integrated = std::find(trace.begin(), trace.end(), "load integrated");
    const auto beginFrame = std::find(trace.begin(), trace.end(), "scene begin frame");
    EXPECT_NE(integrated, trace.end());
    // Integration has to come after the frame-time update and before the scene begins its frame.
    EXPECT_LT(integrated, beginFrame);
    EXPECT_LT(std::find(trace.begin(), trace.end(), "update frame time"), integrated);
    load->Release();
}

// Web streams count their ready levels after the frame-time update and before
// the loads are integrated.
TEST_F(PlayerLoopTests, WebStreamsAreUpdatedBetweenTheFrameTimeAndTheLoads)
{
    WebStreamPackSource source;
    // A single level made of one 5000-byte file.
    source.files.push_back({"level0", std::vector<uint8_t>(5000, 3)});
    source.levelFileCounts = {1};
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(PackWebStream(source, packed, error)) << error;
    WebStream* const stream = StartWebStreamThread(nullptr, 0);
    // Retained so the stream outlives the pass that reads it; it is released at the end.
    stream->Retain();
    // The true argument marks this as the last of the data, which lets WaitForEnd return once the
    // stream has read it all.
    stream->FeedData(packed.data(), packed.size(), true);
    ASSERT_TRUE(Testing::WaitForEnd(*stream));
    s_WatchedStream = stream;
    s_LevelsSeen.clear();
    // Needed so the pass makes a texture upload, whose hook takes the second note.
    QueueTextureUpload();
    Pass();
    s_WatchedStream = nullptr;
    EXPECT_EQ(s_LevelsSeen, (std::vector<int32_t>{0, 1}));
    stream->Release();
}

// The clean-up stops the loading thread and deletes the preload manager:
// a load still queued never runs and its queue reference is dropped.
TEST_F(PlayerLoopTests, CleanupDeletesThePreloadManagerWithItsQueue)
{
    // Player settings are placed before each PlayerCleanup call in these tests.
    PutInSlot<GameManager>(kPlayerSettingsSlot, ClassIDs::PlayerSettings);
    bool destroyed = false;
    TracedLoadOperation* const load = new TracedLoadOperation(false, &destroyed);
    GetPreloadManager().AddToQueue(load);
    // After this the queue holds the only reference, so the clean-up has to free the load for
    // destroyed to turn true.
    load->Release();
    EXPECT_TRUE(PlayerCleanup(false, true));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(std::count(SceneEvents().begin(), SceneEvents().end(), "load integrated"), 0);
}

// An engine error made every pass from one place (a damaged clip played each
// frame) is written whole once; the passes write the count of its repeats
// once its second is up, and the clean-up writes the count still pending.
TEST_F(PlayerLoopTests, ThePassesAndTheCleanUpWriteTheCountsOfARepeatedError)
{
    PutInSlot<GameManager>(kPlayerSettingsSlot, ClassIDs::PlayerSettings);
    Testing::ConsoleCapture capture;
    const auto report = [] { VELTO_ERROR("The animation state walk could not be played"); };
    const std::string whole = "The animation state walk could not be played\n";
    const std::string counted = "The animation state walk could not be played (repeated ";
    // Four reports within the first second (each pass adds only 0.025 s): the first is written
    // whole and the other three are only counted.
    report();
    for (int i = 0; i < 3; ++i) {
        report();
        Pass();
    }
    EXPECT_EQ(capture.Count(whole), 1) << capture.Text();
    EXPECT_EQ(capture.Count(counted), 0) << "not before a second is up";
    // Once a second has passed, the next pass writes "repeated 3 more times".
    m_Clock.now += 1.0;
    Pass();
    EXPECT_EQ(capture.Count(counted + "3 more times in the last second)"), 1) << capture.Text();
    report();
    report();
    // The two reports since then are still pending, and the clean-up writes them as "2 more
    // times".
    EXPECT_TRUE(PlayerCleanup(false, true));
    EXPECT_EQ(capture.Count(counted + "2 more times in the last second)"), 1) << capture.Text();
    EXPECT_EQ(capture.Count(whole), 1) << capture.Text();
    EXPECT_EQ(capture.Reports().size(), 6u);
}

TEST_F(PlayerLoopTests, AQuitSendsOnApplicationQuitAndAScriptMayCancelItUnlessForced)
{
    MakeGameObject("Listener", {"Transform", "ApplicationListener"});
    PutInSlot<GameManager>(kPlayerSettingsSlot, ClassIDs::PlayerSettings);
    ApplicationListener::cancelQuit = true;
    // Unforced: the listener cancels, the call returns false, the player keeps running, and only
    // "quit" is traced.
    EXPECT_FALSE(PlayerCleanup(false, false));
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"quit"}));

    SceneEvents().clear();
    // Forced: the quit goes ahead after the listener's message, the network and master hooks get
    // player quit in that order, and the player ends up paused.
    EXPECT_TRUE(PlayerCleanup(false, true));
    ApplicationListener::cancelQuit = false;
    EXPECT_EQ(SceneEvents(),
              (std::vector<std::string>{"quit", "network: player quit", "master: player quit"}));
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedState);
    EXPECT_TRUE(GetInputManager()->ShouldQuit() == false);   // cancelled by the script, forced anyway
}

// A text field that takes the keyboard during a pass clears every key at the
// end of that pass; a pass that begins with the field already focused keeps them.
TEST_F(PlayerLoopTests, ATextFieldTakingTheKeyboardClearsTheKeysOfThatPassOnly)
{
    // A focused text field says so on every GUI event it receives.
    AddFrameProbes();
    // Runs on every GUI event, so the first pass switches text-field input on partway through.
    GUIProbe::onGUI = [] { GetInputManager()->SetTextFieldInput(true); };
    InputManager* input = GetInputManager();
    const int key = GetKeyCode("a");
    input->SetKeyState(key, true);
    Pass();
    EXPECT_FALSE(input->GetKey(key)) << "focus taken during the pass";

    input->SetKeyState(key, true);
    // A new key event is queued, so the GUI step runs again while the field already holds the
    // keyboard.
    QueueGUIEvent();
    Pass();
    EXPECT_TRUE(input->GetKey(key)) << "focus already held when the pass began";
}

// Batch mode presents nothing and renders no camera, but still runs the
// end-of-frame calls; without rendering neither runs.
TEST_F(PlayerLoopTests, BatchModeSkipsPresentingAndCamerasButKeepsTheEndOfFrameCalls)
{
    struct Case {
        const char* name;
        bool performRendering;
        bool endOfFrameCalls;
    };
    // Both cases use batch mode; only performRendering differs.
    const Case cases[] = {{"rendering", true, true}, {"no rendering", false, false}};
    AddFrameProbes();
    // A warm-up pass first, so that presenting nothing cannot come from the first-pass rule.
    Pass();
    // The pointer sits at (10, 10), inside a 320 x 480 screen, while the flag is false; batch mode
    // leaving it false shows the pointer test was skipped.
    GetScreenManager()->SetScreenSize(320, 480);
    GetInputManager()->SetMousePosition(Vector2f(10.0f, 10.0f));
    GetScreenManager()->SetPointerInsideScreen(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneEvents().clear();
        m_Device->ClearCalls();
        AddFrameRenderer();
        // Each case adds a new disabled skinned renderer. Without rendering it stays in the skin
        // update list; with rendering the skinning update removes it.
        const SkinnedMeshRenderer& skin = AddDisabledSkinnedRenderer();
        m_Clock.now += 0.025;
        PlayerLoop(true, c.performRendering);
        const std::vector<std::string>& trace = SceneEvents();
        const auto has = [&trace](const char* event) {
            return std::find(trace.begin(), trace.end(), event) != trace.end();
        };
        EXPECT_EQ(m_Device->CountCalls("PresentFrame"), 0);
        EXPECT_FALSE(has("present"));
        EXPECT_FALSE(has("onscreen camera"));
        EXPECT_FALSE(has("offscreen camera"));
        EXPECT_FALSE(has("repaint"));
        EXPECT_TRUE(has("particles"));
        EXPECT_EQ(skin.IsInSkinUpdateList(), !c.performRendering) << "skinning runs when the pass renders";
        EXPECT_FALSE(m_Scene->GetIntermediateRenderers().empty()) << "the one-frame renderers are not cleared";
        EXPECT_EQ(has("delayed calls 32"), c.endOfFrameCalls);
        EXPECT_TRUE(has("delayed calls 2"));
        EXPECT_FALSE(GetScreenManager()->GetPointerInsideScreen()) << "no pointer test";
    }
}

// Each pass ages the temporary render textures once: one released and then
// unused for 15 passes is freed by the 16th.
TEST_F(PlayerLoopTests, EachPassFreesTheTemporaryRenderTexturesUnusedForAWhile)
{
    InitRenderBufferManager();
    RenderBufferManager& buffers = GetRenderBufferManager();
    // A 16 x 16 temporary buffer, released straight away so it counts as free.
    RenderTexture* texture = buffers.GetTempBuffer(16, 16, 0, 0, false, false);
    ASSERT_NE(texture, nullptr);
    buffers.ReleaseTempBuffer(texture);
    // Fifteen passes age it but still leave one free buffer; the sixteenth frees it.
    for (int pass = 0; pass < 15; ++pass)
        Pass();
    EXPECT_EQ(buffers.GetFreeCount(), 1u);
    Pass();
    EXPECT_EQ(buffers.GetFreeCount(), 0u);
    // The render buffer manager is shut down here, since SetUp does not set it up for other tests.
    CleanupRenderBufferManager();
}

// The passes collect the GUI text meshes no text drew for a while.
TEST_F(PlayerLoopTests, ThePassesDropTheTextMeshesUnusedForAWhile)
{
    Font* font = CreateObjectOfClass<Font>();
    m_Objects.push_back(font);
    Testing::FillFixedWidthFont(*font, 8.0f, 4.0f, Rectf(0.0f, 0.0f, 8.0f, 10.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f),
                                12.0f);
    const uint16_t characters[] = {'h', 'i'};
    // Creates one cache entry for the two characters.
    ASSERT_NE(TextMeshGenerator2::Get(UTF16String{characters, 2}, font, 0, 0.0f, 4.0f, 0, 0), nullptr);
    Pass();
    // One pass keeps the entry because it was used in the last frame; ten more passes drop it.
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u) << "used in the last frame";
    for (int pass = 0; pass < 10; ++pass)
        Pass();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
    // Empties the cache, so no entry carries over into another test.
    TextMeshGenerator2::ClearCache();
}

TEST_F(PlayerLoopTests, ThePointerIsInsideTheScreenUpToAndIncludingItsEdges)
{
    GetScreenManager()->SetScreenSize(320, 480);
    struct Case {
        float x;
        float y;
        bool inside;
    };
    // The edges are inside: (0, 0) and (320, 480) both count. Half a unit beyond any edge, or a
    // negative coordinate, is outside.
    const Case cases[] = {{0.0f, 0.0f, true},     {320.0f, 480.0f, true}, {160.0f, 240.0f, true},
                          {-0.5f, 10.0f, false},  {320.5f, 10.0f, false}, {10.0f, 480.5f, false},
                          {10.0f, -1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        GetInputManager()->SetMousePosition(Vector2f(c.x, c.y));
        // Called directly here, without a pass.
        UpdatePointerInsideScreen();
        EXPECT_EQ(GetScreenManager()->GetPointerInsideScreen(), c.inside);
    }
}

TEST_F(PlayerLoopTests, TurningRunInBackgroundOnResumesThePlayer)
{
    MakeGameObject("Listener", {"Transform", "ApplicationListener"});
    PlayerSettings* settings = PutInSlot<PlayerSettings>(kPlayerSettingsSlot, ClassIDs::PlayerSettings);
    // Run-in-background is switched off in the settings first, so the player can be paused.
    settings->runInBackground = false;
    SetPlayerPause(kPlayerPausedState);
    SceneEvents().clear();

    SetRunInBackground(false);   // unchanged: nothing happens
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedState);
    // Turning it on resumes the player, sending one audio resume and one "pause: false".
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
    SetRunInBackground(false);   // turning it off leaves the run state alone
    EXPECT_FALSE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
    // Only that one resume pair appears: neither the unchanged call nor turning it off again sends
    // anything.
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"audio resumed", "pause: false"}));
}

} // namespace
} // namespace Velto
