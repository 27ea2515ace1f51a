/*
 * Tests Semaphore by replacing the C library's sem_init, sem_wait, sem_post and sem_destroy with
 * pass-through versions that can fail on demand. A test queues errno values in its own thread's
 * t_InjectedErrors entry; each replaced call takes the front one, if any, and fails with it, and
 * otherwise forwards to the next definition found through dlsym. Counters around the real sem_wait
 * let a test see retries after signals. The tests check that waits survive interruptions, that
 * other failures are logged with their errno, and that a semaphore which failed to open never
 * reaches the C library again.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Support/ConsoleCapture.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <deque>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <thread>

using namespace Velto;
using Velto::Testing::ConsoleCapture;

// ---- Replacements of the C library's semaphore calls ----
// Each passes through to the C library unless the calling thread queued an
// error for it; an injected error fails that one call with that errno.

namespace {

enum SemCall { kSemInit, kSemWait, kSemPost, kSemDestroy, kSemCallCount };

// Thread-local, so errors queued by a test apply only to calls on that thread and never to helper
// threads; there is one queue per SemCall, indexed by the enum.
thread_local std::deque<int> t_InjectedErrors[kSemCallCount];

// Calls of the real sem_wait, and how many of them a signal interrupted.
std::atomic<int> g_RealWaits{0};
std::atomic<int> g_RealWaitsInterrupted{0};

// Consumes one queued error: sets errno to it and returns true, so the caller returns -1 without
// making the real call. With an empty queue, errno is left alone.
bool TakeInjectedError(SemCall call)
{
    std::deque<int>& errors = t_InjectedErrors[call];
    if (errors.empty())
        return false;
    errno = errors.front();
    errors.pop_front();
    return true;
}

template <typename Function>
Function Real(const char* name)
{
    // RTLD_NEXT skips this file's definitions and finds the next one in lookup order, the C
    // library's, so each replacement can forward to it.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int sem_init(sem_t* semaphore, int shared, unsigned int value)
{
    // Resolved once per function, on its first call, and kept in a function-local static.
    static const auto real = Real<int (*)(sem_t*, int, unsigned int)>("sem_init");
    if (TakeInjectedError(kSemInit))
        return -1;
    return real(semaphore, shared, value);
}

extern "C" int sem_wait(sem_t* semaphore)
{
    static const auto real = Real<int (*)(sem_t*)>("sem_wait");
    if (TakeInjectedError(kSemWait))
        return -1;
    // Counted before the real call, so a wait that is retried after an interruption adds one more
    // here.
    g_RealWaits.fetch_add(1);
    const int result = real(semaphore);
    // errno is read only on failure; EINTR means a signal cut the wait short.
    if (result != 0 && errno == EINTR)
        g_RealWaitsInterrupted.fetch_add(1);
    return result;
}

extern "C" int sem_post(sem_t* semaphore)
{
    static const auto real = Real<int (*)(sem_t*)>("sem_post");
    if (TakeInjectedError(kSemPost))
        return -1;
    return real(semaphore);
}

extern "C" int sem_destroy(sem_t* semaphore)
{
    static const auto real = Real<int (*)(sem_t*)>("sem_destroy");
    if (TakeInjectedError(kSemDestroy))
        return -1;
    return real(semaphore);
}

// ---- Tests ----

namespace {

std::atomic<int> g_SignalsHandled{0};

void CountSignal(int)
{
    g_SignalsHandled.fetch_add(1);
}

} // namespace

TEST(SemaphoreTests, EachPostLetsOneWaitThrough)
{
    ConsoleCapture capture;
    Semaphore semaphore;
    semaphore.Post();
    semaphore.Post();
    EXPECT_TRUE(semaphore.Wait());
    EXPECT_TRUE(semaphore.Wait());

    bool waited = false;
    std::thread waiter([&] { waited = semaphore.Wait(); });
    semaphore.Post();
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(capture.Text(), "");
}

struct WaitCase {
    const char* name;
    std::deque<int> injected;   // errors of the first sem_wait calls
    bool expected;
    const char* report;   // null: nothing is logged
};

TEST(SemaphoreTests, InterruptedWaitGoesOnAndFailedWaitIsReported)
{
    // In the first case both EINTR failures are retried and the third call reaches the real
    // sem_wait, which takes the post. In the others, the error that is not EINTR ends the wait
    // with false and produces one error report.
    const WaitCase cases[] = {
        {"interrupted twice, then posted", {EINTR, EINTR}, true, nullptr},
        {"fails", {EINVAL}, false, "Failed to wait on a semaphore (errno:22)\n"},
        {"interrupted, then fails", {EINTR, EDEADLK}, false, "Failed to wait on a semaphore (errno:35)\n"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture capture;
        Semaphore semaphore;
        semaphore.Post();
        // Queued after the constructor and Post so those calls are unaffected; only sem_wait meets
        // these errors.
        t_InjectedErrors[kSemWait] = c.injected;
        EXPECT_EQ(semaphore.Wait(), c.expected);
        EXPECT_TRUE(t_InjectedErrors[kSemWait].empty()) << "every injected error was met";
        if (c.report == nullptr) {
            EXPECT_TRUE(capture.Reports().empty());
            continue;
        }
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, c.report);
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
        // The failing sem_wait was injected and never reached the real semaphore, so the earlier
        // post is still there to take.
        EXPECT_TRUE(semaphore.Wait()) << "a failed wait took nothing";
    }
}

TEST(SemaphoreTests, SignalDuringWaitDoesNotEndIt)
{
    struct sigaction action {};
    action.sa_handler = &CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: the signal interrupts sem_wait
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    ConsoleCapture capture;
    Semaphore semaphore;
    g_RealWaits.store(0);
    g_RealWaitsInterrupted.store(0);
    std::atomic<bool> posted{false};
    bool waited = false;
    bool postedWhenWaitEnded = false;
    std::thread waiter([&] {
        waited = semaphore.Wait();
        postedWhenWaitEnded = posted.load();
    });
    // Signal the waiter until a signal has actually interrupted its wait.
    while (g_RealWaitsInterrupted.load() == 0) {
        // Repeated because a signal that lands before the waiter enters sem_wait only runs the
        // handler; the loop ends once the replaced sem_wait has seen EINTR.
        pthread_kill(waiter.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    // Set before Post, so a waiter that reads true ended its wait after the post and not on the
    // interruption.
    posted.store(true);
    semaphore.Post();
    waiter.join();
    // Restores the earlier SIGUSR1 handler only after the waiter has joined.
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(waited);
    EXPECT_TRUE(postedWhenWaitEnded) << "the wait ended only after the post";
    // At least two: the interrupted call plus the retry that took the post.
    EXPECT_GE(g_RealWaits.load(), 2) << "the interrupted wait was retried";
    EXPECT_GE(g_SignalsHandled.load(), 1);
    EXPECT_TRUE(capture.Reports().empty());
}

struct PlatformErrorCase {
    SemCall call;
    int error;
    const char* report;
};

TEST(SemaphoreTests, PlatformErrorsAreLogged)
{
    const PlatformErrorCase cases[] = {
        {kSemInit, ENOSYS, "Failed to open a semaphore (errno:38)\n"},
        {kSemPost, EOVERFLOW, "Failed to post to a semaphore (errno:75)\n"},
        {kSemDestroy, EBUSY, "Failed to close a semaphore (errno:16)\n"},
    };
    for (const PlatformErrorCase& c : cases) {
        SCOPED_TRACE(c.report);
        ConsoleCapture capture;
        // One error for one call. Constructing, posting and destroying the semaphore below run
        // sem_init, sem_post and sem_destroy, so each case meets its error once.
        t_InjectedErrors[c.call] = {c.error};
        {
            Semaphore semaphore;
            semaphore.Post();
        }
        EXPECT_TRUE(t_InjectedErrors[c.call].empty());
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, c.report);
        // The report also names the source file it came from.
        EXPECT_TRUE(capture.Contains("Runtime/Threads/Semaphore.cpp"));
    }
}

TEST(SemaphoreTests, ASemaphoreThatFailedToOpenIsNeverTouched)
{
    // Its memory holds no semaphore: the C library must not see it again.
    ConsoleCapture capture;
    t_InjectedErrors[kSemInit] = {ENOMEM};
    const int realWaits = g_RealWaits.load();
    {
        Semaphore semaphore;
        semaphore.Post();
        EXPECT_FALSE(semaphore.Wait());
    }
    // The unchanged count shows that Wait returned false without calling sem_wait; the single
    // report shows that Post, Wait and destruction added no reports of their own.
    EXPECT_EQ(g_RealWaits.load(), realWaits);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Failed to open a semaphore (errno:12)\n");
}
