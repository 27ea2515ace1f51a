/*
 * Drives the engine for the Linux shell: LinuxInitApplication starts everything in a fixed order
 * and installs LinuxCreateGfxDevice, which opens the window through the function the shell
 * registered with SetOpenMainWindowFunction. The input step and the loop tick do nothing while the
 * player is paused, and the present counts new images against the repeat mark. Start-up state, the
 * frame count and the repeat flags live in file-scope globals. The accessors that read the player
 * settings, quality settings or screen manager answer neutral values while those are absent.
 */
#include "PlatformDependent/LinuxPlayer/PlayerEntryPoints.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "PlatformDependent/LinuxPlayer/GameServicesBridge.h"
#include "PlatformDependent/LinuxPlayer/GlesContext.h"
#include "PlatformDependent/LinuxPlayer/GlesDeviceFactory.h"
#include "PlatformDependent/LinuxPlayer/GlesSurface.h"
#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"
#include "PlatformDependent/LinuxPlayer/LinuxPlatformFacts.h"
#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"
#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/RegisterStaticModules.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PlatformSurface.h"
#include "Runtime/GfxDevice/opengles20/ProgramBinaryCacheGLES20.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/EngineInterfaces.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/AssemblyDigests.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <vector>

namespace Velto {

namespace {

// False while start-up runs or after it failed; GetMSAASampleCount answers 0 until it is true.
bool g_StartupFinished = false;
int64_t g_PresentedFrames = 0;
// Set by MarkNextPresentAsRepeat and consumed by the next LinuxPresentFrame; g_PresentingRepeat
// holds it only for the length of that present.
bool g_NextPresentRepeats = false;
bool g_PresentingRepeat = false;
// Null until the shell registers one; LinuxCreateGfxDevice then makes no device.
OpenMainWindowFunction g_OpenMainWindow = nullptr;

const char* ApiName(int api)
{
    // Names the API level for the device log line; 2 and 1 are the only levels IsSupportedGLESAPI
    // accepts.
    return api == 2 ? "OpenGL ES 2.0" : api == 1 ? "OpenGL ES 1.1" : "no OpenGL ES";
}

void ApplyOrientationSettings()
{
    ScreenManager* screen = GetScreenManager();
    const PlayerSettings* settings = GetPlayerSettings();
    // Before the engine has loaded its screen manager or player settings, nothing is applied.
    if (screen == nullptr || settings == nullptr)
        return;
    screen->SetAllowedOrientation(kAllowPortrait, settings->allowedAutorotateToPortrait);
    screen->SetAllowedOrientation(kAllowPortraitUpsideDown, settings->allowedAutorotateToPortraitUpsideDown);
    screen->SetAllowedOrientation(kAllowLandscapeRight, settings->allowedAutorotateToLandscapeRight);
    screen->SetAllowedOrientation(kAllowLandscapeLeft, settings->allowedAutorotateToLandscapeLeft);
    screen->SetRequestedOrientation(RequestedOrientationFromSetting(settings->defaultScreenOrientation));
}

} // namespace

void SetOpenMainWindowFunction(OpenMainWindowFunction function)
{
    // Has to be set before LinuxInitApplication creates the device.
    g_OpenMainWindow = function;
}

int RequestedOrientationFromSetting(int defaultScreenOrientation)
{
    // Example: setting 2 asks for landscape right; any value outside 0..4 gives
    // kOrientationUnknown.
    switch (defaultScreenOrientation) {
    case 0:
        return kPortrait;
    case 1:
        return kPortraitUpsideDown;
    case 2:
        return kLandscapeRight;
    case 3:
        return kLandscapeLeft;
    case 4:
        return kAutoRotation;
    default:
        return kOrientationUnknown;
    }
}

bool LinuxInitApplication(const std::string& bundlePath)
{
    // Cleared first, so a second start-up, or one that fails midway, reports unfinished.
    g_StartupFinished = false;
    // From the first change on, the preferences and the scores reach the disk
    // soon after they change, not only at pause, resume and exit: a killed or
    // crashed player keeps its progress.
    SetPlayerPrefsBackgroundSaves(true);
    SetGameServicesBackgroundSaves(true);
    const std::string dataFolder = AppendPathComponent(bundlePath, "Data");
    const std::string managedFolder = AppendPathComponent(dataFolder, "Managed");
    const std::vector<std::string> assemblyFolders = {managedFolder};
    // A damaged assembly is refused before the script runtime reads it.
    std::string damage;
    // On failure damage holds the message, which is printed as the failing step's line.
    if (!CheckAndInstallAssemblyDigests(managedFolder, damage)) {
        ConsolePrintf("%s\n", damage.c_str());
        return false;
    }
    if (!StartScriptRuntime(assemblyFolders, RegisterStaticModules)) {
        ConsolePrintf("   mono intialization failed\n");
        return false;
    }
    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath)) {
        ConsolePrintf("   engine intialization failed\n");
        return false;
    }
    ApplyOrientationSettings();
    // Linked shader programs are kept among the caches, so that a later run
    // finds them instead of compiling them again.
    const std::string caches = GetCachesFolderPath();
    // When no caches folder is known, an empty folder path is passed instead of appending to an
    // empty one.
    SetProgramBinaryFolderGLES20(caches.empty() ? std::string() : AppendPathComponent(caches, "programs"));
    // Installed before CreateAndSetGfxDevice so that call builds the device through
    // LinuxCreateGfxDevice and the shell's window.
    SetGfxDeviceCreateFunction([] { return LinuxCreateGfxDevice(); });
    if (!CreateAndSetGfxDevice()) {
        ConsolePrintf("   gfx device intialization failed\n");
        return false;
    }
    if (!PlayerInitEngineGraphics()) {
        ConsolePrintf("   gfx intialization failed\n");
        return false;
    }
    ResetTouchInput();
    // The interfaces no subsystem serves yet say so once.
    LogNullEngineInterfacesOnce();
    LoadFirstLevel();
    // The device's frame-stats timer starts only once the first level is loaded.
    SetTimerRunning(GetGfxDevice().GetFrameStats(), true);
    g_StartupFinished = true;
    return true;
}

