#include "Runtime/BaseClasses/ScriptHost.h"

#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/GUI/InputEvent.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

namespace Velto {
namespace {

class ScriptHostTest : public testing::Test {
protected:
    void SetUp() override { m_Saved = IsNullScriptHostInstalled() ? nullptr : &GetScriptHost(); }
    void TearDown() override { SetScriptHost(m_Saved); }

    ScriptHost* m_Saved = nullptr;
};

// Zeroed storage standing in for a behaviour the null host is handed and
// never looks at, large enough that binding a reference to it is well defined.
alignas(std::max_align_t) unsigned char g_UnreadBehaviour[4096] = {};

// Each call of the null host with the answer of a player without scripts.
struct NullCall {
    const char* name;
    std::function<bool(ScriptHost&)> call;   // the answer (false for calls without one)
};

const NullCall kNullCalls[] = {
    {"DoGUI", [](ScriptHost& host) {
         return host.DoGUI(*reinterpret_cast<Behaviour*>(g_UnreadBehaviour), InputEvent(), true, true, false, 0);
     }},
    {"UsesGUILayout", [](ScriptHost& host) { return host.UsesGUILayout(*reinterpret_cast<const Behaviour*>(g_UnreadBehaviour)); }},
    {"DoWindows", [](ScriptHost& host) { return host.DoWindows(InputEvent()); }},
    {"BeginTabControlSearch", [](ScriptHost& host) { return host.BeginTabControlSearch(); }},
    {"EndTabControlSearch", [](ScriptHost& host) { return host.EndTabControlSearch(1); }},
    {"SetKeyboardControl", [](ScriptHost& host) {
         host.SetKeyboardControl(7);
         return false;
     }},
};

TEST_F(ScriptHostTest, TheNullHostAnswersAsAPlayerWithoutScripts)
{
    NullScriptHost null;
    EXPECT_STREQ(null.GetName(), "null script host");
    for (const NullCall& c : kNullCalls)
        EXPECT_FALSE(c.call(null)) << c.name;
}

TEST_F(ScriptHostTest, TheNullHostLogsOnceThatNoHostIsInstalled)
{
    Testing::ConsoleCapture capture;
    NullScriptHost null;
    for (int pass = 0; pass < 3; ++pass) {
        for (const NullCall& c : kNullCalls)
            c.call(null);
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no script host is installed"), std::string::npos);
}

TEST_F(ScriptHostTest, InstallingNullBringsBackTheNullHost)
{
    NullScriptHost other;
    SetScriptHost(&other);
    EXPECT_EQ(&GetScriptHost(), &other);
    EXPECT_FALSE(IsNullScriptHostInstalled());
    SetScriptHost(nullptr);
    EXPECT_TRUE(IsNullScriptHostInstalled());
    EXPECT_STREQ(GetScriptHost().GetName(), "null script host");
}

} // namespace
} // namespace Velto
