#include "Runtime/Misc/Player.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopStandIns.h"
#include "Runtime/Misc/PluginMessages.h"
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

constexpr int32_t kMaximumFrameRate = 1000;

template<class... Arguments>
void CallStandIn(void (*standIn)(Arguments...), Arguments... arguments)
{
    if (standIn != nullptr)
        standIn(arguments...);
}

// The manager hooks: each is called on the manager of one slot, skipped when
// the slot is empty.
void CallManagerHook(int slot, void (GameManager::*hook)())
{
    if (GameManager* manager = GetManagerFromTable(slot))
        (manager->*hook)();
}

void RunDelayedCallsOfPhase(int32_t phase)
{
    if (DelayedCallManager* delayedCalls = GetDelayedCallManager())
        delayedCalls->RunDelayedCalls(phase);
}

bool IsDeviceValid()
{
    return IsGfxDeviceCreated() && GetGfxDevice().IsValidState();
}

// Steps 13-14: the fixed steps due in this pass, consumed whether or not the
// world is playing.
void RunFixedSteps(TimeManager* time, bool playing)
{
    const PlayerLoopStandIns& standIns = GetPlayerLoopStandIns();
    bool firstStep = true;
    while (time != nullptr && time->AdvanceFixedStep()) {
        if (!playing)
            continue;
        if (firstStep)
            CallManagerHook(kPhysicsManagerSlot, &GameManager::BeforeFixedSteps);
        firstStep = false;
        CallStandIn(standIns.audioFixedUpdate);
        GetFixedBehaviourManager().UpdateAll();
        CallStandIn(standIns.animationUpdate);
        CallManagerHook(kPhysicsManagerSlot, &GameManager::FixedStep);
        RunDelayedCallsOfPhase(kRunAfterFixedStep);
    }
    if (playing)
        CallManagerHook(kPhysicsManagerSlot, &GameManager::AfterFixedSteps);
}

// Step 25.
void RenderFrame(bool batchMode, bool performRendering, bool deviceValid)
{
    const PlayerLoopStandIns& standIns = GetPlayerLoopStandIns();
    if (!deviceValid) {
        VELTO_LOG_MODE(kLogModeLog, 0, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        return;
    }
    if (!performRendering)
        return;
    if (batchMode) {
        RunEndOfFrameDelayedCalls();
        return;
    }
    CallStandIn(standIns.renderOffscreenCameras);
    CallStandIn(standIns.renderOnscreenCameras);
    CallStandIn(standIns.sendRepaintEvent);
    RunEndOfFrameDelayedCalls();
    CallStandIn(standIns.sceneClearFrameObjects);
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
    const PlayerLoopStandIns& standIns = GetPlayerLoopStandIns();

    if (!batchMode)
        UpdatePointerInsideScreen();
    if (!g_FirstPass)
        PresentPreviousFrame(batchMode);
    g_FirstPass = false;
    if (IsGfxDeviceCreated())
        GetGfxDevice().BeginFrame();

    const bool playing = IsWorldPlaying();
    TimeManager* const time = GetTimeManager();
    if (time != nullptr) {
        time->WaitForTargetFrameRate(GetEffectiveTargetFrameRate());
        time->UpdateFrameTime();
    }

    CallStandIn(standIns.updateWebStreams);
    CallStandIn(standIns.integrateLoadedOperations);

    if (time != nullptr) {
        CallStandIn(standIns.sceneBeginFrame, static_cast<int16_t>(time->GetPassCounter() & 0xFFFF));
        time->IncrementPassCounter();
    }
    CallStandIn(standIns.releaseUnusedTempBuffers);
    CallStandIn(standIns.collectUnusedTextMeshes);

    InputManager* const input = GetInputManager();
    if (playing && input != nullptr)
        input->ProcessInput();
    RunDelayedCallsOfPhase(kRunStartOfFrame);

    if (time != nullptr && std::fabs(time->GetTimeScale()) < 1e-6f)
        CallManagerHook(kPhysicsManagerSlot, &GameManager::TimeScaleZeroStep);
    RunFixedSteps(time, playing);

    const bool textFieldInputBefore = input != nullptr && input->GetTextFieldInput();
    CallStandIn(standIns.processQueuedGUIEvents);

    GetBehaviourManager().UpdateAll();
    RunDelayedCallsOfPhase(kRunAfterUpdate);
    if (playing) {
        CallStandIn(standIns.animationUpdate);
        CallManagerHook(kPhysicsManagerSlot, &GameManager::AfterScriptUpdate);
        CallManagerHook(kNetworkManagerSlot, &GameManager::NetworkUpdate);
        CallManagerHook(kMasterServerInterfaceSlot, &GameManager::NetworkUpdate);
    }
    GetLateBehaviourManager().UpdateAll();
    RunDelayedCallsOfPhase(kRunAfterUpdate);

    CallStandIn(standIns.audioUpdate);
    CallStandIn(standIns.updateAllParticleEmitters);

    const bool deviceValid = IsDeviceValid();
    if (playing && performRendering && deviceValid)
        CallManagerHook(kPhysicsManagerSlot, &GameManager::BeforeRender);
    CallStandIn(standIns.updateQueuedRenderers);
    if (performRendering && deviceValid)
        CallStandIn(standIns.updateAllSkinnedMeshes);

    DeliverPluginMessages();
    GetUpdateManager().UpdateAll();

    RenderFrame(batchMode, performRendering, deviceValid);

    if (IsGfxDeviceCreated())
        GetGfxDevice().EndFrame();
    if (input != nullptr) {
        input->EndFrame();
        if (input->GetTextFieldInput() && !textFieldInputBefore)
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
    CallStandIn(GetPlayerLoopStandIns().audioSetPause, state != kPlayerRunningState);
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

void RunEndOfFrameDelayedCalls()
{
    RunDelayedCallsOfPhase(kRunEndOfFrame);
}

void ResetPlayerLoopState()
{
    g_InsidePlayerLoop = false;
    g_FirstPass = true;
    g_RunState = kPlayerRunningState;
    g_TargetFrameRate = -1;
}

} // namespace Velto
