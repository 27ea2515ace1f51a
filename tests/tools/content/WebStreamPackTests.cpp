/*
 * Runs the content tool once per test suite as an external command that packs the demo bundle into
 * a web stream. The result is then checked three ways: the header lists the levels; a plain
 * liblzma raw decoder unpacks the body to exactly the size the body announces; and the player's
 * own stream decoder exposes each data file as memory blocks whose bytes match the files the tool
 * wrote and which open as serialized files. SetUpTestSuite writes the stream, the tool's data and
 * its log into one temporary directory. Each SetUp fails with that log if the tool exited nonzero,
 * and otherwise parses the header into m_Header.
 */
#include "BundleBuilder.h"
#include "Support/TestPaths.h"
#include "WebStreamPacker.h"

#include "Runtime/Misc/RegisterClassTypes.h"
#include "Runtime/Serialize/CompressedFileStreamMemory.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"
#include "Support/WebStreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <lzma.h>

namespace Velto {
namespace {

// Returns an empty vector if the file cannot be opened.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The demo's web stream, written once by the content tool itself.
class WebStreamPackTests : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Directory = new Testing::TemporaryDirectory();
        // Standard output and standard error both go to tool.log, so ReadLog can show the full
        // output when the tool fails.
        const std::string command = std::string(VELTO_CONTENT_TOOL) + " --web-stream " + *s_Directory / "demo.stream" +
                                    " " + VELTO_DEMO_SOURCES + "/bundle.txt " + s_Directory->Path() + " " +
                                    VELTO_DEMO_BUNDLE + " > " + *s_Directory / "tool.log" + " 2>&1";
        s_ToolStatus = std::system(command.c_str());
    }
    static void TearDownTestSuite() { delete s_Directory; }

    void SetUp() override
    {
        ASSERT_EQ(s_ToolStatus, 0) << ReadLog();
        m_Packed = ReadBytes(*s_Directory / "demo.stream");
        ASSERT_EQ(ParseWebStreamHeader(m_Packed.data(), m_Packed.data() + m_Packed.size(), m_Header),
                  kWebStreamHeaderComplete);
    }

    static std::string ReadLog()
    {
        const std::vector<uint8_t> log = ReadBytes(*s_Directory / "tool.log");
        return std::string(log.begin(), log.end());
    }

    // Shared by every test in the suite; the status stays -1 until the command has run.
    static inline Testing::TemporaryDirectory* s_Directory = nullptr;
    static inline int s_ToolStatus = -1;
    std::vector<uint8_t> m_Packed;
    WebStreamHeader m_Header;
};

TEST_F(WebStreamPackTests, TheHeaderListsBothDemoLevels)
{
    EXPECT_EQ(m_Header.levels.size(), 2u);
    EXPECT_EQ(m_Header.levelsBeforeReady, 1u);
    EXPECT_LT(m_Header.levels[0].levelEnd, m_Header.levels[1].levelEnd);
}

TEST_F(WebStreamPackTests, AStockRawDecoderUnpacksExactlyTheAnnouncedSize)
{
    // As read here, the body starts with five bytes of LZMA properties and then eight bytes
    // holding the unpacked size, with the least significant byte first at offset 5. For example,
    // bytes 00 10 followed by six zero bytes give 0x1000, which is 4096. The compressed data
    // begins at kWebStreamBodyPrefixSize.
    const uint8_t* const body = m_Packed.data() + m_Header.headerSize;
    const size_t bodySize = m_Packed.size() - m_Header.headerSize;
    ASSERT_GT(bodySize, kWebStreamBodyPrefixSize);
    uint64_t announced = 0;
    for (int i = 7; i >= 0; --i)
        announced = (announced << 8) | body[5 + i];

    lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
    ASSERT_EQ(lzma_properties_decode(&filter, nullptr, body, 5), LZMA_OK);
    const lzma_filter filters[] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    ASSERT_EQ(lzma_raw_decoder(&stream, filters), LZMA_OK);
    // lzma_properties_decode allocated these options; they are released once the decoder has been
    // initialized from them.
    std::free(filter.options);
    // The extra 4096 bytes let output beyond the announced size show up in total_out instead of
    // being cut off at the end of the buffer.
    std::vector<uint8_t> output(announced + 4096);
    stream.next_in = body + kWebStreamBodyPrefixSize;
    stream.avail_in = bodySize - kWebStreamBodyPrefixSize;
    stream.next_out = output.data();
    stream.avail_out = output.size();
    // Reaching the stream end, producing exactly the announced size and consuming all input
    // together show that the body holds one complete LZMA stream and nothing after it.
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    EXPECT_EQ(stream.total_out, announced);
    EXPECT_EQ(stream.avail_in, 0u);
    lzma_end(&stream);
}

TEST_F(WebStreamPackTests, ThePlayersDecoderOpensLevelZeroFromMemoryBlocks)
{
    InitializeObjectModel();
    Testing::ScopedWebStream stream;
    // The whole buffer is fed at once and marked as the last data; after the decoder finishes,
    // UpdateWebStreams publishes the ready level count.
    stream->FeedData(m_Packed.data(), m_Packed.size(), true);
    ASSERT_TRUE(Testing::WaitForEnd(*stream));
    ASSERT_EQ(stream->GetError(), nullptr) << stream->GetError();
    UpdateWebStreams();
    EXPECT_EQ(stream->GetLevelsReady(), 2);

    const std::string data = s_Directory->Path() + "/Data";
    for (const char* name : {"mainData", "sharedassets0.assets"}) {
        SCOPED_TRACE(name);
        const CompressedFileStream::FileEntry* entry = nullptr;
        for (const CompressedFileStream::FileEntry& file : stream->GetStorage().GetFiles()) {
            if (file.name == name)
                entry = &file;
        }
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->memoryBlocks, nullptr);
        // Each file's data must start at an offset that is a multiple of 4 within the memory
        // blocks.
        EXPECT_EQ(entry->start % 4, 0u);

        const std::vector<uint8_t> disk = ReadBytes(data + "/" + name);
        ASSERT_EQ(entry->end - entry->start, disk.size());
        MemoryCacherReadBlocks blocks(entry->memoryBlocks, entry->end);
        std::vector<uint8_t> unpacked(disk.size());
        // Reads the file's byte range back out of the memory blocks so it can be compared with the
        // file the tool wrote to disk.
        blocks.DirectRead(unpacked.data(), entry->start, unpacked.size());
        EXPECT_EQ(unpacked, disk);

        // Opens the file straight from the memory blocks under a "web/" path, checks that it lists
        // at least one loadable object, and then closes it.
        PathNamePersistentManager manager{2};
        const std::string path = std::string("web/") + name;
        ASSERT_TRUE(manager.OpenStreamedFile(path, entry->memoryBlocks, entry->start, entry->end));
        SerializedFile* const streamed = manager.GetSerializedFile(path);
        ASSERT_NE(streamed, nullptr);
        std::vector<int32_t> streamedIDs;
        streamed->ListLoadableObjects(streamedIDs);
        EXPECT_FALSE(streamedIDs.empty());
        manager.CloseStreamedFile(path);
    }
}

} // namespace
} // namespace Velto
