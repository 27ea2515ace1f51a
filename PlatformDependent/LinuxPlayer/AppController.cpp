#include "PlatformDependent/LinuxPlayer/AppController.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "PlatformDependent/LinuxPlayer/FrameClock.h"
#include "PlatformDependent/LinuxPlayer/AudioOutput.h"
#include "PlatformDependent/LinuxPlayer/FrameTimer.h"
#include "PlatformDependent/LinuxPlayer/HeadlessView.h"
#include "PlatformDependent/LinuxPlayer/KeyboardDelegate.h"
#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"
#include "PlatformDependent/LinuxPlayer/OpenURL.h"
#include "PlatformDependent/LinuxPlayer/PlayerEntryPoints.h"
#include "PlatformDependent/LinuxPlayer/RegisterModules.h"
#include "PlatformDependent/LinuxPlayer/ScreenScale.h"
#include "PlatformDependent/LinuxPlayer/SdlInputTranslator.h"
#include "PlatformDependent/LinuxPlayer/SdlLibrary.h"
#include "PlatformDependent/LinuxPlayer/SdlWindow.h"
#include "PlatformDependent/LinuxPlayer/TouchInput.h"
#include "PlatformDependent/LinuxPlayer/TouchScript.h"
#include "PlatformDependent/LinuxPlayer/TouchTracker.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/EngineInterfaces.h"
#include "Runtime/Misc/FrameStageTimes.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/AtomicFileWrite.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/XorshiftRandom.h"

#include <GLES2/gl2.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>

namespace Velto {

AppController* AppController::s_Instance = nullptr;

namespace {

// Requests from signal handlers, taken by the main thread once per frame.
std::atomic<bool> g_TerminateRequested{false};
std::atomic<int> g_PauseRequest{0};   // 1 pause, 2 resume

void OnTerminateSignal(int)
{
    g_TerminateRequested.store(true);
}

void OnPauseSignal(int signal)
{
    g_PauseRequest.store(signal == SIGUSR1 ? 1 : 2);
}

void InstallSignalHandlers()
{
    std::signal(SIGINT, &OnTerminateSignal);
    std::signal(SIGTERM, &OnTerminateSignal);
    std::signal(SIGUSR1, &OnPauseSignal);
    std::signal(SIGUSR2, &OnPauseSignal);
}

bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}

// Clients a server started from the command line accepts.
constexpr int32_t kShellServerConnections = 16;

GlesContext* OpenMainWindowThroughShell(int& outWidth, int& outHeight)
{
    AppController* shell = AppController::GetInstance();
    return shell != nullptr ? shell->OpenMainWindowAndGLContext(outWidth, outHeight) : nullptr;
}

} // namespace

AppController::AppController(ShellOptions options) : m_Options(std::move(options))
{
    // The engine resolves relative paths against the data folder once it runs.
    for (std::string* path : {&m_Options.bundlePath, &m_Options.outputFolder, &m_Options.touchScriptPath,
                              &m_Options.frameTimesPath}) {
        if (!path->empty())
            *path = std::filesystem::absolute(*path).lexically_normal().string();
    }
    s_Instance = this;
}

AppController::~AppController()
{
    if (m_FrameClock != nullptr)
        SetTimeManagerClock(nullptr);
    SetMainGlesSurface(nullptr, nullptr);
    SetGlesSurfaceHost(nullptr);
    if (m_LogFile != nullptr) {
        SetConsoleCopyStream(nullptr);
        std::fclose(m_LogFile);
    }
    if (m_FrameTimesFile != nullptr) {
        FrameStageTimes::SetEnabled(false);
        std::fclose(m_FrameTimesFile);
    }
    s_Instance = nullptr;
}

