/*
 * Checks a vector that takes its storage from a BlockArena: capacity doubles from one while pushed
 * values survive each growth, and double storage stays aligned after a one-byte arena allocation.
 */
#include "Runtime/Utilities/TemporaryVector.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace Velto;

TEST(TemporaryVectorTests, DoublesAndKeepsItsValues)
{
    BlockArena arena(1024);
    TemporaryVector<int> values(arena);
    std::vector<size_t> capacities;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(values.push_back(i * 3));
        if (capacities.empty() || capacities.back() != values.capacity())
            capacities.push_back(values.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 8, 16, 32, 64, 128}));
    ASSERT_EQ(values.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(values[i], i * 3);
    EXPECT_TRUE(values.resize(110));
    // Slots added by resize read as zero.
    EXPECT_EQ(values[105], 0);
    values.clear();
    EXPECT_TRUE(values.empty());
    // clear drops the elements but keeps capacity at the last doubling, 128.
    EXPECT_EQ(values.capacity(), 128u);
}

TEST(TemporaryVectorTests, AlignsWideElements)
{
    BlockArena arena(1024);
    arena.Allocate(1, 1);
    TemporaryVector<double> values(arena);
    ASSERT_TRUE(values.push_back(1.5));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % alignof(double), 0u);
}
