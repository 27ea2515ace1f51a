#include "PlatformDependent/LinuxPlayer/PlayerEntryPoints.h"

#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

TEST(PlayerEntryPointsTests, InterfaceOrientationsBecomeEngineOrientationsWithTheirBits)
{
    struct Case {
        int system;
        int orientation;
        int bit;
    };
    const Case cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {0, 1, 1}, {5, 1, 1}, {-1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        int bit = 0;
        EXPECT_EQ(ConvertInterfaceOrientation(c.system, &bit), c.orientation);
        EXPECT_EQ(bit, c.bit);
        EXPECT_EQ(ConvertInterfaceOrientation(c.system), c.orientation);
    }
}

// The engine's own check, for a data folder the shell did not check first.
TEST(PlayerEntryPointsTests, ADataFolderWithoutMainDataStopsTheEngineWithItsLine)
{
    Testing::TemporaryDirectory folder;
    Testing::ConsoleCapture capture;
    EXPECT_FALSE(PlayerInitEngineNoGraphics(folder.Path(), folder.Path()));
    EXPECT_EQ(capture.Text(), "No mainData file was found, quitting player!\n");
}

// The two landscape values swap between the setting and the orientation.
TEST(PlayerEntryPointsTests, TheDefaultOrientationSettingPicksTheRequestedOrientation)
{
    const std::pair<int, int> cases[] = {{0, kPortrait}, {1, kPortraitUpsideDown}, {2, kLandscapeRight},
                                         {3, kLandscapeLeft}, {4, kAutoRotation}, {5, kOrientationUnknown},
                                         {-1, kOrientationUnknown}};
    for (const auto& [setting, orientation] : cases) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(RequestedOrientationFromSetting(setting), orientation);
    }
}

TEST(PlayerEntryPointsTests, OnlyBothOpenGLESApisAreSupported)
{
    EXPECT_FALSE(IsSupportedGLESAPI(0));
    EXPECT_TRUE(IsSupportedGLESAPI(1));
    EXPECT_TRUE(IsSupportedGLESAPI(2));
    EXPECT_FALSE(IsSupportedGLESAPI(3));
}

TEST(PlayerEntryPointsTests, NoMultisamplingBeforeStartUpHasFinished)
{
    ASSERT_FALSE(IsStartupFinished());
    EXPECT_EQ(GetMSAASampleCount(), 0);
}

// Pausing and resuming write the preferences every time, even when the run
// state does not change (here it cannot: no managers are loaded).
TEST(PlayerEntryPointsTests, PauseAndResumeSaveThePreferencesEveryTime)
{
    Testing::TemporaryDirectory folder;
    const std::string path = folder / "player.prefs";
    SetPlayerPrefsPath(path.c_str());
    const std::pair<bool, int> calls[] = {{true, 1}, {true, 2}, {false, 3}, {false, 4}};
    for (const auto& [pause, value] : calls) {
        SCOPED_TRACE(value);
        PlayerPrefs::SetInt("progress", value);
        LinuxPauseApplication(pause);
        EXPECT_EQ(GetPlayerPauseState(), kPlayerRunningState);
        SetPlayerPrefsPath(path.c_str());   // forget the values, read the file again
        EXPECT_EQ(PlayerPrefs::GetInt("progress", -1), value);
    }
    SetPlayerPrefsPath(nullptr);
}

} // namespace
} // namespace Velto
