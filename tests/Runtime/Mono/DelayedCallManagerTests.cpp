/*
 * Tests the delayed-call manager and ScheduleDestroyObject, which queues destruction through it.
 * The fixture installs its own TimeManager, driven by a ManualClock, and its own
 * DelayedCallManager as the global managers. Calls are queued on an EditorExtension target: Record
 * logs the call's user-data string, and Cleanup logs "cleanup " plus that string. Tests then run
 * the manager with chosen phase modes and compare the log, which covers phase matching, due-time
 * order, next-frame waits, calls queued during a run, repeating calls, cancellation, destroyed
 * targets, manager teardown and node reuse. The second half checks which runs destroy scheduled
 * objects and how missing objects, null objects and component dependencies are handled.
 */
#include "Runtime/Mono/DelayedCallManager.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/DelayedCallTestSupport.h"
#include "Support/ManualClock.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

using Testing::ScopedObject;

class DelayedCallManagerTests : public testing::Test {
protected:
    // The log is static, so it must be cleared here or lines from an earlier test would leak in.
    void SetUp() override
    {
        s_Log.clear();
        // Installing the managers as globals lets code that reaches them through
        // GetDelayedCallManager, such as callbacks and ScheduleDestroyObject, reach this fixture's
        // instances.
        Testing::InstallDelayedCallManagers(*m_Time.Get(), *m_Calls.Get());
    }
    // Uninstalled so no later test finds these managers, which are destroyed with the fixture.
    void TearDown() override { Testing::RemoveDelayedCallManagers(); }

    // Moves the manual clock, then lets the TimeManager read it; e.g. two calls with 0.3 put time
    // 0.6 past the start, beyond a 0.5 delay.
    void NextFrame(double seconds)
    {
        m_Clock.now += seconds;
        m_Time->UpdateFrameTime();
    }
    // The name doubles as the user data that Record and Cleanup log. A repeat rate of 0 makes a
    // one-shot call, which logs its cleanup right after running; the const_cast only fits the
    // void* parameter, and neither callback writes through it.
    void Queue(const char* name, float delay, int32_t mode, float repeatRate = 0.0f,
               DelayedCallback callback = &Record)
    {
        m_Calls->QueueDelayedCall(callback, m_Target.Get(), delay, const_cast<char*>(name), repeatRate, &Cleanup,
                                  mode);
    }

    // Casts the user data back to the name given to Queue.
    static void Record(Object*, void* userData) { s_Log.emplace_back(static_cast<const char*>(userData)); }
    static void Cleanup(void* userData) { s_Log.push_back(std::string("cleanup ") + static_cast<const char*>(userData)); }
    // Swaps the log out, so each check sees only lines written since the last take.
    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(s_Log);
        return log;
    }
    using Log = std::vector<std::string>;

    // Static inline so the static callbacks and the captureless lambdas in the tests can all reach
    // it.
    static inline std::vector<std::string> s_Log;

    // Declared first so it is constructed before, and destroyed after, the objects below.
    Testing::ObjectModelReady m_Ready;
    Testing::ManualClock m_Clock;
    ScopedObject<TimeManager> m_Time = ScopedObject<TimeManager>::Create();
    ScopedObject<DelayedCallManager> m_Calls = ScopedObject<DelayedCallManager>::Create();
    // A plain EditorExtension serves only as the Object the calls are tied to and cancelled by.
    ScopedObject<Object> m_Target{CreateObjectOfClass(ClassIDs::EditorExtension)};
};

