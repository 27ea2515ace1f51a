#pragma once
#include <cstddef>
#include <vector>

namespace Velto {

// Pool of fixed-size blocks carved from large heap allocations ("bubbles"),
// for frequent small allocations: allocation and release are a pop and a
// push on a free list (last in, first out). Bubbles go back to the heap only
// all at once. Not locked: owners that share a pool guard it themselves.
class MemoryPool {
public:
    // blockSize is raised to hold a pointer (a free block keeps the address of
    // the next free block in its first word), bubbleSize to hold one block.
    MemoryPool(size_t blockSize, size_t bubbleSize);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // One block; null (logged) when size exceeds the block size or the heap
    // has no memory left.
    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(m_BlockSize); }
    // Returns a block to the free list; null is ignored.
    void Deallocate(void* block);
    // Returns every bubble to the heap; later allocations start a new bubble.
    void FreeAll();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    void AllocateBubble();

    size_t m_BlockSize;
    size_t m_BubbleSize;
    size_t m_BlocksPerBubble;
    std::vector<void*> m_Bubbles;
    void* m_FreeHead = nullptr;
};

} // namespace Velto
