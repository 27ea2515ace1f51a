/*
 * Tests the download cache against a temporary caches folder. They check how entry names are
 * derived, how the opening scan drops old entries and counts the rest, how freeing space picks its
 * victims, how temporary folders left by dead writers are cleared, and how the cache behaves when
 * no caches folder is given. Each test builds files under the VeltoCache root, then reopens
 * "Shared" through OpenShared so the manager scans what the test wrote.
 */
#include "Runtime/Serialize/CachingManager.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"
#include "Support/WebStreamTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Velto {
namespace {

// One day, as 24 × 60 × 60 = 86400 seconds, used to backdate the entry times given to MakeEntry
// relative to GetCacheTime.
constexpr int64_t kDay = 24 * 60 * 60;

// Gives the cache a fresh caches folder and reopens "Shared" in it.
class CachingManagerTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own empty caches folder, so the scans only see what that test wrote.
        SetCachesFolderPath(m_Caches.Path().c_str());
        m_Root = m_Caches / "VeltoCache";
    }
    void TearDown() override
    {
        // Shared is reopened with no space limit before the folder is cleared, so a limit such as
        // the 1000 bytes of the freeing test does not outlive its test.
        GetCachingManager().CreateCache("Shared", INT64_MAX);
        SetCachesFolderPath(nullptr);
    }

    Cache& OpenShared(int64_t maximumSpace = INT64_MAX)
    {
        GetCachingManager().CreateCache("Shared", maximumSpace);
        Cache& cache = GetCachingManager().GetCurrentCache();
        // The cache reports ready only after its scan of the folder, and the tests read sizes and
        // entries that the scan fills in.
        EXPECT_TRUE(Testing::WaitFor([&] { return cache.IsReady(); }));
        return cache;
    }

    // An entry folder of Shared with one file of size bytes and, when time is
    // not 0, an information file written at that time.
    std::string MakeEntry(const std::string& name, size_t size, int64_t time)
    {
        const std::string folder = m_Root + "/Shared/" + name;
        EXPECT_TRUE(MakeDirectoryPath(folder));
        const std::vector<uint8_t> bytes(size, 7);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder + "/data"));
        if (time != 0) {
            // The time goes on the second line of the information file; a time of 0 writes no
            // information file at all.
            const std::string info = "-1\n" + std::to_string(time) + "\n1\ndata\n";
            EXPECT_TRUE(WriteBytesToFile(info.data(), info.size(), folder + "/__info"));
        }
        return folder;
    }

    Testing::TemporaryDirectory m_Caches;
    std::string m_Root;
};

TEST_F(CachingManagerTests, EntryNamesAreDigestsOfTheLastPathComponentAndVersion)
{
    struct Case {
        const char* url;
        int32_t version;
        const char* name;
    };
    // The first three URLs differ in host, folder and query string but share the last component
    // "demo.stream", so they get the same name; only a different version changes it.
    constexpr Case kCases[] = {
        {"http://a.example/games/demo.stream", 0, "ea3be2b738d890449f53800375787b269e7bc793"},
        {"https://b.example/other/folder/demo.stream?session=4", 0, "ea3be2b738d890449f53800375787b269e7bc793"},
        {"demo.stream", 0, "ea3be2b738d890449f53800375787b269e7bc793"},
        {"http://a.example/games/demo.stream", 3, "0ff74e991749edfba7ec40803d2122d4f258355e"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Cache::GetEntryName(c.url, c.version), c.name);
    }
}

TEST_F(CachingManagerTests, TheScanExpiresOldEntriesAndKeepsTheRest)
{
    const int64_t now = GetCacheTime();
    // Backdated 151 days, this entry is deleted by the scan, while the one at 149 days is kept.
    const std::string old = MakeEntry("old", 10, now - 151 * kDay);
    const std::string unknown = MakeEntry("unknown", 20, 0);
    const std::string fresh = MakeEntry("fresh", 30, now - 149 * kDay);
    Cache& cache = OpenShared();
    EXPECT_FALSE(DirectoryExists(old));
    EXPECT_TRUE(DirectoryExists(unknown));
    EXPECT_TRUE(DirectoryExists(fresh));
    // The fresh entry's size includes its information file.
    EXPECT_EQ(cache.GetBytesUsed(), 20 + 30 + GetFileLength(fresh + "/__info"));
    const std::vector<CacheEntry> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    // An entry without an information file has time 0, so it sorts before any dated entry.
    EXPECT_EQ(entries[0].path, unknown);   // time 0 sorts first
    EXPECT_EQ(entries[1].time, now - 149 * kDay);

    // The scan writes the folder's own information file: an expiration, then a format number.
    std::string info;
    ASSERT_TRUE(ReadFileToString(info, m_Root + "/Shared/__info"));
    unsigned long long expiration = 0;
    int format = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), "%llu\n%d\n", &expiration, &format), 2);
    EXPECT_EQ(format, 1);
    EXPECT_GE(static_cast<int64_t>(expiration), now + Cache::kExpirationDelay);
}

