/*
 * Checks the null background loading and the global installer. The null implementation reports its
 * missing loading thread a single time across repeated stop calls. Installing a null pointer
 * restores it after another implementation was set.
 */
#include "Runtime/Serialize/BackgroundLoading.h"

#include "Runtime/Serialize/NullBackgroundLoading.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace Velto {
namespace {

// Without a loading thread there is nothing to stop: the null implementation
// says so once, however often it is asked.
TEST(BackgroundLoadingTests, TheNullLoadingLogsOnceThatThereIsNoLoadingThread)
{
    Testing::ConsoleCapture capture;
    NullBackgroundLoading null;
    EXPECT_STREQ(null.GetName(), "null background loading");
    for (int call = 0; call < 3; ++call)
        null.StopLoadingThread();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no background loading is installed"), std::string::npos);
}

TEST(BackgroundLoadingTests, InstallingNullBringsBackTheNullLoading)
{
    // Keep the installed implementation so global state can be restored at the end; if the null
    // one was in place, nullptr is kept, and passing it back reinstalls the null one.
    BackgroundLoading* const saved = IsNullBackgroundLoadingInstalled() ? nullptr : &GetBackgroundLoading();
    NullBackgroundLoading other;
    SetBackgroundLoading(&other);
    EXPECT_EQ(&GetBackgroundLoading(), &other);
    EXPECT_FALSE(IsNullBackgroundLoadingInstalled());
    SetBackgroundLoading(nullptr);
    EXPECT_TRUE(IsNullBackgroundLoadingInstalled());
    EXPECT_STREQ(GetBackgroundLoading().GetName(), "null background loading");
    SetBackgroundLoading(saved);
}

} // namespace
} // namespace Velto
