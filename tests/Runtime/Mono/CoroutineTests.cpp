/*
 * Checks when coroutines run, by stepping whole frames of a ScriptBehaviourTest and comparing
 * trace lines. The scripts write their own lines, and the frame loop writes bracketed pass markers
 * ([frame], [fixed], [physics], [update], [late], [end]). The tests cover which pass a yield
 * resumes in, one coroutine waiting for another, refused starts, and stopping on deactivation or
 * destruction. They also cover asynchronous operations, whose completion is delivered through the
 * fixture's m_Integrate hook, and finalizer releases, which queue on any thread and run only when
 * the main thread drains them. TestOperation, g_Completing and CompleteOperation let a test finish
 * an operation at a frame of its choosing: set g_Completing, install the hook, then step a frame.
 */
#include "BehaviourTestSupport.h"

#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Support/ConsoleCapture.h"

#include <gmock/gmock.h>

#include <thread>

namespace Velto::Testing {

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using CoroutineTests = ScriptBehaviourTest;

// An operation the test completes by hand.
class TestOperation final : public AsyncOperation {
public:
    // Reports only the flag the test sets; GetProgress below jumps straight from 0 to 1 with it,
    // with no partial progress.
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    // Starts false, so a freshly created operation is pending until the test or CompleteOperation
    // sets it.
    bool done = false;
};

// The operation the next integration pass completes; null means there is nothing to complete.
TestOperation* g_Completing = nullptr;

// Completes g_Completing at the frame's integration point, as the preload
// manager does with a finished load.
void CompleteOperation()
{
    // Returning early keeps the hook harmless in frames where no operation is pending.
    if (g_Completing == nullptr)
        return;
    g_Completing->done = true;
    // done is set before the callback so that a waiter which checks IsDone from inside the
    // callback already sees a finished operation.
    g_Completing->InvokeCompletionCallback();
    // Clearing the pointer makes each assignment complete at most once, even though m_Integrate
    // stays installed for later frames.
    g_Completing = nullptr;
}

// Flattens the expected lines of several frames into one list in order, e.g. {{"a"}, {"b", "c"}}
// gives {"a", "b", "c"}.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> frames)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& frame : frames)
        all.insert(all.end(), frame.begin(), frame.end());
    return all;
}

// ---- What a yield continues after ----

struct YieldCase {
    // Used both as the SCOPED_TRACE label and as the value written to the script's s_Kind static,
    // which picks what the script yields.
    const char* kind;
    // The trace of the frames after the coroutine began (the first frame
    // included when it began in it).
    std::vector<std::string> trace;
};

// StartYields logs "start 1", yields the object named by s_Kind, then logs "start 2"; the expected
// trace pins the pass in which "start 2" appears.
TEST_F(CoroutineTests, CoroutineStartResumesInThePassItsYieldNames)
{
    // Start runs right after the [frame] marker of the first frame, ahead of the fixed step.
    const std::vector<std::string> firstFrame = {"[frame]", "start 1", "[fixed]", "[physics]", "[update]", "[late]",
                                                 "[end]"};
    const YieldCase cases[] = {
        // Null (and any other object, and zero seconds) resume after the
        // Update pass of the next frame, never in the frame of the yield.
        {"null", Concat({firstFrame, {"[frame]", "[fixed]", "[physics]", "[update]", "start 2", "[late]", "[end]"}})},
        {"other object",
         Concat({firstFrame, {"[frame]", "[fixed]", "[physics]", "[update]", "start 2", "[late]", "[end]"}})},
        {"zero seconds",
         Concat({firstFrame, {"[frame]", "[fixed]", "[physics]", "[update]", "start 2", "[late]", "[end]"}})},
        // Half a second of game time: two frames of 0.25 s.
        {"seconds", Concat({firstFrame,
                            {"[frame]", "[fixed]", "[physics]", "[update]", "[late]", "[end]"},
                            {"[frame]", "[fixed]", "[physics]", "[update]", "start 2", "[late]", "[end]"}})},
        {"fixed", {"[frame]", "start 1", "[fixed]", "[physics]", "start 2", "[update]", "[late]", "[end]"}},
        {"end of frame", {"[frame]", "start 1", "[fixed]", "[physics]", "[update]", "[late]", "[end]", "start 2"}},
    };
    // Each case gets a fresh object, so s_Kind must be set before AddScript for the script's Start
    // to see the new value.
    for (const YieldCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SetStaticString("StartYields", "s_Kind", c.kind);
        GameObject& gameObject = NewGameObject("Y");
        AddScript(gameObject, "StartYields");
        // Three frames cover the longest case, seconds, whose "start 2" lands in the third frame.
        Frames(3);
        std::vector<std::string> trace = TakeTrace();
        // Cuts the trace to the expected length so later frames, which differ in length between
        // cases, are not compared; a shorter trace is padded with empty strings, which then fail
        // the match.
        trace.resize(c.trace.size());
        EXPECT_THAT(trace, ElementsAreArray(c.trace));
        // Destroying the object ends its coroutines so they add nothing to the next case's trace.
        DestroyObjectImmediately(&gameObject);
    }
}