TEST_F(DelayedCallManagerTests, CallsRunInTheFirstRunWhosePhaseTheyCarry)
{
    struct PhaseCase {
        const char* name;
        int32_t callMode;
        int32_t runMode;
        bool runs;
    };
    // A call runs in a run whose mode shares one of its phase bits; the combined mode runs in a
    // fixed-step or update run but not at the end of the frame.
    const PhaseCase cases[] = {
        {"after fixed step, in that run", kRunAfterFixedStep, kRunAfterFixedStep, true},
        {"after fixed step, in an update run", kRunAfterFixedStep, kRunAfterUpdate, false},
        {"after update, in that run", kRunAfterUpdate, kRunAfterUpdate, true},
        {"after update, at the start of the frame", kRunAfterUpdate, kRunStartOfFrame, false},
        {"start of frame", kRunStartOfFrame, kRunStartOfFrame, true},
        {"end of frame", kRunEndOfFrame, kRunEndOfFrame, true},
        {"end of frame, in an update run", kRunEndOfFrame, kRunAfterUpdate, false},
        {"phase bits 3 after a fixed step", kRunAfterFixedStep | kRunAfterUpdate, kRunAfterFixedStep, true},
        {"phase bits 3 after an update", kRunAfterFixedStep | kRunAfterUpdate, kRunAfterUpdate, true},
        {"phase bits 3 at the end of the frame", kRunAfterFixedStep | kRunAfterUpdate, kRunEndOfFrame, false},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Queue("call", 0.0f, c.callMode);
        m_Calls->RunDelayedCalls(c.runMode);
        // A one-shot call logs its callback and then its cleanup in the same run.
        EXPECT_EQ(TakeLog(), c.runs ? (Log{"call", "cleanup call"}) : Log{});
        // Cancels a call that did not run, so the next case starts empty; TakeLog then discards
        // its cleanup line.
        m_Calls->CancelDelayedCallsOfObject(m_Target->GetInstanceID());
        TakeLog();
    }
}

TEST_F(DelayedCallManagerTests, CallsWaitForTheirDueTime)
{
    // Due 0.5 s after queuing: 0.3 s is not enough, and 0.6 s is.
    Queue("later", 0.5f, kRunAfterUpdate);
    NextFrame(0.3);
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_TRUE(TakeLog().empty());
    NextFrame(0.3);
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_EQ(TakeLog(), (Log{"later", "cleanup later"}));
    // A finished one-shot call is removed from the manager.
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTests, DelayZeroRunsBeforeCallsAlreadyDueAndEqualTimesKeepTheirOrder)
{
    Queue("due earlier", 0.2f, kRunAfterUpdate);
    NextFrame(0.3);
    Queue("first now", 0.0f, kRunAfterUpdate);
    Queue("second now", 0.0f, kRunAfterUpdate);
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    // The two zero-delay calls queued after the due one still run before it, in the order they
    // were queued.
    EXPECT_EQ(TakeLog(), (Log{"first now", "cleanup first now", "second now", "cleanup second now", "due earlier",
                              "cleanup due earlier"}));
}

TEST_F(DelayedCallManagerTests, NextFrameCallsRunFromTheFollowingFrameOn)
{
    // Not run in the frame it was queued in, nor in the next frame's start-of-frame run, whose
    // phase differs; it runs in that frame's first update run.
    Queue("next frame", 0.0f, kRunAfterUpdate | kWaitForNextFrame);
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_TRUE(TakeLog().empty());
    NextFrame(0.02);
    m_Calls->RunDelayedCalls(kRunStartOfFrame);
    EXPECT_TRUE(TakeLog().empty());
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_EQ(TakeLog(), (Log{"next frame", "cleanup next frame"}));
}

TEST_F(DelayedCallManagerTests, CallsQueuedDuringARunWaitForTheNextRun)
{
    // The callback queues another zero-delay call through the global manager while the run is in
    // progress.
    Queue("outer", 0.0f, kRunAfterUpdate, 0.0f, [](Object* object, void* userData) {
        Record(object, userData);
        GetDelayedCallManager()->QueueDelayedCall(&Record, object, 0.0f, const_cast<char*>("inner"), 0.0f, &Cleanup,
                                                  kRunAfterUpdate);
    });
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_EQ(TakeLog(), (Log{"outer", "cleanup outer"}));
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    // The inner call, though due at once, was held back until this second run.
    EXPECT_EQ(TakeLog(), (Log{"inner", "cleanup inner"}));
}