std::unique_ptr<GfxDevice> LinuxCreateGfxDevice()
{
    int width = 0;
    int height = 0;
    GlesContext* context = g_OpenMainWindow != nullptr ? g_OpenMainWindow(width, height) : nullptr;
    if (context == nullptr)
        return nullptr;
    const int api = context->GetApi();
    // The screen and window sizes are recorded before the API check, so they hold the surface's
    // pixels even when the API is refused and no device is made.
    if (ScreenManager* screen = GetScreenManager())
        screen->SetScreenSize(width, height);
    if (RenderManager* manager = GetRenderManager())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    if (!IsSupportedGLESAPI(api))
        return nullptr;
    std::unique_ptr<GfxDevice> device = CreateGfxDeviceForContext(*context);
    if (device != nullptr)
        ConsolePrintf("-> graphics device for %s (API %d), renderer '%s', %d x %d\n", ApiName(api), api,
                      GetGraphicsCaps().rendererString.c_str(), width, height);
    return device;
}

void LinuxProcessInputFrame()
{
    // While paused, touches are not flushed this frame.
    if (GetPlayerPauseState() != kPlayerRunningState)
        return;
    FlushTouchInput();
}

bool LinuxPlayerLoopTick()
{
    // A paused player runs no loop pass and so never reports a quit.
    if (GetPlayerPauseState() != kPlayerRunningState)
        return false;
    PlayerLoop(false, true);
    const InputManager* input = GetInputManager();
    // Without an input manager there is nothing to ask, so no quit is reported.
    return input != nullptr && input->ShouldQuit();
}

void LinuxPauseApplication(bool pause)
{
    SetPlayerPause(pause ? kPlayerPausedState : kPlayerRunningState);
    SavePlayerPrefs();
    SaveGameServicesScores();
}

void LinuxCleanupApplication()
{
    PlayerCleanup(true, true);
    // The background saves end before the process does (a save in progress
    // finishes first); what changed after the clean-up's save is written now.
    SetPlayerPrefsBackgroundSaves(false);
    SetGameServicesBackgroundSaves(false);
    SavePlayerPrefs();
    SaveGameServicesScores();
}

void LinuxPresentFrame()
{
    // Example: after MarkNextPresentAsRepeat the repeat flag moves here and is cleared, so only
    // this present goes uncounted; code reached from inside PresentMainSurface sees
    // IsPresentingRepeatedImage true, and the next present counts again when PresentMainSurface
    // returns true.
    g_PresentingRepeat = g_NextPresentRepeats;
    g_NextPresentRepeats = false;
    if (PresentMainSurface() && !g_PresentingRepeat)
        ++g_PresentedFrames;
    g_PresentingRepeat = false;
}

