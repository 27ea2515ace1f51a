#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/EngineModules.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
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
#include "Support/SceneTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Support/WebStreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace Velto {
namespace {

using Testing::SceneEvents;

void Trace(const std::string& event)
{
    SceneEvents().push_back(event);
}

// A web stream whose ready levels the frame-time update and the preload step note.
WebStream* s_WatchedStream = nullptr;
std::vector<int32_t> s_LevelsSeen;

void NoteWatchedStream()
{
    if (s_WatchedStream != nullptr)
        s_LevelsSeen.push_back(s_WatchedStream->GetLevelsReady());
}

// A manager that records the player loop's hooks under a label.
class TracingManager : public GlobalGameManager {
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
    std::string label;
};
VELTO_IMPLEMENT_OBJECT_CLASS(TracingManager, ClassKind::Concrete)

// The delayed-call manager, recording each run with its phase.
class TracingDelayedCallManager : public DelayedCallManager {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TracingDelayedCallManager, DelayedCallManager, 196)
public:
    using Super::Super;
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
    void FixedUpdate() override { Trace("audio fixed update"); }
    void Update() override
    {
        Trace("audio update");
        if (onUpdate != nullptr)
            onUpdate();
    }
    void SetPause(bool pause) override { Trace(pause ? "audio paused" : "audio resumed"); }
    static inline void (*onUpdate)() = nullptr;
};
VELTO_IMPLEMENT_OBJECT_CLASS(TracingAudioManager, ClassKind::Concrete)

// The animation manager, recording the loop's calls.
class TracingAnimationManager : public AnimationManager {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TracingAnimationManager, AnimationManager, 199)
public:
    using Super::Super;
    void Update() override { Trace("animation"); }
};
VELTO_IMPLEMENT_OBJECT_CLASS(TracingAnimationManager, ClassKind::Concrete)

// Records the application messages it receives; may cancel a quit.
class ApplicationListener : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(ApplicationListener, Component, 198)
public:
    using Super::Super;
    static void RegisterHandlers()
    {
        RegisterMessageHandler<&ApplicationListener::OnApplicationPause>(kOnApplicationPause);
        RegisterMessageHandler<&ApplicationListener::OnApplicationQuit>(kOnApplicationQuit);
    }
    void OnApplicationPause(bool paused) { Trace(paused ? "pause: true" : "pause: false"); }
    void OnApplicationQuit()
    {
        Trace("quit");
        if (cancelQuit)
            GetInputManager()->CancelQuitApplication();
    }
    static inline bool cancelQuit = false;
};
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(ApplicationListener, ClassKind::Concrete,
                                            &ApplicationListener::RegisterHandlers, nullptr)

const Testing::TestClassDeclaration kDeclarations[] = {
    Testing::TestClassDeclaration(&TracingManager::DeclareClass),
    Testing::TestClassDeclaration(&TracingDelayedCallManager::DeclareClass),
    Testing::TestClassDeclaration(&TracingTimeManager::DeclareClass),
    Testing::TestClassDeclaration(&ApplicationListener::DeclareClass),
    Testing::TestClassDeclaration(&TracingAudioManager::DeclareClass),
    Testing::TestClassDeclaration(&TracingAnimationManager::DeclareClass),
};

// Each main-thread step of the preload manager starts with the texture uploads.
void InstallTracingTextureUploads(GraphicsModule& graphics)
{
    graphics.uploadPendingTextures = [] {
        Trace("preload step");
        NoteWatchedStream();
    };
}

// A background load that the main thread integrates; it may have to complete
// by the next pass. Main-thread events go to the trace.
class TracedLoadOperation final : public PreloadManagerOperation {
public:
    explicit TracedLoadOperation(bool mustComplete, bool* destroyed = nullptr)
        : m_MustComplete(mustComplete), m_Destroyed(destroyed)
    {
    }
    void Perform() override {}
    void IntegrateMainThread() override
    {
        Trace("load integrated");
        SetProgress(1.0f);
        SetDone();
    }
    bool HasIntegrateMainThread() override { return true; }
    bool GetMustCompleteNextFrame() override { return m_MustComplete; }

private:
    ~TracedLoadOperation() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }
    bool m_MustComplete;
    bool* m_Destroyed;
};