int AppController::Run()
{
    // Every interface the engine calls up through, the platform's and the
    // bindings' with the engine's own, before anything else runs.
    InstallEngineInterfaces(GetLinuxUpperLayerImplementations());
    InstallClockAndSeeds();
    m_LaunchTime = Now();
    if (!CheckBundleFolder() || !CheckDisplay() || !OpenOutputFolder())
        return 1;
    // Once the log is open: the registration's line goes to the system log,
    // which is the player's log here.
    RegisterAotModules();
    if (!OpenFrameTimesFile())
        return 1;
    // A touch script that cannot be read stops the run before the engine starts.
    if (!m_Options.touchScriptPath.empty()) {
        m_TouchScript = std::make_unique<TouchScript>();
        if (!LoadTouchScript(m_Options.touchScriptPath, *m_TouchScript))
            return 1;
    }
    if (!OpenAudioOutput())
        return 1;
    InstallSignalHandlers();
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    if (!StartVelto())
        return 1;
    const double start = GetElapsedRealTime();
    // When the frame about to run is due. The frames the timer runs count
    // from 0, due one frame period apart from the start of the second
    // start-up frame, the first whose time the game clock counts (the first
    // after a level load only starts it): slow start-up frames are caught up,
    // so frame N shows the game time an unpaced run's clock gives it.
    double due = m_StartupFrameTime;
    // A count of 0 to 2 frames is used up by the start-up frames.
    if (FramesUsedUp())
        EndRunWhenUsedUp(start);
    for (int64_t timedFrame = 0; !m_Quit; ++timedFrame) {
        if (m_FrameClock != nullptr)
            m_FrameClock->SetFrame(timedFrame);
        const double frameStart = GetElapsedRealTime();
        HandleSignals();
        if (m_Quit || !Repaint() || EndRunWhenUsedUp(start))
            break;
        if (!m_Options.asFastAsPossible) {
            const double now = GetElapsedRealTime();
            due = FrameTimer::DueTimeOfFrame(due, frameStart, now);
            const double rest = FrameTimer::RestAfterFrame(now - due, m_FramePeriod);
            due += m_FramePeriod;
            if (rest > 0.0)
                Thread::Sleep(rest);
        }
    }
    ConsolePrintf("-> player finished after %lld frames (%lld presented, %lld written) at game time %.4f s: %s\n",
                  static_cast<long long>(m_FrameIndex), static_cast<long long>(GetPresentedFrameCount()),
                  static_cast<long long>(m_CapturedFrames), m_LastGameTime, m_EndReason);
    // A run asked to connect is about the connection: without one it failed.
    if (!m_Options.connectTo.empty() && !m_Connected) {
        ConsolePrintf("Network: no connection to %s was made; the player ran alone\n", m_Options.connectTo.c_str());
        return 1;
    }
    // The recording and the frame times were asked for: a run that could
    // not write them failed (each failure was reported when it happened).
    if (m_AudioOutput->HasRecordingFailed() || m_FrameTimesFailed)
        return 1;
    return 0;
}

bool AppController::FramesUsedUp() const
{
    return m_Options.frameCount >= 0 && m_FrameIndex >= m_Options.frameCount;
}

bool AppController::EndRunWhenUsedUp(double start)
{
    const bool framesUsedUp = FramesUsedUp();
    const bool timeUsedUp = m_Options.duration >= 0.0 && GetElapsedRealTime() - start >= m_Options.duration;
    if (!framesUsedUp && !timeUsedUp)
        return false;
    m_EndReason = framesUsedUp ? "the frames asked for were run" : "the seconds asked for were run";
    ApplicationWillTerminate();
    return true;
}

void AppController::InstallClockAndSeeds()
{
    m_FramePeriod = 1.0 / m_Options.framesPerSecond;
    if (m_Options.asFastAsPossible) {
        m_FrameClock = std::make_unique<FrameClock>(m_FramePeriod);
        SetTimeManagerClock(m_FrameClock.get());
    }
    if (m_Options.seeded) {
        GetScriptRandomGenerator().Seed(m_Options.seed);
        SetParticleRandomSeed(m_Options.seed);
    }
}

double AppController::Now() const
{
    return m_FrameClock != nullptr ? m_FrameClock->GetElapsedRealTime() : GetElapsedRealTime();
}

