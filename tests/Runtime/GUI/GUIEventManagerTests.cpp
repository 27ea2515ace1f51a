/*
 * Drives the GUI event manager against a script host that writes every call it receives as one
 * line in the shared Calls() list, so each test can compare the exact order of layout, input,
 * window and repaint calls. GUIProbe behaviours join the manager through their list node and hold
 * what their scripted OnGUI does: the depth it reports, whether it uses layout, the event types it
 * marks as used and an optional callback. The fixture installs the recording host and clears
 * Calls() in SetUp, then deletes the probes it still owns before removing the host and cleaning up
 * the manager. Frame queues events, processes them and sends a repaint, as one frame does.
 */
#include "Runtime/GUI/GUIEventManager.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Velto {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// A behaviour with OnGUI as the test scripts it: its GUI depth (set in the
// layout pass, as GUI.depth would be), whether it takes part in layout, the
// event types it uses and what else happens in its OnGUI.
class GUIProbe : public Behaviour {
    // Registers GUIProbe with the object model; kDeclareProbe below hands the model a lambda that
    // declares the class, which CreateObjectOfClass<GUIProbe> in AddProbe depends on.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(GUIProbe, Behaviour, 195)
public:
    // The node points back at this probe, so the manager's GUI list yields the probe itself and
    // the host can cast it back in DoGUI.
    GUIProbe(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode), m_GUINode(this) {}

    // Adds the node to the manager's GUI list; the order of Join calls is the order in which
    // behaviours without layout are walked.
    void Join() { GetGUIEventManager()->AddGUIBehaviour(m_GUINode); }
    // As a disabled behaviour leaves the managers.
    void Leave() { m_GUINode.Unlink(); }

    // Prefix of every line DoGUI records for this probe, such as "A:8".
    std::string label;
    // Passed to SetDepth only when DoGUI sees a layout event, so a probe that skips layout never
    // reports its depth.
    int depth = 1;
    // Returned by UsesGUILayout; false keeps the probe out of the layout lines, as the
    // registration-order test expects.
    bool usesLayout = true;
    // Event types DoGUI reports as used; a match makes DoGUI return true, and the tests expect the
    // walk for that event to stop there.
    std::vector<int> usedTypes;
    // Run by DoGUI for every event, after the depth step; tests use it to record, queue or destroy
    // objects from inside OnGUI.
    std::function<void(const InputEvent&)> onGUI;

protected:
    // Protected, so probes are destroyed only through DeleteObjectInstance, as TearDown and the
    // destroy test do.
    ~GUIProbe() override = default;

private:
    // Unlink in Leave takes the probe off the manager's list without destroying it.
    ListNode<Behaviour> m_GUINode;
};

VELTO_IMPLEMENT_OBJECT_CLASS(GUIProbe, ClassKind::Concrete)
const Testing::TestClassDeclaration kDeclareProbe([] {
    GUIProbe::DeclareClass();
    return 0;
});

// Everything the dispatcher asked of the scripts, one line per call.
std::vector<std::string>& Calls()
{
    // Static and shared by every test, so SetUp clears it before each one.
    static std::vector<std::string> calls;
    return calls;
}

// The script host as the probes script it: every call is written down.
class ProbeScriptHost final : public NullScriptHost {
public:
    const char* GetName() const override { return "probe script host"; }
    bool DoGUI(Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag, bool endWindows,
        int skinIndex) override;
    // Asked by the manager per behaviour; the cast holds because only GUIProbe objects join the
    // manager in this file.
    bool UsesGUILayout(const Behaviour& behaviour) override
    {
        return static_cast<const GUIProbe&>(behaviour).usesLayout;
    }
    // Records the window pass with its event type and returns false, so windows never use an event
    // in these tests.
    bool DoWindows(const InputEvent& event) override
    {
        Calls().push_back("windows:" + std::to_string(event.type));
        return false;
    }
    // Returns true so the manager goes on with the dispatch it brackets.
    bool BeginTabControlSearch() override
    {
        Calls().push_back("begin tab search");
        return true;
    }
    // The direction is written out; the tab cases expect 1 for a plain tab and -1 with shift.
    bool EndTabControlSearch(int direction) override
    {
        Calls().push_back("end tab search " + std::to_string(direction));
        return true;
    }
    // Appears in the expected lists after a pointer-down walk that no probe used, as "keyboard
    // control 0".
    void SetKeyboardControl(int id) override { Calls().push_back("keyboard control " + std::to_string(id)); }
};