TEST_F(CachingManagerTests, FreeingSpaceDeletesTheOldestUnlockedEntriesFirst)
{
    const int64_t now = GetCacheTime();
    const std::string oldest = MakeEntry("a", 100, now - 30 * kDay);
    const std::string older = MakeEntry("b", 100, now - 20 * kDay);
    const std::string newer = MakeEntry("c", 100, now - 10 * kDay);
    // The limit of 1000 is above the roughly 300 bytes used, so opening deletes nothing.
    Cache& cache = OpenShared(1000);
    const int64_t used = cache.GetBytesUsed();

    File lock;
    ASSERT_TRUE(lock.Open(oldest + "/data", kFileReadWrite));
    ASSERT_TRUE(lock.LockExclusive());
    // Room for the need only once one entry beyond the locked one is gone.
    const int64_t entrySize = used / 3;
    // The free room is 1000 − used, so this request is met only by deleting exactly one entry. The
    // locked oldest one is skipped and the next oldest goes.
    EXPECT_TRUE(cache.FreeSpace(1000 - used + entrySize));
    EXPECT_TRUE(DirectoryExists(oldest));
    EXPECT_FALSE(DirectoryExists(older));
    EXPECT_TRUE(DirectoryExists(newer));
    EXPECT_EQ(cache.GetBytesUsed(), used - entrySize);

    // Everything left is needed and the oldest is still held.
    EXPECT_FALSE(cache.FreeSpace(1000));
    EXPECT_TRUE(DirectoryExists(oldest));
    EXPECT_FALSE(DirectoryExists(newer));
}

TEST_F(CachingManagerTests, TemporaryFoldersWithoutAHeldLockAreCleared)
{
    const std::string temp = m_Root + "/Temp";
    ASSERT_TRUE(MakeDirectoryPath(temp + "/nolock"));
    ASSERT_TRUE(MakeDirectoryPath(temp + "/released"));
    ASSERT_TRUE(WriteBytesToFile("x", 1, temp + "/released/__lock"));
    ASSERT_TRUE(MakeDirectoryPath(temp + "/held"));
    File held;
    ASSERT_TRUE(held.Open(temp + "/held/__lock", kFileWrite));
    ASSERT_TRUE(held.LockExclusive());
    // A writer killed in the middle of a stream: the system drops its lock.
    ASSERT_TRUE(MakeDirectoryPath(temp + "/killed"));
    const std::string killedLock = temp + "/killed/__lock";
    // The child takes the lock with raw calls and dies by SIGKILL, so no destructor or test
    // teardown runs in it; the kernel drops the lock when the process ends, but the lock file
    // stays.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int descriptor = open(killedLock.c_str(), O_WRONLY | O_CREAT, 0644);
        if (descriptor >= 0 && flock(descriptor, LOCK_EX) == 0)
            write(descriptor, "partial", 7);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died by the signal and not by reaching an exit.
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(RegularFileExists(killedLock));

    CleanTempCacheFolders();
    EXPECT_FALSE(DirectoryExists(temp + "/nolock"));
    EXPECT_FALSE(DirectoryExists(temp + "/released"));
    EXPECT_FALSE(DirectoryExists(temp + "/killed"));
    EXPECT_TRUE(DirectoryExists(temp + "/held"));
}

TEST_F(CachingManagerTests, WithoutACachesFolderTheCacheIsOffAndSaysSoOnce)
{
    SetCachesFolderPath("");
    Testing::ConsoleCapture capture;
    EXPECT_FALSE(IsDownloadCacheAvailable());
    EXPECT_EQ(GetCachePath("Shared", true), "");
    EXPECT_EQ(CreateTempCacheFolder(), "");
    Cache& cache = OpenShared();
    EXPECT_EQ(cache.GetFolder("", true), "");
    EXPECT_EQ(cache.GetBytesUsed(), 0);
    const std::string text = capture.Text();
    const std::string said = "The download cache is disabled: the platform gives no caches folder";
    const size_t first = text.find(said);
    ASSERT_NE(first, std::string::npos);
    // Searching again from just past the first match shows that the message came once across all
    // the calls above.
    EXPECT_EQ(text.find(said, first + 1), std::string::npos);
}

} // namespace
} // namespace Velto
