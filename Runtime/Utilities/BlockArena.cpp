#include "Runtime/Utilities/BlockArena.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdlib>

namespace Velto {

// A list node; the block's bytes are a separate heap allocation.
struct BlockArena::Block {
    Block* previous;
    Block* next;
    uintptr_t start;
    uintptr_t position;   // fill position: the next free byte
    size_t size;          // bytes from start
};

namespace {

constexpr size_t kPerFrameBlockSize = 0x20000;

// Bytes that move position up to the next multiple of alignment.
uintptr_t PaddingFor(uintptr_t position, size_t alignment)
{
    return ((position - 1) | (alignment - 1)) + 1 - position;
}

// The per-frame arena: constant-initialised, so it is usable during static
// initialisation; its destructor frees every block at exit.
constinit BlockArena g_PerFrameArena(kPerFrameBlockSize);

} // namespace

BlockArena::~BlockArena()
{
    Release(true);
}

size_t BlockArena::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

BlockArena::Block* BlockArena::AddBlock(size_t minimumSize, size_t alignment)
{
    const size_t size = minimumSize > m_BlockSize ? minimumSize : m_BlockSize;
    // The block's start is aligned for any request that may land in it.
    const size_t startAlignment = alignment > alignof(std::max_align_t) ? alignment : alignof(std::max_align_t);
    void* memory = nullptr;
    if (posix_memalign(&memory, startAlignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    Block* block = static_cast<Block*>(std::malloc(sizeof(Block)));
    if (block == nullptr) {
        std::free(memory);
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    *block = Block{m_Last, nullptr, start, start, size};
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    return block;
}

void* BlockArena::Allocate(size_t size, size_t alignment)
{
    VELTO_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0, "BlockArena alignment must be a power of two");
    if (alignment == 0)
        alignment = 1;
    if (Block* block = m_Last) {
        const uintptr_t padding = PaddingFor(block->position, alignment);
        const size_t remaining = block->size - (block->position - block->start);
        if (size <= remaining && padding <= remaining - size) {
            const uintptr_t result = block->position + padding;
            block->position = result + size;
            return reinterpret_cast<void*>(result);
        }
    }
    Block* block = AddBlock(size, alignment);
    if (block == nullptr)
        return nullptr;
    const uintptr_t result = block->position + PaddingFor(block->position, alignment);
    block->position = result + size;
    return reinterpret_cast<void*>(result);
}

void BlockArena::Release(bool freeAll)
{
    if (m_First == nullptr)
        return;
    Block* keep = freeAll ? nullptr : m_First;
    Block* block = freeAll ? m_First : m_First->next;
    while (block != nullptr) {
        Block* next = block->next;
        std::free(reinterpret_cast<void*>(block->start));
        std::free(block);
        block = next;
    }
    m_First = keep;
    m_Last = keep;
    if (keep != nullptr) {
        keep->next = nullptr;
        keep->position = keep->start;
    }
}

BlockArena& GetPerFrameArena()
{
    return g_PerFrameArena;
}

void* TemporaryAllocator::Allocate(size_t size)
{
    return m_Arena.Allocate(size, 4);
}

} // namespace Velto
