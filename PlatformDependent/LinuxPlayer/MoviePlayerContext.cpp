/*
 * Runs the player's movie state without decoding anything: InitAndPlay pauses the player and
 * raises the movie, and PlaybackDidFinish, Stop, a late cancel touch or destruction all end in
 * Finish, which resumes the player. The file-scope flags are shared by every context, so IsPlaying
 * and the last end time describe the latest movie of the process.
 */
#include "PlatformDependent/LinuxPlayer/MoviePlayerContext.h"

#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/PlatformServices.h"

namespace Velto {

namespace {

bool g_MoviePlaying = false;
double g_LastMovieEndTime = 0.0;
bool g_SystemRotationAllowed = false;

} // namespace

// ---- CancelMovieView ----

CancelMovieView::CancelMovieView(MoviePlayerContext& context, double movieStartTime)
    : m_MoviePlayerContext(&context), m_MovieStartTime(movieStartTime)
{
}

bool CancelMovieView::TouchesEnded(double now)
{
    // A view already taken off, or a touch too soon, is ignored: for a movie started at 10.0, a
    // touch ending at 10.3 (0.3 < 0.5) does nothing, while one ending at 10.6 stops the movie.
    if (!m_OnScreen || now - m_MovieStartTime < kIgnoreTouchesFor)
        return false;
    m_OnScreen = false;
    // Stop releases this view: nothing of it is touched afterwards.
    m_MoviePlayerContext->Stop();
    return true;
}

// ---- MoviePlayerContext ----

MoviePlayerContext::~MoviePlayerContext()
{
    if (m_HasMovie)
        Finish();
}

bool MoviePlayerContext::IsPlaying()
{
    return g_MoviePlaying;
}

double MoviePlayerContext::GetLastMovieEndTime()
{
    return g_LastMovieEndTime;
}

bool MoviePlayerContext::IsSystemRotationAllowed()
{
    return g_SystemRotationAllowed;
}

void MoviePlayerContext::InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
                                     int scalingMode, bool cancelOnTouch)
{
    g_MoviePlaying = true;
    SetPlayerPause(kPlayerPausedState);
    m_URL = url;
    m_BackgroundColor = backgroundColor;
    m_MovieControlMode = movieControlMode;
    m_ScalingMode = scalingMode;
    m_CancelOnTouch = cancelOnTouch;
    ActuallyStartTheMovie();
}

void MoviePlayerContext::ActuallyStartTheMovie()
{
    m_HasMovie = true;
    if (m_CancelOnTouch)
        m_AuxView = std::make_unique<CancelMovieView>(*this, GetPlatformServices().GetElapsedRealTime());
    // Finish leaves this set, so it stays true after the movie ends.
    g_SystemRotationAllowed = true;
}

void MoviePlayerContext::PlaybackDidFinish()
{
    if (m_HasMovie)
        Finish();
}

void MoviePlayerContext::Stop()
{
    if (m_HasMovie)
        Finish();
}

// The m_HasMovie guards in front of every call make this run once per movie, so the player is
// resumed once however many end paths fire.
void MoviePlayerContext::Finish()
{
    m_AuxView.reset();
    m_HasMovie = false;
    SetPlayerPause(kPlayerRunningState);
    g_LastMovieEndTime = GetPlatformServices().GetElapsedRealTime();
    g_MoviePlaying = false;
}

} // namespace Velto
