#pragma once
#include "Runtime/Misc/EngineInterfaces.h"

#include <cstdint>
#include <memory>
#include <string>

// The flat set of calls through which the Linux application shell drives the
// engine: start-up, the per-frame input step and player-loop tick, pause and
// resume, clean-up, the present hook of the graphics device, and the small
// accessors the shell and the surface code need. They stand for the phone
// player's iPhone* entry points, named after this platform. Main thread only.
namespace Velto {

class GfxDevice;
class GlesContext;

// ---- Start-up, frames and lifecycle ----

// The shell's window, view and context, made when the graphics device is
// created: the current context (ES 2.0 tried before ES 1.1), or null when no
// context can be made current. width and height are the surface's pixels.
using OpenMainWindowFunction = GlesContext* (*)(int& outWidth, int& outHeight);
void SetOpenMainWindowFunction(OpenMainWindowFunction function);

// Engine start-up from the bundle folder, strictly in order: the script
// runtime on "Data/Managed", the engine without graphics, the orientations
// from the player settings, the graphics device, the engine with graphics,
// the touch table, the keyboard hook of level switches, level 0. A failing
// step prints its line and answers false; the shell then ends the process
// with status 1. First of all it turns on the background saves of the
// preferences and of the local scores (written soon after each change).
bool LinuxInitApplication(const std::string& bundlePath);
// The window, context and the device of the context's API level; null when
// there is no context or the API is unknown. Installed as the device creation
// of CreateAndSetGfxDevice; logs the renderer and the API level.
std::unique_ptr<GfxDevice> LinuxCreateGfxDevice();
// Unless paused: the frame's touch flush and mouse emulation.
void LinuxProcessInputFrame();
// Unless paused: one pass of the player loop. Answers true when a script
// asked to quit during it: the shell then finishes the frame (its recorded
// sound among it), cleans the player up (LinuxCleanupApplication) and exits
// with status 0.
bool LinuxPlayerLoopTick();
// Pauses (true) or resumes the player, then saves the preferences and the
// local scores at once (also when the state did not change).
void LinuxPauseApplication(bool pause);
// Full clean-up with a quit no script can cancel; then the background saves
// end and whatever changed since the clean-up's save is written at once.
void LinuxCleanupApplication();
// Presents the shell's surface (the devices' present ends here) and counts it
// when it showed a new image: a suppressed present shows nothing, and one
// marked as a repeat shows the image already shown.
void LinuxPresentFrame();
// The shell's surface for the devices (PlatformSurface): LinuxPresentFrame,
// and the multisample resolve of GlesSurface.
class PlatformSurface;
PlatformSurface& GetLinuxPlatformSurface();
// What this platform and the bindings serve the engine (the platform
// services and facts, the surface, the script binding calls), for the
// player's one install of the engine's interfaces.
UpperLayerImplementations GetLinuxUpperLayerImplementations();
// The next present shows the image just presented again (nothing was drawn
// in between): it is neither counted nor written as a frame.
void MarkNextPresentAsRepeat();
// True while a present marked as a repeat is under way.
bool IsPresentingRepeatedImage();
// New images presented since start-up.
int64_t GetPresentedFrameCount();

// ---- Accessors ----

// Interface orientation (1-4) to engine orientation; the allowed-orientation
// bit goes to outBit when given. Values other than 2, 3 and 4 give 1.
int ConvertInterfaceOrientation(int orientation, int* outBit = nullptr);
bool IsSupportedGLESAPI(int api);
int GetRequestedOrientation();
void SetScreenOrientation(int orientation);
bool IsOrientationAllowed(int bit);
bool GetUseOSAutorotation();
bool GetUse32BitDisplayBuffer();
int GetTargetResolution();
// 0 until start-up finished; then the quality level's anti-aliasing clamped to 0..4.
int GetMSAASampleCount();
bool HasGLExtension(const char* name);
void FinishRenderingOnDevice();
bool IsScreenshotPending();
void CaptureScreenshotNow();
bool IsStartupFinished();

// The orientation the player settings ask for at start ("defaultScreenOrientation"
// 0 portrait, 1 upside down, 2 landscape right, 3 landscape left, 4 automatic).
int RequestedOrientationFromSetting(int defaultScreenOrientation);

} // namespace Velto