bool AppController::OpenAudioOutput()
{
    const std::string choice = !m_Options.audio.empty() ? m_Options.audio : m_Options.windowed ? "sdl" : "null";
    AudioOutputKind kind = AudioOutputKind::kNull;
    std::string path;
    if (!ParseAudioOutput(choice, kind, path)) {
        ConsolePrintf("Unknown audio output: %s\n", choice.c_str());
        return false;
    }
    // The recording is written at exit: a folder that cannot take it fails now.
    if (kind == AudioOutputKind::kWav) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code error;
        if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
            ConsolePrintf("Cannot record the audio to '%s': there is no folder '%s'\n", path.c_str(),
                          folder.c_str());
            return false;
        }
        if (std::filesystem::is_directory(path, error)) {
            ConsolePrintf("Cannot record the audio to '%s': it is a folder\n", path.c_str());
            return false;
        }
        // Written in place at exit: a FIFO there would stop the player
        // until something reads it, and a device would be written into.
        if (!IsReplaceableFile(path)) {
            ConsolePrintf("Cannot record the audio to '%s': it is not a regular file\n", path.c_str());
            return false;
        }
    }
    m_AudioOutput = std::make_unique<AudioOutput>(kind, path);
    return true;
}

bool AppController::CheckBundleFolder() const
{
    const std::string& bundle = m_Options.bundlePath;
    if (!DirectoryExists(bundle)) {
        ConsolePrintf("There is no bundle folder '%s'\n", bundle.c_str());
        return false;
    }
    // "it is missing", "it is not a regular file", "it cannot be read: ...",
    // said of Data/mainData.
    std::string problem = DescribeUnreadableFile(AppendPathComponent(bundle, "Data/mainData"));
    if (problem.empty())
        return true;
    if (problem.rfind("it ", 0) == 0)
        problem.erase(0, 3);
    ConsolePrintf("The folder '%s' holds no bundle: Data/mainData %s\n", bundle.c_str(), problem.c_str());
    return false;
}

bool AppController::CheckDisplay() const
{
    std::string problem;
    if (!m_Options.windowed || SdlWindow::FindDisplay(problem))
        return true;
    ConsolePrintf("%s\n", problem.c_str());
    return false;
}

bool AppController::StartVelto()
{
    InstallHooks();
    if (!LinuxInitApplication(m_Options.bundlePath) || !StartNetworking())
        return false;
    ProbeFramebufferExtensions();
    m_TouchTracker = std::make_unique<TouchTracker>();
    if (m_Window != nullptr) {
        m_InputTranslator = std::make_unique<SdlInputTranslator>(*m_TouchTracker, m_View->GetBoundsWidth(),
                                                                 m_View->GetBoundsHeight());
        SdlInputTranslator::InstallSystemKeyboard();
    } else {
        SetOpenURLMode(OpenURLMode::kLogOnly);
    }
    if (m_TouchScript != nullptr) {
        m_TouchReplayer = std::make_unique<TouchScriptReplayer>(std::move(*m_TouchScript), *m_TouchTracker);
        m_TouchScript.reset();
    } else if (m_Window == nullptr) {
        // Headless without a script: no touches, and the device lies face up.
        m_TouchReplayer = std::make_unique<TouchScriptReplayer>(TouchScript(), *m_TouchTracker);
    }
    CreateKeyboardDelegate();
    // Two frames before the timer first fires (fewer when fewer are asked for).
    for (int i = 0; i < 2 && !m_Quit && !FramesUsedUp(); ++i) {
        m_StartupFrameTime = GetElapsedRealTime();
        Repaint();
    }
    return true;
}

bool AppController::StartNetworking()
{
    if (m_Options.serverPort < 0 && m_Options.connectTo.empty())
        return true;
    NetworkManager* const network = GetNetworkManager();
    if (network == nullptr) {
        ConsolePrintf("Network: the bundle has no network manager\n");
        return false;
    }
    if (m_Options.serverPort >= 0) {
        if (!network->InitializeServer(m_Options.serverPort, kShellServerConnections, m_Options.serverBindHost)) {
            ConsolePrintf("Network: cannot start a server on port %d\n", m_Options.serverPort);
            return false;
        }
        ConsolePrintf("Network: server listening on port %u of %s\n", network->GetPort(),
                      m_Options.serverBindHost.empty() ? "every interface" : m_Options.serverBindHost.c_str());
    }
    if (!m_Options.connectTo.empty()) {
        std::string host;
        int port = 0;
        if (!SplitHostAndPort(m_Options.connectTo, host, port) || network->ConnectToServer(host, port, "") != 0) {
            ConsolePrintf("Network: cannot connect to %s\n", m_Options.connectTo.c_str());
            return false;
        }
        ConsolePrintf("Network: connecting to %s\n", m_Options.connectTo.c_str());
    }
    return true;
}