// Records "label:type", adds ":end" when this call ends the windows and ":mismatch" when the two
// layout flags differ; no test expects a mismatch, so one would fail ElementsAre. A depth-2 probe
// B ending the windows in the layout pass records "B:8:end".
bool ProbeScriptHost::DoGUI(
    Behaviour& behaviour, const InputEvent& event, bool useLayout, bool layoutFlag, bool endWindows, int)
{
    // Only probes are registered, so the downcast matches the object.
    GUIProbe& probe = static_cast<GUIProbe&>(behaviour);
    Calls().push_back(probe.label + ":" + std::to_string(event.type) + (endWindows ? ":end" : "") +
                      (useLayout != layoutFlag ? ":mismatch" : ""));
    // Depth is set only while handling a layout event, in the same way GUI.depth is set during the
    // layout pass.
    if (event.type == kEventLayout)
        GetGUIEventManager()->SetDepth(probe.depth);
    // The callback runs before the used check, so a callback that destroys or queues still counts
    // as this probe's OnGUI.
    if (probe.onGUI)
        probe.onGUI(event);
    // Returning true tells the manager this probe used the event; false lets the walk continue.
    for (const int type : probe.usedTypes) {
        if (type == event.type)
            return true;
    }
    return false;
}

// Each test gets a fresh object model and manager with the recording host installed.
class GUIEventManagerTests : public testing::Test {
protected:
    void SetUp() override
    {
        // The object model must exist before probes are created and before the manager is
        // initialised.
        Testing::InitializeObjectModelForTests();
        InitGUIEventManager();
        SetScriptHost(&m_Host);
        // Drops lines left by the previous test, since the list is static.
        Calls().clear();
    }

    void TearDown() override
    {
        // Deletes only probes still owned; a test that destroys a probe itself calls Forget first,
        // so the probe is not deleted twice.
        for (GUIProbe* probe : m_Probes)
            DeleteObjectInstance(probe);
        // The host is removed before the manager is cleaned up.
        SetScriptHost(nullptr);
        CleanupGUIEventManager();
    }

    // Creates a probe, sets its script values and joins it to the manager; the fixture keeps it
    // for deletion in TearDown.
    GUIProbe& AddProbe(const char* label, int depth, bool usesLayout = true)
    {
        GUIProbe* probe = CreateObjectOfClass<GUIProbe>();
        probe->label = label;
        probe->depth = depth;
        probe->usesLayout = usesLayout;
        probe->Join();
        m_Probes.push_back(probe);
        return *probe;
    }

    // The probe is destroyed by the test itself.
    void Forget(GUIProbe& probe) { m_Probes.erase(std::find(m_Probes.begin(), m_Probes.end(), &probe)); }

    // A pointer event at 100,200 by default, with pressure 1 and one click.
    static InputEvent Pointer(int type, float x = 100.0f, float y = 200.0f)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.pressure = 1.0f;
        event.clickCount = 1;
        return event;
    }

    // One frame: queue every event, dispatch the queue, then repaint; with no events only the
    // layout and repaint passes run.
    static void Frame(const std::vector<InputEvent>& events)
    {
        for (const InputEvent& event : events)
            GetGUIEventManager()->QueueEvent(event);
        // Dispatches everything queued, including events queued from inside an OnGUI.
        ProcessQueuedGUIEvents();
        // The repaint runs even when nothing was queued, which the mouse-used and queueing tests
        // depend on.
        SendRepaintEvent();
    }

    // Probes deleted in TearDown.
    std::vector<GUIProbe*> m_Probes;
    // Declared after m_Probes, so it is destroyed first; TearDown has already unset it.
    ProbeScriptHost m_Host;
};

// ---- Order of calls ----

