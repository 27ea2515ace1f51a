#include "Runtime/Serialize/CompressedFileStreamDiskCache.h"

#include "PlatformDependent/LinuxPlayer/DeviceServices.h"
#include "Runtime/Serialize/CachingManager.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/SerializedFileBytes.h"
#include "Support/TemporaryDirectory.h"
#include "Support/WebStreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace Velto {
namespace {

using Testing::ScopedWebStream;

constexpr const char* kURL = "http://player:secret@downloads.example:8080/games/demo.stream?key=1";

// Streams cached into a fresh caches folder.
class WebStreamDiskCacheTests : public testing::Test {
protected:
    void SetUp() override
    {
        SetCachesFolderPath(m_Caches.Path().c_str());
        GetCachingManager().CreateCache("Shared", INT64_MAX);
        m_Shared = m_Caches / "VeltoCache/Shared";
        m_Temp = m_Caches / "VeltoCache/Temp";
    }
    void TearDown() override
    {
        GetCachingManager().CreateCache("Shared", INT64_MAX);
        SetCachesFolderPath(nullptr);
    }

    // Files of incompressible bytes: the first two lie in the first output
    // piece together, the third spans several, the last is empty.
    static WebStreamPackSource Source()
    {
        WebStreamPackSource source;
        source.files.push_back({"level0", Testing::IncompressibleBytes(3000, 3)});
        source.files.push_back({"sharedassets0.assets", Testing::IncompressibleBytes(1000, 2)});
        source.files.push_back({"mainData", Testing::IncompressibleBytes(400000, 1)});
        source.files.push_back({"empty", {}});
        source.levelFileCounts = {2, 4};
        return source;
    }

    static std::vector<uint8_t> Pack(const WebStreamPackSource& source)
    {
        std::vector<uint8_t> packed;
        std::string error;
        EXPECT_TRUE(PackWebStream(source, packed, error)) << error;
        return packed;
    }

    std::string EntryFolder(int32_t version = 0) const
    {
        return m_Shared + "/" + Cache::GetEntryName(kURL, version);
    }

    std::set<std::string> List(const std::string& folder) const
    {
        std::set<std::string> entries;
        ListDirectory(folder, entries);
        return entries;
    }

    // Feeds the whole stream and waits for its end.
    static void Run(WebStream& stream, const std::vector<uint8_t>& packed)
    {
        stream.FeedData(packed.data(), packed.size(), true);
        ASSERT_TRUE(Testing::WaitForEnd(stream));
        UpdateWebStreams();
    }

    Testing::TemporaryDirectory m_Caches;
    std::string m_Shared;
    std::string m_Temp;
};

TEST_F(WebStreamDiskCacheTests, AFinishedStreamBecomesOneEntryWithEveryFile)
{
    const WebStreamPackSource source = Source();
    const std::vector<uint8_t> packed = Pack(source);
    Testing::ConsoleCapture capture;
    ScopedWebStream stream(kURL, 0);
    ASSERT_TRUE(stream->GetStorage().IsCachedToDisk());
    // Levels wait for the whole stream on disk, even once their bytes are there.
    stream->FeedData(packed.data(), packed.size() - 1, false);
    ASSERT_TRUE(Testing::WaitFor([&] { return stream->GetStorage().GetDecompressed() > 4100; }));
    UpdateWebStreams();
    EXPECT_EQ(stream->GetLevelsReady(), 0);
    stream->FeedData(packed.data() + packed.size() - 1, 1, true);
    ASSERT_TRUE(Testing::WaitForEnd(*stream));
    ASSERT_EQ(stream->GetError(), nullptr) << stream->GetError();
    UpdateWebStreams();
    EXPECT_EQ(stream->GetLevelsReady(), 2);
    EXPECT_TRUE(stream->IsReady());

    const std::string entry = EntryFolder();
    for (const WebStreamFile& file : source.files) {
        SCOPED_TRACE(file.name);
        std::string bytes;
        ASSERT_TRUE(ReadFileToString(bytes, entry + "/" + file.name) || file.bytes.empty());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), file.bytes);
    }
    EXPECT_TRUE(RegularFileExists(entry + "/empty"));
    EXPECT_FALSE(RegularFileExists(entry + "/__lock"));
    std::string info;
    ASSERT_TRUE(ReadFileToString(info, entry + "/__info"));
    EXPECT_NE(info.find("\n4\nlevel0\nsharedassets0.assets\nmainData\nempty\n"), std::string::npos) << info;
    EXPECT_EQ(info.rfind("-1\n", 0), 0u);
    EXPECT_TRUE(List(m_Temp).empty());

    // The log names the URL without its credentials.
    EXPECT_TRUE(capture.Contains("http://downloads.example:8080/games/demo.stream?key=1 cached to " + entry));
    EXPECT_FALSE(capture.Contains("secret"));
    const std::vector<CacheEntry> entries = GetCachingManager().GetCurrentCache().GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, entry);
    EXPECT_EQ(entries[0].size, 404000 + GetFileLength(entry + "/__info"));
}

