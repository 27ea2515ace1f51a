#include "Runtime/Serialize/FileCache.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace Velto {

namespace {

// Which cached files hold an open descriptor, and since when they were last used.
struct OpenFileTable {
    struct Slot {
        File* file = nullptr;
        int32_t lastUse = 0;
    };
    Slot slots[kOpenCachedFileSlots];
    int32_t useCounter = 0;
};

// Files up to this size are read whole on their first block miss; larger
// ones block by block.
constexpr uint32_t kWholeFileReadLimit = 64u << 20;

OpenFileTable& GetOpenFileTable()
{
    static OpenFileTable table;
    return table;
}

// Gives the file a slot (closing the least recently used file when all are
// taken) and opens it there; false when the open fails.
bool AcquireOpenFileSlot(File& file, const std::string& path)
{
    OpenFileTable& table = GetOpenFileTable();
    ++table.useCounter;
    for (OpenFileTable::Slot& slot : table.slots) {
        if (slot.file == &file) {
            slot.lastUse = table.useCounter;
            return file.IsOpen();
        }
    }
    OpenFileTable::Slot* oldest = &table.slots[0];
    for (OpenFileTable::Slot& slot : table.slots) {
        if (slot.lastUse < oldest->lastUse)
            oldest = &slot;
    }
    if (oldest->file != nullptr)
        oldest->file->Close();
    oldest->file = &file;
    oldest->lastUse = table.useCounter;
    if (!file.Open(path, kFileRead, kFileOpenSilent)) {
        VELTO_ERROR("Could not open file %s for read", path.c_str());
        return false;
    }
    return true;
}

void ReleaseOpenFileSlot(File& file)
{
    for (OpenFileTable::Slot& slot : GetOpenFileTable().slots) {
        if (slot.file == &file) {
            file.Close();
            slot.file = nullptr;
            slot.lastUse = 0;
        }
    }
}

} // namespace

int CountOpenCachedFiles()
{
    int count = 0;
    for (const OpenFileTable::Slot& slot : GetOpenFileTable().slots) {
        if (slot.file != nullptr && slot.file->IsOpen())
            ++count;
    }
    return count;
}

FileCacherRead::FileCacherRead(const std::string& path, int32_t blockSize, int32_t capacity)
    : m_BlockSize(std::max<int32_t>(4, blockSize & ~3)), m_Capacity(std::max<int32_t>(1, capacity)),
      m_Path(PathToAbsolute(path)), m_File(std::make_unique<File>())
{
    const int64_t length = GetFileLength(m_Path);
    if (length == 0) {
        // Empty or not openable: only the latter has a reason to give.
        const int descriptor = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            m_OpenError = errno;
        else
            ::close(descriptor);
    }
    // Offsets in serialized files are 32-bit; a larger file is read only as far as they reach.
    m_FileSize = static_cast<uint32_t>(std::clamp<int64_t>(length, 0, std::numeric_limits<int32_t>::max()));
}

FileCacherRead::~FileCacherRead()
{
    ReleaseOpenFileSlot(*m_File);
}

size_t FileCacherRead::BlockLength(int32_t block) const
{
    const uint64_t start = static_cast<uint64_t>(block) * static_cast<uint64_t>(m_BlockSize);
    if (block < 0 || start >= m_FileSize)
        return 0;
    return static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(m_BlockSize), m_FileSize - start));
}

bool FileCacherRead::AcquireFile()
{
    return AcquireOpenFileSlot(*m_File, m_Path);
}

bool FileCacherRead::ReadWholeFile()
{
    if (m_FileSize > kWholeFileReadLimit || !AcquireFile())
        return false;
    m_WholeFile.reset(new uint8_t[m_FileSize]);
    const size_t read = m_File->Read(0, m_WholeFile.get(), m_FileSize);
    // Zeros where the file came up short, never stale memory.
    std::memset(m_WholeFile.get() + read, 0, m_FileSize - read);
    return true;
}

void FileCacherRead::LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    std::map<int32_t, CachedBlock>::iterator found = m_Blocks.find(block);
    const size_t length = BlockLength(block);
    if (found == m_Blocks.end()) {
        if (static_cast<int32_t>(m_Blocks.size()) >= m_Capacity)
            EvictOne();
        CachedBlock cached;
        const int32_t offset = block * m_BlockSize;
        if (length > 0 && m_WholeFile == nullptr && m_FileSize <= kWholeFileReadLimit) {
            // A file that cannot be opened now gives a block of zeros (the
            // failure is logged once, as for a block read) and is tried again
            // on the next miss.
            if (!ReadWholeFile()) {
                cached.data.reset(new uint8_t[static_cast<size_t>(m_BlockSize)]());
                cached.bytes = cached.data.get();
            }
        }
        if (cached.bytes == nullptr) {
            if (length > 0 && m_WholeFile != nullptr) {
                cached.bytes = m_WholeFile.get() + offset;
            } else {
                // Zeroed, so that a block the file could not fill holds no stale memory.
                cached.data.reset(new uint8_t[static_cast<size_t>(m_BlockSize)]());
                cached.bytes = cached.data.get();
                if (length > 0 && AcquireFile())
                    m_File->Read(offset, cached.bytes, length);
            }
        }
        found = m_Blocks.emplace(block, std::move(cached)).first;
    }
    CachedBlock& cached = found->second;
    cached.lastUse = ++m_UseCounter;
    ++cached.lockCount;
    begin = cached.bytes;
    end = begin + length;
}

void FileCacherRead::UnlockBlock(int32_t block)
{
    const std::map<int32_t, CachedBlock>::iterator found = m_Blocks.find(block);
    if (found == m_Blocks.end() || found->second.lockCount <= 0)
        return;
    if (--found->second.lockCount == 0 && static_cast<int32_t>(m_Blocks.size()) > m_Capacity)
        EvictOne();
}

void FileCacherRead::EvictOne()
{
    // The least recently used unlocked block; on equal stamps the lowest index
    // (the map is ordered by index). With every block locked the cache grows.
    std::map<int32_t, CachedBlock>::iterator victim = m_Blocks.end();
    for (std::map<int32_t, CachedBlock>::iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it) {
        if (it->second.lockCount == 0 && (victim == m_Blocks.end() || it->second.lastUse < victim->second.lastUse))
            victim = it;
    }
    if (victim != m_Blocks.end())
        m_Blocks.erase(victim);
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    const size_t available = ZeroFillPastEnd(destination, position, size);
    if (available < size) {
        VELTO_LOG_MODE(kLogModeError | kLogModeFatalError | kLogModeBugReport, 0, "m_FileSize - position < size");
        size = available;
    }
    if (size == 0)
        return;
    size_t read = 0;
    if (AcquireFile())
        read = m_File->Read(static_cast<int32_t>(position), destination, size);
    if (read < size)
        std::memset(static_cast<uint8_t*>(destination) + read, 0, size - read);
}

} // namespace Velto
