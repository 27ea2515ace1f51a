#pragma once
#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Serialize/StreamByteSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

// A file of bulk data beside a serialized file (its path with
// ".resourceImage", ".gpuResourceImage" or ".streamingResourceImage"
// appended). Normal images are read whole into memory; a streaming image
// keeps only its path, its users read from the file later.
class ResourceImage {
public:
    ResourceImage(const std::string& path, bool streaming);

    const uint8_t* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Data.size()); }
    const std::string& GetPath() const { return m_Path; }

private:
    std::vector<uint8_t> m_Data;
    std::string m_Path;
};

// The three resource images of a serialized file, in slot order.
enum ResourceImageKind : int32_t {
    kGPUResourceImage = 0,
    kResourceImage = 1,
    kStreamingResourceImage = 2,
    kResourceImageKindCount = 3,
};

// Reads one byte range of a cache (one object's data) for a StreamReadTransfer:
// hands out the locked block under the transfer's position, holding at most
// one block lock at a time, and names the corruption when the transfer runs
// out of the range.
class CacheWrapReader final : public StreamReadSource {
public:
    CacheWrapReader() = default;
    // Ends a read that is still going.
    ~CacheWrapReader() override;
    CacheWrapReader(const CacheWrapReader&) = delete;
    CacheWrapReader& operator=(const CacheWrapReader&) = delete;

    // The readable range is [rangeStart, rangeStart + rangeSize) of the cache.
    void Init(CacheBase& cache, size_t rangeStart, size_t rangeSize);
    // Checks the final position against the range and releases the block lock.
    void End(size_t position);

    size_t GetStartPosition() const override { return m_RangeStart; }
    size_t GetEndPosition() const override { return m_RangeEnd; }
    bool GetWindow(size_t position, StreamReadWindow& window) override;
    void ReportReadPastEnd(size_t position, size_t size) override;
    std::string GetPathName() const override;

    bool IsPastEnd() const { return m_PastEnd; }

private:
    // Logs the corruption message once per failing condition and sets the
    // past-end flag; true when the range holds [position, position + size).
    bool CheckRange(size_t position, size_t size);
    void LogCorruption() const;
    void UnlockCurrentBlock();

    CacheBase* m_Cache = nullptr;
    int32_t m_Block = -1;
    int32_t m_BlockSize = 0;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_PastEnd = false;
};

// Appends bytes to a writable cache for a StreamWriteTransfer, block by block,
// from position 0; the written size is the position where the transfer ends.
class CacheWrapWriter final : public StreamWriteSink {
public:
    CacheWrapWriter() = default;
    ~CacheWrapWriter() override;
    CacheWrapWriter(const CacheWrapWriter&) = delete;
    CacheWrapWriter& operator=(const CacheWrapWriter&) = delete;

    void Init(CacheBase& cache);
    // Releases the block lock; the cache's size is the last written end.
    void End();

    size_t GetStartPosition() const override { return 0; }
    void GetWindow(size_t position, StreamWriteWindow& window) override;
    void SetWrittenEnd(size_t position) override;

private:
    CacheBase* m_Cache = nullptr;
    int32_t m_Block = -1;
    std::vector<uint8_t> m_Discard;
};

} // namespace Velto
