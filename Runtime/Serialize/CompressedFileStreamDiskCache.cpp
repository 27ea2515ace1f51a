/*
 * Writes a web stream's unpacked files into a locked temporary cache folder while the decoder
 * produces them, then moves that folder into place as the cache entry. The constructor makes and
 * locks the folder. The first piece of output checks cache space, reads the directory from that
 * piece and orders the entries by start. Every piece is then cut into the ranges it shares with
 * those entries, each written at its offset in its file. Finish writes the entry info file,
 * replaces an older entry of the same URL and version, and registers the new one.
 */
#include "Runtime/Serialize/CompressedFileStreamDiskCache.h"

#include "Runtime/Serialize/CachingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/URLUtility.h"

#include <algorithm>
#include <numeric>

namespace Velto {

namespace {

constexpr const char* kErrorNoSpace = "Not enough space in cache to write file.";
constexpr const char* kErrorWrite = "Couldn't write to cache file!";
constexpr const char* kErrorHeaderFile = "Couldn't write cache header file.";
constexpr const char* kErrorRemove = "Couldn't remove existing cached file.";
constexpr const char* kErrorMove = "Couldn't move cache data into place.";

} // namespace

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, int32_t version)
    : m_URL(url), m_Version(version)
{
    // The first cached download opens the cache and clears unfinished work
    // before its own folder exists.
    GetCachingManager();
    // An empty folder name, or a lock file that cannot be opened or locked, fails the stream
    // before any data arrives.
    m_TemporaryFolder = CreateTempCacheFolder();
    if (m_TemporaryFolder.empty() ||
        !m_Lock.Open(AppendPathComponent(m_TemporaryFolder, kCacheLockFileName), kFileWrite) || !m_Lock.LockExclusive())
        SetError(kErrorWrite);
}

CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache()
{
    RemoveTemporaryFolder();
}

void CompressedFileStreamDiskCache::RemoveTemporaryFolder()
{
    // Both files are closed before the delete; after a successful Finish the folder name is empty,
    // so the moved entry is left alone.
    m_Output.Close();
    m_Lock.Close();
    if (!m_TemporaryFolder.empty() && DirectoryExists(m_TemporaryFolder))
        DeletePathRecursive(m_TemporaryFolder);
}

void CompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    m_Files.push_back({name, end, nullptr, start});
}

bool CompressedFileStreamDiskCache::PrepareFirstOutput(uint32_t count)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    const int64_t needed = GetUnpackedSize();
    // FreeSpace is asked only when the room left is under the whole unpacked size; e.g. a 100 MB
    // maximum with 90 MB used and 20 MB needed asks it to free 20 MB.
    if (cache.GetMaximumSpace() - cache.GetBytesUsed() < needed && !cache.FreeSpace(needed)) {
        SetError(kErrorNoSpace);
        return false;
    }
    // The directory has to lie within this first piece, since only those bytes are handed to
    // ReadDirectory.
    if (!ReadDirectory(GetOutputBuffer(), GetOutputBuffer() + count)) {
        SetError(kWebStreamErrorDirectory);
        return false;
    }
    m_WriteOrder.resize(m_Files.size());
    // Indices sorted by start, so files are written in stream order.
    std::iota(m_WriteOrder.begin(), m_WriteOrder.end(), size_t(0));
    std::sort(m_WriteOrder.begin(), m_WriteOrder.end(),
              [this](size_t a, size_t b) { return m_Files[a].start < m_Files[b].start; });
    // Empty files have no bytes to wait for.
    for (const FileEntry& entry : m_Files) {
        File empty;
        // Each empty file is created here, so it exists even when no piece's range touches it;
        // e.g. an empty file at offset 0 never satisfies end > position.
        if (entry.start == entry.end && !empty.Open(AppendPathComponent(m_TemporaryFolder, entry.name), kFileWrite)) {
            SetError(kErrorWrite);
            return false;
        }
    }
    return true;
}

