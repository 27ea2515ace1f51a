#include "Runtime/Misc/Player.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/FrameStageTimes.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopPhases.h"
#include "Runtime/Misc/PlayerLoopScriptPhases.h"
#include "Runtime/Serialize/WebStream.h"
#include "Runtime/Misc/PluginMessages.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// Player state; main thread only.
bool g_InsidePlayerLoop = false;
bool g_FirstPass = true;
int32_t g_RunState = kPlayerRunningState;
int32_t g_TargetFrameRate = -1;

// The running pass's arguments and what it noted, for the phase hooks.
struct PassState {
    bool batchMode = false;
    bool performRendering = true;
    bool playing = true;
    bool deviceValid = false;
    bool textFieldInputBefore = false;
};
PassState g_Pass;

constexpr int32_t kMaximumFrameRate = 1000;


// The manager hooks: each is called on the manager of one slot, skipped when
// the slot is empty.
void CallManagerHook(int slot, void (GameManager::*hook)())
{
    if (GameManager* manager = GetManagerFromTable(slot))
        (manager->*hook)();
}

// A physics manager's hook, timed as the physics stage.
void CallPhysicsHook(void (GameManager::*hook)())
{
    const FrameStageTimes::Scope scope(kFrameStagePhysics);
    CallManagerHook(kPhysicsManagerSlot, hook);
}

void UpdateAnimations()
{
    const FrameStageTimes::Scope scope(kFrameStageAnimation);
    if (AnimationManager* animation = GetAnimationManager())
        animation->Update();
}

bool IsDeviceValid()
{
    return IsGfxDeviceCreated() && GetGfxDevice().IsValidState();
}

// ---- The phases around the scripts' ----

// Background loads are integrated before the frame's bookkeeping and before
// input, so that a level loaded for this pass is seen by its input and Start calls.
void IntegrateLoadsAndReadInput()
{
    IntegrateLoadedOperations();
    if (TimeManager* time = GetTimeManager()) {
        if (Scene* scene = GetScene())
            scene->EndFrameVisibility(static_cast<int16_t>(time->GetPassCounter() & 0xFFFF));
        time->IncrementPassCounter();
    }
    ReleaseUnusedTempBuffers();
    CollectUnusedTextMeshes();
    InputManager* input = GetInputManager();
    if (g_Pass.playing && input != nullptr)
        input->ProcessInput();
}

// A stopped clock still lets physics settle, playing or not.
void StepPhysicsWhenTimeStands()
{
    const TimeManager* time = GetTimeManager();
    if (time != nullptr && std::fabs(time->GetTimeScale()) < 1e-6f)
        CallPhysicsHook(&GameManager::TimeScaleZeroStep);
}

void BeforeFixedSteps()
{
    CallPhysicsHook(&GameManager::BeforeFixedSteps);
}

void FixedStepBeforeScripts()
{
    if (AudioManager* audio = GetAudioManager())
        audio->FixedUpdate();
}

void FixedStepAfterScripts()
{
    UpdateAnimations();
    CallPhysicsHook(&GameManager::FixedStep);
}

void AfterFixedSteps()
{
    CallPhysicsHook(&GameManager::AfterFixedSteps);
}

// Queued GUI input events, noting first whether a text field held the
// keyboard when the pass began.
void ProcessGUIEvents()
{
    const InputManager* input = GetInputManager();
    g_Pass.textFieldInputBefore = input != nullptr && input->GetTextFieldInput();
    const FrameStageTimes::Scope scope(kFrameStageScripts);
    ProcessQueuedGUIEvents();
}

// Animation, physics and the network after the scripts' Update, while playing.
void AfterUpdate()
{
    if (!g_Pass.playing)
        return;
    UpdateAnimations();
    CallPhysicsHook(&GameManager::AfterScriptUpdate);
    CallManagerHook(kNetworkManagerSlot, &GameManager::NetworkUpdate);
    CallManagerHook(kMasterServerInterfaceSlot, &GameManager::NetworkUpdate);
}

// Audio, particles, renderers, plugin messages and the update manager, then
// the cameras and the GUI repaint when the pass renders.
void UpdateAndRender()
{
    if (AudioManager* audio = GetAudioManager())
        audio->Update();
    {
        const FrameStageTimes::Scope scope(kFrameStageParticles);
        ParticleEmitter::UpdateAllParticleSystems();
    }
    const bool render = g_Pass.performRendering && g_Pass.deviceValid;
    if (g_Pass.playing && render)
        CallPhysicsHook(&GameManager::BeforeRender);
    {
        const FrameStageTimes::Scope scope(kFrameStageRendering);
        UpdateQueuedRenderers();
    }
    if (render) {
        const FrameStageTimes::Scope scope(kFrameStageAnimation);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    }
    DeliverPluginMessages();
    {
        const FrameStageTimes::Scope scope(kFrameStageScripts);
        GetUpdateManager().UpdateAll();
    }
    if (!g_Pass.deviceValid) {
        VELTO_LOG_MODE(kLogModeLog, 0, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    } else if (render && !g_Pass.batchMode) {
        const FrameStageTimes::Scope scope(kFrameStageRendering);
        RenderOffscreenCameras();
        RenderOnscreenCameras();
        SendRepaintEvent();
    }
}

// The player's work between the script phases of its pass.
class PlayerPhases final : public PlayerLoopPhases {
public:
    void IntegrateLoadedOperations() override { IntegrateLoadsAndReadInput(); }
    void AfterStartOfFrameCalls() override { StepPhysicsWhenTimeStands(); }
    void BeforeFixedSteps() override { Velto::BeforeFixedSteps(); }
    void FixedStepBeforeScripts() override { Velto::FixedStepBeforeScripts(); }
    void FixedStepAfterScripts() override { Velto::FixedStepAfterScripts(); }
    void AfterFixedSteps() override { Velto::AfterFixedSteps(); }
    void BeforeUpdate() override { ProcessGUIEvents(); }
    void AfterUpdate() override { Velto::AfterUpdate(); }
    void BeforeEndOfFrame() override { UpdateAndRender(); }
};

void SendApplicationPause(bool paused)
{
    MessageData data = MessageData::FromBool(paused);
    SendMessageToAllActiveGameObjects(kOnApplicationPause, data);
}

} // namespace

