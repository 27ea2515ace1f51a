/*
 * Checks JobQueue, a ring of fixed-size slots that copies each item in on Push and out on Pop,
 * with a flag choosing whether a call may block. A capacity of 0 makes a queue that grows, and a
 * positive capacity makes a fixed one whose slot count is one more than the capacity. The tests
 * cover order across growth and wrap-around, refusal or waiting when the queue is full, a pop that
 * waits for a push, and two producers with two consumers losing and duplicating nothing.
 */
#include "Runtime/Threads/JobQueue.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Velto;

namespace {

struct GrowthCase {
    const char* name;
    int leadIn;   // pushed and popped first, so that the later pushes wrap around the ring
    int pushes;
    std::vector<size_t> slotCounts;   // slot count after each growth, in order
};

} // namespace

TEST(JobQueueTests, GrowableQueueGrowsWithoutLosingOrder)
{
    // A growable queue starts at 33 slots and doubles, and 32 items fit before it grows. Growth is
    // recorded in every case. In "wrapped at the last slot" the head sits at slot 32 after 32
    // lead-in pairs, and 40 pushes grow the ring once to 66.
    const GrowthCase cases[] = {
        {"100 pushes from 33 slots", 0, 100, {33, 66, 132}},
        {"wrapped when full", 20, 100, {33, 66, 132}},
        {"wrapped at the last slot", 32, 40, {33, 66}},
        {"exactly full", 0, 32, {33}},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        JobQueue queue(0, sizeof(int));
        int value = -1;
        for (int i = 0; i < c.leadIn; ++i) {
            ASSERT_TRUE(queue.Push(&i, false));
            ASSERT_TRUE(queue.Pop(&value, false));
        }
        // The starting slot count is recorded before any push, so an unchanged ring yields just
        // {33}.
        std::vector<size_t> slotCounts{queue.GetSlotCount()};
        for (int i = 0; i < c.pushes; ++i) {
            ASSERT_TRUE(queue.Push(&i, false)) << i;
            if (queue.GetSlotCount() != slotCounts.back())
                slotCounts.push_back(queue.GetSlotCount());
        }
        EXPECT_EQ(slotCounts, c.slotCounts);
        EXPECT_EQ(queue.Count(), static_cast<size_t>(c.pushes));
        for (int i = 0; i < c.pushes; ++i) {
            ASSERT_TRUE(queue.Pop(&value, false));
            EXPECT_EQ(value, i);
        }
        // A non-blocking pop on an empty queue returns false instead of waiting.
        EXPECT_FALSE(queue.Pop(&value, false));
        EXPECT_EQ(queue.Count(), 0u);
    }
}

TEST(JobQueueTests, FixedQueueRefusesWhenFullUnlessBlocking)
{
    // A capacity of 2 gives 3 slots, and the third push is refused while two items are held.
    JobQueue queue(2, sizeof(int));
    EXPECT_EQ(queue.GetSlotCount(), 3u);
    int values[] = {10, 11, 12};
    EXPECT_TRUE(queue.Push(&values[0], false));
    EXPECT_TRUE(queue.Push(&values[1], false));
    EXPECT_FALSE(queue.Push(&values[2], false));
    EXPECT_EQ(queue.GetSlotCount(), 3u) << "a fixed queue never grows";

    bool pushed = false;
    // The writer blocks because the queue is full, and the non-blocking Pop frees the slot it
    // waits for. FIFO order still gives 10, 11, 12.
    std::thread writer([&] { pushed = queue.Push(&values[2], true); });
    int out = 0;
    ASSERT_TRUE(queue.Pop(&out, false));   // makes room for the waiting writer
    writer.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(out, 10);
    ASSERT_TRUE(queue.Pop(&out, false));
    EXPECT_EQ(out, 11);
    ASSERT_TRUE(queue.Pop(&out, false));
    EXPECT_EQ(out, 12);
}

TEST(JobQueueTests, BlockingPopWaitsForAPush)
{
    JobQueue queue(0, sizeof(int));
    int out = 0;
    bool popped = false;
    // The reader may reach Pop before or after the Push. Either way it must return true with 7.
    std::thread reader([&] { popped = queue.Pop(&out, true); });
    const int value = 7;
    ASSERT_TRUE(queue.Push(&value, false));
    reader.join();
    EXPECT_TRUE(popped);
    EXPECT_EQ(out, 7);
}

TEST(JobQueueTests, ConcurrentProducersAndConsumersLoseNothing)
{
    JobQueue queue(0, sizeof(int));
    constexpr int kPerProducer = 5000;
    constexpr int kProducers = 2;
    constexpr int kConsumers = 2;
    std::vector<std::vector<int>> taken(kConsumers);
    std::vector<std::thread> threads;
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            int value = 0;
            // -1 ends a consumer.
            while (queue.Pop(&value, true) && value != -1)
                taken[c].push_back(value);
        });
    }
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // The value encodes its producer. Dividing by kPerProducer recovers it; for
                // example, 5003 / 5000 = 1 means producer 1, item 3.
                const int value = p * kPerProducer + i;
                queue.Push(&value, false);
            }
        });
    }
    for (int p = 0; p < kProducers; ++p)
        threads[kConsumers + p].join();
    // A -1 sentinel is pushed for each consumer only after both producers have joined. It
    // therefore follows every real value, none of which is negative.
    for (int c = 0; c < kConsumers; ++c) {
        const int stop = -1;
        queue.Push(&stop, false);
    }
    // The first kConsumers threads are the consumers, and the producers follow them in the vector.
    for (int c = 0; c < kConsumers; ++c)
        threads[c].join();

    std::vector<int> seen(kProducers * kPerProducer, 0);
    for (const std::vector<int>& values : taken) {
        // One consumer sees each producer's values in push order.
        std::vector<int> last(kProducers, -1);
        for (const int value : values) {
            ++seen[value];
            // Within one consumer, each producer's values must rise strictly, since the queue
            // hands them out in push order.
            EXPECT_GT(value, last[value / kPerProducer]);
            last[value / kPerProducer] = value;
        }
    }
    // Every value 0 through 9999 must have been taken exactly once across both consumers.
    for (int i = 0; i < kProducers * kPerProducer; ++i)
        ASSERT_EQ(seen[i], 1) << i;
}
