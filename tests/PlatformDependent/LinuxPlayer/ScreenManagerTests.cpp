/*
 * Exercises the screen manager made by CreateScreenManager and the base ScreenManager class. The
 * fixture points player prefs at a file in a temporary folder, creates the global manager and
 * installs a render manager in its slot, and TearDown undoes these steps in reverse order, so each
 * test starts with no saved prefs. The tests check the size that results from each orientation,
 * the values stored in player prefs, the render manager's window rect, the orientation mask and
 * the cursor flags. They also check that the base class, and the manager created without platform
 * facts, refuse to change resolution.
 */
#include "PlatformDependent/LinuxPlayer/ScreenManagerIPhone.h"

#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/Camera/RenderManager.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

class ScreenManagerTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the manager exists, so that any prefs it reads or writes go to this test's
        // folder.
        SetPlayerPrefsPath((m_Folder / "screen.prefs").c_str());
        CreateScreenManager();
        SetManagerByIndex(kRenderManagerSlot, m_RenderManager.Get());
    }
    void TearDown() override
    {
        // The slot is cleared before the manager is destroyed, the reverse of SetUp.
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        DestroyScreenManager();
        SetPlayerPrefsPath(nullptr);
    }
    // Valid only between SetUp and TearDown, while the global manager exists.
    static ScreenManager& Screen() { return *GetScreenManager(); }

    // Declared first, so it is constructed before the render manager below and destroyed after it.
    Testing::ObjectModelReady m_ObjectModel;
    Testing::ScopedObject<RenderManager> m_RenderManager = Testing::ScopedObject<RenderManager>::Create();
    Testing::TemporaryDirectory m_Folder;
};

TEST_F(ScreenManagerTests, ResolutionFollowsTheOrientationAndIsRemembered)
{
    struct ResolutionCase {
        int orientation;
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // A landscape orientation puts the larger side first (320 x 480 becomes 480 x 320), and a
    // portrait one puts the smaller side first, whichever order the request uses.
    const ResolutionCase cases[] = {
        {kLandscapeLeft, 320, 480, 480, 320},   {kLandscapeRight, 480, 320, 480, 320},
        {kPortrait, 480, 320, 320, 480},        {kPortraitUpsideDown, 320, 480, 320, 480},
        {kAutoRotation, 480, 320, 480, 320},   // unchanged: the size was 480 x 320 already
    };
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.orientation);
        Screen().SetOrientation(c.orientation);
        // Zeroing the size keeps one case from carrying over into the next; only auto rotation
        // gets a current size, and that size is the same as the request.
        Screen().SetScreenSize(0, 0);
        if (c.orientation == kAutoRotation)
            Screen().SetScreenSize(c.width, c.height);
        // The windowed flag shows up below as 0 under the fullscreen key.
        EXPECT_TRUE(Screen().SetResolution(c.width, c.height, false, 30));
        EXPECT_EQ(Screen().GetWidth(), c.expectedWidth);
        EXPECT_EQ(Screen().GetHeight(), c.expectedHeight);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", -1), c.expectedWidth);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", -1), c.expectedHeight);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 0);
        // The render manager's window rect follows the new size, with its origin at zero.
        EXPECT_EQ(m_RenderManager->GetWindowRect(),
                  Rectf(0.0f, 0.0f, static_cast<float>(c.expectedWidth), static_cast<float>(c.expectedHeight)));
    }
    int width = 0, height = 0, refresh = 0;
    Screen().GetCurrentResolution(width, height, refresh);
    // Although 30 was passed to SetResolution, the reported refresh rate is 60.
    EXPECT_EQ(refresh, 60);
}

