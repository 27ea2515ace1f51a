#pragma once
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The download cache: web streams downloaded with caching are unpacked into
// entry folders below "VeltoCache" in the platform's caches folder:
//   VeltoCache/Temp/<guid>/          one stream being written, holding a locked "__lock"
//   VeltoCache/Shared/__info         the cache information file
//   VeltoCache/Shared/<sha1>/        one entry: the stream's files and its "__info"
// Times are seconds since 1970, sizes bytes, both 64-bit.
namespace Velto {

// The information file of the cache and of each entry, and the lock file of a
// folder being written.
inline constexpr const char* kCacheInfoFileName = "__info";
inline constexpr const char* kCacheLockFileName = "__lock";

struct CacheEntry {
    std::string path;   // the entry folder
    int64_t size = 0;
    int64_t time = 0;   // when it was written; 0 when unknown (never expires)

    bool operator<(const CacheEntry& other) const { return time < other.time; }
};

// One open cache folder below the cache root. The scan thread and the
// threads of disk-cache streams use it at once: the entries and bytes used
// change only under its mutex.
class Cache {
public:
    static constexpr int64_t kExpirationDelay = 12960000;   // 150 days
    static constexpr int kInfoFormat = 1;

    Cache() = default;
    ~Cache();   // stops and joins the scan thread
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Opens the cache folder (a name below the root) and starts the scan of
    // its entries.
    void Open(const std::string& path, int64_t maximumSpace);
    // Stops the scan early and joins it.
    void Close();
    // True once the scan has listed every entry.
    bool IsReady() const { return m_StopOrReady.load(std::memory_order_acquire); }

    // GetCachePath of the cache's folder joined with the sub-path.
    std::string GetFolder(const std::string& subPath, bool create) const;
    // 40 hexadecimal digits of the SHA-1 of the URL's last path component (cut
    // before any '?') and, for a version other than 0, "@<version>".
    static std::string GetEntryName(const std::string& url, int32_t version);

    // Registers an entry folder of the given size; an entry older than the
    // expiration delay is deleted instead.
    void AddEntry(const std::string& folder, int64_t size);
    // Deletes the oldest entries nobody holds locked until needed bytes fit;
    // answers whether they do.
    bool FreeSpace(int64_t needed);

    int64_t GetBytesUsed();
    int64_t GetMaximumSpace() const { return m_MaximumSpace; }
    int64_t GetExpiration() const { return m_Expiration; }
    std::vector<CacheEntry> GetEntries();

private:
    static void* ScanThread(void* cache);
    void Scan();
    bool WriteInfoFile(bool refreshExpiration);
    bool ReadInfoFile();

    std::string m_Path;
    int64_t m_Expiration = INT64_MAX;
    int64_t m_BytesUsed = 0;
    int64_t m_MaximumSpace = 0;
    Thread m_ScanThread;
    Mutex m_Mutex;
    std::atomic<bool> m_StopOrReady{true};
    std::multiset<CacheEntry> m_Entries;
};

// The process-wide owner of the current cache ("Shared"), created by the
// first cached download.
class CachingManager {
public:
    // Replaces the current cache by a newly opened one of that name.
    void CreateCache(const std::string& path, int64_t maximumSpace);
    Cache& GetCurrentCache() { return *m_Cache; }

private:
    std::unique_ptr<Cache> m_Cache;
};

// The manager; the first call opens the "Shared" cache (unlimited space) and
// clears unfinished work left in "Temp".
CachingManager& GetCachingManager();

// False when the platform gives no caches folder: nothing is cached then
// (said once in the log), and cached downloads stay in memory.
bool IsDownloadCacheAvailable();

// The cache root joined with the relative path (the root itself for ""); with
// create the folder and its parents are made. Empty when there is no root or
// the folder cannot be made.
std::string GetCachePath(const std::string& relativePath, bool create);

// A new folder named by a GUID in the root's "Temp"; empty on failure.
std::string CreateTempCacheFolder();

// Deletes every folder of "Temp" whose "__lock" nobody holds.
void CleanTempCacheFolders();

// Writes the entry information file "__info" into the folder with the current
// time and the file names; the number of characters written, 0 on failure.
int64_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& fileNames);

// The current time, seconds since 1970.
int64_t GetCacheTime();

} // namespace Velto
