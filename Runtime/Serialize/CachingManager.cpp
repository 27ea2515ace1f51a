/*
 * Manages the on-disk download cache. Path helpers resolve everything below the platform caches
 * folder. Cache opens one folder, learns the size and age of its entry folders on a background
 * scan thread, and evicts the oldest unlocked entries when space runs short. The scan thread and
 * callers share m_Entries and m_BytesUsed under the mutex, while m_StopOrReady both asks the scan
 * to stop and marks it finished. The information files are small text files of newline-separated
 * numbers, and GetCachingManager opens the Shared cache on its first call.
 */
#include "Runtime/Serialize/CachingManager.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include <nettle/sha1.h>

namespace Velto {

namespace {

constexpr const char* kCacheRootName = "VeltoCache";
constexpr const char* kTempFolderName = "Temp";
constexpr const char* kSharedCacheName = "Shared";

// The caches folder of the platform joined with "VeltoCache". Without a
// caches folder there is no cache at all: relative paths would resolve
// against the data folder, and clean-up would delete there.
std::string GetCacheRoot()
{
    const std::string caches = GetTemporaryCacheFolderPath();
    if (caches.empty()) {
        // The atomic exchange makes the warning appear once, even when several threads ask at the
        // same time.
        static std::atomic<bool> s_Said{false};
        if (!s_Said.exchange(true))
            VELTO_WARNING("The download cache is disabled: the platform gives no caches folder");
        return std::string();
    }
    return AppendPathComponent(caches, kCacheRootName);
}

// The sum of the lengths of every file below the folder.
int64_t GetFolderSize(const std::string& folder)
{
    // Recurses into subfolders; files count by their length.
    std::set<std::string> entries;
    ListDirectory(folder, entries);
    int64_t size = 0;
    for (const std::string& entry : entries)
        size += DirectoryExists(entry) ? GetFolderSize(entry) : GetFileLength(entry);
    return size;
}

// The time in an entry's information file; 0 when it is missing or malformed.
int64_t ReadEntryTime(const std::string& folder)
{
    std::string text;
    if (!ReadFileToString(text, AppendPathComponent(folder, kCacheInfoFileName)))
        return 0;
    long long marker = 0;
    long long time = 0;
    // Entry files begin with the marker -1 (as WriteEntryInfo writes it). A first number of 0 or
    // more is not an entry file, so its time counts as unknown. For example, "-1\n5000\n" gives
    // 5000.
    if (std::sscanf(text.c_str(), "%lld\n%lld\n", &marker, &time) != 2 || marker >= 0)
        return 0;
    return time;
}

} // namespace

int64_t GetCacheTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// ---- Paths ----

std::string GetCachePath(const std::string& relativePath, bool create)
{
    const std::string root = GetCacheRoot();
    if (root.empty())
        return std::string();
    const std::string path = relativePath.empty() ? root : AppendPathComponent(root, relativePath);
    // Without create the path is only joined, and the folder may not exist.
    if (create && !MakeDirectoryPath(path))
        return std::string();
    return path;
}

bool IsDownloadCacheAvailable()
{
    return !GetCacheRoot().empty();
}

std::string CreateTempCacheFolder()
{
    // A fresh GUID per folder keeps concurrent downloads apart.
    return GetCachePath(AppendPathComponent(kTempFolderName, GUIDToString(NewGUID())), true);
}

void CleanTempCacheFolders()
{
    const std::string temp = GetCachePath(kTempFolderName, false);
    std::set<std::string> folders;
    if (temp.empty() || !ListDirectory(temp, folders))
        return;
    for (const std::string& folder : folders) {
        const std::string lock = AppendPathComponent(folder, kCacheLockFileName);
        // Only a lock file held by a live writer saves a folder; a folder without a lock file is
        // deleted.
        if (RegularFileExists(lock) && IsFileOrFolderLocked(lock))
            continue;
        DeletePathRecursive(folder);
    }
}

int64_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& fileNames)
{
    char head[64];
    // The head is the -1 marker, the time and the file count, followed by one name per line.
    std::snprintf(head, sizeof(head), "-1\n%lld\n%d\n", static_cast<long long>(GetCacheTime()),
                  static_cast<int>(fileNames.size()));
    std::string text = head;
    for (const std::string& name : fileNames)
        text += name + "\n";
    if (!WriteBytesToFile(text.data(), text.size(), AppendPathComponent(folder, kCacheInfoFileName)))
        return 0;
    // The character count is answered so that callers can add it to the entry's size.
    return static_cast<int64_t>(text.size());
}

// ---- Cache ----

Cache::~Cache()
{
    Close();
}

void Cache::Open(const std::string& path, int64_t maximumSpace)
{
    m_Path = path;
    // m_Path must be set first because GetFolder uses it. An existing folder gets its information
    // file rewritten with a fresh expiration, so the ReadInfoFile below reads that value back.
    if (DirectoryExists(GetFolder("", false)))
        WriteInfoFile(true);
    m_MaximumSpace = maximumSpace;
    m_Expiration = GetCacheTime() + kExpirationDelay;
    ReadInfoFile();
    {
        Mutex::AutoLock lock(m_Mutex);
        // Reopening forgets the entries of any previous scan.
        m_Entries.clear();
        m_BytesUsed = 0;
    }
    if (GetCachePath("", false).empty())
        return;   // no root: nothing to scan, the cache stays empty
    // Cleared before the thread starts, so IsReady answers false until the scan finishes.
    m_StopOrReady.store(false, std::memory_order_release);
    m_ScanThread.Run(&Cache::ScanThread, this, 0, -1);
}

