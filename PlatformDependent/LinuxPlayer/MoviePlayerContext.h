#pragma once
#include "Runtime/Utilities/Color.h"

#include <memory>
#include <string>

namespace Velto {

class MoviePlayerContext;

// A transparent view over a movie that cancels it when touched: a touch that
// ends in the first half second after the start is ignored.
class CancelMovieView {
public:
    static constexpr double kIgnoreTouchesFor = 0.5;   // seconds

    CancelMovieView(MoviePlayerContext& context, double movieStartTime);

    // A touch ended on the view at the given real time; true when it cancelled
    // the movie (the view is then removed from the screen).
    bool TouchesEnded(double now);
    bool IsOnScreen() const { return m_OnScreen; }

private:
    MoviePlayerContext* m_MoviePlayerContext;
    double m_MovieStartTime;   // real time of the start, seconds
    bool m_OnScreen = true;
};

// Full-screen movie playback over the game: the player is paused from the
// start of the movie until it ends, fails or is cancelled, and resumed once.
// This platform has no movie decoder: the movie view shows nothing, and the
// movie ends when the player reports its end (PlaybackDidFinish), when it is
// stopped, or when a cancel touch stops it. Main thread only.
class MoviePlayerContext {
public:
    MoviePlayerContext() = default;
    // A movie still running is finished (the player resumes).
    ~MoviePlayerContext();
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    // Pauses the player, stores the settings and starts the movie at once.
    void InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
                     int scalingMode, bool cancelOnTouch);
    // The movie player's end notification (played to the end, failed or left
    // full screen).
    void PlaybackDidFinish();
    void Stop();

    // True from InitAndPlay until the movie has finished.
    static bool IsPlaying();
    // Real time (seconds) the last movie ended; 0 before any.
    static double GetLastMovieEndTime();
    // Set once a movie is up: the system may rotate the view from then on.
    static bool IsSystemRotationAllowed();

    bool HasMovie() const { return m_HasMovie; }
    const std::string& GetURL() const { return m_URL; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackgroundColor; }
    int GetMovieControlMode() const { return m_MovieControlMode; }
    int GetScalingMode() const { return m_ScalingMode; }
    bool GetCancelOnTouch() const { return m_CancelOnTouch; }
    // The cancel view while a movie that cancels on touch is up; else null.
    CancelMovieView* GetCancelView() const { return m_AuxView.get(); }

private:
    void ActuallyStartTheMovie();
    void Finish();

    std::string m_URL;
    ColorRGBAf m_BackgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    int m_MovieControlMode = 0;
    int m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    bool m_HasMovie = false;   // the movie view is up
    std::unique_ptr<CancelMovieView> m_AuxView;
};

} // namespace Velto
