#pragma once
#include "Runtime/Serialize/CompressedFileStream.h"

namespace Velto {

// Keeps a web stream's unpacked bytes in memory blocks of
// MemoryCacherReadBlocks::kBlockSize bytes, so that no buffer of the whole
// unpacked size is needed; a packed file then opens from the blocks
// (PersistentManager::OpenStreamedFile with the entry's start and end). The
// decompression thread writes the blocks; a block exists once the unpacked
// count reaches into it, so readers on other threads stay below GetDecompressed().
class CompressedFileStreamMemory final : public CompressedFileStream {
public:
    CompressedFileStreamMemory() = default;
    ~CompressedFileStreamMemory() override;

    bool IsCachedToDisk() const override { return false; }

    // Main thread. True while nothing is unpacked yet; otherwise reads the
    // directory from the first block (bounded by the unpacked count and
    // kWebStreamMemoryDirectoryLimit) into GetFiles() and answers whether it
    // could be read.
    bool ReadDirectoryIfAvailable();

    // Null until the first output.
    uint8_t* const* GetBlocks() const { return m_Blocks.load(std::memory_order_acquire); }

private:
    void ProcessDecompressedData(uint32_t count) override;
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    bool AllocateBlockArray();

    std::atomic<uint8_t**> m_Blocks{nullptr};
    uint32_t m_BlockCount = 0;
};

} // namespace Velto