namespace {

// The shell's surface as the devices reach it: presents through
// LinuxPresentFrame, and resolves the multisampled screen before grabs.
class LinuxPlatformSurface final : public PlatformSurface {
public:
    const char* GetName() const override { return "Linux platform surface"; }

    void PresentFrame() override { LinuxPresentFrame(); }
    // Qualified with the namespace so it calls the free function rather than this override.
    bool NeedsMSAAResolve(uint32_t framebuffer) override { return Velto::NeedsMSAAResolve(framebuffer); }
    bool ResolveMSAA(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer, uint32_t depthTexture,
                     uint32_t depthRenderbuffer) override
    {
        return ResolveMSAAFramebuffer(framebuffer, colorTexture, colorRenderbuffer, depthTexture, depthRenderbuffer);
    }
    void GetScreenSize(int& outWidth, int& outHeight) override
    {
        const ScreenManager* screen = GetScreenManager();
        // Without a screen manager the size is 0 x 0.
        outWidth = screen != nullptr ? screen->GetWidth() : 0;
        outHeight = screen != nullptr ? screen->GetHeight() : 0;
    }
};

} // namespace

PlatformSurface& GetLinuxPlatformSurface()
{
    // Built on first call and kept to process exit, so every caller gets the same surface.
    static LinuxPlatformSurface surface;
    return surface;
}

UpperLayerImplementations GetLinuxUpperLayerImplementations()
{
    UpperLayerImplementations upper;
    // The record holds pointers to process-wide objects, so any copy of it reaches the same
    // services.
    upper.platformServices = &GetLinuxPlatformServices();
    upper.platformFacts = &GetLinuxPlatformFacts();
    upper.platformSurface = &GetLinuxPlatformSurface();
    upper.scriptBindingCalls = &GetPlayerScriptBindingCalls();
    return upper;
}

void MarkNextPresentAsRepeat()
{
    g_NextPresentRepeats = true;
}

bool IsPresentingRepeatedImage()
{
    return g_PresentingRepeat;
}

int64_t GetPresentedFrameCount()
{
    return g_PresentedFrames;
}

int ConvertInterfaceOrientation(int orientation, int* outBit)
{
    // Example: orientation 3 gives 3 and bit 1 << 2 = 4; 0, 1 or 5 give kPortrait and its bit 1 <<
    // (kPortrait - 1).
    const int engineOrientation = (orientation >= 2 && orientation <= 4) ? orientation : kPortrait;
    if (outBit != nullptr)
        *outBit = 1 << (engineOrientation - 1);
    return engineOrientation;
}

bool IsSupportedGLESAPI(int api)
{
    return api == 1 || api == 2;
}

int GetRequestedOrientation()
{
    const ScreenManager* screen = GetScreenManager();
    // kOrientationUnknown until a screen manager exists.
    return screen != nullptr ? screen->GetRequestedOrientation() : kOrientationUnknown;
}

void SetScreenOrientation(int orientation)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetOrientation(orientation);
}

bool IsOrientationAllowed(int bit)
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr && screen->IsOrientationAllowed(bit);
}

bool GetUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->useOSAutorotation;
}

bool GetUse32BitDisplayBuffer()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->use32BitDisplayBuffer;
}

int GetTargetResolution()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->targetResolution : 0;
}

int GetMSAASampleCount()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    if (!g_StartupFinished || quality == nullptr)
        return 0;
    // Example: anti-aliasing 8 gives 4, and a negative value gives 0.
    return std::clamp(quality->GetCurrent().antiAliasing, 0, 4);
}

bool HasGLExtension(const char* name)
{
    return QueryGLExtension(name);
}

void FinishRenderingOnDevice()
{
    // Before a device exists there is nothing to finish.
    if (IsGfxDeviceCreated())
        GetGfxDevice().FinishRendering();
}

bool IsScreenshotPending()
{
    return IsScreenshotRequested();
}

void CaptureScreenshotNow()
{
    CaptureScreenshotIfRequested();
}

bool IsStartupFinished()
{
    return g_StartupFinished;
}

} // namespace Velto