TEST_F(WebStreamDiskCacheTests, CachingTheSameURLAndVersionAgainReplacesTheEntry)
{
    WebStreamPackSource source = Source();
    {
        ScopedWebStream first(kURL, 3);
        Run(*first, Pack(source));
        ASSERT_EQ(first->GetError(), nullptr);
    }
    source.files[0].bytes = Testing::IncompressibleBytes(500, 9);
    {
        ScopedWebStream second(kURL, 3);
        Run(*second, Pack(source));
        ASSERT_EQ(second->GetError(), nullptr);
    }
    EXPECT_EQ(GetFileLength(EntryFolder(3) + "/level0"), 500);
    size_t folders = 0;
    for (const std::string& path : List(m_Shared))
        folders += DirectoryExists(path) ? 1 : 0;
    EXPECT_EQ(folders, 1u);
}

TEST_F(WebStreamDiskCacheTests, FailedStreamsLeaveNoEntryAndNoTemporaryFolder)
{
    const std::vector<uint8_t> good = Pack(Source());
    WebStreamHeader header;
    ASSERT_EQ(ParseWebStreamHeader(good.data(), good.data() + good.size(), header), kWebStreamHeaderComplete);
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        std::function<void()> prepare;
        const char* error;
    };
    const Case cases[] = {
        {"a body cut short", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 5000); }, [] {},
         "Bad file length."},
        {"a directory with a parent folder name",
         [&] {
             Testing::ByteBuilder directory;
             directory.BE32(1).CString("..").BE32(16).BE32(4);
             std::vector<uint8_t> unpacked = directory.Get();
             unpacked.resize(64, 1);
             std::vector<uint8_t> body;
             std::string error;
             EXPECT_TRUE(CompressWebStreamBody(unpacked, body, error));
             std::vector<uint8_t> bytes(good.begin(), good.begin() + header.headerSize);
             bytes.insert(bytes.end(), body.begin(), body.end());
             return bytes;
         },
         [] {}, kWebStreamErrorDirectory},
        {"no room in the cache", [&] { return good; },
         [] { GetCachingManager().CreateCache("Shared", 1000); }, "Not enough space in cache to write file."},
        {"a file where the entry folder goes", [&] { return good; },
         [&] {
             ASSERT_TRUE(MakeDirectoryPath(m_Shared));
             ASSERT_TRUE(WriteBytesToFile("x", 1, EntryFolder()));
         },
         "Couldn't move cache data into place."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletePathRecursive(m_Shared);
        GetCachingManager().CreateCache("Shared", INT64_MAX);
        ASSERT_TRUE(Testing::WaitFor([] { return GetCachingManager().GetCurrentCache().IsReady(); }));
        c.prepare();
        std::string temporaryFolder;
        {
            ScopedWebStream stream(kURL, 0);
            temporaryFolder = static_cast<CompressedFileStreamDiskCache&>(stream->GetStorage()).GetTemporaryFolder();
            EXPECT_TRUE(DirectoryExists(temporaryFolder));
            Run(*stream, c.bytes());
            ASSERT_NE(stream->GetError(), nullptr);
            EXPECT_STREQ(stream->GetError(), c.error);
            EXPECT_EQ(stream->GetLevelsReady(), 0);
        }
        EXPECT_FALSE(DirectoryExists(temporaryFolder));
        EXPECT_FALSE(DirectoryExists(EntryFolder()));
        EXPECT_TRUE(List(m_Temp).empty());
        // Nothing was written beside the cache's own folders.
        for (const std::string& path : List(m_Caches / "VeltoCache"))
            EXPECT_TRUE(path == m_Shared || path == m_Temp) << path;
    }
}

TEST_F(WebStreamDiskCacheTests, WithoutACachesFolderACachedStreamStaysInMemory)
{
    SetCachesFolderPath("");
    ScopedWebStream stream(kURL, 0);
    EXPECT_FALSE(stream->GetStorage().IsCachedToDisk());
    Run(*stream, Pack(Source()));
    EXPECT_EQ(stream->GetError(), nullptr);
    EXPECT_EQ(stream->GetLevelsReady(), 2);
}

} // namespace
} // namespace Velto
