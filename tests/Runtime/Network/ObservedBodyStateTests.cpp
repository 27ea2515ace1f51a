/*
 * Tests the fallback observed body state and the global slot that holds the installed state. The
 * fixture records the installed state before each test, or nullptr while the fallback is in place,
 * and TearDown reinstalls it, so a test that installs its own state leaves the slot as it found
 * it. Installing nullptr puts the fallback back, as the last test checks.
 */
#include "Runtime/Network/ObservedBodyState.h"

#include "Runtime/Network/NullObservedBodyState.h"
#include "Runtime/Network/StatePacker.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace Velto {
namespace {

// Zeroed storage standing in for the component and packer the null state is
// handed and never looks at, large enough that binding references is well defined.
alignas(std::max_align_t) unsigned char g_UnreadObserved[4096] = {};
alignas(std::max_align_t) unsigned char g_UnreadPacker[4096] = {};

Component& UnreadComponent()
{
    return *reinterpret_cast<Component*>(g_UnreadObserved);
}

StatePacker& UnreadPacker()
{
    return *reinterpret_cast<StatePacker*>(g_UnreadPacker);
}

class ObservedBodyStateTest : public testing::Test {
protected:
    // Storing nullptr when the fallback is installed makes TearDown restore the fallback through
    // SetObservedBodyState(nullptr) rather than through a pointer to it.
    void SetUp() override { m_Saved = IsNullObservedBodyStateInstalled() ? nullptr : &GetObservedBodyState(); }
    void TearDown() override { SetObservedBodyState(m_Saved); }

    ObservedBodyState* m_Saved = nullptr;
};

TEST_F(ObservedBodyStateTest, TheNullStateAcceptsNoBodyAndSerializesNothing)
{
    NullObservedBodyState null;
    EXPECT_STREQ(null.GetName(), "null observed body state");
    EXPECT_FALSE(null.Accepts(UnreadComponent()));
    EXPECT_FALSE(null.Serialize(UnreadComponent(), UnreadPacker(), 0));
}

TEST_F(ObservedBodyStateTest, TheNullStateLogsOnceThatNoStateIsInstalled)
{
    Testing::ConsoleCapture capture;
    NullObservedBodyState null;
    // Three rounds of both calls make six calls in all, yet exactly one report may appear.
    for (int call = 0; call < 3; ++call) {
        null.Accepts(UnreadComponent());
        null.Serialize(UnreadComponent(), UnreadPacker(), 0);
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no observed body state is installed"), std::string::npos);
}

TEST_F(ObservedBodyStateTest, InstallingNullBringsBackTheNullState)
{
    NullObservedBodyState other;
    SetObservedBodyState(&other);
    EXPECT_EQ(&GetObservedBodyState(), &other);
    EXPECT_FALSE(IsNullObservedBodyStateInstalled());
    SetObservedBodyState(nullptr);
    EXPECT_TRUE(IsNullObservedBodyStateInstalled());
}

} // namespace
} // namespace Velto