TEST_F(DelayedCallManagerTests, RepeatingCallsAreReinsertedAndRunOncePerRun)
{
    // Due at 0.1 s and every 0.1 s after that; at 0.3 s it is two periods behind.
    Queue("repeat", 0.1f, kRunAfterUpdate, 0.1f);
    NextFrame(0.3);
    // Behind by several periods: once per run, in every matching run of the frame.
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    // A repeating call logs no cleanup line and stays queued.
    EXPECT_EQ(TakeLog(), (Log{"repeat"}));
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    // It runs once more in the second update run rather than catching up on all missed periods in
    // one run.
    EXPECT_EQ(TakeLog(), (Log{"repeat"}));
    m_Calls->RunDelayedCalls(kRunStartOfFrame);
    // The start-of-frame run does not match its phase.
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
}

// A millisecond is lost in a float due time a million seconds into the game:
// two such repeating calls still run once each per run instead of their copies
// overtaking each other without end.
TEST_F(DelayedCallManagerTests, RepeatingCallsWhosePeriodIsLostToPrecisionRunOncePerRun)
{
    // Static so the captureless lambda can count across calls.
    static int runs;
    runs = 0;
    const auto guarded = [](Object* object, void* userData) {
        Record(object, userData);
        // Cancelling the object's calls after ten runs stops a run that would otherwise repeat
        // without end.
        if (++runs > 10)   // ends a runaway run
            GetDelayedCallManager()->CancelDelayedCallsOfObject(object->GetInstanceID());
    };
    m_Time->SetTime(1.0e6);
    Queue("a", 0.1f, kRunAfterUpdate, 0.001f, guarded);
    Queue("b", 0.1f, kRunAfterUpdate, 0.001f, guarded);
    m_Time->SetTime(1.0e6 + 1.0);
    // Each run logs a then b exactly once.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_Calls->RunDelayedCalls(kRunAfterUpdate);
        EXPECT_EQ(TakeLog(), (Log{"a", "b"}));
    }
    // Both repeating calls are still queued, so the guard never fired.
    EXPECT_EQ(m_Calls->GetCallCount(), 2u);
}

TEST_F(DelayedCallManagerTests, RepeatingNextFrameCallsRunOncePerFrame)
{
    // A negative repeat rate combined with kWaitForNextFrame repeats once per frame.
    Queue("each frame", 0.0f, kRunAfterUpdate | kWaitForNextFrame, -1.0f);
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_TRUE(TakeLog().empty());
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        NextFrame(0.02);
        m_Calls->RunDelayedCalls(kRunStartOfFrame);
        m_Calls->RunDelayedCalls(kRunAfterUpdate);
        m_Calls->RunDelayedCalls(kRunAfterUpdate);
        // Only one line per frame, even though each frame holds two update runs.
        EXPECT_EQ(TakeLog(), (Log{"each frame"}));
    }
}

