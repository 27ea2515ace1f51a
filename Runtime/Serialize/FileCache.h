#pragma once
#include "Runtime/Serialize/CacheBase.h"

#include <map>
#include <memory>
#include <string>

namespace Velto {

class File;

// A file on disk read on demand in blocks, of which a bounded number stay
// cached (least recently used unlocked blocks go first). The file descriptor
// itself is held only while the file has a slot in the process-wide table of
// open cached files (five slots), so any number of cached files can be in use
// while at most five are open. Used under the persistent manager's file
// mutex; the open-file table has no lock of its own.
class FileCacherRead final : public CacheBase {
public:
    // blockSize: bytes per block (16384 for serialized files, a multiple of 4);
    // capacity: blocks kept before unlocked ones are evicted.
    FileCacherRead(const std::string& path, int32_t blockSize, int32_t capacity);
    ~FileCacherRead() override;

    void LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) override;
    void UnlockBlock(int32_t block) override;
    uint32_t GetFileSize() const override { return m_FileSize; }
    void DirectRead(void* destination, size_t position, size_t size) override;
    int32_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }

    // Blocks currently held (tests watch the eviction).
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    // The errno of a file that could not be opened when the cache was made
    // (its size then reads as 0); 0 when it opened.
    int GetOpenError() const { return m_OpenError; }

private:
    struct CachedBlock {
        std::unique_ptr<uint8_t[]> data;   // null when the block lies in m_WholeFile
        uint8_t* bytes = nullptr;
        int32_t lockCount = 0;
        int32_t lastUse = 0;
    };

    // Valid bytes of a block: min(block size, file size - start), 0 past the end.
    size_t BlockLength(int32_t block) const;
    void EvictOne();
    // Opens the file through the open-file table; false when it cannot be opened.
    bool AcquireFile();
    // Reads a file of at most kWholeFileReadLimit bytes in one call on its
    // first block miss, so that later misses cost no system call; false when
    // the file could not be opened (logged) or is larger.
    bool ReadWholeFile();

    std::map<int32_t, CachedBlock> m_Blocks;
    int32_t m_BlockSize;
    int32_t m_Capacity;
    uint32_t m_FileSize = 0;
    int m_OpenError = 0;
    int32_t m_UseCounter = 0;
    std::string m_Path;
    std::unique_ptr<File> m_File;
    // The file's bytes as read on the first block miss (zeros where the file
    // came up short); the blocks point into it. Null before, and for large files.
    std::unique_ptr<uint8_t[]> m_WholeFile;
};

// Number of open-file slots shared by every FileCacherRead.
inline constexpr int kOpenCachedFileSlots = 5;
// Files of the table that hold an open descriptor now (tests).
int CountOpenCachedFiles();

} // namespace Velto
