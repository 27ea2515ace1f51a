#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <string>

namespace Velto {

class AsyncOperation;

// ---- The player loop ----

// The player's run states.
enum PlayerPauseState : int32_t {
    kPlayerRunningState = 0,
    kPlayerPausedState = 2,
};

// One pass of the engine: presents the previous image, waits for the target
// frame rate, advances time, integrates background loads, reads input, runs
// the fixed steps, the behaviours' updates and the managers' hooks, delivers
// native-plugin messages, renders and ends the frame. batchMode skips
// presenting, the pointer test and camera rendering; performRendering false
// skips skinning and all rendering. The shell passes false and true. A call
// made while a pass runs is refused and logged. Always true. Main thread only.
bool PlayerLoop(bool batchMode, bool performRendering);

int32_t GetPlayerPauseState();
// Moves the player between running (0) and paused (2): audio is paused or
// resumed, the next frame delta is discarded and "OnApplicationPause" goes to
// every active game object. Nothing happens for the current state or before
// the managers are loaded.
void SetPlayerPause(int32_t state);
// Sets the run state without any message (quitting).
void SetPlayerPauseStateDirect(int32_t state);

// The PlayerSettings switch; turning it on resumes the player.
void SetRunInBackground(bool runInBackground);
bool GetRunInBackground();

// The application's target frame rate: 0 no wait, negative (the default -1) a
// cap of 1000.
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t rate);
// The rate the loop waits for: the target frame rate, or the screen's refresh
// rate divided by the quality level's vSyncCount; capped at 1000.
int32_t GetEffectiveTargetFrameRate();

// Tells the screen manager whether the input manager's mouse position lies
// inside the screen (bounds inclusive).
void UpdatePointerInsideScreen();
// Presents through the graphics device unless batchMode, then clears the
// device's frame statistics.
void PresentPreviousFrame(bool batchMode);
// The end-of-frame delayed calls (WaitForEndOfFrame), after rendering.
void RunEndOfFrameDelayedCalls();

// Forgets the first-pass flag, the target frame rate and the run state
// (tests that run several players in one process).
void ResetPlayerLoopState();

// ---- Start-up ----

// Phase one, without graphics: checks that "mainData" exists in the data
// folder, creates the persistent manager, maps the built-in resources to the
// application folder's "Data/velto default resources", initialises the
// engine and preloads the five managers the platform reads while it sets up
// the graphics context. Prints one line and answers false on failure.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
// Registers the classes, messages and managers' slots, the default tags and
// layers and creates the screen manager. Always true.
bool InitializeEngine();
// PlayerSettings, InputManager, BuildSettings, RenderManager and
// QualitySettings from the manager file; an error text, empty on success.
std::string PreloadGlobalManagers(const std::string& path);

// Phase two, with the graphics device: the graphics-dependent services, then
// every global manager from "mainData". Prints one line and answers false on
// failure.
bool PlayerInitEngineGraphics();
// The job scheduler, the class post-init callbacks and the message handler
// tables; does its work once. Always true.
bool InitializeEngineGraphics();
// Loads the 17 global managers (defaults for those the file lacks) and
// reserves the start-up ID range; an error text, empty on success.
std::string PlayerLoadGlobalManagers(const std::string& path);

// ---- Levels ----

// The level file of the first level, which also holds the global managers.
inline constexpr const char* kMainDataPath = "mainData";

// Loads level 0 from "mainData" before the first frame, synchronously through
// the preload manager: the loaded-level record is reset to level 0, every
// manager slot filled, the level read and integrated, and the game clock reset.
void LoadFirstLevel();

// True when the persistent manager holds the streamed file "BuildPlayer-<name>".
bool HasStreamedLevel(const char* levelName);

// The files of a level, by index, or by name when the index is -1: "mainData"
// or "level<index - 1>", and "sharedassets<index>.assets". By name, a
// streamed file "BuildPlayer-<name>" comes first: it is the level file, with
// "BuildPlayer-<name>.sharedAssets", and the index stays -1. False (logged,
// the paths empty and the index -1) for a level that is not in the build
// settings or whose file does not exist.
bool ResolveLevelFiles(const char* levelName, int32_t levelIndex, std::string& outLevelPath,
                       std::string& outSharedAssetsPath, int32_t& outLevelIndex);

// Starts loading a level on the loading thread (by name when the index is
// -1): added to the scene or replacing it, integrated in the next pass when it
// must complete by then. The caller owns one reference of the operation; null
// when the level cannot be resolved.
AsyncOperation* LoadLevelAsync(const char* levelName, int32_t levelIndex, bool additive, bool mustCompleteNextFrame);

// The index of the last level loaded without adding (0 after start-up).
int32_t GetLoadedLevel();
// The build-settings name of that level; empty without build settings.
std::string GetLoadedLevelName();
// The number of levels in the build settings (0 without them).
int32_t GetLevelCount();
// True while the preload manager has work queued, performed or waiting.
bool IsLoadingLevel();

// ---- Quit and shutdown ----

// Sets the quit flag and sends "OnApplicationQuit"; unless forced, a script
// that cleared the flag keeps the player running (false). Then networking is
// told, the cursor released and the loading thread stopped.
bool RequestQuit(bool force);
// Pauses, requests the quit, deletes the preload manager, saves the
// preferences and, when shutdownEngine, tears the engine and the script
// runtime down; deletes the persistent manager. False when the quit was
// cancelled.
bool PlayerCleanup(bool shutdownEngine, bool force);
void ShutdownEngine();
// Destroys every object: scene objects first, then assets, then the managers
// from the last slot down.
void DestroyAllObjects();

} // namespace Velto
