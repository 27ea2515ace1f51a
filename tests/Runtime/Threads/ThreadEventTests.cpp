#include "Runtime/Threads/ThreadEvent.h"

#include <gtest/gtest.h>

#include <thread>

namespace Velto {
namespace {

// What a wait answers after a sequence of signals and waits on one thread.
struct EventCase {
    const char* name;
    int signals;           // signals before the first wait
    bool firstWait;        // WaitFor(0) answers
    bool secondWait;       // and the next WaitFor(0)
};
constexpr EventCase kEventCases[] = {
    {"never signalled", 0, false, false},
    {"signalled once", 1, true, false},
    {"signals before a wait count once", 3, true, false},
};

TEST(ThreadEventTests, AWaitTakesTheSignal)
{
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        ThreadEvent event;
        for (int i = 0; i < c.signals; ++i)
            event.Signal();
        EXPECT_EQ(event.WaitFor(0.0), c.firstWait);
        EXPECT_EQ(event.WaitFor(0.0), c.secondWait);
    }
}

TEST(ThreadEventTests, AnUnsignalledWaitEndsAtItsBound)
{
    ThreadEvent event;
    EXPECT_FALSE(event.WaitFor(0.001));
}

TEST(ThreadEventTests, ASignalFromAnotherThreadWakesTheWaiter)
{
    ThreadEvent ready;
    ThreadEvent answer;
    std::thread other([&] {
        ready.Wait();
        answer.Signal();
    });
    ready.Signal();
    // A wait with no bound: it returns only through the other thread's signal.
    answer.Wait();
    other.join();
    EXPECT_FALSE(answer.WaitFor(0.0)) << "the wait took the signal";
}

} // namespace
} // namespace Velto
