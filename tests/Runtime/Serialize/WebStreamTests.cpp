#include "Runtime/Serialize/WebStream.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/CompressedFileStreamMemory.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SerializedFileBytes.h"
#include "Support/WebStreamTestSupport.h"
#include "TransferTestClasses.h"

#include <gtest/gtest.h>

#include <functional>

namespace Velto {
namespace {

using Testing::ScopedObject;
using Testing::ScopedWebStream;
using Testing::TestFixedSize;
using Testing::WaitFor;
using Testing::WaitForEnd;

constexpr size_t kAssetSize = 300000;

class WebStreamTests : public testing::Test {
protected:
    void SetUp() override { Testing::InitializeObjectModelForTests(); }

    // Two levels, each a serialized file with one TestFixedSize (m_Count 77
    // and 78) followed by incompressible asset bytes, so that the body spans
    // several chunks and level 0 completes well before level 1.
    static std::vector<uint8_t> PackTwoLevels(std::vector<uint8_t>* outLevel0File = nullptr)
    {
        WebStreamPackSource source;
        for (int level = 0; level < 2; ++level) {
            ScopedObject<TestFixedSize> object = ScopedObject<TestFixedSize>::Create();
            object->m_Count = 77 + level;
            WebStreamFile file{"level" + std::to_string(level), {}};
            EXPECT_TRUE(BuildSerializedFile({object.Get()}, file.bytes));
            if (level == 0 && outLevel0File != nullptr)
                *outLevel0File = file.bytes;
            source.files.push_back(std::move(file));
            source.files.push_back({"assets" + std::to_string(level),
                                    Testing::IncompressibleBytes(kAssetSize, static_cast<uint32_t>(level))});
            source.levelFileCounts.push_back(static_cast<uint32_t>(source.files.size()));
        }
        std::vector<uint8_t> packed;
        std::string error;
        EXPECT_TRUE(PackWebStream(source, packed, error)) << error;
        return packed;
    }

    static uint32_t HeaderSize(const std::vector<uint8_t>& packed)
    {
        WebStreamHeader header;
        EXPECT_EQ(ParseWebStreamHeader(packed.data(), packed.data() + packed.size(), header), kWebStreamHeaderComplete);
        return header.headerSize;
    }

