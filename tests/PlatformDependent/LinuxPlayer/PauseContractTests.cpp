#include "PlatformDependent/LinuxPlayer/MoviePlayerContext.h"

#include "PlatformDependent/LinuxPlayer/WebViewController.h"
#include "Runtime/BaseClasses/EngineModules.h"
#include "Runtime/Misc/Player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

// The player's run states asked for, the rotation switches and a settable clock.
struct PlayerRecord {
    std::vector<int> pauses;
    std::vector<bool> rotations;
    double now = 0.0;
};

PlayerRecord& Player()
{
    static PlayerRecord record;
    return record;
}

class PauseContractTests : public testing::Test {
protected:
    PauseContractTests()
    {
        Player() = PlayerRecord();
        PlatformModule platform = m_PreviousPlatform;
        platform.setPlayerPause = [](int state) { Player().pauses.push_back(state); };
        platform.setSystemRotationAllowed = [](bool allowed) { Player().rotations.push_back(allowed); };
        platform.getRealTime = [] { return Player().now; };
        InstallPlatformModule(platform);
    }
    ~PauseContractTests() override { InstallPlatformModule(m_PreviousPlatform); }

    static const std::vector<int>& Pauses() { return Player().pauses; }

    const PlatformModule m_PreviousPlatform = GetEngineModules().platform;
};

const std::vector<int> kPausedThenResumed = {kPlayerPausedState, kPlayerRunningState};

TEST_F(PauseContractTests, AMovieKeepsThePlayerPausedUntilItEndsHoweverItEnds)
{
    enum class Ending { kPlayedToTheEnd, kStopped, kContextDestroyed, kCancelTouch };
    const Ending endings[] = {Ending::kPlayedToTheEnd, Ending::kStopped, Ending::kContextDestroyed,
                              Ending::kCancelTouch};
    for (const Ending ending : endings) {
        SCOPED_TRACE(static_cast<int>(ending));
        Player().pauses.clear();
        Player().now = 10.0;
        {
            MoviePlayerContext movie;
            movie.InitAndPlay("file:///intro.mp4", ColorRGBAf(0, 0, 0, 1), 1, 2, true);
            EXPECT_TRUE(MoviePlayerContext::IsPlaying());
            EXPECT_EQ(Pauses(), std::vector<int>{kPlayerPausedState});
            EXPECT_EQ(movie.GetURL(), "file:///intro.mp4");
            EXPECT_EQ(movie.GetMovieControlMode(), 1);
            EXPECT_EQ(movie.GetScalingMode(), 2);
            ASSERT_NE(movie.GetCancelView(), nullptr);

            Player().now = 12.5;
            switch (ending) {
            case Ending::kPlayedToTheEnd: movie.PlaybackDidFinish(); break;
            case Ending::kStopped: movie.Stop(); break;
            case Ending::kContextDestroyed: break;
            case Ending::kCancelTouch: EXPECT_TRUE(movie.GetCancelView()->TouchesEnded(12.5)); break;
            }
            if (ending != Ending::kContextDestroyed) {
                EXPECT_EQ(movie.GetCancelView(), nullptr);
                // A second end report changes nothing.
                movie.PlaybackDidFinish();
                movie.Stop();
            }
        }
        EXPECT_EQ(Pauses(), kPausedThenResumed);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(MoviePlayerContext::GetLastMovieEndTime(), 12.5);
    }
    EXPECT_EQ(Player().rotations, std::vector<bool>(4, true));
}

TEST_F(PauseContractTests, ACancelTouchCountsOnlyAfterHalfASecond)
{
    Player().now = 100.0;
    MoviePlayerContext movie;
    movie.InitAndPlay("file:///intro.mp4", ColorRGBAf(0, 0, 0, 1), 0, 0, true);
    CancelMovieView* const view = movie.GetCancelView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->TouchesEnded(100.3));
    EXPECT_TRUE(movie.HasMovie());
    EXPECT_TRUE(view->IsOnScreen());
    EXPECT_TRUE(view->TouchesEnded(100.6));
    EXPECT_FALSE(movie.HasMovie());
    EXPECT_EQ(Pauses(), kPausedThenResumed);

    MoviePlayerContext plain;
    plain.InitAndPlay("file:///outro.mp4", ColorRGBAf(0, 0, 0, 1), 0, 0, false);
    EXPECT_EQ(plain.GetCancelView(), nullptr);
}

TEST_F(PauseContractTests, TheWebViewPausesWhileUpAndResumesOnClose)
{
    WebViewController web;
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
    EXPECT_EQ(Pauses(), std::vector<int>{kPlayerPausedState});

    web.Action();
    EXPECT_FALSE(web.GetWebView().onScreen);
    EXPECT_FALSE(web.GetCloseButton().onScreen);
    EXPECT_FALSE(WebViewController::IsStatusBarShown());
    EXPECT_EQ(Pauses(), kPausedThenResumed);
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
