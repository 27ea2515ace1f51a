/*
 * Implements the in-memory block cache as a vector of separately allocated 256-byte blocks.
 * Writing grows the vector on demand, SetFileSize fixes the readable length, and reads are clipped
 * to that length.
 */
#include "Runtime/Serialize/BlockMemoryCacher.h"

#include <algorithm>
#include <cstring>

namespace Velto {

BlockMemoryCacher::BlockMemoryCacher(BaseAllocator& allocator)
    : m_Allocator(allocator), m_Blocks(BaseAllocatorAdapter<uint8_t*>(allocator))
{
    // Reserves room for 256 block pointers, taken from the same allocator, so that small streams
    // never reallocate the vector.
    m_Blocks.reserve(256);
}

BlockMemoryCacher::~BlockMemoryCacher()
{
    // Hands every block back to the allocator.
    ResizeBlocks(0);
}

void BlockMemoryCacher::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count) {
        m_Allocator.Deallocate(m_Blocks.back());
        m_Blocks.pop_back();
    }
    if (m_Blocks.capacity() < count)
        m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2));
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(m_Allocator.Allocate(kBlockSize)));
}

void BlockMemoryCacher::LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
    // The lock is counted even when the lock fails, so every LockBlock must be paired with an
    // UnlockBlock.
    ++m_LockCount;
    // With m_Size 300 there are two blocks; block 1 starts at 256 and ends at 300 (44 bytes). With
    // m_Size 512, block 2 starts exactly at the end and gives begin == end.
    if (block < 0 || static_cast<size_t>(block) >= m_Blocks.size() || start > m_Size) {
        begin = end = nullptr;
        return;
    }
    begin = m_Blocks[static_cast<size_t>(block)];
    end = begin + std::min<uint64_t>(kBlockSize, m_Size - start);
}

void BlockMemoryCacher::LockBlockForWrite(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    ++m_LockCount;
    if (block < 0) {
        begin = end = nullptr;
        return;
    }
    if (m_Blocks.size() < static_cast<size_t>(block) + 1)
        ResizeBlocks(static_cast<size_t>(block) + 1);
    begin = m_Blocks[static_cast<size_t>(block)];
    // A write window is always the full block; the valid length is fixed afterwards by
    // SetFileSize.
    end = begin + kBlockSize;
}

bool BlockMemoryCacher::SetFileSize(uint32_t size)
{
    m_Size = size;
    // The +1 keeps the block the end lies in, even when size is a multiple of 256: 512 keeps three
    // blocks.
    ResizeBlocks(size / kBlockSize + 1);
    return true;
}

void BlockMemoryCacher::DirectRead(void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Bytes past the stream read as zeros.
    size = ZeroFillPastEnd(destination, position, size);
    while (size > 0) {
        const size_t offset = position % kBlockSize;
        const size_t piece = std::min(size, static_cast<size_t>(kBlockSize) - offset);
        // Indexes the blocks directly, without locks; after the zero fill every byte still copied
        // lies below m_Size.
        std::memcpy(out, m_Blocks[position / kBlockSize] + offset, piece);
        out += piece;
        position += piece;
        size -= piece;
    }
}

} // namespace Velto
