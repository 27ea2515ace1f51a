#pragma once
#include "Runtime/Utilities/Allocator.h"

#include <cstddef>

namespace Velto {

// Bump allocator over a list of heap blocks. Memory is never given back one
// allocation at a time: Release rewinds or frees the whole arena. An arena
// belongs to one thread at a time; it does not lock.
class BlockArena {
public:
    explicit constexpr BlockArena(size_t blockSize) : m_BlockSize(blockSize) {}
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // size bytes at a multiple of alignment (a power of two), from the last
    // block when they fit in its remainder, else from a new block of
    // max(block size, size) bytes. Null when the heap has no memory left.
    void* Allocate(size_t size, size_t alignment);

    // freeAll false: frees every block but the first and rewinds the first to
    // its start, so the arena stays ready with one block. freeAll true: frees
    // every block. An empty arena is left as it is.
    void Release(bool freeAll);

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlockCount() const;

private:
    struct Block;
    Block* AddBlock(size_t minimumSize, size_t alignment);

    size_t m_BlockSize;
    Block* m_First = nullptr;
    Block* m_Last = nullptr;
};

// The arena of the current player-loop pass (blocks of 128 KB). It is rewound
// at the end of every pass, so nothing taken from it outlives the pass; main
// thread only.
BlockArena& GetPerFrameArena();

// Serves short-lived data from a BlockArena; Deallocate does nothing, memory
// comes back when the arena is released.
class TemporaryAllocator final : public BaseAllocator {
public:
    explicit TemporaryAllocator(BlockArena& arena) : m_Arena(arena) {}
    void* Allocate(size_t size) override;
    void Deallocate(void* pointer) override {}

private:
    BlockArena& m_Arena;
};

} // namespace Velto