// A WaitForFixedUpdate yielded from FixedUpdate itself resumes after [physics] of the same step
// ("run 2"), not in a later frame.
TEST_F(CoroutineTests, WaitForFixedUpdateFromFixedUpdateResumesInTheSameStep)
{
    SetStaticString("PhaseYields", "s_Kind", "fixed");
    SetStaticString("PhaseYields", "s_Phase", "FixedUpdate");
    GameObject& gameObject = NewGameObject("F");
    AddScript(gameObject, "PhaseYields");
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "[fixed]", "FixedUpdate", "run 1", "[physics]", "run 2",
                                         "[update]", "[late]", "[end]"));
}

TEST_F(CoroutineTests, YieldsFromUpdateResumeInThePassTheyName)
{
    // The coroutine is started from Update, so "run 1" follows the "Update" line of the first
    // frame.
    const std::vector<std::string> firstFrame = {"[frame]", "[fixed]", "[physics]", "[update]", "Update", "run 1"};
    const YieldCase cases[] = {
        {"null", Concat({firstFrame,
                         {"[late]", "[end]", "[frame]", "[fixed]", "[physics]", "[update]", "Update", "run 2"}})},
        // After the next fixed step, which is in a later frame.
        {"fixed", Concat({firstFrame,
                          {"[late]", "[end]", "[frame]", "[fixed]", "[physics]", "run 2", "[update]", "Update"}})},
        // The same frame, after rendering.
        {"end of frame", Concat({firstFrame, {"[late]", "[end]", "run 2", "[frame]"}})},
    };
    for (const YieldCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SetStaticString("PhaseYields", "s_Kind", c.kind);
        SetStaticString("PhaseYields", "s_Phase", "Update");
        GameObject& gameObject = NewGameObject("U");
        AddScript(gameObject, "PhaseYields");
        // Two frames are enough here: every case resumes in the first or second frame.
        Frames(2);
        std::vector<std::string> trace = TakeTrace();
        trace.resize(c.trace.size());
        EXPECT_THAT(trace, ElementsAreArray(c.trace));
        DestroyObjectImmediately(&gameObject);
    }
}

// ---- Waiting for coroutines ----

TEST_F(CoroutineTests, CoroutineWaitingForAnotherResumesWhenItFinishes)
{
    GameObject& gameObject = NewGameObject("W");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    Frame();
    TakeTrace();
    // Started outside a frame, both coroutines run synchronously to their first yield: outer
    // starts inner, and inner yields first.
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForOther"), nullptr);
    EXPECT_THAT(TakeTrace(), ElementsAre("outer 1", "inner 1"));
    Frame();
    // When inner finishes in the update pass, the waiting outer resumes right after it, within the
    // same pass.
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "[fixed]", "[physics]", "[update]", "inner 2", "outer 2",
                                         "[late]", "[end]"));
}

