/*
 * Defines FrameStageTimes' static accumulators and the steady-clock reading they use. BeginFrame
 * zeroes the stages and marks the start, EndFrame stores the elapsed frame time, and a Scope that
 * opens while no other is open adds its elapsed seconds to its stage when it closes.
 */
#include "Runtime/Misc/FrameStageTimes.h"

#include <chrono>

namespace Velto {

bool FrameStageTimes::s_Enabled = false;
bool FrameStageTimes::s_InsideScope = false;
double FrameStageTimes::s_FrameStart = 0.0;
double FrameStageTimes::s_FrameSeconds = 0.0;
double FrameStageTimes::s_StageSeconds[kFrameStageCount] = {};

namespace {

double SteadySeconds()
{
    // The steady clock only moves forward, so differences stay non-negative even if the system
    // clock is changed.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr const char* kStageNames[kFrameStageCount] = {"scripts", "physics", "animation", "particles", "rendering"};

} // namespace

void FrameStageTimes::SetEnabled(bool enabled)
{
    s_Enabled = enabled;
}

void FrameStageTimes::BeginFrame()
{
    for (double& seconds : s_StageSeconds)
        seconds = 0.0;
    s_FrameSeconds = 0.0;
    s_FrameStart = SteadySeconds();
}

void FrameStageTimes::EndFrame()
{
    s_FrameSeconds = SteadySeconds() - s_FrameStart;
}

const char* FrameStageTimes::GetStageName(FrameStage stage)
{
    // An out-of-range stage gets an empty name instead of an index past the table.
    return stage >= 0 && stage < kFrameStageCount ? kStageNames[stage] : "";
}

void FrameStageTimes::Scope::Open(FrameStage stage)
{
    // A nested scope returns here with m_Start still negative, so its destructor skips Close and
    // the outer scope keeps the flag.
    if (s_InsideScope)
        return;
    s_InsideScope = true;
    m_Stage = stage;
    m_Start = SteadySeconds();
}

void FrameStageTimes::Scope::Close()
{
    // Accumulates rather than assigns, so a stage entered several times in one frame reports the
    // sum of its scopes.
    s_StageSeconds[m_Stage] += SteadySeconds() - m_Start;
    s_InsideScope = false;
}

} // namespace Velto
