/*
 * Tests that a playing movie and an open web view hold the player paused and return it to running
 * when they go away, however that happens. The fixture loads BuildSettings into its manager slot
 * and swaps in SettableClockServices, so pausing takes effect and end times come from a clock the
 * test sets. Afterwards it restores the previous services and the running state.
 * MoviePlayerContext's playing flag and last end time are read through static calls, so each
 * ending case checks them after its context is gone.
 */
#include "PlatformDependent/LinuxPlayer/MoviePlayerContext.h"

#include "PlatformDependent/LinuxPlayer/WebViewController.h"
#include "PlatformDependent/LinuxPlayer/LinuxPlatformServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

// The Linux platform services with a clock the test sets.
class SettableClockServices final : public LinuxPlatformServices {
public:
    // Every time read through the platform services is whatever the test last stored in now.
    double GetElapsedRealTime() override { return now; }

    double now = 0.0;
};

// The player's run state (build settings loaded, so that pausing takes
// effect) and a settable clock.
class PauseContractTests : public testing::Test {
protected:
    PauseContractTests()
    {
        SetPlayerPauseStateDirect(kPlayerRunningState);
        SetManagerByIndex(kBuildSettingsSlot, m_BuildSettings.Get());
        SetPlatformServices(&m_Clock);
    }
    ~PauseContractTests() override
    {
        SetPlatformServices(&m_PreviousServices);
        SetManagerByIndex(kBuildSettingsSlot, nullptr);
        SetPlayerPauseStateDirect(kPlayerRunningState);
    }

    static int PauseState() { return GetPlayerPauseState(); }

    // Declared first, so it is initialised before the BuildSettings object is created and
    // destroyed after it is released.
    Testing::ObjectModelReady m_Ready;
    Testing::ScopedObject<BuildSettings> m_BuildSettings = Testing::ScopedObject<BuildSettings>::Create();
    // Bound during member initialisation, before the constructor body installs m_Clock. It
    // therefore refers to the services in place beforehand, which the destructor puts back.
    PlatformServices& m_PreviousServices = GetPlatformServices();
    SettableClockServices m_Clock;
};

TEST_F(PauseContractTests, AMovieKeepsThePlayerPausedUntilItEndsHoweverItEnds)
{
    // kContextDestroyed does nothing explicit; the movie ends when the inner scope closes, so the
    // context's destructor has to resume the player.
    enum class Ending { kPlayedToTheEnd, kStopped, kContextDestroyed, kCancelTouch };
    const Ending endings[] = {Ending::kPlayedToTheEnd, Ending::kStopped, Ending::kContextDestroyed,
                              Ending::kCancelTouch};
    for (const Ending ending : endings) {
        SCOPED_TRACE(static_cast<int>(ending));
        m_Clock.now = 10.0;
        {
            MoviePlayerContext movie;
            movie.InitAndPlay("file:///intro.mp4", ColorRGBAf(0, 0, 0, 1), 1, 2, true);
            EXPECT_TRUE(MoviePlayerContext::IsPlaying());
            EXPECT_EQ(PauseState(), kPlayerPausedState);
            EXPECT_TRUE(MoviePlayerContext::IsSystemRotationAllowed());
            EXPECT_EQ(movie.GetURL(), "file:///intro.mp4");
            EXPECT_EQ(movie.GetMovieControlMode(), 1);
            EXPECT_EQ(movie.GetScalingMode(), 2);
            ASSERT_NE(movie.GetCancelView(), nullptr);

            // Set before every ending, destruction included, so each path records 12.5 as the end
            // time checked below.
            m_Clock.now = 12.5;
            switch (ending) {
            case Ending::kPlayedToTheEnd: movie.PlaybackDidFinish(); break;
            case Ending::kStopped: movie.Stop(); break;
            case Ending::kContextDestroyed: break;
            // The touch comes 2.5 seconds after the start at 10.0, well past half a second, so it
            // ends the movie.
            case Ending::kCancelTouch: EXPECT_TRUE(movie.GetCancelView()->TouchesEnded(12.5)); break;
            }
            if (ending != Ending::kContextDestroyed) {
                EXPECT_EQ(movie.GetCancelView(), nullptr);
                // A second end report changes nothing.
                movie.PlaybackDidFinish();
                movie.Stop();
            }
        }
        EXPECT_EQ(PauseState(), kPlayerRunningState);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(MoviePlayerContext::GetLastMovieEndTime(), 12.5);
    }
}

