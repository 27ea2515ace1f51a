/*
 * Tests Thread by starting entry functions that share a Handshake or QuitPoll with the test.
 * Semaphores order the two threads, an atomic carries a value back, and ConsoleCapture checks that
 * normal use logs nothing. The tests cover joining, quit requests, the report for a thread
 * destroyed without WaitForExit, the mapping from priority classes to scheduler priorities, and
 * when a class set with SetPriority takes effect.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Support/ConsoleCapture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sched.h>

using namespace Velto;
using Velto::Testing::ConsoleCapture;

namespace {

// Shared between a test and the entry function of the thread it starts.
struct Handshake {
    Semaphore started;
    Semaphore go;
    std::atomic<int> value{0};
    // Written by the entry thread and read only after WaitForExit has joined it.
    ThreadID threadID = 0;
};

void* RecordAndReturn(void* data)
{
    Handshake* handshake = static_cast<Handshake*>(data);
    handshake->threadID = CurrentThreadID();
    handshake->value.store(42);
    return nullptr;
}

// Reads its own scheduling priority first thing, then stays until the test
// says go.
void* ReadOwnPriority(void* data)
{
    Handshake* handshake = static_cast<Handshake*>(data);
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    handshake->value.store(param.sched_priority);
    // Blocks until the test posts go, so the thread stays alive while the test calls GetPriority
    // and SetPriority on it.
    handshake->go.Wait();
    return nullptr;
}

} // namespace

TEST(ThreadTests, NeverStartedThreadIsIdleAndQuiet)
{
    ConsoleCapture capture;
    {
        Thread thread;
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    }
    EXPECT_EQ(capture.Text(), "");
}

TEST(ThreadTests, RunsTheEntryWithItsDataAndJoins)
{
    ConsoleCapture capture;
    Handshake handshake;
    {
        Thread thread;
        thread.Run(&RecordAndReturn, &handshake, 256 * 1024, 3);
        // Reports the last argument passed to Run, 3.
        EXPECT_EQ(thread.GetProcessor(), 3);
        thread.WaitForExit();
        EXPECT_FALSE(thread.IsRunning());
    }
    EXPECT_EQ(handshake.value.load(), 42);
    // The recorded ID is not the test thread's, so the entry ran on the new thread.
    EXPECT_FALSE(IsCurrentThread(handshake.threadID));
    EXPECT_EQ(capture.Text(), "");
}

namespace {
struct QuitPoll {
    // Kept in the same struct as the counters so the entry function can ask its own Thread whether
    // a quit was requested.
    Thread thread;
    Semaphore started;
    std::atomic<int> polls{0};
};

void* PollQuit(void* data)
{
    QuitPoll* poll = static_cast<QuitPoll*>(data);
    poll->started.Post();
    while (!poll->thread.IsQuitRequested())
        poll->polls.fetch_add(1);
    return nullptr;
}
} // namespace

TEST(ThreadTests, WaitForExitCanAskTheEntryToQuit)
{
    QuitPoll poll;
    poll.thread.Run(&PollQuit, &poll);
    // Ensures the entry is already polling before IsRunning is checked.
    ASSERT_TRUE(poll.started.Wait());
    EXPECT_TRUE(poll.thread.IsRunning());
    // Passing true requests a quit before joining; without it, PollQuit's loop never ends and the
    // join would block.
    poll.thread.WaitForExit(true);
    EXPECT_TRUE(poll.thread.IsQuitRequested());
    EXPECT_FALSE(poll.thread.IsRunning());
}

TEST(ThreadTests, DestroyingAnUnjoinedThreadIsReported)
{
    ConsoleCapture capture;
    Handshake handshake;
    {
        Thread thread;
        thread.Run(&RecordAndReturn, &handshake);
        // Spins until the entry has returned, so the report below comes from destroying a finished
        // but unjoined thread.
        while (thread.IsRunning())
            sched_yield();
        // Destroyed without WaitForExit: the handle is still held. The
        // finished thread stays unjoined for the rest of the test process.
    }
    EXPECT_TRUE(capture.Contains("***Thread was not cleaned up!***"));
}

struct PriorityClassCase {
    int priorityClass;
    int expected;   // with minimum 1, default 50, maximum 99
};

TEST(ThreadTests, PriorityForEachClass)
{
    // With minimum 1, default 50 and maximum 99, low gives the minimum, below-normal gives 25,
    // normal gives the default and high gives the maximum. The values 3 and -1 fall back to the
    // minimum.
    const PriorityClassCase cases[] = {
        {kLowPriority, 1}, {kBelowNormalPriority, 25}, {kNormalPriority, 50}, {kHighPriority, 99}, {3, 1}, {-1, 1},
    };
    for (const PriorityClassCase& c : cases) {
        SCOPED_TRACE(c.priorityClass);
        EXPECT_EQ(Thread::PriorityForClass(c.priorityClass, 1, 50, 99), c.expected);
    }
    // With default 5 the below-normal priority is 2, not 2.5, so the result is truncated.
    EXPECT_EQ(Thread::PriorityForClass(kBelowNormalPriority, 0, 5, 10), 2) << "integer halving";
}

TEST(ThreadTests, PriorityClassSetBeforeRunIsKeptAndApplied)
{
    const int classes[] = {kHighPriority, kLowPriority, kBelowNormalPriority};
    for (const int priorityClass : classes) {
        SCOPED_TRACE(priorityClass);
        ConsoleCapture capture;
        Handshake handshake;
        // A value no priority takes; if the entry never stored its priority, the comparison below
        // fails.
        handshake.value.store(-1000);
        Thread thread;
        thread.SetPriority(priorityClass);
        EXPECT_EQ(thread.GetPriority(), priorityClass);
        thread.Run(&ReadOwnPriority, &handshake);
        EXPECT_EQ(thread.GetPriority(), priorityClass) << "the class survives Run";
        handshake.go.Post();
        thread.WaitForExit();

        int policy = 0;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        // The expected value uses the test thread's policy limits as minimum and maximum and its
        // current priority as the default.
        const int expected = Thread::PriorityForClass(priorityClass, sched_get_priority_min(policy),
                                                      param.sched_priority, sched_get_priority_max(policy));
        EXPECT_EQ(handshake.value.load(), expected) << "applied before the entry function ran";
        EXPECT_EQ(capture.Text(), "");
    }
}

TEST(ThreadTests, SetPriorityOnARunningThreadStoresTheClass)
{
    ConsoleCapture capture;
    Handshake handshake;
    Thread thread;
    thread.Run(&ReadOwnPriority, &handshake);
    // The thread is blocked on go while both calls run; the empty capture shows that neither
    // logged an error.
    thread.SetPriority(kHighPriority);
    EXPECT_EQ(thread.GetPriority(), kHighPriority);
    thread.SetPriority(kBelowNormalPriority);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    handshake.go.Post();
    thread.WaitForExit();
    EXPECT_EQ(capture.Text(), "");
}