// Depths -1 and 2: the windows sit in front of the depth-2 behaviour; the
// repaint draws from the back, the depth-2 behaviour ending the windows.
TEST_F(GUIEventManagerTests, DepthsMinusOneAndTwoPlaceTheWindowsBetweenThem)
{
    // A is registered first with the lower depth; the input lines show A before the windows and B
    // after them.
    AddProbe("A", -1);
    AddProbe("B", 2);
    // An unused pointer-down, so the walk reaches every probe and ends with the keyboard-control
    // call.
    Frame({Pointer(kEventPointerDown)});
    EXPECT_THAT(Calls(), ElementsAre("windows:8", "A:8", "B:8:end",                       // layout
                                     "A:0", "windows:0", "B:0:end", "keyboard control 0",  // input
                                     "windows:8", "A:8", "B:8:end",                       // layout
                                     "windows:7", "B:7:end", "A:7"));                     // repaint
}

// A depth of 0 instead of 2 gives the same call order as the -1 and 2 case.
TEST_F(GUIEventManagerTests, DepthsMinusOneAndZeroPutTheWindowsBeforeTheLast)
{
    AddProbe("A", -1);
    AddProbe("B", 0);
    Frame({Pointer(kEventPointerDown)});
    EXPECT_THAT(Calls(), ElementsAre("windows:8", "A:8", "B:8:end", "A:0", "windows:0", "B:0:end",
                                     "keyboard control 0", "windows:8", "A:8", "B:8:end", "windows:7", "B:7:end",
                                     "A:7"));
}

// A tap replayed over two frames, as a layout-using OnGUI sees it.
TEST_F(GUIEventManagerTests, ATapOverTwoFramesReachesOnGUIAsLayoutThenTheEvent)
{
    // One probe with layout, recording the event types its OnGUI receives.
    GUIProbe& probe = AddProbe("P", 1);
    std::vector<int> seen;
    probe.onGUI = [&seen](const InputEvent& event) { seen.push_back(event.type); };
    Frame({Pointer(kEventPointerDown)});
    Frame({Pointer(kEventPointerUp)});
    // Each frame sends a layout before the pointer event and another before the repaint: four
    // calls per frame.
    EXPECT_THAT(seen, ElementsAre(kEventLayout, kEventPointerDown, kEventLayout, kEventRepaint, kEventLayout,
                                  kEventPointerUp, kEventLayout, kEventRepaint));
}

// Neither probe uses layout, so their depths, 5 and -3, are never reported.
TEST_F(GUIEventManagerTests, BehavioursWithoutLayoutGetEachEventInRegistrationOrder)
{
    AddProbe("A", 5, false);
    AddProbe("B", -3, false);
    InputEvent tab;
    tab.type = kEventKeyDown;
    // The key-down the test treats as a tab; its character code is used as given.
    tab.character = 9;
    GetGUIEventManager()->QueueEvent(tab);
    ProcessQueuedGUIEvents();
    SendRepaintEvent();
    // The tab search begins before any probe is called; A precedes B in both passes because
    // registration order holds without layout, and no window or layout lines appear.
    EXPECT_THAT(Calls(), ElementsAre("begin tab search", "A:4", "B:4", "A:7", "B:7"));
}

// First checks that a used pointer-down sets the flag, then that a dispatch with no GUI behaviours
// resets it.
TEST_F(GUIEventManagerTests, WithoutGUIBehavioursADispatchOnlyClearsMouseUsed)
{
    GUIProbe& probe = AddProbe("P", 1);
    probe.usedTypes = {kEventPointerDown};
    GetGUIEventManager()->QueueEvent(Pointer(kEventPointerDown));
    ProcessQueuedGUIEvents();
    ASSERT_TRUE(GetGUIEventManager()->GetMouseUsed());
    // After Leave the manager has no GUI behaviours left.
    probe.Leave();
    Calls().clear();
    GetGUIEventManager()->QueueEvent(Pointer(kEventPointerDown));
    ProcessQueuedGUIEvents();
    // No host call at all, not even the window pass.
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(GetGUIEventManager()->GetMouseUsed());
}

// ---- Used events and the mouse-used flag ----