// Every module entry the player loop calls, each recording its name.
EngineModules TracingModules()
{
    EngineModules modules;
    modules.rendering.sceneBeginFrame = [](int16_t) { Trace("scene begin frame"); };
    modules.graphics.releaseUnusedTempBuffers = [] { Trace("release temp buffers"); };
    InstallTracingTextureUploads(modules.graphics);
    modules.gui.collectUnusedTextMeshes = [] { Trace("collect text meshes"); };
    modules.gui.processQueuedGUIEvents = [] { Trace("GUI events"); };
    modules.particles.updateAllParticleEmitters = [] { Trace("particles"); };
    modules.rendering.updateQueuedRenderers = [] { Trace("queued renderers"); };
    modules.skinning.updateAllSkinnedMeshes = [] { Trace("skinned meshes"); };
    modules.rendering.renderOffscreenCameras = [] { Trace("offscreen cameras"); };
    modules.rendering.renderOnscreenCameras = [] { Trace("onscreen cameras"); };
    modules.gui.sendRepaintEvent = [] { Trace("repaint"); };
    modules.rendering.sceneClearFrameObjects = [] { Trace("clear frame objects"); };
    return modules;
}

void InstallPlayerLoopModules(const EngineModules& modules)
{
    InstallGraphicsModule(modules.graphics);
    InstallRenderingModule(modules.rendering);
    InstallParticlesModule(modules.particles);
    InstallSkinningModule(modules.skinning);
    InstallGUIModule(modules.gui);
}

template<class T>
T* PutInSlot(int slot, ClassID classID)
{
    T* manager = static_cast<T*>(CreateDefaultManager(classID));
    SetManagerByIndex(slot, manager);
    return manager;
}

class PlayerLoopTests : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        ResetPlayerLoopState();
        SetTargetFrameRate(0);   // no waiting
        CreateScreenManager();
        m_Time = PutInSlot<TimeManager>(kTimeManagerSlot, TracingTimeManager::kClassID);
        PutInSlot<DelayedCallManager>(kDelayedCallManagerSlot, TracingDelayedCallManager::kClassID);
        PutInSlot<InputManager>(kInputManagerSlot, ClassIDs::InputManager);
        PutInSlot<BuildSettings>(kBuildSettingsSlot, ClassIDs::BuildSettings);
        PutInSlot<AudioManager>(kAudioManagerSlot, TracingAudioManager::kClassID);
        TracingAudioManager::onUpdate = nullptr;
        PutInSlot<AnimationManager>(kAnimationManagerSlot, TracingAnimationManager::kClassID);
        const std::pair<int, const char*> tracing[] = {
            {kPhysicsManagerSlot, "physics"}, {kNetworkManagerSlot, "network"}, {kMasterServerInterfaceSlot, "master"}};
        for (const auto& [slot, label] : tracing)
            PutInSlot<TracingManager>(slot, TracingManager::kClassID)->label = label;
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        SetPlatformPresentFunction([] { Trace("present"); });
        InstallPlayerLoopModules(TracingModules());
        SetPlayerPrefsPath((m_Folder / "prefs").c_str());
        SceneEvents().clear();
    }

    void TearDown() override
    {
        DeletePreloadManager();
        InstallPlayerLoopModules(EngineModules());
        SetPlatformPresentFunction(nullptr);
        SetScriptMessageSender(nullptr);
        {
            Testing::ConsoleCapture quiet;   // messages a test left behind
            DeliverPluginMessages();
        }
        SetGfxDevice(nullptr);
        for (int slot = 0; slot < kManagerCount; ++slot) {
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

    GameObject& MakeGameObject(const char* name, std::initializer_list<const char*> components)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, components);
        m_GameObjects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Runs a pass with the clock a little further on.
    void Pass()
    {
        m_Clock.now += 0.025;
        PlayerLoop(false, true);
    }

    Testing::TemporaryDirectory m_Folder;
    Testing::ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    RecordingGfxDevice* m_Device = nullptr;
    std::vector<InstanceID> m_GameObjects;
};

std::vector<std::string> CallNames(const std::vector<std::string>& calls)
{
    std::vector<std::string> names;
    for (const std::string& call : calls)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

TEST_F(PlayerLoopTests, OnePassRunsEveryStageInOrder)
{
    MakeGameObject("Mover", {"Transform", "TestBehaviour"});
    MakeGameObject("Receiver", {"Transform"});
    SetScriptMessageSender([](GameObject&, const char* method, MonoObject*) {
        Trace(std::string("plugin message ") + method);
        return true;
    });
    Pass();
    Pass();
    SceneEvents().clear();
    m_Device->ClearCalls();
    PluginSendMessage("Receiver", "Hello", "there");
    Pass();

    const std::vector<std::string>& trace = SceneEvents();
    const int fixedSteps =
        static_cast<int>(std::count(trace.begin(), trace.end(), std::string("behaviour: fixed update")));
    ASSERT_GE(fixedSteps, 1);
    std::vector<std::string> expected = {
        "present",         "update frame time",
        "preload step",    "scene begin frame",    "release temp buffers",
        "collect text meshes", "delayed calls 4",
    };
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
          "queued renderers", "skinned meshes", "plugin message Hello", "offscreen cameras", "onscreen cameras",
          "repaint", "delayed calls 32", "clear frame objects"})
        expected.push_back(event);
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(CallNames(m_Device->GetCalls()),
              (std::vector<std::string>{"PresentFrame", "BeginFrame", "IsValidState", "EndFrame"}));
}

