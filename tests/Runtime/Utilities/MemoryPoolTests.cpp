/*
 * Checks the fixed-size block pool: how blocks per bubble follow from the two sizes, that a bubble
 * is one contiguous run handed out in address order, that freed blocks are reused last in, first
 * out before a new bubble is taken, that oversized requests are refused with an error report, and
 * that FreeAll releases every bubble.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include "Support/ConsoleCapture.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

using namespace Velto;
using Velto::Testing::ConsoleCapture;

TEST(MemoryPoolTests, OneBubbleServesBubbleSizeOverBlockSizeBlocks)
{
    // 32768 / 16 = 2048 blocks per bubble.
    MemoryPool pool(16, 32768);
    EXPECT_EQ(pool.GetBlocksPerBubble(), 2048u);
    EXPECT_EQ(pool.GetBubbleCount(), 1u) << "the constructor takes the first bubble";
    std::set<uintptr_t> blocks;
    for (int i = 0; i < 2048; ++i) {
        void* block = pool.AllocateBlock();
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xCD, 16);
        blocks.insert(reinterpret_cast<uintptr_t>(block));
    }
    EXPECT_EQ(blocks.size(), 2048u);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    // 2048 distinct addresses spanning exactly 2047 * 16 bytes form one run of blocks 16 apart.
    EXPECT_EQ(*blocks.rbegin() - *blocks.begin(), 2047u * 16) << "one contiguous bubble";
    // The 2049th request takes a second bubble.
    ASSERT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
}

TEST(MemoryPoolTests, BlocksComeInAddressOrderAndReturnLastInFirstOut)
{
    // 240 / 24 = 10 blocks; Allocate(1) still takes a whole 24-byte block.
    MemoryPool pool(24, 240);
    char* first = static_cast<char*>(pool.Allocate(24));
    char* second = static_cast<char*>(pool.Allocate(1));
    char* third = static_cast<char*>(pool.AllocateBlock());
    EXPECT_EQ(second, first + 24);
    EXPECT_EQ(third, first + 48);
    // After freeing first and then third, third comes back first, then first, then the untouched
    // block at offset 72; freeing nullptr adds nothing.
    pool.Deallocate(first);
    pool.Deallocate(third);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.AllocateBlock(), third);
    EXPECT_EQ(pool.AllocateBlock(), first);
    EXPECT_EQ(pool.AllocateBlock(), first + 72);
}

TEST(MemoryPoolTests, FreedBlocksAreReusedBeforeANewBubble)
{
    MemoryPool pool(16, 32);   // two blocks per bubble
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    pool.Deallocate(a);
    void* reused = pool.AllocateBlock();
    EXPECT_EQ(reused, a);
    // Both blocks of the first bubble are in use, so c opens a second bubble.
    char* c = static_cast<char*>(pool.AllocateBlock());
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    pool.Deallocate(b);
    EXPECT_EQ(pool.AllocateBlock(), b);
    // After b is reused, the next fresh block is the second in c's bubble, 16 bytes on; the one
    // after needs a third bubble.
    EXPECT_EQ(pool.AllocateBlock(), c + 16);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
}

TEST(MemoryPoolTests, OversizedRequestIsRefused)
{
    MemoryPool pool(16, 1024);
    ConsoleCapture capture;
    // 17 bytes exceed the 16-byte block, so the call returns nullptr and logs exactly one error
    // naming the pool's source file.
    EXPECT_EQ(pool.Allocate(17), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "requested larger amount than block size!");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    EXPECT_TRUE(capture.Contains("Runtime/Utilities/MemoryPool.cpp"));
}

TEST(MemoryPoolTests, SizesAreRaisedToHoldTheFreeListLink)
{
    struct SizeCase {
        size_t blockSize;
        size_t bubbleSize;
        size_t expectedBlockSize;
        size_t expectedBlocksPerBubble;
    };
    // A free block holds the list link, so sizes below sizeof(void*) are raised to it; 65536 / 408
    // rounds down to 160, and a bubble smaller than one block still holds 1.
    const SizeCase cases[] = {
        {1, 64, sizeof(void*), 64 / sizeof(void*)},
        {4, 64, sizeof(void*), 64 / sizeof(void*)},
        {408, 65536, 408, 160},
        {100, 50, 100, 1},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.blockSize);
        MemoryPool pool(c.blockSize, c.bubbleSize);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlockSize);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedBlocksPerBubble);
        void* a = pool.AllocateBlock();
        void* b = pool.AllocateBlock();
        EXPECT_NE(a, nullptr);
        EXPECT_NE(b, nullptr);
        EXPECT_NE(a, b);
    }
}

TEST(MemoryPoolTests, FreeAllStartsOver)
{
    MemoryPool pool(16, 64);
    // 64 / 16 = 4 blocks per bubble, so 10 blocks need 3 bubbles.
    for (int i = 0; i < 10; ++i)
        pool.AllocateBlock();
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
    // With every bubble dropped, the next allocation has to take a fresh one.
    pool.FreeAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}
