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
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/WebStream.h"
#include "Runtime/Misc/PluginMessages.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RepeatedLogReports.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// Player state; main thread only.
bool g_InsidePlayerLoop = false;
bool g_FirstPass = true;
int32_t g_RunState = kPlayerRunningState;
int32_t g_TargetFrameRate = -1;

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

// The scripts' updates and delayed calls, timed as the scripts' stage.
void UpdateBehaviours(BaseBehaviourManager& manager)
{
    const FrameStageTimes::Scope scope(kFrameStageScripts);
    manager.UpdateAll();
}

void RunDelayedCallsOfPhase(int32_t phase)
{
    const FrameStageTimes::Scope scope(kFrameStageScripts);
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->RunDelayedCalls(phase);
}

bool IsDeviceValid()
{
    return IsGfxDeviceCreated() && GetGfxDevice().IsValidState();
}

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

    // The image the previous pass drew is shown; the device begins this one.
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

    // Time: one answer to "playing" and to "the device can draw" for the
    // whole pass, after the wait for the target frame rate.
    const bool playing = IsWorldPlaying();
    if (TimeManager* time = GetTimeManager()) {
        time->WaitForTargetFrameRate(GetEffectiveTargetFrameRate());
        time->UpdateFrameTime();
    }
    UpdateWebStreams();
    const bool deviceValid = IsDeviceValid();
    const bool render = performRendering && deviceValid;

    // What other threads handed over: releases asked by managed finalizers,
    // then finished loads (before input and Start, so that a level loaded
    // for this pass is the one its scripts see); then the frame's
    // bookkeeping and input.
    ProcessFinalizerReleases();
    IntegrateLoadedOperations();
    if (TimeManager* time = GetTimeManager()) {
        if (Scene* scene = GetScene())
            scene->EndFrameVisibility(static_cast<int16_t>(time->GetPassCounter() & 0xFFFF));
        time->IncrementPassCounter();
    }
    ReleaseUnusedTempBuffers();
    CollectUnusedTextMeshes();
    if (InputManager* input = GetInputManager(); playing && input != nullptr)
        input->ProcessInput();

    // Queued Awake and Start calls and resumed coroutines.
    RunDelayedCallsOfPhase(kRunStartOfFrame);

    // A stopped clock still lets physics settle, playing or not.
    if (const TimeManager* time = GetTimeManager(); time != nullptr && std::fabs(time->GetTimeScale()) < 1e-6f)
        CallPhysicsHook(&GameManager::TimeScaleZeroStep);

    // The fixed steps due: each runs the scripts' FixedUpdate before the
    // physics step. The steps are consumed but do nothing while the world is
    // not playing.
    if (TimeManager* time = GetTimeManager()) {
        bool firstStep = true;
        while (time->AdvanceFixedStep()) {
            if (!playing)
                continue;
            if (firstStep)
                CallPhysicsHook(&GameManager::BeforeFixedSteps);
            firstStep = false;
            if (AudioManager* audio = GetAudioManager())
                audio->FixedUpdate();
            UpdateBehaviours(GetFixedBehaviourManager());
            UpdateAnimations();
            CallPhysicsHook(&GameManager::FixedStep);
            RunDelayedCallsOfPhase(kRunAfterFixedStep);
        }
    }
    if (playing)
        CallPhysicsHook(&GameManager::AfterFixedSteps);

    // GUI input events, noting first whether a text field held the keyboard
    // when they began; then Update.
    const InputManager* inputBeforeGUI = GetInputManager();
    const bool textFieldInputBefore = inputBeforeGUI != nullptr && inputBeforeGUI->GetTextFieldInput();
    {
        const FrameStageTimes::Scope scope(kFrameStageScripts);
        ProcessQueuedGUIEvents();
    }
    UpdateBehaviours(GetBehaviourManager());
    RunDelayedCallsOfPhase(kRunAfterUpdate);

    // Animation, physics and the network between Update and LateUpdate.
    if (playing) {
        UpdateAnimations();
        CallPhysicsHook(&GameManager::AfterScriptUpdate);
        CallManagerHook(kNetworkManagerSlot, &GameManager::NetworkUpdate);
        CallManagerHook(kMasterServerInterfaceSlot, &GameManager::NetworkUpdate);
    }
    UpdateBehaviours(GetLateBehaviourManager());
    RunDelayedCallsOfPhase(kRunAfterUpdate);

    // Audio, particles and the renderers' transforms; native plugins'
    // messages after LateUpdate and before rendering.
    if (AudioManager* audio = GetAudioManager())
        audio->Update();
    {
        const FrameStageTimes::Scope scope(kFrameStageParticles);
        ParticleEmitter::UpdateAllParticleSystems();
    }
    if (playing && render)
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
    UpdateBehaviours(GetUpdateManager());

    // Rendering: the cameras and the GUI repaint, then the end-of-frame
    // delayed calls (also in batch mode, which draws no camera).
    if (!deviceValid) {
        VELTO_LOG_MODE(kLogModeLog, 0, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    } else if (render && !batchMode) {
        const FrameStageTimes::Scope scope(kFrameStageRendering);
        RenderOffscreenCameras();
        RenderOnscreenCameras();
        SendRepaintEvent();
    }
    if (render)
        RunEndOfFrameDelayedCalls();
    {
        const FrameStageTimes::Scope scope(kFrameStageRendering);
        if (render && !batchMode) {
            if (Scene* scene = GetScene())
                scene->ClearIntermediateRenderers();
        }
        if (IsGfxDeviceCreated())
            GetGfxDevice().EndFrame();
    }

    // The end of the frame: input's per-frame state (all of it when a text
    // field took the keyboard during this pass), the summaries of reports
    // (engine errors and warnings, script exceptions) repeated over the last
    // second, and the per-frame arena.
    if (InputManager* input = GetInputManager()) {
        input->EndFrame();
        if (input->GetTextFieldInput() && !textFieldInputBefore)
            input->ResetInput();
    }
    WriteDueLogSummaries();
    GetPerFrameArena().Release(false);

    g_InsidePlayerLoop = false;
    return true;
}

void RunEndOfFrameDelayedCalls()
{
    RunDelayedCallsOfPhase(kRunEndOfFrame);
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