void CompressedFileStreamDiskCache::ProcessDecompressedData(uint32_t count)
{
    const uint32_t position = GetDecompressed();
    // A position of 0 marks the first piece, because the base publishes the count only after this
    // call returns.
    if (position == 0 && !PrepareFirstOutput(count))
        return;
    // Clamps the piece to the announced size; e.g. position 900, count 300 and size 1000 give an
    // outputEnd of 1000.
    const uint32_t outputEnd = position + std::min(count, GetUnpackedSize() - position);
    for (const size_t index : m_WriteOrder) {
        const FileEntry& entry = m_Files[index];
        // A file overlaps the piece when it starts before the piece ends and ends after it starts;
        // e.g. file [100, 250) and piece [200, 400) share [200, 250).
        if (entry.start < outputEnd && entry.end > position)
            WriteOverlap(entry, position, outputEnd);
    }
}

void CompressedFileStreamDiskCache::WriteOverlap(const FileEntry& entry, uint32_t outputStart, uint32_t outputEnd)
{
    // A file spanning several pieces stays open between them; moving to another file closes the
    // previous one first.
    if (m_CurrentFileName != entry.name) {
        m_Output.Close();
        m_CurrentFileName.clear();
        if (!m_Output.Open(AppendPathComponent(m_TemporaryFolder, entry.name), kFileWrite)) {
            SetError(kErrorWrite);
            return;
        }
        m_CurrentFileName = entry.name;
    }
    const uint32_t from = std::max(entry.start, outputStart);
    const uint32_t to = std::min(entry.end, outputEnd);
    // The shared range goes to its offset within the file, taken from its offset within the piece;
    // for file [100, 250) and piece [200, 400), 50 bytes from buffer offset 0 land at file offset
    // 100.
    if (!m_Output.WriteAt(static_cast<int32_t>(from - entry.start), GetOutputBuffer() + (from - outputStart), to - from)) {
        SetError(kErrorWrite);
        return;
    }
    // Payload bytes, later recorded as the entry's size together with the info file.
    m_BytesWritten += to - from;
    // Closed once its last byte is written, so a failing close is caught as a write error.
    if (to == entry.end) {
        if (!m_Output.Close())
            SetError(kErrorWrite);
        m_CurrentFileName.clear();
    }
}

void CompressedFileStreamDiskCache::Finish()
{
    // A failed stream leaves its temporary folder for the destructor to delete.
    if (GetError() != nullptr)
        return;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string cacheFolder = cache.GetFolder("", true);
    std::vector<std::string> names;
    for (const FileEntry& entry : m_Files)
        names.push_back(entry.name);
    const int64_t infoLength = cacheFolder.empty() ? 0 : WriteEntryInfo(m_TemporaryFolder, names);
    // A length of 0 counts as failure, whether the cache folder was empty or WriteEntryInfo
    // returned 0.
    if (infoLength == 0) {
        SetError(kErrorHeaderFile);
        return;
    }
    m_BytesWritten += infoLength;
    const std::string entryFolder = AppendPathComponent(cacheFolder, Cache::GetEntryName(m_URL, m_Version));
    // An older entry of the same URL and version is removed first, so the rename has a free
    // target.
    if (DirectoryExists(entryFolder) && !DeletePathRecursive(entryFolder)) {
        SetError(kErrorRemove);
        return;
    }
    // The lock is held through the move, so that no clean-up can take the
    // folder in between; it is dropped from the entry afterwards.
    if (!RenamePath(m_TemporaryFolder, entryFolder)) {
        SetError(kErrorMove);
        return;
    }
    // Cleared so the destructor does not delete the folder, which is now the entry.
    m_TemporaryFolder.clear();
    m_Lock.Close();
    DeletePathRecursive(AppendPathComponent(entryFolder, kCacheLockFileName));
    ConsolePrintf("%s cached to %s\n", URLWithoutUserInfo(m_URL).c_str(), entryFolder.c_str());
    cache.AddEntry(entryFolder, m_BytesWritten);
    // Reached only on success; a failed stream keeps its decoder until the object is destroyed.
    FreeDecoder();
}

} // namespace Velto