TEST_F(ScreenManagerTests, RotatingSwapsTheSizeAndRepeatsOrOutOfRangeChangeNothing)
{
    Screen().SetScreenSize(320, 480);
    Screen().SetOrientation(kPortrait);   // the current orientation: nothing happens
    // 6 is outside the accepted orientations and is ignored; neither this call nor the previous
    // one writes the width to prefs.
    Screen().SetOrientation(6);
    EXPECT_EQ(Screen().GetOrientation(), kPortrait);
    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));

    // Rotating from portrait swaps 320 x 480 to 480 x 320 and stores the new width.
    Screen().SetOrientation(kLandscapeLeft);
    EXPECT_EQ(Screen().GetOrientation(), kLandscapeLeft);
    EXPECT_EQ(Screen().GetWidth(), 480);
    EXPECT_EQ(Screen().GetHeight(), 320);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", -1), 480);
    EXPECT_FALSE(Screen().IsFullScreen());
}

TEST_F(ScreenManagerTests, OrientationMaskAndCursorFlags)
{
    // The mask starts empty and each call sets or clears one flag, so only the landscape-right
    // flag is left.
    EXPECT_EQ(Screen().GetAllowedOrientations(), 0);
    Screen().SetAllowedOrientation(kAllowLandscapeLeft, true);
    Screen().SetAllowedOrientation(kAllowLandscapeRight, true);
    Screen().SetAllowedOrientation(kAllowLandscapeLeft, false);
    EXPECT_EQ(Screen().GetAllowedOrientations(), kAllowLandscapeRight);
    EXPECT_EQ(Screen().GetRequestedOrientation(), 0);
    Screen().SetRequestedOrientation(kAutoRotation);
    EXPECT_EQ(Screen().GetRequestedOrientation(), kAutoRotation);

    // The cursor state starts as true.
    EXPECT_TRUE(Screen().GetCursorState());
    Screen().SetCursorState(false);
    EXPECT_FALSE(Screen().GetCursorState());
    EXPECT_FALSE(Screen().GetLockCursor());
    Screen().SetPointerInsideScreen(true);
    EXPECT_TRUE(Screen().GetPointerInsideScreen());
    EXPECT_TRUE(Screen().GetShowCursor());
}

// The base class reports the screen size and a refresh rate of 0, and it stores any orientation
// value unchecked, while the manager above ignored 6.
TEST(PlatformNeutralScreenManagerTests, TheBaseChangesNoResolution)
{
    ScreenManager screen;
    screen.SetScreenSize(100, 50);
    EXPECT_FALSE(screen.SetResolution(640, 480, true, 60));
    int width = 0, height = 0, refresh = -1;
    screen.GetCurrentResolution(width, height, refresh);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);
    EXPECT_EQ(refresh, 0);
    screen.SetOrientation(7);
    EXPECT_EQ(screen.GetOrientation(), 7);
}

TEST(PlatformNeutralScreenManagerTests, CreateAndDestroyManageTheGlobal)
{
    // This test has no fixture, so the global manager must be absent when it starts.
    EXPECT_EQ(GetScreenManager(), nullptr);
    CreateScreenManager();
    ASSERT_NE(GetScreenManager(), nullptr);
    EXPECT_NE(dynamic_cast<ScreenManagerIPhone*>(GetScreenManager()), nullptr);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManager(), nullptr);
}

// Without the platform facts the engine gets the platform-neutral, headless
// screen manager.
TEST(PlatformNeutralScreenManagerTests, WithoutPlatformFactsTheScreenIsHeadless)
{
    // Kept so the facts can be restored; otherwise later tests would run without them.
    PlatformFacts& linuxFacts = GetPlatformFacts();
    SetPlatformFacts(nullptr);
    CreateScreenManager();
    ASSERT_NE(GetScreenManager(), nullptr);
    EXPECT_EQ(dynamic_cast<ScreenManagerIPhone*>(GetScreenManager()), nullptr);
    // The headless manager refuses the resolution change, just as the base class does.
    EXPECT_FALSE(GetScreenManager()->SetResolution(320, 480, true, 60));
    DestroyScreenManager();
    SetPlatformFacts(&linuxFacts);
}

} // namespace
} // namespace Velto