    static const CompressedFileStream::FileEntry* FindFile(WebStream& stream, const std::string& name)
    {
        for (const CompressedFileStream::FileEntry& entry : stream.GetStorage().GetFiles()) {
            if (entry.name == name)
                return &entry;
        }
        return nullptr;
    }
};

TEST_F(WebStreamTests, BytesFedOneAtATimeDecodeInFullChunksAndLevelsBecomeReadyInTurn)
{
    const std::vector<uint8_t> packed = PackTwoLevels();
    ASSERT_GT(packed.size(), 4u * WebStream::kChunkSize);
    const uint32_t headerSize = HeaderSize(packed);
    PathNamePersistentManager manager{2};
    ScopedWebStream stream;
    std::vector<int32_t> readySeen;
    bool openedLevel0 = false;
    for (size_t i = 0; i < packed.size(); ++i) {
        const bool last = i + 1 == packed.size();
        stream->FeedData(&packed[i], 1, last);
        if ((i + 1) % WebStream::kChunkSize != 0 || last)
            continue;
        // Only whole chunks reach the decoder while data is still arriving.
        const int32_t expected = static_cast<int32_t>(i + 1 - headerSize);
        ASSERT_TRUE(WaitFor([&] { return stream->GetBodyBytesFed() == expected; })) << stream->GetBodyBytesFed();
        UpdateWebStreams();
        readySeen.push_back(stream->GetLevelsReady());
        EXPECT_EQ(stream->IsReady(), stream->GetLevelsReady() >= 1);
        if (stream->GetLevelsReady() == 1 && !openedLevel0) {
            // Level 0 opens from the memory blocks while level 1 still arrives.
            const CompressedFileStream::FileEntry* const entry = FindFile(*stream, "level0");
            ASSERT_NE(entry, nullptr);
            ASSERT_NE(entry->memoryBlocks, nullptr);
            ASSERT_TRUE(manager.OpenStreamedFile("web/level0", entry->memoryBlocks, entry->start, entry->end));
            ScopedObject<TestFixedSize> loaded(DynamicObjectCast<TestFixedSize>(
                PPtrToObject(manager.InstanceIDForPathAndLocalID("web/level0", 1))));
            ASSERT_NE(loaded.Get(), nullptr);
            EXPECT_EQ(loaded->m_Count, 77);
            manager.CloseStreamedFile("web/level0");
            openedLevel0 = true;
        }
    }
    EXPECT_TRUE(openedLevel0);
    ASSERT_FALSE(readySeen.empty());
    EXPECT_EQ(readySeen.front(), 0);
    EXPECT_TRUE(std::is_sorted(readySeen.begin(), readySeen.end()));
    EXPECT_EQ(readySeen.back(), 1);

    ASSERT_TRUE(WaitForEnd(*stream));
    EXPECT_EQ(stream->GetError(), nullptr);
    EXPECT_EQ(stream->GetBodyBytesFed(), static_cast<int32_t>(packed.size() - headerSize));
    UpdateWebStreams();
    EXPECT_EQ(stream->GetLevelsReady(), 2);
    EXPECT_TRUE(stream->IsReady());
    const CompressedFileStream::FileEntry* const level1 = FindFile(*stream, "level1");
    ASSERT_NE(level1, nullptr);
    EXPECT_NE(level1->memoryBlocks, nullptr);
    EXPECT_EQ(level1->start % 4, 0u);
}

TEST_F(WebStreamTests, OnlyTheHighSizeBytesMayBeAnything)
{
    std::vector<uint8_t> level0;
    std::vector<uint8_t> packed = PackTwoLevels(&level0);
    const uint32_t headerSize = HeaderSize(packed);
    for (uint32_t i = 9; i < 13; ++i)
        packed[headerSize + i] = 0xFF;
    ScopedWebStream stream;
    stream->FeedData(packed.data(), packed.size(), true);
    ASSERT_TRUE(WaitForEnd(*stream));
    EXPECT_EQ(stream->GetError(), nullptr);
    UpdateWebStreams();
    EXPECT_EQ(stream->GetLevelsReady(), 2);
}

TEST_F(WebStreamTests, ReleasingAStreamMidDownloadStopsItsThread)
{
    const std::vector<uint8_t> packed = PackTwoLevels();
    {
        ScopedWebStream stream;
        stream->FeedData(packed.data(), packed.size() / 2, false);
        ASSERT_TRUE(WaitFor([&] { return stream->GetBodyBytesFed() > 0; }));
    }
    // A second stream after it still works, with the pooled chunk buffers.
    ScopedWebStream stream;
    stream->FeedData(packed.data(), packed.size(), true);
    ASSERT_TRUE(WaitForEnd(*stream));
    EXPECT_EQ(stream->GetError(), nullptr);
}

// ---- Corrupt streams ----

// A web-stream header with one level ending at levelEnd, then the body.
std::vector<uint8_t> StreamWithBody(const std::vector<uint8_t>& body, uint32_t levelEnd)
{
    WebStreamHeader header;
    header.streamVersion = 1;
    header.levelsBeforeReady = 1;
    header.levels = {{0, levelEnd}};
    std::vector<uint8_t> bytes;
    AppendWebStreamHeader(header, bytes);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

std::vector<uint8_t> CompressedBody(const std::vector<uint8_t>& unpacked)
{
    std::vector<uint8_t> body;
    std::string error;
    EXPECT_TRUE(CompressWebStreamBody(unpacked, body, error)) << error;
    return body;
}

// A valid body whose unpacked bytes are a directory followed by data.
std::vector<uint8_t> BodyWithDirectory(const std::vector<uint8_t>& directory)
{
    std::vector<uint8_t> unpacked = directory;
    unpacked.resize(4096, 0x5A);
    return CompressedBody(unpacked);
}

TEST_F(WebStreamTests, CorruptStreamsFailWithTheirMessage)
{
    const std::vector<uint8_t> good = CompressedBody(Testing::IncompressibleBytes(5000, 3));
    using Testing::ByteBuilder;
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"a header larger than the first chunk",
         [] {
             std::vector<uint8_t> bytes = ByteBuilder().CString("VeltoWeb").BE32(1).CString("").CString("").BE32(0)
                                              .BE32(200000).BE32(0).BE32(0).Get();
             bytes.resize(200100, 0);
             return bytes;
         },
         kWebStreamErrorHeader},
        {"not a web stream at all", [] { return std::vector<uint8_t>(300, 'x'); }, kWebStreamErrorHeader},
        {"a body shorter than its properties", [&] { return StreamWithBody({0x5D, 0, 0, 1, 0}, 10); },
         kWebStreamErrorProperties},
        {"no body", [&] { return StreamWithBody({}, 10); }, kWebStreamErrorProperties},
        {"impossible literal and position bits",
         [&] {
             std::vector<uint8_t> body = good;
             body[0] = 0xFF;
             return StreamWithBody(body, 10);
         },
         kWebStreamErrorProperties},
        {"an unpacked size beyond the limit",
         [&] {
             std::vector<uint8_t> body = good;
             body[5] = body[6] = body[7] = body[8] = 0x7F;
             return StreamWithBody(body, 10);
         },
         kWebStreamErrorProperties},
        {"corrupt LZMA data",
         [&] {
             std::vector<uint8_t> body = good;
             body[13] = 0xFF;
             return StreamWithBody(body, 10);
         },
         kWebStreamErrorDecompression},
        {"a body cut short",
         [&] {
             std::vector<uint8_t> body = good;
             body.resize(body.size() - 1000);
             return StreamWithBody(body, 10);
         },
         kWebStreamErrorFileLength},
        {"a size announced beyond the end marker",
         [&] {
             std::vector<uint8_t> body = good;
             body[5] = static_cast<uint8_t>(body[5] + 100);
             return StreamWithBody(body, 10);
         },
         kWebStreamErrorFileLength},
        {"a directory larger than the data",
         [&] { return StreamWithBody(BodyWithDirectory(ByteBuilder().BE32(0xFFFFFFFF).Get()), 10); },
         kWebStreamErrorDirectory},
        {"a directory naming a parent folder",
         [&] {
             return StreamWithBody(BodyWithDirectory(ByteBuilder().BE32(1).CString("..").BE32(64).BE32(4).Get()), 10);
         },
         kWebStreamErrorDirectory},
        {"a directory with overlapping files",
         [&] {
             return StreamWithBody(BodyWithDirectory(ByteBuilder().BE32(2).CString("a").BE32(64).BE32(8)
                                                         .CString("b").BE32(68).BE32(8).Get()),
                                   10);
         },
         kWebStreamErrorDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ConsoleCapture capture;
        const std::vector<uint8_t> bytes = c.bytes();
        ScopedWebStream stream;
        stream->FeedData(bytes.data(), bytes.size(), true);
        ASSERT_TRUE(WaitForEnd(*stream));
        UpdateWebStreams();
        ASSERT_NE(stream->GetError(), nullptr);
        EXPECT_STREQ(stream->GetError(), c.error);
        EXPECT_EQ(stream->GetLevelsReady(), 0);
        EXPECT_FALSE(stream->IsReady());
    }
}

} // namespace
} // namespace Velto