TEST_F(PauseContractTests, ACancelTouchCountsOnlyAfterHalfASecond)
{
    m_Clock.now = 100.0;
    MoviePlayerContext movie;
    movie.InitAndPlay("file:///intro.mp4", ColorRGBAf(0, 0, 0, 1), 0, 0, true);
    CancelMovieView* const view = movie.GetCancelView();
    ASSERT_NE(view, nullptr);
    // TouchesEnded takes the touch time itself. 100.3 is 0.3 s after the start at 100.0 and is
    // ignored, while 100.6 is 0.6 s after and ends the movie.
    EXPECT_FALSE(view->TouchesEnded(100.3));
    EXPECT_TRUE(movie.HasMovie());
    EXPECT_TRUE(view->IsOnScreen());
    EXPECT_TRUE(view->TouchesEnded(100.6));
    EXPECT_FALSE(movie.HasMovie());
    EXPECT_EQ(PauseState(), kPlayerRunningState);

    MoviePlayerContext plain;
    // With the last argument false, no cancel view is created.
    plain.InitAndPlay("file:///outro.mp4", ColorRGBAf(0, 0, 0, 1), 0, 0, false);
    EXPECT_EQ(plain.GetCancelView(), nullptr);
}

TEST_F(PauseContractTests, TheWebViewPausesWhileUpAndResumesOnClose)
{
    WebViewController web;
    // The web view spans 320 wide from y 16 to 448, and the close button takes the 32 units below
    // it, ending at 480.
    EXPECT_EQ(web.GetWebView().frame, Rectf(0, 16, 320, 432));
    EXPECT_TRUE(web.GetWebView().scalesPageToFit);
    EXPECT_EQ(web.GetCloseButton().frame, Rectf(0, 448, 320, 32));
    EXPECT_EQ(web.GetCloseButton().title, "Close");
    EXPECT_FALSE(web.GetWebView().onScreen);

    web.Load("https://example.org/help");
    EXPECT_TRUE(web.GetWebView().onScreen);
    EXPECT_TRUE(web.GetCloseButton().onScreen);
    EXPECT_TRUE(WebViewController::IsStatusBarShown());
    EXPECT_EQ(web.GetWebView().requestURL, "https://example.org/help");
    EXPECT_EQ(PauseState(), kPlayerPausedState);

    // Action hides both views and the status bar and resumes the player.
    web.Action();
    EXPECT_FALSE(web.GetWebView().onScreen);
    EXPECT_FALSE(web.GetCloseButton().onScreen);
    EXPECT_FALSE(WebViewController::IsStatusBarShown());
    EXPECT_EQ(PauseState(), kPlayerRunningState);
}

TEST_F(PauseContractTests, TheErrorPageShowsTheDescriptionAsText)
{
    struct PageCase {
        const char* description;
        const char* shown;
    };
    const PageCase cases[] = {
        {"The request timed out.", "The request timed out."},
        {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"a & b \"c\"", "a &amp; b &quot;c&quot;"},
    };
    // A fresh controller for each case. The description is HTML-escaped, with <, >, &, " and '
    // turned into entities, so plain text passes unchanged.
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.description);
        WebViewController web;
        web.Load("https://example.org/");
        web.WebViewDidFailLoadWithError(c.description);
        EXPECT_EQ(web.GetWebView().pageHTML,
                  std::string("<html><center><font size=+5 color='red'>An error occurred:<br>") + c.shown
                      + "</font></center></html>");
    }
}

} // namespace
} // namespace Velto
