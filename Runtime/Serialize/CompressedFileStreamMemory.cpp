/*
 * Stores a web stream's unpacked output in fixed-size blocks, reached through a pointer array that
 * is published once the first piece arrives. The decompression thread copies each piece at the
 * current unpacked count and allocates a block the first time output reaches it. The main thread
 * reads the directory from block 0 and records the entries. An entry whose end is already unpacked
 * gets the block array, so it can be opened.
 */
#include "Runtime/Serialize/CompressedFileStreamMemory.h"

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Velto {

namespace {

constexpr uint32_t kBlockSize = MemoryCacherReadBlocks::kBlockSize;

} // namespace

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    uint8_t** const blocks = m_Blocks.load();
    if (blocks == nullptr)
        return;
    // Blocks never reached are still null, and delete[] of null does nothing.
    for (uint32_t i = 0; i < m_BlockCount; ++i)
        delete[] blocks[i];
    delete[] blocks;
}

bool CompressedFileStreamMemory::AllocateBlockArray()
{
    // One more than the count of full blocks, so a partial tail fits; e.g. if blocks held 4096
    // bytes, 10000 bytes give 3 entries, and an exact multiple gets one spare.
    m_BlockCount = GetUnpackedSize() / kBlockSize + 1;
    // The trailing () zeroes every pointer, which is how a block not yet allocated is recognised
    // below.
    uint8_t** const blocks = new (std::nothrow) uint8_t*[m_BlockCount]();
    if (blocks == nullptr) {
        ConsolePrintf("Could not allocate decompress buffer blocks array (size %d)\n",
                      static_cast<int>(GetUnpackedSize()));
        return false;
    }
    // Release store, paired with the acquire load in GetBlocks on the main thread.
    m_Blocks.store(blocks, std::memory_order_release);
    return true;
}

// Blocks are allocated as the output reaches them, so an announced size costs
// memory only once its bytes have really been decoded.
void CompressedFileStreamMemory::ProcessDecompressedData(uint32_t count)
{
    if (m_Blocks.load(std::memory_order_relaxed) == nullptr && !AllocateBlockArray()) {
        SetError(kWebStreamErrorDecompression);
        return;
    }
    uint8_t** const blocks = m_Blocks.load(std::memory_order_relaxed);
    const uint8_t* source = GetOutputBuffer();
    // The base adds this piece to the count only afterwards, so the count is the write position.
    uint32_t position = GetDecompressed();
    while (count > 0) {
        const uint32_t block = position / kBlockSize;
        const uint32_t offset = position % kBlockSize;
        if (blocks[block] == nullptr) {
            blocks[block] = new (std::nothrow) uint8_t[kBlockSize];
            if (blocks[block] == nullptr) {
                ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n",
                              static_cast<int>(kBlockSize));
                SetError(kWebStreamErrorDecompression);
                return;
            }
        }
        // A piece may straddle blocks; e.g. if blocks held 4096 bytes, 1000 bytes at position 4000
        // go 96 into block 0 and 904 into block 1.
        const uint32_t piece = std::min(count, kBlockSize - offset);
        std::memcpy(blocks[block] + offset, source, piece);
        source += piece;
        position += piece;
        count -= piece;
    }
}

bool CompressedFileStreamMemory::ReadDirectoryIfAvailable()
{
    uint8_t* const* const blocks = GetBlocks();
    const uint32_t available = std::min(GetDecompressed(), kWebStreamMemoryDirectoryLimit);
    if (blocks == nullptr || available == 0)
        return true;
    // Each call rebuilds the list from scratch within the bytes unpacked so far, so it does not
    // collect duplicates.
    m_Files.clear();
    return ReadDirectory(blocks[0], blocks[0] + available);
}

void CompressedFileStreamMemory::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    // Entries not yet fully unpacked keep null blocks until a later ReadDirectoryIfAvailable finds
    // them complete.
    const bool complete = end <= GetDecompressed();
    m_Files.push_back({name, end, complete ? GetBlocks() : nullptr, start});
}

} // namespace Velto
