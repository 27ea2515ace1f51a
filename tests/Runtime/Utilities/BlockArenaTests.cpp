/*
 * Tests drive a BlockArena with tables of size and alignment requests, checking the block count
 * after each request and where the result sits in its block. Further tests cover the shared
 * per-frame arena, both Release modes and a TemporaryAllocator that bumps through an arena without
 * reusing freed memory.
 */
#include "Runtime/Utilities/BlockArena.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace Velto;

namespace {

struct ArenaStep {
    size_t size;
    size_t alignment;
    size_t blocksAfter;   // block count once the request is served
    size_t offset;        // result's offset from the start of its block
};

struct ArenaCase {
    const char* name;
    size_t blockSize;
    std::vector<ArenaStep> steps;
};

// The first request served by a new block lands on the block's start, which
// is aligned for any request; offsets below are relative to that start.
void RunSteps(const ArenaCase& c)
{
    BlockArena arena(c.blockSize);
    uintptr_t blockStart = 0;
    size_t blocks = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const ArenaStep& step = c.steps[i];
        SCOPED_TRACE(i);
        const uintptr_t result = reinterpret_cast<uintptr_t>(arena.Allocate(step.size, step.alignment));
        ASSERT_NE(result, 0u);
        EXPECT_EQ(result % step.alignment, 0u);
        ASSERT_EQ(arena.GetBlockCount(), step.blocksAfter);
        // A changed block count means this request opened a block, so its address becomes the base
        // for this offset and later ones.
        if (step.blocksAfter != blocks) {
            EXPECT_EQ(result % alignof(std::max_align_t), 0u) << "a new block starts aligned";
            blockStart = result;
            blocks = step.blocksAfter;
        }
        EXPECT_EQ(result - blockStart, step.offset);
    }
}

} // namespace

TEST(BlockArenaTests, AllocatesFromTheLastBlockOrANewOne)
{
    // In the first case the position goes 0 to 1, then pads to 4 and ends at 8; 9 pads to 16 for
    // the 8-aligned request, 3 bytes at 24 end at 27, and 16-alignment pads that to 32. In the
    // large-request case the 100 bytes get a 100-byte block: size 0 returns offset 100 there and
    // the next byte needs a third block, while block 1's free room is not revisited.
    const ArenaCase cases[] = {
        {"alignment pads the fill position",
         64,
         {{1, 1, 1, 0}, {4, 4, 1, 4}, {1, 1, 1, 8}, {8, 8, 1, 16}, {3, 2, 1, 24}, {1, 16, 1, 32}}},
        {"size 0 returns the aligned position and advances nothing more",
         64,
         {{1, 1, 1, 0}, {0, 16, 1, 16}, {1, 1, 1, 16}, {0, 1, 1, 17}}},
        {"size 0 on an empty arena starts a block", 64, {{0, 4, 1, 0}, {4, 4, 1, 0}}},
        {"exact fit stays, one more byte starts a block", 16, {{8, 1, 1, 0}, {8, 1, 1, 8}, {1, 1, 2, 0}}},
        {"padding that no longer fits starts a block", 16, {{10, 1, 1, 0}, {4, 8, 2, 0}, {4, 8, 2, 8}}},
        {"a large request gets a block of its own",
         64,
         {{10, 1, 1, 0}, {100, 4, 2, 0}, {0, 1, 2, 100}, {1, 1, 3, 0}, {63, 1, 3, 1}}},
        {"wide alignment on a new block", 64, {{1, 1, 1, 0}, {64, 64, 2, 0}}},
    };
    for (const ArenaCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSteps(c);
    }
}

TEST(BlockArenaTests, PerFrameArenaUsesBlocksOf128K)
{
    BlockArena& arena = GetPerFrameArena();
    EXPECT_EQ(&arena, &GetPerFrameArena());
    // 131072 bytes is 128 KiB; the arena is shared by the process, so Release(true) first drops
    // blocks left by earlier users and the counts below start from zero.
    EXPECT_EQ(arena.GetBlockSize(), 131072u);
    arena.Release(true);
    char* small = static_cast<char*>(arena.Allocate(16, 4));
    char* large = static_cast<char*>(arena.Allocate(131073, 4));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    std::memset(large, 1, 131073);
    EXPECT_NE(arena.Allocate(4, 4), nullptr);
    EXPECT_EQ(arena.GetBlockCount(), 3u) << "the large block has no remainder";
    arena.Release(false);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    // Release(false) keeps only the first block and rewinds it, so the same 16-byte request lands
    // exactly where small did.
    EXPECT_EQ(arena.Allocate(16, 4), small);
    arena.Release(false);
}

TEST(BlockArenaTests, ReleaseKeepingTheFirstBlockRewindsIt)
{
    BlockArena arena(64);
    void* first = arena.Allocate(40, 4);
    arena.Allocate(40, 4);
    arena.Allocate(40, 4);
    ASSERT_EQ(arena.GetBlockCount(), 3u);
    arena.Release(false);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    EXPECT_EQ(arena.Allocate(8, 8), first) << "the next allocation starts at the first block's start";
    EXPECT_EQ(arena.GetBlockCount(), 1u);
}

TEST(BlockArenaTests, ReleaseAllFreesEveryBlock)
{
    BlockArena arena(64);
    arena.Release(false);
    EXPECT_EQ(arena.GetBlockCount(), 0u) << "an empty arena stays empty";
    arena.Allocate(100, 4);
    arena.Allocate(100, 4);
    arena.Release(true);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    arena.Release(true);
    EXPECT_NE(arena.Allocate(4, 4), nullptr) << "a freed arena starts again";
    EXPECT_EQ(arena.GetBlockCount(), 1u);
}

TEST(BlockArenaTests, TemporaryAllocatorBumpsAndDeallocateDoesNothing)
{
    BlockArena arena(256);
    TemporaryAllocator allocator(arena);
    char* a = static_cast<char*>(allocator.Allocate(3));
    char* b = static_cast<char*>(allocator.Allocate(4));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 4, 0u);
    // a takes offsets 0 to 2, and 4-byte alignment pads b to offset 4.
    EXPECT_EQ(b, a + 4) << "4-byte alignment";
    std::memcpy(a, "xyz", 3);
    allocator.Deallocate(a);
    char* c = static_cast<char*>(allocator.Allocate(4));
    EXPECT_EQ(c, b + 4) << "deallocated memory is not reused";
    EXPECT_EQ(std::memcmp(a, "xyz", 3), 0) << "deallocated memory is untouched";
    EXPECT_EQ(arena.GetBlockCount(), 1u);
}
