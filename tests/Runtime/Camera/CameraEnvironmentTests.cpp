#include "Runtime/Camera/CameraEnvironment.h"

#include "Runtime/Camera/NullCameraEnvironment.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace Velto {
namespace {

// Without a GUI there are no text meshes to forget: the null implementation
// says so once, however often it is asked.
TEST(CameraEnvironmentTests, TheNullEnvironmentLogsOnceThatNothingIsInstalled)
{
    Testing::ConsoleCapture capture;
    NullCameraEnvironment null;
    EXPECT_STREQ(null.GetName(), "null camera environment");
    for (int call = 0; call < 3; ++call)
        null.ClearTextMeshCache();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no camera environment is installed"), std::string::npos);
}

TEST(CameraEnvironmentTests, InstallingNullBringsBackTheNullEnvironment)
{
    CameraEnvironment* const saved = IsNullCameraEnvironmentInstalled() ? nullptr : &GetCameraEnvironment();
    NullCameraEnvironment other;
    SetCameraEnvironment(&other);
    EXPECT_EQ(&GetCameraEnvironment(), &other);
    EXPECT_FALSE(IsNullCameraEnvironmentInstalled());
    SetCameraEnvironment(nullptr);
    EXPECT_TRUE(IsNullCameraEnvironmentInstalled());
    EXPECT_STREQ(GetCameraEnvironment().GetName(), "null camera environment");
    SetCameraEnvironment(saved);
}

} // namespace
} // namespace Velto