TEST_F(PlayerLoopTests, OnlyTheFirstPassPresentsNothing)
{
    for (int pass = 0; pass < 3; ++pass) {
        m_Device->ClearCalls();
        Pass();
        SCOPED_TRACE(pass);
        EXPECT_EQ(m_Device->CountCalls("PresentFrame"), pass == 0 ? 0 : 1);
    }
}

TEST_F(PlayerLoopTests, ATimeScaleOfZeroRunsTheZeroStepHookEveryPass)
{
    m_Time->SetTimeScale(0.0f);
    for (int pass = 0; pass < 3; ++pass)
        Pass();
    EXPECT_EQ(std::count(SceneEvents().begin(), SceneEvents().end(), std::string("physics: time scale zero step")),
              3);
}

TEST_F(PlayerLoopTests, ARecursiveCallIsRefusedAndChangesNothing)
{
    static int passes;
    passes = 0;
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
    EXPECT_EQ(SceneEvents().front(), "present");
}

TEST_F(PlayerLoopTests, PauseAndResumeSendOneMessageEachAndPausingTwiceSendsOne)
{
    MakeGameObject("Listener", {"Transform", "ApplicationListener"});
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
    const Case cases[] = {
        {"default cap", -1, 0, 1000},  {"too high", 5000, 0, 1000}, {"no waiting", 0, 0, 0},
        {"plain", 45, 0, 45},          {"every second blank", 45, 2, 30},
        {"every blank", -1, 1, 60},
    };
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
    std::thread worker([] {
        PluginSendMessage("Receiver", "First", "1");
        PluginSendMessage("/Receiver", "Second", "2");
    });
    worker.join();
    Pass();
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
    EXPECT_EQ(received, 2);
}

TEST_F(PlayerLoopTests, UndeliverableMessagesPrintWhyAndLeaveTheQueueEmpty)
{
    MakeGameObject("Deaf", {"Transform"});
    Testing::ConsoleCapture capture;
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
    PluginMessageArgument argument = PluginMessageArgument::FromString("text");
    EXPECT_EQ(argument.type, PluginMessageArgument::kString);
    EXPECT_EQ(argument.integerValue, -1);
    EXPECT_EQ(argument.floatValue, -1.0f);
    argument.array.push_back(PluginMessageArgument::FromString("inner"));
    const PluginMessageArgument copy = argument;
    EXPECT_NE(copy.stringValue.GetCharacters(), argument.stringValue.GetCharacters());
    EXPECT_STREQ(copy.array[0].stringValue.c_str(), "inner");
    EXPECT_EQ(MessageString("").GetCharacters(), nullptr);
    EXPECT_EQ(MessageString(nullptr).GetLength(), 0);
    EXPECT_EQ(MessageString("abc").GetLength(), 3);
}

// A load that must complete by the next pass is integrated by that pass,
// before the frame's bookkeeping; other loads take one step per pass.
TEST_F(PlayerLoopTests, AMustCompleteLoadIsIntegratedByTheNextPass)
{
    Pass();
    TracedLoadOperation* const load = new TracedLoadOperation(true);
    GetPreloadManager().AddToQueue(load);
    SceneEvents().clear();
    Pass();
    EXPECT_TRUE(load->IsDone());
    EXPECT_FALSE(IsLoadingLevel());
    const std::vector<std::string>& trace = SceneEvents();
    const auto integrated = std::find(trace.begin(), trace.end(), "load integrated");
    const auto beginFrame = std::find(trace.begin(), trace.end(), "scene begin frame");
    EXPECT_NE(integrated, trace.end());
    EXPECT_LT(integrated, beginFrame);
    EXPECT_LT(std::find(trace.begin(), trace.end(), "update frame time"), integrated);
    load->Release();
}

// Web streams count their ready levels after the frame-time update and before
// the loads are integrated.
TEST_F(PlayerLoopTests, WebStreamsAreUpdatedBetweenTheFrameTimeAndTheLoads)
{
    WebStreamPackSource source;
    source.files.push_back({"level0", std::vector<uint8_t>(5000, 3)});
    source.levelFileCounts = {1};
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(PackWebStream(source, packed, error)) << error;
    WebStream* const stream = StartWebStreamThread(nullptr, 0);
    stream->Retain();
    stream->FeedData(packed.data(), packed.size(), true);
    ASSERT_TRUE(Testing::WaitForEnd(*stream));
    s_WatchedStream = stream;
    s_LevelsSeen.clear();
    Pass();
    s_WatchedStream = nullptr;
    EXPECT_EQ(s_LevelsSeen, (std::vector<int32_t>{0, 1}));
    stream->Release();
}