void AppController::InstallHooks()
{
    SetOpenMainWindowFunction(&OpenMainWindowThroughShell);
    // The platform layer's surface asks this shell.
    SetGlesSurfaceHost(this);
}

bool AppController::OpenOutputFolder()
{
    if (m_Options.outputFolder.empty())
        return true;
    if (!MakeDirectoryPath(m_Options.outputFolder)) {
        ConsolePrintf("Could not create the output folder '%s'\n", m_Options.outputFolder.c_str());
        return false;
    }
    m_FramesFolder = m_Options.outputFolder;
    const std::string logPath = AppendPathComponent(m_Options.outputFolder, "player.log");
    m_LogFile = std::fopen(logPath.c_str(), "w");
    if (m_LogFile == nullptr) {
        ConsolePrintf("Could not open the log file '%s'\n", logPath.c_str());
        return false;
    }
    SetConsoleCopyStream(m_LogFile);
    return true;
}

GlesContext* AppController::OpenMainWindowAndGLContext(int& outWidth, int& outHeight)
{
    const bool use32Bit = GetUse32BitDisplayBuffer();
    if (m_Context == nullptr) {
        if (m_Options.windowed) {
            SdlWindowSettings settings;
            settings.width = m_Options.screenWidth;
            settings.height = m_Options.screenHeight;
            settings.api = m_Options.api;
            settings.use32BitColor = use32Bit;
            settings.title = "Velto";
            m_Window = SdlWindow::Create(settings);
            m_Context = m_Window.get();
            m_View = m_Window.get();
        } else {
            m_HeadlessContext = CreateHeadlessGlesContext(m_Options.api);
            m_HeadlessView = std::make_unique<HeadlessView>(static_cast<float>(m_Options.screenWidth),
                                                            static_cast<float>(m_Options.screenHeight));
            m_Context = m_HeadlessContext.get();
            m_View = m_HeadlessView.get();
        }
    }
    if (m_Context == nullptr || !m_Context->MakeCurrent()) {
        m_Context = nullptr;
        return nullptr;
    }
    SetupDrawableSurface(*m_Context, *m_View, use32Bit ? kGlesColorFormatRGBA8 : kGlesColorFormatRGB565,
                         kGlesDepthFormat24, GetMSAASampleCount(), m_Surface);
    SetMainGlesSurface(m_Context, &m_Surface);
    outWidth = static_cast<int>(m_Surface.width);
    outHeight = static_cast<int>(m_Surface.height);
    VELTO_GLES_CHECK(glViewport(0, 0, outWidth, outHeight));
    m_SurfaceReady = true;
    return m_Context;
}

bool AppController::OpenFrameTimesFile()
{
    if (m_Options.frameTimesPath.empty())
        return true;
    // Opened without waiting: a FIFO that nothing reads would stop the player
    // here for good. One with a reader takes the rows as they come.
    const int descriptor = open(m_Options.frameTimesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC,
                                0666);
    // The rows are then written blocking, as to any file.
    if (descriptor >= 0 && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0)
        m_FrameTimesFile = fdopen(descriptor, "w");
    if (m_FrameTimesFile == nullptr) {
        const int error = errno;
        if (descriptor >= 0)
            close(descriptor);
        ConsolePrintf("Could not create the frame times file '%s': %s\n", m_Options.frameTimesPath.c_str(),
                      error == ENXIO ? "it is a FIFO that nothing reads" : std::strerror(error));
        return false;
    }
    // Each row is in the file as soon as its frame ends, for those who follow
    // a long run (and for a run that crashes).
    std::setvbuf(m_FrameTimesFile, nullptr, _IOLBF, 0);
    std::fputs("frame,frame_ms", m_FrameTimesFile);
    for (int stage = 0; stage < kFrameStageCount; ++stage)
        std::fprintf(m_FrameTimesFile, ",%s_ms", FrameStageTimes::GetStageName(static_cast<FrameStage>(stage)));
    std::fputc('\n', m_FrameTimesFile);
    FrameStageTimes::SetEnabled(true);
    return CheckFrameTimesWritten();
}