bool PlayerLoop(bool batchMode, bool performRendering)
{
    if (g_InsidePlayerLoop) {
        VELTO_ERROR("PlayerLoop called recursively!");
        return true;
    }
    g_InsidePlayerLoop = true;
    g_Pass = PassState();
    g_Pass.batchMode = batchMode;
    g_Pass.performRendering = performRendering;

    if (!batchMode)
        UpdatePointerInsideScreen();
    {
        const FrameStageTimes::Scope scope(kFrameStageRendering);
        if (!g_FirstPass)
            PresentPreviousFrame(batchMode);
        if (IsGfxDeviceCreated())
            GetGfxDevice().BeginFrame();
    }
    g_FirstPass = false;

    g_Pass.playing = IsWorldPlaying();
    if (TimeManager* time = GetTimeManager()) {
        time->WaitForTargetFrameRate(GetEffectiveTargetFrameRate());
        time->UpdateFrameTime();
    }
    UpdateWebStreams();

    // Loads, input, the fixed steps, Update and LateUpdate with their delayed
    // calls, then updates and rendering; the end-of-frame calls when the pass
    // renders (or, in batch mode, would).
    static PlayerPhases phases;
    g_Pass.deviceValid = IsDeviceValid();
    const bool reachesEndOfFrame = performRendering && g_Pass.deviceValid;
    RunScriptPhasesOfFrame(g_Pass.playing, reachesEndOfFrame, phases);
    {
        const FrameStageTimes::Scope scope(kFrameStageRendering);
        if (g_Pass.deviceValid && performRendering && !batchMode) {
            if (Scene* scene = GetScene())
                scene->ClearIntermediateRenderers();
        }
        if (IsGfxDeviceCreated())
            GetGfxDevice().EndFrame();
    }
    if (InputManager* input = GetInputManager()) {
        input->EndFrame();
        if (input->GetTextFieldInput() && !g_Pass.textFieldInputBefore)
            input->ResetInput();
    }
    GetPerFrameArena().Release(false);

    g_InsidePlayerLoop = false;
    return true;
}

int32_t GetPlayerPauseState()
{
    return g_RunState;
}

void SetPlayerPauseStateDirect(int32_t state)
{
    g_RunState = state;
}

void SetPlayerPause(int32_t state)
{
    if (state == g_RunState || GetBuildSettings() == nullptr)
        return;
    if (AudioManager* audio = GetAudioManager())
        audio->SetPause(state != kPlayerRunningState);
    if (TimeManager* time = GetTimeManager())
        time->DiscardNextFrameDelta();
    const bool pausing = state != kPlayerRunningState;
    if (pausing) {
        if (ScreenManager* screen = GetScreenManager()) {
            screen->SetPointerInsideScreen(false);
            screen->SetCursorState(false);
        }
    }
    g_RunState = state;
    SendApplicationPause(pausing);
}

void SetRunInBackground(bool runInBackground)
{
    PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr || settings->runInBackground == runInBackground)
        return;
    settings->runInBackground = runInBackground;
    if (runInBackground)
        SetPlayerPause(kPlayerRunningState);
}

bool GetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->runInBackground;
}

int32_t GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int32_t rate)
{
    g_TargetFrameRate = rate;
}

int32_t GetEffectiveTargetFrameRate()
{
    int32_t rate = g_TargetFrameRate;
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const ScreenManager* screen = GetScreenManager();
    if (quality != nullptr && quality->GetCurrent().vSyncCount > 0 && screen != nullptr) {
        int width = 0;
        int height = 0;
        int refreshRate = 0;
        screen->GetCurrentResolution(width, height, refreshRate);
        if (refreshRate < 1)
            refreshRate = 60;
        rate = refreshRate / quality->GetCurrent().vSyncCount;
    }
    if (rate < 0)
        return kMaximumFrameRate;
    return std::min(rate, kMaximumFrameRate);
}

void UpdatePointerInsideScreen()
{
    ScreenManager* screen = GetScreenManager();
    const InputManager* input = GetInputManager();
    if (screen == nullptr || input == nullptr)
        return;
    const float x = input->GetMousePosition().x;
    const float y = input->GetMousePosition().y;
    const bool inside = x >= 0.0f && x <= static_cast<float>(screen->GetWidth()) && y >= 0.0f &&
                        y <= static_cast<float>(screen->GetHeight());
    screen->SetPointerInsideScreen(inside);
}

void PresentPreviousFrame(bool batchMode)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!batchMode)
        device.PresentFrame();
    ResetFrameStats(device.GetFrameStats());
}

void ResetPlayerLoopState()
{
    g_InsidePlayerLoop = false;
    g_FirstPass = true;
    g_RunState = kPlayerRunningState;
    g_TargetFrameRate = -1;
}

} // namespace Velto
