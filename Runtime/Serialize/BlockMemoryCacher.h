#pragma once
#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Utilities/BaseAllocatorAdapter.h"

#include <vector>

namespace Velto {

// A growable in-memory stream of 256-byte blocks taken from one allocator:
// written with a CacheWrapWriter and read back with a CacheWrapReader. Cloning
// uses one on the per-frame temporary arena, so that a clone allocates nothing
// on the heap. Belongs to one thread.
class BlockMemoryCacher final : public CacheBase {
public:
    static constexpr int32_t kBlockSize = 256;

    explicit BlockMemoryCacher(BaseAllocator& allocator);
    ~BlockMemoryCacher() override;

    void LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void LockBlockForWrite(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(int32_t block) override { --m_LockCount; }
    // Keeps size / 256 + 1 blocks (the block the end lies in included).
    bool SetFileSize(uint32_t size) override;
    uint32_t GetFileSize() const override { return m_Size; }
    void DirectRead(void* destination, size_t position, size_t size) override;
    int32_t GetBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    size_t GetBlockCount() const { return m_Blocks.size(); }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(size_t count);

    uint32_t m_Size = 0;
    int32_t m_LockCount = 0;
    BaseAllocator& m_Allocator;
    std::vector<uint8_t*, BaseAllocatorAdapter<uint8_t*>> m_Blocks;
};

} // namespace Velto