TEST_F(CoroutineTests, OnlyOneCoroutineMayWaitForAnother)
{
    GameObject& gameObject = NewGameObject("W");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    ConsoleCapture capture;
    // The second wait on the same coroutine is refused with one console report, raised during this
    // call.
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitTwice"), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Another coroutine is already waiting for this coroutine!\nCurrently only "
                                            "one coroutine can wait for another coroutine!");
    Frames(2);
    // Only the early waiter resumes after "shared" ends; the refused yield adds no line in either
    // frame, which is why the second frame holds only markers.
    EXPECT_THAT(TakeTrace(), ElementsAre("shared 1", "early waiter 1", "[frame]", "[fixed]", "[physics]", "[update]",
                                         "shared 2", "early waiter 2", "[late]", "[end]", "[frame]", "[fixed]",
                                         "[physics]", "[update]", "[late]", "[end]"));
}

TEST_F(CoroutineTests, FinishedCoroutineYieldedLaterContinuesAtOnce)
{
    GameObject& gameObject = NewGameObject("W");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    Frame();
    TakeTrace();
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForFinished"), nullptr);
    Frames(3);
    const std::vector<std::string> trace = TakeTrace();
    // The comparison of std::string elements with the literal goes through operator== between
    // std::string and const char*.
    const auto before = std::find(trace.begin(), trace.end(), "before finished");
    ASSERT_NE(before, trace.end());
    // Guards the dereference below when "before finished" is the last line.
    ASSERT_NE(before + 1, trace.end());
    // Yielding an already finished coroutine continues at once, with no pass marker between the
    // two lines.
    EXPECT_EQ(*(before + 1), "after finished");
}

TEST_F(CoroutineTests, CoroutineWaitingForOneThatThrowsIsNeverResumed)
{
    GameObject& gameObject = NewGameObject("W");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    ConsoleCapture capture;
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForThrowing"), nullptr);
    Frames(3);
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_THAT(trace, testing::Contains("waits for throwing"));
    EXPECT_THAT(trace, testing::Not(testing::Contains("resumed after throwing")));
    // The inner coroutine's exception is reported exactly once, as an exception log; the waiter
    // stays suspended.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeException);
    EXPECT_EQ(capture.Reports()[0].message, "InvalidOperationException: coroutine failed");
}

// ---- Starting ----

TEST_F(CoroutineTests, StartCoroutineGivesNullForOneThatEndsInItsFirstStep)
{
    GameObject& gameObject = NewGameObject("W");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    const int before = Coroutine::GetLiveCount();
    MonoObject* result = behaviour.InvokeMethodOrCoroutine(Method(behaviour, "StartFinishing"), nullptr);
    // The script returns a managed string describing what StartCoroutine gave back; a coroutine
    // that ends in its first step yields null.
    EXPECT_EQ(ManagedStringToString(reinterpret_cast<MonoString*>(result)), "null");
    // No Coroutine object outlives the call, so the live count is unchanged.
    EXPECT_EQ(Coroutine::GetLiveCount(), before);
    EXPECT_THAT(TakeTrace(), ElementsAre("finishes"));
}

TEST_F(CoroutineTests, StartCoroutineRefusesInactiveGameObjectsAndNullEnumerators)
{
    GameObject& gameObject = NewGameObject("Off", false);
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    ConsoleCapture capture;
    // Starting on an inactive object returns null and logs one report naming the object.
    MonoObject* result = behaviour.InvokeMethodOrCoroutine(Method(behaviour, "StartOnInactive"), nullptr);
    EXPECT_EQ(ManagedStringToString(reinterpret_cast<MonoString*>(result)), "null");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Coroutine couldn't be started because the the game object 'Off' is "
                                            "inactive!");
    // Activated first, so that the second refusal comes from the null enumerator alone.
    gameObject.Activate();
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "StartWithoutEnumerator"), nullptr);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[1].message, "NullReferenceException");
}

// ---- Stopping ----

