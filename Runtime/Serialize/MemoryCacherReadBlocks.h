#pragma once
#include "Runtime/Serialize/CacheBase.h"

namespace Velto {

// A serialized stream that arrived as a list of memory blocks of
// kMemoryCacherBlockSize bytes each (the last one may be shorter), such as
// the data of a web stream. The blocks belong to the caller and must outlive
// the cacher; nothing is freed here.
class MemoryCacherReadBlocks final : public CacheBase {
public:
    static constexpr int32_t kBlockSize = 102400;

    MemoryCacherReadBlocks(uint8_t* const* blocks, uint32_t totalSize) : m_Blocks(blocks), m_Size(totalSize) {}

    void LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(int32_t block) override {}
    uint32_t GetFileSize() const override { return m_Size; }
    void DirectRead(void* destination, size_t position, size_t size) override;
    int32_t GetBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    uint8_t* const* m_Blocks;
    uint32_t m_Size;
};

} // namespace Velto
