/*
 * Tests check that GetDefaultAllocator returns one shared heap allocator, and that it and a
 * TemporaryAllocator over a BlockArena give the same answers to the heap-fallback, deallocation
 * and state-word queries. They also check that an AllocatorLabel starts on the default allocator
 * and keeps its allocator while its heap-fallback mark is toggled.
 */
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/BlockArena.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace Velto;

TEST(AllocatorTests, DefaultAllocatorIsOneHeapInstance)
{
    VeltoDefaultAllocator& allocator = GetDefaultAllocator();
    EXPECT_EQ(&allocator, &GetDefaultAllocator());
    void* block = allocator.Allocate(100);
    ASSERT_NE(block, nullptr);
    // Writing all 100 bytes shows the block really has that size, and the null Deallocate after it
    // is expected to do nothing.
    std::memset(block, 0xAB, 100);
    allocator.Deallocate(block);
    allocator.Deallocate(nullptr);
}

TEST(AllocatorTests, EveryAllocatorKeepsContainersOnItsOwnMemory)
{
    BlockArena arena(256);
    TemporaryAllocator temporary(arena);
    BaseAllocator* const allocators[] = {&GetDefaultAllocator(), &temporary};
    int context = 0;
    for (BaseAllocator* allocator : allocators) {
        SCOPED_TRACE(allocator == &temporary ? "temporary" : "default");
        EXPECT_FALSE(allocator->WantsHeapFallback(16, &context));
        EXPECT_TRUE(allocator->CanDeallocate(&context, &context));
        EXPECT_EQ(allocator->GetStateWord(), 0);
    }
}

TEST(AllocatorTests, LabelDefaultsToTheDefaultAllocator)
{
    const AllocatorLabel label;
    EXPECT_EQ(label.GetAllocator(), &GetDefaultAllocator());
    EXPECT_FALSE(label.HasHeapFallbackMark());
}

TEST(AllocatorTests, LabelHeapFallbackMarkKeepsTheAllocator)
{
    BlockArena arena(256);
    TemporaryAllocator temporary(arena);
    AllocatorLabel label(&temporary);
    label.SetHeapFallbackMark(true);
    EXPECT_TRUE(label.HasHeapFallbackMark());
    EXPECT_EQ(label.GetAllocator(), &temporary);
    // Clearing the mark must leave the allocator pointer as it was set.
    label.SetHeapFallbackMark(false);
    EXPECT_FALSE(label.HasHeapFallbackMark());
    EXPECT_EQ(label.GetAllocator(), &temporary);
}