TEST_F(GUIEventManagerTests, AUsedPointerDownStopsTheWalkAndSetsMouseUsed)
{
    // A sits in front and uses the pointer-down; B is behind it.
    GUIProbe& front = AddProbe("A", -1);
    AddProbe("B", 2);
    front.usedTypes = {kEventPointerDown};
    GetGUIEventManager()->QueueEvent(Pointer(kEventPointerDown));
    ProcessQueuedGUIEvents();
    // The walk stops at A: no window or B input line and no keyboard-control call follow.
    EXPECT_THAT(Calls(), ElementsAre("windows:8", "A:8", "B:8:end", "A:0"));
    EXPECT_TRUE(GetGUIEventManager()->GetMouseUsed());
    // The repaint clears it; only SetMouseUsed during the repaint sets it again.
    SendRepaintEvent();
    // The repaint resets the flag.
    EXPECT_FALSE(GetGUIEventManager()->GetMouseUsed());
    // Outside a repaint SetMouseUsed does not set the flag, as the next line expects.
    GetGUIEventManager()->SetMouseUsed(true);
    EXPECT_FALSE(GetGUIEventManager()->GetMouseUsed());
}

// Sets the flag from inside the repaint, the one place where it is kept.
TEST_F(GUIEventManagerTests, MouseUsedSetDuringTheRepaintSticks)
{
    GUIProbe& probe = AddProbe("P", 1);
    probe.onGUI = [](const InputEvent& event) {
        if (event.type == kEventRepaint)
            GetGUIEventManager()->SetMouseUsed(true);
    };
    // Even with no events the frame repaints, so the callback runs.
    Frame({});
    EXPECT_TRUE(GetGUIEventManager()->GetMouseUsed());
    // The repaint is over once SendRepaintEvent returns.
    EXPECT_FALSE(GetGUIEventManager()->IsInRepaint());
}

// One tab variant: the modifiers it is sent with, whether the probe uses it, and the lines
// expected after the input walk.
struct TabCase {
    const char* name;
    int modifiers;
    bool used;
    std::vector<std::string> tail;   // the calls after the input walk
};

TEST_F(GUIEventManagerTests, ATabKeyBracketsTheDispatchWithATabSearch)
{
    // A used tab has no end-of-search line; unused tabs end the search with direction 1, or -1
    // with shift.
    const TabCase cases[] = {
        {"tab", 0, false, {"P:4", "end tab search 1"}},
        {"shift-tab", kEventModifierShift, false, {"P:4", "end tab search -1"}},
        {"used tab", 0, true, {"P:4"}},
    };
    // Each case adds a new probe and makes it Leave at the end, so one probe is registered at a
    // time; all of them are deleted in TearDown.
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        GUIProbe& probe = AddProbe("P", 1);
        if (c.used)
            probe.usedTypes = {kEventKeyDown};
        Calls().clear();
        InputEvent tab;
        tab.type = kEventKeyDown;
        // The character is sent as given; only the modifiers change between cases.
        tab.character = 25;
        tab.modifiers = c.modifiers;
        GetGUIEventManager()->QueueEvent(tab);
        ProcessQueuedGUIEvents();
        // The part shared by all cases: the search opens, the layout pass runs with the only probe
        // ending the windows, then the windows see the key-down.
        std::vector<std::string> expected = {"begin tab search", "windows:8", "P:8:end", "windows:4"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        // Index 4 is the first tail line, the probe's own input call; it ends the windows because
        // no other probe is registered, so "P:4" becomes "P:4:end".
        expected[4] += ":end";
        EXPECT_THAT(Calls(), ElementsAreArray(expected));
        probe.Leave();
    }
}

// ---- Keyboard focus ----

TEST_F(GUIEventManagerTests, KeyboardFocusMovesToTheFrontMostWhenItsHolderLeaves)
{
    // B, behind A, is given keyboard focus before any frame.
    GUIProbe& front = AddProbe("A", -1);
    GUIProbe& back = AddProbe("B", 2);
    GUIEventManager& manager = *GetGUIEventManager();
    manager.SetKeyboardScriptInstanceID(back.GetInstanceID());
    Frame({Pointer(kEventPointerDown)});
    EXPECT_EQ(manager.GetKeyboardScriptInstanceID(), back.GetInstanceID());
    // The repaint walks from the back and finishes with A, which does not hold focus.
    EXPECT_FALSE(manager.CurrentScriptHasKeyboardFocus());   // the repaint ended with A

    // With its holder gone, the next frame gives focus to A, the front-most probe left.
    back.Leave();
    Frame({});
    EXPECT_EQ(manager.GetKeyboardScriptInstanceID(), front.GetInstanceID());
    EXPECT_TRUE(manager.CurrentScriptHasKeyboardFocus());
}