bool AppController::CheckFrameTimesWritten()
{
    // The file is line-buffered: each row has reached the system once its
    // line ends, so the error flag tells whether it was written.
    if (!std::ferror(m_FrameTimesFile))
        return true;
    ConsolePrintf("Could not write the frame times file '%s': %s; the player stops timing frames and exits with "
                  "status 1\n",
                  m_Options.frameTimesPath.c_str(), std::strerror(errno));
    FrameStageTimes::SetEnabled(false);
    std::fclose(m_FrameTimesFile);
    m_FrameTimesFile = nullptr;
    m_FrameTimesFailed = true;
    return false;
}

void AppController::WriteFrameTimes()
{
    std::fprintf(m_FrameTimesFile, "%lld,%.4f", static_cast<long long>(m_FrameIndex),
                 FrameStageTimes::GetFrameSeconds() * 1000.0);
    for (int stage = 0; stage < kFrameStageCount; ++stage)
        std::fprintf(m_FrameTimesFile, ",%.4f", FrameStageTimes::GetStageSeconds(static_cast<FrameStage>(stage)) * 1000.0);
    std::fputc('\n', m_FrameTimesFile);
    CheckFrameTimesWritten();
}

bool AppController::Repaint()
{
    if (m_FrameTimesFile == nullptr)
        return RunFrame();
    // The frame's row covers the whole frame: input, the loop's passes (a
    // rotation runs two more) and the shell's work after them.
    FrameStageTimes::BeginFrame();
    const bool running = RunFrame();
    FrameStageTimes::EndFrame();
    WriteFrameTimes();
    return running;
}

bool AppController::RunFrame()
{
    FeedInput();
    LinuxProcessInputFrame();
    ++m_FrameIndex;
    const bool quit = LinuxPlayerLoopTick();
    if (const TimeManager* time = GetTimeManager())
        m_LastGameTime = time->GetCurTime();
    if (!m_Options.connectTo.empty() && !m_Connected) {
        const NetworkManager* network = GetNetworkManager();
        m_Connected = network != nullptr && network->IsClient();
    }
    // A recording holds one frame period of sound per frame run, the frame
    // in which a script quit too: the clean-up below closes the recording.
    m_AudioOutput->AdvanceFrame(m_FramePeriod);
    if (!m_ReportedFirstFrame && GetPresentedFrameCount() > 0) {
        m_ReportedFirstFrame = true;
        ConsolePrintf("-> first frame presented %.3f s after launch\n", Now() - m_LaunchTime);
    }
    if (quit) {
        m_EndReason = "quit by a script";
        PresentLastImage();
        LinuxCleanupApplication();
        m_Quit = true;
        return false;
    }
    ApplyPendingOrientation();
    return !m_Quit;
}

void AppController::FeedInput()
{
    PumpWindowEvents();
    const double now = GetElapsedRealTime();
    if (m_TouchReplayer != nullptr) {
        // A script's touches happen on the shell's frame clock, not the wall
        // clock: a slow or unpaced (--fast) run sees the same taps, tap counts
        // and touch deltas as a real-time one.
        const double scriptTime = m_LaunchTime + static_cast<double>(m_FrameIndex) * m_FramePeriod;
        m_TouchReplayer->DeliverFrame(static_cast<uint32_t>(m_FrameIndex), scriptTime);
    } else if (m_InputTranslator != nullptr) {
        m_InputTranslator->FeedAcceleration(now);
    }
}

void AppController::PumpWindowEvents()
{
    if (m_Window == nullptr)
        return;
    const SdlEntryPoints& sdl = *LoadSdl();   // the window was made through it
    SDL_Event event;
    while (sdl.SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            g_TerminateRequested.store(true);
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            ApplicationWillResignActive();
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            ApplicationDidBecomeActive();
        } else if (m_InputTranslator != nullptr) {
            m_InputTranslator->HandleEvent(event);
        }
    }
}

void AppController::HandleSignals()
{
    const int pause = g_PauseRequest.exchange(0);
    if (pause == 1)
        ApplicationWillResignActive();
    else if (pause == 2)
        ApplicationDidBecomeActive();
    if (g_TerminateRequested.exchange(false)) {
        m_EndReason = "terminated by a signal or by closing the window";
        ApplicationWillTerminate();
    }
}

void AppController::ApplicationWillResignActive()
{
    ConsolePrintf("-> applicationDidResignActive()\n");
    LinuxPauseApplication(true);
    m_Resigned = true;
}