void Cache::Close()
{
    // The scan checks the flag between folders, so the join waits for the folder in progress at
    // most.
    m_StopOrReady.store(true, std::memory_order_release);
    m_ScanThread.WaitForExit();
}

std::string Cache::GetFolder(const std::string& subPath, bool create) const
{
    return GetCachePath(subPath.empty() ? m_Path : AppendPathComponent(m_Path, subPath), create);
}

std::string Cache::GetEntryName(const std::string& url, int32_t version)
{
    std::string name = PathLastComponent(url);
    // With "a/b.bundle?x=1" and version 3, the name hashed is "b.bundle@3".
    name = name.substr(0, name.find('?'));
    // The player's absolute URL would follow here; this platform has none.
    if (version != 0)
        name += "@" + std::to_string(version);
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, name.size(), reinterpret_cast<const uint8_t*>(name.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    char text[SHA1_DIGEST_SIZE * 2 + 1];
    for (int i = 0; i < SHA1_DIGEST_SIZE; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

void Cache::AddEntry(const std::string& folder, int64_t size)
{
    const int64_t time = ReadEntryTime(folder);
    // Unknown time (0) never expires. An entry older than now minus 150 days is deleted here,
    // outside the mutex.
    if (time > 0 && time < GetCacheTime() - kExpirationDelay) {
        DeletePathRecursive(folder);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_BytesUsed += size;
    m_Entries.insert({folder, size, time});
}

bool Cache::FreeSpace(int64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    // The multiset orders entries by time, so the oldest (and the unknown-time ones, at 0) go
    // first. With maximum 100, 90 used and 20 needed, entries are deleted until at most 80 are
    // used.
    for (auto it = m_Entries.begin(); it != m_Entries.end() && m_MaximumSpace - m_BytesUsed < needed;) {
        // A folder already gone counts as freed; a locked folder, or one whose delete fails, stays
        // registered.
        const bool gone = !DirectoryExists(it->path) ||
                          (!IsFileOrFolderLocked(it->path) && DeletePathRecursive(it->path));
        if (!gone) {
            ++it;   // somebody holds it: keep it
            continue;
        }
        m_BytesUsed -= it->size;
        it = m_Entries.erase(it);
    }
    return m_MaximumSpace - m_BytesUsed >= needed;
}

int64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

std::vector<CacheEntry> Cache::GetEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    // A snapshot in time order, taken under the lock.
    return std::vector<CacheEntry>(m_Entries.begin(), m_Entries.end());
}

void* Cache::ScanThread(void* cache)
{
    static_cast<Cache*>(cache)->Scan();
    return nullptr;
}

void Cache::Scan()
{
    std::set<std::string> folders;
    // Lists only the direct children; each child folder is one entry.
    ListDirectory(GetFolder("", false), folders);
    for (const std::string& folder : folders) {
        if (m_StopOrReady.load(std::memory_order_acquire))
            break;
        if (DirectoryExists(folder))
            AddEntry(folder, GetFolderSize(folder));
    }
    Mutex::AutoLock lock(m_Mutex);
    WriteInfoFile(false);
    // Set whether the loop finished or was stopped, so IsReady answers true in both cases.
    m_StopOrReady.store(true, std::memory_order_release);
}

bool Cache::WriteInfoFile(bool refreshExpiration)
{
    const std::string folder = GetFolder("", false);
    if (folder.empty())
        return false;
    if (refreshExpiration)
        m_Expiration = GetCacheTime() + kExpirationDelay;
    int64_t oldest = 0;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Entries.empty())
            oldest = m_Entries.begin()->time;
    }
    char text[96];
    const int length = std::snprintf(text, sizeof(text), "%llu\n%d\n%llu\n",
                                     static_cast<unsigned long long>(m_Expiration), kInfoFormat,
                                     static_cast<unsigned long long>(oldest));
    return WriteBytesToFile(text, static_cast<size_t>(length), AppendPathComponent(folder, kCacheInfoFileName));
}

bool Cache::ReadInfoFile()
{
    const std::string folder = GetFolder("", false);
    std::string text;
    if (folder.empty() || !ReadFileToString(text, AppendPathComponent(folder, kCacheInfoFileName)))
        return false;
    unsigned long long expiration = 0;
    int format = 0;
    unsigned long long oldest = 0;
    // An older format, or an expiration beyond int64, is rejected and leaves m_Expiration as Open
    // set it.
    if (std::sscanf(text.c_str(), "%llu\n%d\n%llu\n", &expiration, &format, &oldest) != 3 || format < kInfoFormat ||
        expiration > static_cast<unsigned long long>(INT64_MAX))
        return false;
    m_Expiration = static_cast<int64_t>(expiration);
    return true;
}

// ---- CachingManager ----

void CachingManager::CreateCache(const std::string& path, int64_t maximumSpace)
{
    // Destroying the old cache first closes it, joining its scan thread before the new one starts.
    m_Cache.reset();
    m_Cache = std::make_unique<Cache>();
    m_Cache->Open(path, maximumSpace);
}

CachingManager& GetCachingManager()
{
    static CachingManager manager;
    // The static initialiser runs once, even across threads, so Temp is cleaned only on the first
    // call.
    static const bool opened = [] {
        manager.CreateCache(kSharedCacheName, INT64_MAX);
        CleanTempCacheFolders();
        return true;
    }();
    (void)opened;
    return manager;
}

} // namespace Velto