// ---- Queueing ----

TEST_F(GUIEventManagerTests, MovesAreRememberedIgnoresDroppedTheRestQueued)
{
    // Pointer moves and ignored events never enter the queue; only moves update the last event.
    GUIEventManager& manager = *GetGUIEventManager();
    manager.QueueEvent(Pointer(kEventPointerMove, 5.0f, 6.0f));
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);
    EXPECT_EQ(manager.GetLastEvent().mousePosition, Vector2f(5.0f, 6.0f));
    // The ignored event leaves both the queue and the last event unchanged.
    manager.QueueEvent(Pointer(kEventIgnore, 7.0f, 8.0f));
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);
    EXPECT_EQ(manager.GetLastEvent().mousePosition, Vector2f(5.0f, 6.0f));
    manager.QueueEvent(Pointer(kEventPointerDrag, 9.0f, 10.0f));
    manager.QueueEvent(Pointer(kEventPointerUp, 11.0f, 12.0f));
    // Drag and up are queued, and the last event follows each one queued.
    EXPECT_EQ(manager.GetQueuedEventCount(), 2u);
    EXPECT_EQ(manager.GetLastEvent().type, kEventPointerUp);

    // The next repaint happens where the last event was.
    GUIProbe& probe = AddProbe("P", 1);
    Vector2f repaintAt(0.0f, 0.0f);
    probe.onGUI = [&repaintAt](const InputEvent& event) {
        if (event.type == kEventRepaint)
            repaintAt = event.mousePosition;
    };
    // The empty frame still dispatches the two queued events and then repaints at the last event's
    // position, 11,12.
    Frame({});
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);
    EXPECT_EQ(repaintAt, Vector2f(11.0f, 12.0f));
}

// OnGUI queues a pointer-up while the pointer-down is being dispatched.
TEST_F(GUIEventManagerTests, EventsQueuedDuringADispatchAreDispatchedInTheSameCall)
{
    GUIProbe& probe = AddProbe("P", 1);
    bool queued = false;
    probe.onGUI = [&queued](const InputEvent& event) {
        // The flag makes sure only one event is queued, since OnGUI runs again for later events.
        if (event.type == kEventPointerDown && !queued) {
            queued = true;
            GetGUIEventManager()->QueueEvent(Pointer(kEventPointerUp));
        }
    };
    GetGUIEventManager()->QueueEvent(Pointer(kEventPointerDown));
    ProcessQueuedGUIEvents();
    // The up event queued during the dispatch reaches the probe in the same ProcessQueuedGUIEvents
    // call.
    EXPECT_THAT(Calls(), testing::Contains("P:1:end"));
    EXPECT_EQ(GetGUIEventManager()->GetQueuedEventCount(), 0u);
}

// ---- Behaviours destroyed by another's OnGUI ----

TEST_F(GUIEventManagerTests, ABehaviourDestroyedByAnothersOnGUIIsSkipped)
{
    // A destroys B during one event type, once per pass.
    const struct {
        const char* name;
        int when;   // the event type during which A destroys B
    } cases[] = {{"in the layout pass", kEventLayout}, {"in the input walk", kEventPointerDown},
                 {"in the repaint", kEventRepaint}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GUIProbe& front = AddProbe("A", -1);
        GUIProbe& back = AddProbe("B", 2);
        // Captured by reference, so the callback nulls it after deletion and deletes B only once.
        GUIProbe* victim = &back;
        front.onGUI = [&victim, when = c.when](const InputEvent& event) {
            if (event.type == when && victim != nullptr) {
                DeleteObjectInstance(victim);
                victim = nullptr;
            }
        };
        // The test destroys B itself, so TearDown must not delete it again.
        Forget(back);
        Calls().clear();
        Frame({Pointer(kEventPointerDown)});
        Frame({Pointer(kEventPointerUp)});
        EXPECT_EQ(victim, nullptr);
        // In the second frame A is the only probe left, so it ends the windows on the pointer-up.
        EXPECT_THAT(Calls(), testing::Contains("A:1:end"));
        // Takes A off the manager's list before the next case adds fresh probes.
        front.Leave();
    }
}

} // namespace
} // namespace Velto
