#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>

namespace Velto {

namespace {

// Blocks need not be pointer-aligned (any block size is allowed), so the link
// word is copied rather than dereferenced.
void* NextFree(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void SetNextFree(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

} // namespace

MemoryPool::MemoryPool(size_t blockSize, size_t bubbleSize)
    : m_BlockSize(blockSize < sizeof(void*) ? sizeof(void*) : blockSize)
    , m_BubbleSize(bubbleSize < m_BlockSize ? m_BlockSize : bubbleSize)
    , m_BlocksPerBubble(m_BubbleSize / m_BlockSize)
{
    AllocateBubble();
}

MemoryPool::~MemoryPool()
{
    FreeAll();
}

void MemoryPool::AllocateBubble()
{
    char* bubble = static_cast<char*>(std::malloc(m_BubbleSize));
    if (bubble == nullptr) {
        VELTO_ERROR("out of memory!");
        return;
    }
    m_Bubbles.push_back(bubble);
    // Blocks chain in address order; the last one leads to the old free list.
    for (size_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        SetNextFree(bubble + i * m_BlockSize, bubble + (i + 1) * m_BlockSize);
    SetNextFree(bubble + (m_BlocksPerBubble - 1) * m_BlockSize, m_FreeHead);
    m_FreeHead = bubble;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_BlockSize) {
        VELTO_ERROR("requested larger amount than block size!");
        return nullptr;
    }
    if (m_FreeHead == nullptr)
        AllocateBubble();
    void* block = m_FreeHead;
    if (block != nullptr)
        m_FreeHead = NextFree(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    SetNextFree(block, m_FreeHead);
    m_FreeHead = block;
}

void MemoryPool::FreeAll()
{
    for (void* bubble : m_Bubbles)
        std::free(bubble);
    m_Bubbles.clear();
    m_FreeHead = nullptr;
}

} // namespace Velto