void AppController::ApplicationDidBecomeActive()
{
    ConsolePrintf("-> applicationDidBecomeActive()\n");
    if (m_Resigned)
        LinuxPauseApplication(false);
    m_Resigned = false;
}

void AppController::ApplicationWillTerminate()
{
    ConsolePrintf("-> applicationWillTerminate()\n");
    PresentLastImage();
    LinuxCleanupApplication();
    m_Quit = true;
}

void AppController::PresentLastImage()
{
    // The loop presents each pass's image at the start of the next pass: the
    // last pass's image is shown (and written) here, once, as the run ends.
    // A run of no frame (--frames 0) has drawn no image to show.
    if (m_PresentedLastImage || !m_SurfaceReady || m_Quit || m_FrameIndex == 0)
        return;
    m_PresentedLastImage = true;
    FinishRenderingOnDevice();
    LinuxPresentFrame();
}

bool AppController::HasGLExtension(const char* name) const
{
    return Velto::HasGLExtension(name);
}

int AppController::GetMSAASampleCount() const
{
    return Velto::GetMSAASampleCount();
}

bool AppController::Use32BitDisplayBuffer(bool) const
{
    return GetUse32BitDisplayBuffer();
}

int AppController::GetTargetResolution() const
{
    return Velto::GetTargetResolution();
}

void AppController::SetScreenScale(float scale)
{
    Velto::SetScreenScale(scale);
}

bool AppController::IsScreenshotPending() const
{
    return Velto::IsScreenshotPending() || !m_FramesFolder.empty();
}

void AppController::CaptureScreenshotNow()
{
    Velto::CaptureScreenshotNow();
    CaptureFrame();
}

void AppController::FinishRenderingOnDevice()
{
    Velto::FinishRenderingOnDevice();
}

void AppController::CaptureFrame()
{
    if (m_FramesFolder.empty() || IsPresentingRepeatedImage())
        return;
    char name[32];
    ++m_CapturedFrames;
    std::snprintf(name, sizeof(name), "frame-%05lld.png", static_cast<long long>(m_CapturedFrames));
    if (!CaptureScreenToPNG(AppendPathComponent(m_FramesFolder, name)))
        VELTO_ERROR("Could not write the frame file '%s'", name);
}

bool AppController::PollOrientationRequest(int& outOrientation) const
{
    // This platform proposes no rotations of its own, so automatic rotation
    // keeps the current orientation.
    const int requested = GetRequestedOrientation();
    outOrientation = requested == 5 ? 0 : requested;
    return outOrientation != 0 && outOrientation != m_CurrentOrientation;
}

void AppController::ApplyPendingOrientation()
{
    int orientation = 0;
    if (m_View == nullptr || !m_SurfaceReady || !PollOrientationRequest(orientation))
        return;
    FinishRenderingOnDevice();
    KeyboardWillRotate();
    const float portraitWidth = static_cast<float>(m_Options.screenWidth);
    const float portraitHeight = static_cast<float>(m_Options.screenHeight);
    if (IsLandscape(orientation))
        m_View->SetBounds(portraitHeight, portraitWidth);
    else
        m_View->SetBounds(portraitWidth, portraitHeight);
    SetScreenOrientation(orientation);
    if (IsLandscape(orientation) != IsLandscape(m_CurrentOrientation)) {
        ReleaseFramebufferInContext(*m_Context, m_Surface);
        RebuildFramebuffer(*m_Context, *m_View, m_Surface);
        if (m_InputTranslator != nullptr)
            m_InputTranslator->SetViewSize(m_View->GetBoundsWidth(), m_View->GetBoundsHeight());
        m_PresentationSuppressed = true;
        for (int i = 0; i < 2 && !m_Quit; ++i) {
            if (LinuxPlayerLoopTick()) {
                m_EndReason = "quit by a script";
                LinuxCleanupApplication();
                m_Quit = true;
            }
        }
        m_PresentationSuppressed = false;
        if (!m_Quit) {
            FinishRenderingOnDevice();
            LinuxPresentFrame();
            // The loop's next pass presents this image again before drawing.
            MarkNextPresentAsRepeat();
        }
    }
    KeyboardDidRotate();
    m_CurrentOrientation = orientation;
}

} // namespace Velto
