#pragma once
#include "PlatformDependent/LinuxPlayer/GlesContext.h"
#include "PlatformDependent/LinuxPlayer/GlesSurface.h"
#include "PlatformDependent/LinuxPlayer/GlesSurfaceHost.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velto {

class AudioOutput;
class FrameClock;
class GlesView;
class SdlInputTranslator;
class SdlWindow;
class TouchScriptReplayer;
struct TouchScript;
class TouchTracker;

// How the shell presents and for how long it runs; everything else comes
// from the bundle's data.
struct ShellOptions {
    std::string bundlePath;          // the folder holding "Data"
    bool windowed = false;           // an SDL2 window instead of headless EGL
    GlesApiChoice api = GlesApiChoice::kPreferES20;
    int screenWidth = 320;           // the main screen in points, portrait
    int screenHeight = 480;
    int64_t frameCount = -1;         // frames to run before terminating; negative: no limit
    double duration = -1.0;          // seconds to run before terminating; negative: no limit
    bool asFastAsPossible = false;   // no frame pacing (tests); time moves on by one frame period a frame
    int framesPerSecond = 30;        // the frame rate: paced runs keep it, unpaced ones step their clock by it
    bool seeded = false;             // seed every random sequence with `seed` instead of the calendar time
    uint32_t seed = 0;
    std::string outputFolder;        // frame PNGs and the log; empty: neither
    std::string touchScriptPath;     // headless touches to replay; empty: none
    std::string frameTimesPath;      // a CSV row of stage times per frame; empty: no timing
    std::string audio;               // "null", "sdl" or "wav:FILE"; empty: sdl windowed, else null
    int serverPort = -1;             // start a server on this port (0: any) after level 0; negative: none
    std::string serverBindHost;      // the server's IPv4 address to listen on; empty: every interface
    std::string connectTo;           // "HOST:PORT" to connect to after level 0; empty: none
};

// The Linux application shell: turns the process's life into calls of the
// player entry points. It owns the window or headless view, the OpenGL ES
// context and the drawing surface, paces frames, feeds input (SDL events or a
// touch script), applies interface rotations, writes the presented frames
// and the log to the output folder, and maps the system's lifecycle (window
// focus, SIGUSR1/SIGUSR2 pause and resume, SIGINT/SIGTERM termination) onto
// pause, resume and clean-up. It is the host of its drawing surface. One per
// process; main thread only.
class AppController final : public GlesSurfaceHost {
public:
    explicit AppController(ShellOptions options);
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Launches and runs until a script quits, the frame count or duration is
    // used up, or the system terminates the player: the process's exit status
    // (1 when start-up failed, else 0).
    int Run();

    // ---- Lifecycle ----
    void ApplicationWillResignActive();
    void ApplicationDidBecomeActive();
    void ApplicationWillTerminate();

    // ---- For the entry points ----
    GlesContext* OpenMainWindowAndGLContext(int& outWidth, int& outHeight);

    // ---- The surface's host: the player's answers, the shell's frames ----
    bool HasGLExtension(const char* name) const override;
    int GetMSAASampleCount() const override;
    bool Use32BitDisplayBuffer(bool shellChose32Bit) const override;
    int GetTargetResolution() const override;
    void SetScreenScale(float scale) override;
    // A screenshot a script asked for, or a frame for the output folder.
    bool IsScreenshotPending() const override;
    void CaptureScreenshotNow() override;
    void FinishRenderingOnDevice() override;
    bool IsPresentationSuppressed() const override { return m_PresentationSuppressed; }

    static AppController* GetInstance() { return s_Instance; }

private:
    // Installs the chosen audio output; false for an unknown choice.
    bool OpenAudioOutput();
    // The bundle folder and its Data/mainData, before anything starts; false
    // (one line printed) when the folder is missing or holds no bundle.
    bool CheckBundleFolder() const;
    // Windowed: a display that SDL finds, else one line that says so.
    bool CheckDisplay() const;
    bool StartVelto();
    // True once the frames asked for (--frames) have run.
    bool FramesUsedUp() const;
    // Terminates the run once the frames or the seconds asked for are used
    // up (seconds counted from start); true when it did.
    bool EndRunWhenUsedUp(double start);
    // The --server and --connect options, once level 0 is loaded; false when
    // the server cannot start or the connection cannot be requested.
    bool StartNetworking();
    // One frame: input, a player-loop pass, a pending rotation. False once the
    // player has quit. Repaint() times it when --frame-times is given.
    bool Repaint();
    bool RunFrame();
    // The --frame-times file, opened with its header line; false (printed)
    // when it cannot be created.
    bool OpenFrameTimesFile();
    void WriteFrameTimes();
    // After a write to the --frame-times file: false (printed once, the file
    // closed and the run marked failed) when the file could not take it.
    bool CheckFrameTimesWritten();
    void FeedInput();
    void PumpWindowEvents();
    void HandleSignals();
    bool PollOrientationRequest(int& outOrientation) const;
    void ApplyPendingOrientation();
    void PresentLastImage();
    bool OpenOutputFolder();
    void InstallHooks();
    // Writes the frame being presented to the output folder.
    void CaptureFrame();
    // The unpaced run's frame clock and the seeds, before the engine starts.
    void InstallClockAndSeeds();
    // Seconds since an arbitrary start: the frame clock in an unpaced run,
    // else the device clock.
    double Now() const;

    ShellOptions m_Options;
    std::unique_ptr<GlesContext> m_HeadlessContext;
    std::unique_ptr<GlesView> m_HeadlessView;
    std::unique_ptr<SdlWindow> m_Window;
    GlesContext* m_Context = nullptr;
    GlesView* m_View = nullptr;
    GlesSurface m_Surface;
    std::unique_ptr<TouchTracker> m_TouchTracker;
    std::unique_ptr<TouchScript> m_TouchScript;   // read before start-up, handed to the replayer
    std::unique_ptr<TouchScriptReplayer> m_TouchReplayer;
    std::unique_ptr<SdlInputTranslator> m_InputTranslator;
    std::unique_ptr<AudioOutput> m_AudioOutput;
    std::unique_ptr<FrameClock> m_FrameClock;   // unpaced runs only
    double m_FramePeriod = 1.0 / 30.0;
    std::string m_FramesFolder;
    std::FILE* m_LogFile = nullptr;
    std::FILE* m_FrameTimesFile = nullptr;
    bool m_FrameTimesFailed = false;   // a write to the --frame-times file failed: the run exits with 1
    int64_t m_FrameIndex = 0;
    int64_t m_CapturedFrames = 0;
    int m_CurrentOrientation = 1;
    double m_LaunchTime = 0.0;
    double m_LastGameTime = 0.0;   // the game time of the last frame run
    double m_StartupFrameTime = 0.0;   // real time when the last start-up frame began
    bool m_ReportedFirstFrame = false;
    bool m_Resigned = false;
    bool m_SurfaceReady = false;
    bool m_PresentationSuppressed = false;
    bool m_Quit = false;
    bool m_PresentedLastImage = false;
    bool m_Connected = false;   // --connect: the server accepted this client at some point
    const char* m_EndReason = "the player stopped";   // why the run ended, for its last line

    static AppController* s_Instance;
};

} // namespace Velto
