#pragma once

namespace Velto {

// The stages of a frame whose times a profiling run reports.
enum FrameStage : int {
    kFrameStageScripts = 0,   // FixedUpdate, Update, LateUpdate, the delayed calls (Start, coroutines), GUI events
    kFrameStagePhysics,       // the physics manager's steps (with the collision messages they send)
    kFrameStageAnimation,     // the animation manager's updates and the skinned meshes
    kFrameStageParticles,     // the particle emitters' update
    kFrameStageRendering,     // presenting, the cameras, the GUI repaint
    kFrameStageCount
};

// Time accumulators for the stages of the player's frames, for profiling
// runs (the player's --frame-times option). Off by default: while off, a
// stage scope costs the test of one flag. A frame runs from BeginFrame() to
// EndFrame(); stage scopes inside it add their wall-clock time to their
// stage. A scope opened while another is open adds nothing (its time is the
// outer stage's), so the stages never overlap and their sum stays within the
// frame. Main thread only.
class FrameStageTimes {
public:
    static void SetEnabled(bool enabled);
    static bool IsEnabled() { return s_Enabled; }

    // Clears the stages and starts the frame's clock.
    static void BeginFrame();
    // Stops the frame's clock; the frame's times stay readable until the next
    // BeginFrame().
    static void EndFrame();
    // Seconds of the last frame, whole and per stage.
    static double GetFrameSeconds() { return s_FrameSeconds; }
    static double GetStageSeconds(FrameStage stage) { return s_StageSeconds[stage]; }
    // The stage's name as a profiling file's column gives it ("scripts" ...).
    static const char* GetStageName(FrameStage stage);

    // Adds the time from its construction to its destruction to a stage.
    class Scope {
    public:
        explicit Scope(FrameStage stage)
        {
            if (s_Enabled)
                Open(stage);
        }
        ~Scope()
        {
            if (m_Start >= 0.0)
                Close();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        void Open(FrameStage stage);
        void Close();

        FrameStage m_Stage = kFrameStageScripts;
        double m_Start = -1.0;   // seconds on the steady clock; negative: not timing
    };

private:
    static bool s_Enabled;
    static bool s_InsideScope;
    static double s_FrameStart;
    static double s_FrameSeconds;
    static double s_StageSeconds[kFrameStageCount];
};

} // namespace Velto
