/*
 * Checks the null script host. Its calls fall into two tables. The script, class and GUI queries
 * answer as a player without scripts and give a single notice however often they run. The runtime
 * housekeeping calls (handles, threads, domain, garbage collection) answer the same way but log
 * nothing. The fixture saves the installed host, or nullptr when the null host is in place, and
 * reinstalls it after each test.
 */
#include "Runtime/BaseClasses/ScriptHost.h"

#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/GUI/InputEvent.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace Velto {
namespace {

class ScriptHostTest : public testing::Test {
protected:
    // Storing nullptr for the null host lets TearDown hand nullptr back, which reinstalls the null
    // host.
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

// Every T shares the one zeroed buffer, so all arguments built by Unread point at the same
// address.
template<class T>
T& Unread()
{
    return *reinterpret_cast<T*>(g_UnreadBehaviour);
}

// Each entry returns true on any answer that a player without scripts would not give.
const NullCall kNullCalls[] = {
    {"GetScriptKind", [](ScriptHost& host) { return host.GetScriptKind(Unread<MonoScript>()) != kScriptKindBehaviour; }},
    {"IsEditorScript", [](ScriptHost& host) { return host.IsEditorScript(Unread<MonoScript>()); }},
    {"GetScriptClass", [](ScriptHost& host) { return host.GetScriptClass(Unread<MonoScript>()) != nullptr; }},
    {"FindScriptByManagedClass", [](ScriptHost& host) { return host.FindScriptByManagedClass(Unread<MonoClass>()) != nullptr; }},
    {"FindScriptByClassName", [](ScriptHost& host) { return host.FindScriptByClassName("Player") != nullptr; }},
    {"CreateScriptForManagedClass", [](ScriptHost& host) { return host.CreateScriptForManagedClass(Unread<MonoClass>()) != nullptr; }},
    {"FindBehaviourClassByName", [](ScriptHost& host) { return host.FindBehaviourClassByName("Player") != nullptr; }},
    {"IsInterface", [](ScriptHost& host) { return host.IsInterface(Unread<MonoClass>()); }},
    {"IsGeneric", [](ScriptHost& host) { return host.IsGeneric(Unread<MonoClass>()); }},
    {"GetClassName", [](ScriptHost& host) { return host.GetClassName(Unread<MonoClass>()) != nullptr; }},
    {"GetClassNamespace", [](ScriptHost& host) { return host.GetClassNamespace(Unread<MonoClass>()) != nullptr; }},
    {"IsSubclassOf", [](ScriptHost& host) { return host.IsSubclassOf(Unread<MonoClass>(), Unread<MonoClass>()); }},
    {"IsNativeEngineClass", [](ScriptHost& host) { return host.IsNativeEngineClass(Unread<MonoClass>()); }},
    {"GetManagedClassForClassID", [](ScriptHost& host) { return host.GetManagedClassForClassID(1) != nullptr; }},
    {"GetRequiredComponentClasses", [](ScriptHost& host) {
         // The classes come back through the out vector, so any entry added to it counts as an
         // answer.
         std::vector<MonoClass*> classes;
         host.GetRequiredComponentClasses(Unread<MonoClass>(), classes);
         return !classes.empty();
     }},
    {"GetObjectClass", [](ScriptHost& host) { return host.GetObjectClass(Unread<MonoObject>()) != nullptr; }},
    {"GetBehaviourScript", [](ScriptHost& host) { return host.GetBehaviourScript(Unread<MonoBehaviour>()) != nullptr; }},
    {"SetBehaviourScript", [](ScriptHost& host) {
         // Setting a null script has nothing to answer; the entry only has to run.
         host.SetBehaviourScript(Unread<MonoBehaviour>(), nullptr);
         return false;
     }},
    {"IsBehaviourBeingDestroyed", [](ScriptHost& host) { return host.IsBehaviourBeingDestroyed(Unread<MonoBehaviour>()); }},
    // A behaviour may always be unloaded without a script host.
    {"PrepareBehaviourUnload", [](ScriptHost& host) { return !host.PrepareBehaviourUnload(Unread<MonoBehaviour>()); }},
    {"RebuildBehaviourManagedInstance", [](ScriptHost& host) {
         host.RebuildBehaviourManagedInstance(Unread<MonoBehaviour>());
         return false;
     }},
    {"DestroyObjectFromScript", [](ScriptHost& host) {
         host.DestroyObjectFromScript(5, -1.0f);
         return false;
     }},
    {"SendAnimationEvent", [](ScriptHost& host) {
         host.SendAnimationEvent(Unread<Component>(), Unread<AnimationEvent>(), Unread<AnimationState>());
         return false;
     }},
    {"DoGUI", [](ScriptHost& host) {
         return host.DoGUI(*reinterpret_cast<Behaviour*>(g_UnreadBehaviour), InputEvent(), true, true, false, 0);
     }},
    {"UsesGUILayout", [](ScriptHost& host) { return host.UsesGUILayout(*reinterpret_cast<const Behaviour*>(g_UnreadBehaviour)); }},
    {"DoWindows", [](ScriptHost& host) { return host.DoWindows(InputEvent()); }},
    {"BeginTabControlSearch", [](ScriptHost& host) { return host.BeginTabControlSearch(); }},
    {"EndTabControlSearch", [](ScriptHost& host) { return host.EndTabControlSearch(1); }},
    {"SetKeyboardControl", [](ScriptHost& host) {
         // Keyboard focus has no answer to read back, so the entry returns false after the call.
         host.SetKeyboardControl(7);
         return false;
     }},
};

// The runtime's housekeeping, which every engine does with or without
// scripts: answered as a player without scripts, and never logged.
const NullCall kSilentNullCalls[] = {
    {"NewPinnedHandle", [](ScriptHost& host) { return host.NewPinnedHandle(&Unread<MonoObject>()) != 0; }},
    {"NewWeakHandle", [](ScriptHost& host) { return host.NewWeakHandle(nullptr, true) != 0; }},
    {"GetHandleTarget", [](ScriptHost& host) { return host.GetHandleTarget(3) != nullptr; }},
    {"FreeHandle", [](ScriptHost& host) {
         // Frees a handle number that the null host never handed out; the entry only checks that
         // this returns quietly.
         host.FreeHandle(3);
         return false;
     }},
    {"GetCurrentDomain", [](ScriptHost& host) { return host.GetCurrentDomain() != nullptr; }},
    {"AttachCurrentThread", [](ScriptHost& host) {
         host.AttachCurrentThread(nullptr);
         return false;
     }},
    {"DetachCurrentThread", [](ScriptHost& host) {
         host.DetachCurrentThread();
         return false;
     }},
    {"CollectGarbage", [](ScriptHost& host) {
         host.CollectGarbage();
         return false;
     }},
    {"DeferObjectDeletion", [](ScriptHost& host) { return host.DeferObjectDeletion(Unread<Object>()); }},
};

TEST_F(ScriptHostTest, TheNullHostAnswersTheRuntimesHousekeepingSilently)
{
    Testing::ConsoleCapture capture;
    NullScriptHost null;
    // Each housekeeping entry is true for a nonzero handle, a non-null target or domain, or a true
    // return from DeferObjectDeletion.
    for (const NullCall& c : kSilentNullCalls)
        EXPECT_FALSE(c.call(null)) << c.name;
    // No report at all, unlike the script queries, whose use logs a notice.
    EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(ScriptHostTest, TheNullHostAnswersAsAPlayerWithoutScripts)
{
    // Only the answers are checked here; the notice that these calls give is covered by the next
    // test.
    NullScriptHost null;
    EXPECT_STREQ(null.GetName(), "null script host");
    for (const NullCall& c : kNullCalls)
        EXPECT_FALSE(c.call(null)) << c.name;
}

TEST_F(ScriptHostTest, TheNullHostLogsOnceThatNoHostIsInstalled)
{
    Testing::ConsoleCapture capture;
    NullScriptHost null;
    // Three passes over 29 entries make 87 calls, and they must still yield a single report.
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
    // There is no restore at the end of this test: the fixture's TearDown reinstalls the saved
    // host.
    SetScriptHost(nullptr);
    EXPECT_TRUE(IsNullScriptHostInstalled());
    EXPECT_STREQ(GetScriptHost().GetName(), "null script host");
}

} // namespace
} // namespace Velto
