/*
 * Implements the byte sources and sinks that stream transfers use over a CacheBase. The reader
 * serves read windows from one locked block at a time and checks every position against its range
 * and the cache's size. The writer hands out whole writable blocks and records the final length.
 * ResourceImage loads a side file whole into memory. Each wrapper needs Init before use, and End
 * (also run by the destructor) releases the last block lock.
 */
#include "Runtime/Serialize/CacheWrap.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

// ---- ResourceImage ----

ResourceImage::ResourceImage(const std::string& path, bool streaming) : m_Path(path)
{
    if (streaming)
        return;
    const int64_t length = GetFileLength(path);
    // A missing or empty file leaves m_Data empty, so GetData answers null.
    if (length <= 0)
        return;
    // Zeroed first: an image that cannot be read completely holds no stale memory.
    m_Data.assign(static_cast<size_t>(length), 0);
    if (!ReadFileBytes(path, m_Data.data(), m_Data.size()))
        VELTO_ERROR("Resource image couldn't be loaded completely");
}

// ---- CacheWrapReader ----

CacheWrapReader::~CacheWrapReader()
{
    UnlockCurrentBlock();
}

void CacheWrapReader::Init(CacheBase& cache, size_t rangeStart, size_t rangeSize)
{
    // Releases the previous cache's lock while m_Cache still names it; reassigning first would
    // unlock the wrong cache.
    UnlockCurrentBlock();
    m_Cache = &cache;
    m_BlockSize = cache.GetBlockSize();
    m_RangeStart = rangeStart;
    m_RangeEnd = rangeStart + rangeSize;
    m_PastEnd = false;
}

void CacheWrapReader::UnlockCurrentBlock()
{
    if (m_Cache != nullptr && m_Block >= 0)
        m_Cache->UnlockBlock(m_Block);
    m_Block = -1;
    m_BlockBegin = m_BlockEnd = nullptr;
}

void CacheWrapReader::End(size_t position)
{
    if (m_Cache == nullptr)
        return;
    // A size of 0 only checks that the final position itself lies inside the range and the file.
    CheckRange(position, 0);
    UnlockCurrentBlock();
}

bool CacheWrapReader::GetWindow(size_t position, StreamReadWindow& window)
{
    // Answers false without logging; the transfer then calls ReportReadPastEnd, which logs.
    if (m_Cache == nullptr || m_PastEnd || position < m_RangeStart || position >= m_RangeEnd ||
        position >= m_Cache->GetFileSize())
        return false;
    // With block size 256, position 600 lies in block 2 at offset 88.
    const int32_t block = static_cast<int32_t>(position / static_cast<size_t>(m_BlockSize));
    // A window on the block already locked reuses that lock, so at most one lock is held at a
    // time.
    if (block != m_Block) {
        UnlockCurrentBlock();
        m_Cache->LockBlock(block, m_BlockBegin, m_BlockEnd);
        m_Block = block;
    }
    const size_t offset = position - static_cast<size_t>(block) * static_cast<size_t>(m_BlockSize);
    // The cache may give a null or short block; an offset at or past its end yields no window.
    if (m_BlockBegin == nullptr || offset >= static_cast<size_t>(m_BlockEnd - m_BlockBegin))
        return false;
    window.begin = m_BlockBegin + offset;
    window.end = m_BlockEnd;
    window.position = position;
    return true;
}

std::string CacheWrapReader::GetPathName() const
{
    return m_Cache != nullptr ? m_Cache->GetPathName() : std::string("none");
}

bool CacheWrapReader::CheckRange(size_t position, size_t size)
{
    if (m_PastEnd)
        return false;
    const size_t end = position + size;
    // Each failing condition logs separately, so one bad read can log up to three times.
    const bool failures[] = {end > m_Cache->GetFileSize(), end > m_RangeEnd, position < m_RangeStart};
    bool inside = true;
    for (const bool failed : failures) {
        if (failed) {
            LogCorruption();
            inside = false;
        }
    }
    m_PastEnd = !inside;
    return inside;
}

void CacheWrapReader::LogCorruption() const
{
    const std::string path = m_Cache->GetPathName();
    VELTO_LOG_MODE(kLogModeError | kLogModeFatalError | kLogModeBugReport, 0,
                   "The file '%s' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]",
                   path.c_str());
}

void CacheWrapReader::ReportReadPastEnd(size_t position, size_t size)
{
    // When the range does not hold the bytes, CheckRange has already logged and set the flag;
    // returning keeps that from being logged twice.
    if (m_Cache == nullptr || !CheckRange(position, size))
        return;
    // The range holds the position but the bytes could not be had (a count
    // larger than what is left, or a block the cache could not deliver).
    LogCorruption();
    m_PastEnd = true;
}

// ---- CacheWrapWriter ----

CacheWrapWriter::~CacheWrapWriter()
{
    End();
}

void CacheWrapWriter::Init(CacheBase& cache)
{
    End();
    m_Cache = &cache;
}

void CacheWrapWriter::End()
{
    if (m_Cache != nullptr && m_Block >= 0)
        m_Cache->UnlockBlock(m_Block);
    m_Block = -1;
}

void CacheWrapWriter::GetWindow(size_t position, StreamWriteWindow& window)
{
    const int32_t blockSize = m_Cache->GetBlockSize();
    const int32_t block = static_cast<int32_t>(position / static_cast<size_t>(blockSize));
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // The previous block is unlocked before the next is locked, even when both are the same block.
    if (m_Block >= 0)
        m_Cache->UnlockBlock(m_Block);
    m_Cache->LockBlockForWrite(block, begin, end);
    m_Block = block;
    if (begin == end) {
        // A cache that cannot be written: the bytes go nowhere.
        VELTO_ASSERT(false, "CacheWrapWriter needs a writable cache (BlockMemoryCacher)");
        // A scratch buffer of one block lets the transfer keep writing without touching memory it
        // does not own.
        m_Discard.resize(static_cast<size_t>(blockSize));
        window.begin = m_Discard.data();
        window.end = m_Discard.data() + m_Discard.size();
        window.position = position;
        return;
    }
    const size_t offset = position - static_cast<size_t>(block) * static_cast<size_t>(blockSize);
    window.begin = begin + offset;
    window.end = end;
    window.position = position;
}

void CacheWrapWriter::SetWrittenEnd(size_t position)
{
    if (m_Cache != nullptr)
        m_Cache->SetFileSize(static_cast<uint32_t>(position));
}

} // namespace Velto
