/*
 * Serves reads of a stream kept in caller-owned memory blocks. LockBlock maps a block number to
 * its bytes, clipped at the stream's size, and DirectRead copies a span piece by piece across
 * block boundaries.
 */
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <algorithm>
#include <cstring>

namespace Velto {

void MemoryCacherReadBlocks::LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
    // A negative block, or one that starts at or past the stream's size, yields an empty range.
    if (block < 0 || start >= m_Size) {
        begin = end = nullptr;
        return;
    }
    begin = m_Blocks[block];
    end = begin + std::min<uint64_t>(kBlockSize, m_Size - start);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Bytes past the stream read as zeros.
    size = ZeroFillPastEnd(destination, position, size);
    while (size > 0) {
        const int32_t block = static_cast<int32_t>(position / kBlockSize);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        LockBlock(block, begin, end);
        const size_t offset = position % kBlockSize;
        // A piece ends at the block's end or at the remaining size. Example: position 102500 is
        // block 1, offset 100, so up to 102300 bytes come from that block.
        const size_t piece = std::min(size, static_cast<size_t>(end - begin) - offset);
        std::memcpy(out, begin + offset, piece);
        UnlockBlock(block);
        out += piece;
        position += piece;
        size -= piece;
    }
}

} // namespace Velto
