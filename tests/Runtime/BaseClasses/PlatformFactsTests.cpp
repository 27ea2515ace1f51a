/*
 * Checks the null platform facts: every query answers as a program with no device, all of the
 * calls together produce a single notice however often they run, and installing nullptr restores
 * the null facts. This file has no fixture, so the last test saves and restores the installed
 * facts by hand.
 */
#include "Runtime/BaseClasses/PlatformFacts.h"

#include "Runtime/BaseClasses/NullPlatformFacts.h"
#include "Runtime/Input/Touch.h"
#include "Support/ConsoleCapture.h"
#include "Support/ScopedPlatformFacts.h"

#include <gtest/gtest.h>

#include <functional>

namespace Velto {
namespace {

// Each call of the null facts with the answer of a program without a device
// (false for calls without one).
struct NullFactsCall {
    const char* name;
    std::function<bool(PlatformFacts&)> call;
};

// The table has thirteen entries, and the copy-buffer entry makes two calls, so one pass makes
// fourteen calls.
const NullFactsCall kNullFactsCalls[] = {
    {"GetTouchCount", [](PlatformFacts& facts) { return facts.GetTouchCount() != 0; }},
    {"GetTouch", [](PlatformFacts& facts) {
         Touch touch{};
         return facts.GetTouch(0, touch);
     }},
    {"GetAcceleration", [](PlatformFacts& facts) { return facts.GetAcceleration() != Vector3f(0.0f, 0.0f, 0.0f); }},
    {"GetDeviceOrientation", [](PlatformFacts& facts) { return facts.GetDeviceOrientation() != 0; }},
    {"ResetInputState", [](PlatformFacts& facts) {
         facts.ResetInputState();
         return false;
     }},
    {"OpenKeyboard", [](PlatformFacts& facts) {
         facts.OpenKeyboard(0, true, false, false, false, "text", "placeholder");
         return false;
     }},
    {"GetKeyboardText", [](PlatformFacts& facts) { return !facts.GetKeyboardText().empty(); }},
    {"IsKeyboardDone", [](PlatformFacts& facts) { return facts.IsKeyboardDone(); }},
    {"HideKeyboardIfOpen", [](PlatformFacts& facts) {
         facts.HideKeyboardIfOpen();
         return false;
     }},
    {"OpenURL", [](PlatformFacts& facts) {
         facts.OpenURL("https://example.org/");
         return false;
     }},
    {"CopyBuffer", [](PlatformFacts& facts) {
         // The write is accepted, but the null facts keep nothing, so the read straight after it
         // must come back empty.
         facts.SetCopyBuffer("kept");
         return !facts.GetCopyBuffer().empty();
     }},
    {"AudioOverridesOtherMusic", [](PlatformFacts& facts) { return facts.AudioOverridesOtherMusic(); }},
    {"CreateScreenManager", [](PlatformFacts& facts) { return facts.CreateScreenManager() != nullptr; }},
};

TEST(PlatformFactsTests, TheNullFactsAnswerAsAProgramWithoutADevice)
{
    NullPlatformFacts null;
    EXPECT_STREQ(null.GetName(), "null platform facts");
    for (const NullFactsCall& c : kNullFactsCalls)
        EXPECT_FALSE(c.call(null)) << c.name;
}

TEST(PlatformFactsTests, TheNullFactsLogOnceThatNoPlatformIsInstalled)
{
    Testing::ConsoleCapture capture;
    NullPlatformFacts null;
    // Three passes run the table's entries 39 times, yet exactly one report is expected, so the
    // notice is given once rather than per call.
    for (int pass = 0; pass < 3; ++pass) {
        for (const NullFactsCall& c : kNullFactsCalls)
            c.call(null);
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no platform facts are installed"), std::string::npos);
}

TEST(PlatformFactsTests, InstallingNullBringsBackTheNullFacts)
{
    NullPlatformFacts other;
    {
        // The scoped helper installs other for this block only; the check after the block shows
        // that it is removed when the block ends.
        Testing::ScopedPlatformFacts scoped(other);
        EXPECT_EQ(&GetPlatformFacts(), &other);
        EXPECT_FALSE(IsNullPlatformFactsInstalled());
    }
    EXPECT_NE(&GetPlatformFacts(), &other);
    // The same saving rule as the fixtures use: the null facts are stored as nullptr, so restoring
    // passes nullptr back.
    PlatformFacts* const previous = IsNullPlatformFactsInstalled() ? nullptr : &GetPlatformFacts();
    SetPlatformFacts(nullptr);
    EXPECT_TRUE(IsNullPlatformFactsInstalled());
    EXPECT_STREQ(GetPlatformFacts().GetName(), "null platform facts");
    SetPlatformFacts(previous);
}

} // namespace
} // namespace Velto
