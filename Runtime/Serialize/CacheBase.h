#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Velto {

// Source of every serialized read and write: hands out fixed-size blocks of a
// file or of memory by block index and counts locks on them. Block sizes are
// multiples of 4, so alignment inside a block follows the absolute stream
// position. No implementation locks anything; the owner serialises its use.
class CacheBase {
public:
    virtual ~CacheBase() = default;

    // Makes the block available and counts one lock on it. begin is the first
    // byte, end one past the last valid byte (begin == end past the data).
    virtual void LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end) = 0;
    // A block that will be written; readers give an empty block.
    virtual void LockBlockForWrite(int32_t block, uint8_t*& begin, uint8_t*& end)
    {
        begin = end = nullptr;
    }
    virtual void UnlockBlock(int32_t block) = 0;
    // Fixes the length after writing; false (nothing changed) for readers.
    virtual bool SetFileSize(uint32_t size) { return false; }
    virtual uint32_t GetFileSize() const = 0;
    // Copies bytes without going through the lock protocol.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    virtual int32_t GetBlockSize() const = 0;
    // Names the source in messages.
    virtual std::string GetPathName() const = 0;

protected:
    CacheBase() = default;
    // For a direct read of size bytes at position: zero-fills what lies past
    // the cache's size and answers how many bytes the cache holds.
    size_t ZeroFillPastEnd(void* destination, size_t position, size_t size) const;
    CacheBase(const CacheBase&) = delete;
    CacheBase& operator=(const CacheBase&) = delete;
};

inline size_t CacheBase::ZeroFillPastEnd(void* destination, size_t position, size_t size) const
{
    const size_t fileSize = GetFileSize();
    const size_t available = position < fileSize ? fileSize - position : 0;
    if (size <= available)
        return size;
    std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
    return available;
}

} // namespace Velto