TEST_F(CoroutineTests, DeactivationStopsCoroutinesAndDisablingDoesNot)
{
    GameObject& gameObject = NewGameObject("C");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    // The managed string "count" is passed as the argument of the script method.
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "StartCounting"), reinterpret_cast<MonoObject*>(
                                                                              CreateManagedString("count")));
    // Disabling only the behaviour leaves its coroutines running, as "count 2" shows after the
    // next frame.
    behaviour.SetEnabled(false);
    Frame();
    EXPECT_THAT(TakeTrace(), testing::Contains("count 2"));
    // Objects kept across a level load keep their coroutines.
    gameObject.Deactivate(kLevelUnload);
    gameObject.Activate();
    Frame();
    EXPECT_THAT(TakeTrace(), testing::Contains("count 3"));
    // A plain deactivation, unlike kLevelUnload above, stops every coroutine: the next two frames
    // hold only markers and the behaviour's list is empty.
    gameObject.Deactivate(kSetInactive);
    gameObject.Activate();
    Frames(2);
    EXPECT_THAT(TakeTrace(), ElementsAreArray(Concat({{"[frame]", "[fixed]", "[physics]", "[update]", "[late]",
                                                       "[end]"},
                                                      {"[frame]", "[fixed]", "[physics]", "[update]", "[late]",
                                                       "[end]"}})));
    EXPECT_TRUE(behaviour.GetCoroutines().IsEmpty());
}

TEST_F(CoroutineTests, DestroyedOwnerDropsItsContinuations)
{
    GameObject& gameObject = NewGameObject("C");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "Counts"), reinterpret_cast<MonoObject*>(
                                                                       CreateManagedString("count")));
    // The running coroutine keeps at least one Coroutine alive before destruction.
    EXPECT_GT(Coroutine::GetLiveCount(), 0);
    DestroyObjectImmediately(&gameObject);
    EXPECT_EQ(Coroutine::GetLiveCount(), 0);
    // Its pending resumptions are also gone from the delayed-call manager, which holds no calls
    // afterwards.
    EXPECT_EQ(GetDelayedCallManager()->GetCallCount(), 0u);
}

// ---- Asynchronous operations ----

TEST_F(CoroutineTests, CoroutineWaitingForAnOperationResumesWhenItCompletes)
{
    GameObject& gameObject = NewGameObject("A");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    Frame();
    TakeTrace();
    TestOperation* operation = new TestOperation;
    MonoObject* handle = CreateManagedAsyncOperation(operation);
    ASSERT_NE(handle, nullptr);
    // Two references: the one from new and the one held by the managed handle.
    EXPECT_EQ(operation->GetRefCount(), 2);
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForOperation"), handle);
    EXPECT_TRUE(operation->HasCompletionCallback());
    // The waiting coroutine registers the completion callback and takes a third reference.
    EXPECT_EQ(operation->GetRefCount(), 3);

    // A second coroutine yielding the same operation is refused and goes on next frame.
    ConsoleCapture capture;
    // The same handle yielded again is refused; that coroutine then carries on as if it had
    // yielded null.
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForOperation"), handle);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "This asynchronous operation is already being yielded from another "
                                            "coroutine. An asynchronous operation can only be yielded once.");
    Frame();
    // Both coroutines log "operation 1" at once; only the refused one resumes in this frame's
    // update pass, while the first keeps waiting.
    EXPECT_THAT(TakeTrace(), ElementsAre("operation 1", "operation 1", "[frame]", "[fixed]", "[physics]", "[update]",
                                         "operation 2", "[late]", "[end]"));

    // Completion arrives with the integration of finished loads.
    g_Completing = operation;
    // The fixture calls m_Integrate at the start of the frame, which is why "operation 2" comes
    // right after [frame].
    m_Integrate = &CompleteOperation;
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("[frame]", "operation 2", "[fixed]", "[physics]", "[update]", "[late]",
                                         "[end]"));
    EXPECT_FALSE(operation->HasCompletionCallback());
    // Completion removes the callback and drops the waiter's reference, leaving the new and handle
    // references.
    EXPECT_EQ(operation->GetRefCount(), 2);

    // A done operation continues like null.
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForOperation"), handle);
    Frame();
    EXPECT_THAT(TakeTrace(), ElementsAre("operation 1", "[frame]", "[fixed]", "[physics]", "[update]",
                                         "operation 2", "[late]", "[end]"));
    // Drops the reference from new; the handle's reference remains with the managed side.
    operation->Release();
}