// The clean-up stops the loading thread and deletes the preload manager:
// a load still queued never runs and its queue reference is dropped.
TEST_F(PlayerLoopTests, CleanupDeletesThePreloadManagerWithItsQueue)
{
    PutInSlot<GameManager>(kPlayerSettingsSlot, ClassIDs::PlayerSettings);
    bool destroyed = false;
    TracedLoadOperation* const load = new TracedLoadOperation(false, &destroyed);
    GetPreloadManager().AddToQueue(load);
    load->Release();
    EXPECT_TRUE(PlayerCleanup(false, true));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(std::count(SceneEvents().begin(), SceneEvents().end(), "load integrated"), 0);
}

TEST_F(PlayerLoopTests, AQuitSendsOnApplicationQuitAndAScriptMayCancelItUnlessForced)
{
    MakeGameObject("Listener", {"Transform", "ApplicationListener"});
    PutInSlot<GameManager>(kPlayerSettingsSlot, ClassIDs::PlayerSettings);
    ApplicationListener::cancelQuit = true;
    EXPECT_FALSE(PlayerCleanup(false, false));
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"quit"}));

    SceneEvents().clear();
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
    EngineModules modules = TracingModules();
    modules.gui.processQueuedGUIEvents = [] { GetInputManager()->SetTextFieldInput(true); };
    InstallPlayerLoopModules(modules);
    InputManager* input = GetInputManager();
    const int key = GetKeyCode("a");
    input->SetKeyState(key, true);
    Pass();
    EXPECT_FALSE(input->GetKey(key)) << "focus taken during the pass";

    input->SetKeyState(key, true);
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
    const Case cases[] = {{"rendering", true, true}, {"no rendering", false, false}};
    Pass();
    GetScreenManager()->SetScreenSize(320, 480);
    GetInputManager()->SetMousePosition(Vector2f(10.0f, 10.0f));
    GetScreenManager()->SetPointerInsideScreen(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneEvents().clear();
        m_Device->ClearCalls();
        m_Clock.now += 0.025;
        PlayerLoop(true, c.performRendering);
        const std::vector<std::string>& trace = SceneEvents();
        const auto has = [&trace](const char* event) {
            return std::find(trace.begin(), trace.end(), event) != trace.end();
        };
        EXPECT_EQ(m_Device->CountCalls("PresentFrame"), 0);
        EXPECT_FALSE(has("present"));
        EXPECT_FALSE(has("onscreen cameras"));
        EXPECT_FALSE(has("offscreen cameras"));
        EXPECT_FALSE(has("clear frame objects"));
        EXPECT_EQ(has("skinned meshes"), c.performRendering);
        EXPECT_EQ(has("delayed calls 32"), c.endOfFrameCalls);
        EXPECT_TRUE(has("delayed calls 2"));
        EXPECT_FALSE(GetScreenManager()->GetPointerInsideScreen()) << "no pointer test";
    }
}

TEST_F(PlayerLoopTests, ThePointerIsInsideTheScreenUpToAndIncludingItsEdges)
{
    GetScreenManager()->SetScreenSize(320, 480);
    struct Case {
        float x;
        float y;
        bool inside;
    };
    const Case cases[] = {{0.0f, 0.0f, true},     {320.0f, 480.0f, true}, {160.0f, 240.0f, true},
                          {-0.5f, 10.0f, false},  {320.5f, 10.0f, false}, {10.0f, 480.5f, false},
                          {10.0f, -1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        GetInputManager()->SetMousePosition(Vector2f(c.x, c.y));
        UpdatePointerInsideScreen();
        EXPECT_EQ(GetScreenManager()->GetPointerInsideScreen(), c.inside);
    }
}

TEST_F(PlayerLoopTests, TurningRunInBackgroundOnResumesThePlayer)
{
    MakeGameObject("Listener", {"Transform", "ApplicationListener"});
    PlayerSettings* settings = PutInSlot<PlayerSettings>(kPlayerSettingsSlot, ClassIDs::PlayerSettings);
    settings->runInBackground = false;
    SetPlayerPause(kPlayerPausedState);
    SceneEvents().clear();

    SetRunInBackground(false);   // unchanged: nothing happens
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedState);
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
    SetRunInBackground(false);   // turning it off leaves the run state alone
    EXPECT_FALSE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"audio resumed", "pause: false"}));
}

} // namespace
} // namespace Velto