TEST_F(DelayedCallManagerTests, CallsOfDestroyedObjectsAreDroppedWithTheirCleanup)
{
    Queue("orphan", 0.0f, kRunAfterUpdate);
    // The target is destroyed while the call is still queued.
    m_Target.Destroy();
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    // The callback is skipped but the cleanup still runs, and the call is removed.
    EXPECT_EQ(TakeLog(), (Log{"cleanup orphan"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTests, ACallbackMayCancelItselfAndTheCallsAfterIt)
{
    const auto cancelAll = [](Object* object, void* userData) {
        Record(object, userData);
        GetDelayedCallManager()->CancelDelayedCallsOfObject(object->GetInstanceID());
    };
    Queue("canceller", 0.0f, kRunAfterUpdate, 0.5f, cancelAll);   // repeating: its copy is cancelled too
    Queue("next", 0.0f, kRunAfterUpdate);
    Queue("last", 0.0f, kRunAfterUpdate);
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    // Cancelling from inside the callback cleans up the later calls and the canceller's own
    // repeating copy, whose cleanup comes last; neither later callback runs.
    EXPECT_EQ(TakeLog(), (Log{"canceller", "cleanup next", "cleanup last", "cleanup canceller"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallManagerTests, CancelsPickCallsByCallbackAndUserData)
{
    const DelayedCallback other = [](Object* object, void* userData) { Record(object, userData); };
    Queue("a", 1.0f, kRunAfterUpdate);
    Queue("b", 1.0f, kRunAfterUpdate, 0.0f, other);
    Queue("c", 1.0f, kRunAfterUpdate);

    // Matches a call whose user-data string equals the data passed to the cancel.
    const DelayedCallMatch isC = [](void* callData, void* data) {
        return std::string(static_cast<const char*>(callData)) == static_cast<const char*>(data);
    };
    // Restricted to Record and to user data "c", so "a", which shares the callback, stays queued.
    m_Calls->CancelDelayedCallsOfObjectAndCallback(m_Target->GetInstanceID(), &Record, isC, const_cast<char*>("c"));
    EXPECT_EQ(TakeLog(), (Log{"cleanup c"}));
    // With the other callback and null data only "b" goes.
    m_Calls->CancelDelayedCalls(m_Target->GetInstanceID(), other, nullptr);
    EXPECT_EQ(TakeLog(), (Log{"cleanup b"}));
    // An instance ID that is not the target's cancels nothing.
    m_Calls->CancelDelayedCalls(m_Target->GetInstanceID() + 2, &Record, nullptr);   // another object
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    // With no match function, every remaining Record call of the object goes, leaving only "a" to
    // clean up.
    m_Calls->CancelDelayedCallsOfObjectAndCallback(m_Target->GetInstanceID(), &Record, nullptr, nullptr);
    EXPECT_EQ(TakeLog(), (Log{"cleanup a"}));
}

TEST_F(DelayedCallManagerTests, DestroyingTheManagerCleansUpEveryCallWithUserData)
{
    Queue("pending", 5.0f, kRunAfterUpdate);
    // This call has null user data, and no line for it appears in the log.
    m_Calls->QueueDelayedCall(&Record, m_Target.Get(), 5.0f, nullptr, 0.0f, &Cleanup, kRunAfterUpdate);
    // Destroying the manager runs the cleanup of the pending call that has user data.
    m_Calls.Destroy();
    EXPECT_EQ(TakeLog(), (Log{"cleanup pending"}));
    // Destroying the manager also empties its global slot.
    EXPECT_EQ(GetDelayedCallManager(), nullptr);
}

TEST_F(DelayedCallManagerTests, ManyCallsReuseThePooledNodes)
{
    for (int round = 0; round < 3; ++round) {
        // Delays of 0 to 6 s, so the calls are spread over seven due times; none is due within
        // this test.
        for (int i = 0; i < 5000; ++i)
            m_Calls->QueueDelayedCall(&Record, m_Target.Get(), static_cast<float>(i % 7), nullptr, 0.0f, nullptr,
                                      kRunEndOfFrame);
        EXPECT_EQ(m_Calls->GetCallCount(), 5000u);
        // ClearAll empties the manager between rounds; each round is queued again from empty.
        m_Calls->ClearAll();
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    }
}

// ---- Delayed destruction ----

using ScheduleDestroyObjectTests = DelayedCallManagerTests;
using Testing::ScopedGameObject;

// An object counts as existing while its instance ID is still found in the registry.
bool Exists(InstanceID instanceID)
{
    return FindObjectInRegistry(instanceID) != nullptr;
}

// Scheduled destruction runs only in fixed-step and update runs; the start-of-frame and
// end-of-frame runs leave both the object and the call in place.
TEST_F(ScheduleDestroyObjectTests, DueObjectsGoInTheRunsAfterAFixedStepOrAnUpdateOnly)
{
    struct PhaseCase {
        const char* name;
        int32_t runMode;
        bool destroyed;
    };
    const PhaseCase cases[] = {
        {"after a fixed step", kRunAfterFixedStep, true},
        {"after an update", kRunAfterUpdate, true},
        {"at the start of the frame", kRunStartOfFrame, false},
        {"at the end of the frame", kRunEndOfFrame, false},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGameObject doomed("Doomed");
        ScheduleDestroyObject(doomed.Get(), 0.0f);
        EXPECT_EQ(m_Calls->GetCallCount(), 1u);
        m_Calls->RunDelayedCalls(c.runMode);
        EXPECT_EQ(Exists(doomed.GetInstanceID()), !c.destroyed);
        EXPECT_EQ(m_Calls->GetCallCount(), c.destroyed ? 0u : 1u);
        // Clears the call that did not run, so the next case starts empty; the scoped object
        // destroys the survivor.
        m_Calls->ClearAll();
    }
}

TEST_F(ScheduleDestroyObjectTests, TheHierarchyGoesOnceTheDelayHasPassed)
{
    ScopedGameObject parent("Parent");
    GameObject& child = CreateGameObjectWithComponents("Child", {"Transform"});
    // Parenting the child's transform to the parent's makes it part of the parent's hierarchy.
    child.GetTransformPtr()->ReparentTransform(parent->GetTransformPtr(), false);
    const InstanceID childID = child.GetInstanceID();

    ScheduleDestroyObject(parent.Get(), 0.5f);
    m_Calls->RunDelayedCalls(kRunAfterFixedStep);   // queued in an earlier run: only the delay holds it
    NextFrame(0.3);
    m_Calls->RunDelayedCalls(kRunAfterFixedStep);
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    // At 0.3 s the 0.5 s delay has not passed, in either kind of run.
    EXPECT_TRUE(Exists(parent.GetInstanceID()));
    EXPECT_TRUE(Exists(childID));

    NextFrame(0.3);
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    // At 0.6 s the parent goes, and its child goes with it.
    EXPECT_FALSE(Exists(parent.GetInstanceID()));
    EXPECT_FALSE(Exists(childID));
}

TEST_F(ScheduleDestroyObjectTests, AnObjectAlreadyGoneIsSkippedQuietly)
{
    ScopedGameObject first("First");
    ScopedGameObject second("Second");
    ScheduleDestroyObject(first.Get(), 0.0f);
    // Scheduling the same object twice queues two calls; the second finds it already gone.
    ScheduleDestroyObject(first.Get(), 0.0f);   // destroyed by the first call when its turn comes
    ScheduleDestroyObject(second.Get(), 0.0f);
    // The second object is destroyed before its call runs.
    DestroyObjectImmediately(second.Get());

    Testing::ConsoleCapture capture;
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_FALSE(Exists(first.GetInstanceID()));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    // Calls for objects already destroyed are dropped without any console report.
    EXPECT_TRUE(capture.Reports().empty()) << capture.Text();
}

TEST_F(ScheduleDestroyObjectTests, ANullObjectQueuesACallForNoObject)
{
    Testing::ConsoleCapture capture;
    // A null object is queued under instance ID 0.
    ScheduleDestroyObject(nullptr, 0.0f);
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    // Which is why cancelling by ID 0 removes it.
    m_Calls->CancelDelayedCallsOfObject(0);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);

    ScheduleDestroyObject(nullptr, 0.0f);
    // Running it does nothing and reports nothing.
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    EXPECT_TRUE(capture.Reports().empty()) << capture.Text();
}

TEST_F(ScheduleDestroyObjectTests, TheComponentRemovalCheckStillApplies)
{
    ScopedGameObject jointed("Jointed", {"HingeJoint"});
    // The Rigidbody is scheduled for destruction although the HingeJoint depends on it.
    ScheduleDestroyObject(jointed->QueryComponent<Rigidbody>(), 0.0f);
    Testing::ConsoleCapture capture;
    m_Calls->RunDelayedCalls(kRunAfterUpdate);
    EXPECT_NE(jointed->QueryComponent<Rigidbody>(), nullptr);
    // The dependency check refuses the removal at run time, leaving the Rigidbody in place with a
    // console report.
    EXPECT_TRUE(capture.Contains("Can't remove Rigidbody because HingeJoint depends on it"));
}

TEST_F(ScheduleDestroyObjectTests, WithoutAManagerNothingIsScheduled)
{
    ScopedGameObject kept("Kept");
    // Emptying the manager slot leaves m_Calls alive but out of ScheduleDestroyObject's reach.
    SetManagerByIndex(kDelayedCallManagerSlot, nullptr);
    Testing::ConsoleCapture capture;
    ScheduleDestroyObject(kept.Get(), 0.0f);
    EXPECT_TRUE(capture.Contains("No delayed-call manager: the object's destruction is not scheduled"));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    // The object survives, and the fixture's manager holds no call for it.
    EXPECT_TRUE(Exists(kept.GetInstanceID()));
}

} // namespace
} // namespace Velto