TEST_F(CoroutineTests, StoppedWaiterDetachesFromTheOperation)
{
    GameObject& gameObject = NewGameObject("A");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    TestOperation* operation = new TestOperation;
    MonoObject* handle = CreateManagedAsyncOperation(operation);
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForOperation"), handle);
    // As above: the new reference, the handle and the waiting coroutine.
    EXPECT_EQ(operation->GetRefCount(), 3);
    DestroyObjectImmediately(&gameObject);
    // Destroying the owner stops the waiter, unregisters its callback and returns its reference.
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(operation->GetRefCount(), 2);
    operation->done = true;
    operation->InvokeCompletionCallback();
    // Invoking the callback after the stop resumes nothing; only the line logged when the
    // coroutine started remains.
    EXPECT_THAT(TakeTrace(), ElementsAre("operation 1"));
    operation->Release();
}

// ---- Finalizers ----

// Makes a managed handle of the operation and drops it. A call of its own, so
// that no copy of the handle is left in this test's frame, where the
// collector, which scans stacks conservatively, would keep it alive.
[[gnu::noinline]] void DropManagedHandleOf(TestOperation* operation)
{
    // The returned handle is discarded at once, so only the collector will release the reference
    // it holds.
    CreateManagedAsyncOperation(operation);
}

TEST_F(CoroutineTests, FinalizedHandlesAreReleasedOnTheMainThread)
{
    // A coroutine handle the script drops, and an operation handle nobody holds.
    GameObject& gameObject = NewGameObject("F");
    MonoBehaviour& behaviour = AddScript(gameObject, "CoroutineWaits");
    behaviour.InvokeMethodOrCoroutine(Method(behaviour, "WaitForFinished"), nullptr);
    TestOperation* operation = new TestOperation;
    DropManagedHandleOf(operation);
    // The frames let the script's coroutine run on while the operation handle stays unreachable.
    Frames(4);
    // The extra reference keeps the operation alive past the handle's release, so the count can be
    // read at the end; it is returned by the last Release below.
    operation->Retain();
    // Draining releases queued so far makes the count read below cover only this collection.
    ProcessFinalizerReleases();
    // Releases from the finalizer thread wait in the queue until the next pass.
    CollectGarbage();
    const int queued = GetQueuedFinalizerReleaseCount();
    EXPECT_GT(queued, 0);
    // The frame drains the queue on the main thread.
    Frame();
    EXPECT_EQ(GetQueuedFinalizerReleaseCount(), 0);
    // A stale word on some stack can still hold the handle through one
    // collection (the sanitizers keep frames longer); a later one frees it.
    for (int collection = 0; collection < 5 && operation->GetRefCount() > 2; ++collection) {
        CollectGarbage();
        Frame();
    }
    // Two references remain: the one from new and the Retain above.
    EXPECT_EQ(operation->GetRefCount(), 2);
    operation->Release();
    operation->Release();
}

TEST_F(CoroutineTests, ReleasesQueuedFromAnotherThreadRunOnTheMainThread)
{
    // Static so the captureless lambda, passed as a plain function pointer, can reach it.
    static std::vector<std::thread::id> ranOn;
    ranOn.clear();
    std::thread other([] {
        QueueFinalizerRelease([](void*) { ranOn.push_back(std::this_thread::get_id()); }, nullptr);
    });
    other.join();
    // Queuing from another thread runs nothing by itself.
    EXPECT_TRUE(ranOn.empty());
    ProcessFinalizerReleases();
    // The release runs once, on the thread that drains the queue.
    EXPECT_THAT(ranOn, ElementsAre(std::this_thread::get_id()));
}

} // namespace

} // namespace Velto::Testing
