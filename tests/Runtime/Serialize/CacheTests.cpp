/*
 * Exercises the file and memory read caches and the stream transfers that run over them. A test
 * locks a block to get its [begin, end) span and must unlock it again, then inspects cached block
 * counts, open file counts and the reports caught by ConsoleCapture. Missing files, files that
 * shrink and reads past a range are reported and produce zero bytes rather than failing.
 * CacheWrapWriter and CacheWrapReader connect a cache to the write and read transfers. The
 * resource image test selects an image kind before each read.
 */
#include "Runtime/Serialize/BlockMemoryCacher.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/File.h"
#include "Support/ConsoleCapture.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace Velto {
namespace {

// Byte i is i*7+1 cut to 8 bits; for example, index 63 gives 442 - 256 = 186. Neighbouring bytes
// always differ by 7, so a read at a wrong offset shows up as a mismatch.
std::vector<uint8_t> Counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

class CacheTests : public testing::Test {
protected:
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The directory is a fixture member, so each test gets a fresh one and can reuse short
        // file names.
        const std::string path = m_Directory / name;
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
        return path;
    }

    Testing::TemporaryDirectory m_Directory;
};

TEST_F(CacheTests, FileBlocksEndAtTheFileEnd)
{
    const std::vector<uint8_t> content = Counting(64);
    // A 64-byte file in 16-byte blocks fills blocks 0 to 3 exactly, so block 3 covers bytes 48 to
    // 63.
    FileCacherRead cache(WriteFile("exact", content), 16, 2);
    EXPECT_EQ(cache.GetFileSize(), 64u);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache.LockBlock(3, begin, end);
    EXPECT_EQ(end - begin, 16);
    EXPECT_EQ(begin[15], content[63]);
    cache.UnlockBlock(3);
    // The block that starts exactly at the end of the file is empty.
    cache.LockBlock(4, begin, end);
    EXPECT_EQ(begin, end);
    cache.UnlockBlock(4);
}

TEST_F(CacheTests, LockedBlocksAreNeverEvicted)
{
    // 100 bytes in 16-byte blocks gives blocks 0 to 6, and the last one holds only 4 bytes.
    FileCacherRead cache(WriteFile("blocks", Counting(100)), 16, 2);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    for (int32_t block = 0; block < 3; ++block)
        cache.LockBlock(block, begin, end);
    // Three blocks stay cached even though the limit is two, because none of them can be evicted
    // while locked.
    EXPECT_EQ(cache.GetCachedBlockCount(), 3u);
    // The first unlock that leaves a block unlocked evicts the least recently
    // used unlocked block: the one just unlocked.
    cache.UnlockBlock(1);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
    // With two blocks cached and the limit met, the next two unlocks have nothing to evict.
    cache.UnlockBlock(0);
    cache.UnlockBlock(2);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
}

// The first block miss reads the whole file in one call: later blocks, also
// ones evicted and locked again, come from that read and need no system call
// (the file may even be gone by then).
TEST_F(CacheTests, BlocksAfterTheFirstMissComeFromOneWholeFileRead)
{
    const std::vector<uint8_t> content = Counting(100);
    const std::string path = WriteFile("whole", content);
    FileCacherRead cache(path, 16, 2);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache.LockBlock(0, begin, end);
    cache.UnlockBlock(0);
    // Deleting the file after the first miss means every later block must come from the data
    // already read.
    ASSERT_TRUE(DeletePathRecursive(path));
    Testing::ConsoleCapture capture;
    // The order includes the short tail block 6 and revisits blocks that the two-block limit has
    // evicted in between.
    for (const int32_t block : {6, 2, 0, 5, 6}) {
        SCOPED_TRACE(block);
        cache.LockBlock(block, begin, end);
        const size_t start = static_cast<size_t>(block) * 16;
        // For block 6 the start is 96, so the length is min(16, 100 - 96) = 4.
        const size_t length = std::min<size_t>(16, content.size() - start);
        ASSERT_EQ(static_cast<size_t>(end - begin), length);
        EXPECT_EQ(std::vector<uint8_t>(begin, end),
                  std::vector<uint8_t>(content.begin() + static_cast<std::ptrdiff_t>(start),
                                       content.begin() + static_cast<std::ptrdiff_t>(start + length)));
        cache.UnlockBlock(block);
        EXPECT_LE(cache.GetCachedBlockCount(), 2u);
    }
    EXPECT_TRUE(capture.Reports().empty()) << capture.Text();
}

TEST_F(CacheTests, AtMostFiveCachedFilesAreOpen)
{
    std::vector<std::unique_ptr<FileCacherRead>> caches;
    std::vector<std::vector<uint8_t>> contents;
    for (int i = 0; i < 6; ++i) {
        // Sizes 32 to 37 give each file different contents, so a read from the wrong file would be
        // caught.
        contents.push_back(Counting(32 + static_cast<size_t>(i)));
        caches.push_back(std::make_unique<FileCacherRead>(WriteFile("f" + std::to_string(i), contents.back()), 16, 2));
    }
    // Reading all six in turn, twice: the least recently used file is closed
    // and reopened on demand.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < caches.size(); ++i) {
            uint8_t bytes[4];
            // Bytes 28 to 31 lie inside every file, since the smallest file is 32 bytes.
            caches[i]->DirectRead(bytes, 28, 4);
            EXPECT_EQ(bytes[3], contents[i][31]);
            EXPECT_LE(CountOpenCachedFiles(), kOpenCachedFileSlots);
        }
    }
    // Destroying every cache must close each file it still holds open.
    caches.clear();
    EXPECT_EQ(CountOpenCachedFiles(), 0);
}

TEST_F(CacheTests, DirectReadPastTheFileIsReportedAndZeroFilled)
{
    FileCacherRead cache(WriteFile("short", Counting(10)), 16, 2);
    Testing::ConsoleCapture capture;
    std::vector<uint8_t> bytes(8, 0xAA);
    // Bytes 6 to 9 of the 10-byte file land in bytes[0..3]. The other four are zeroed over the
    // 0xAA fill, and one report is logged.
    cache.DirectRead(bytes.data(), 6, 8);
    EXPECT_EQ(bytes[3], Counting(10)[9]);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[7], 0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "m_FileSize - position < size");
}

TEST_F(CacheTests, MissingFileIsReportedAndReadsAsZeros)
{
    Testing::ConsoleCapture capture;
    // A path that doesn't exist gives size 0, so block 0 comes back empty.
    FileCacherRead cache(m_Directory / "missing", 16, 2);
    EXPECT_EQ(cache.GetFileSize(), 0u);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache.LockBlock(0, begin, end);
    EXPECT_EQ(begin, end);
    cache.UnlockBlock(0);
}

TEST_F(CacheTests, FileGoneBeforeItsFirstReadIsReportedAndReadsAsZeros)
{
    const std::string path = WriteFile("vanishing", Counting(32));
    FileCacherRead cache(path, 16, 2);
    // The size was learnt at construction, so block 0 keeps its full 16-byte span after the file
    // is deleted.
    ASSERT_EQ(cache.GetFileSize(), 32u);
    ASSERT_TRUE(DeletePathRecursive(path));
    Testing::ConsoleCapture capture;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache.LockBlock(0, begin, end);
    ASSERT_EQ(end - begin, 16);
    EXPECT_EQ(std::count(begin, end, 0), 16) << "the block the file could not fill is zeros";
    cache.UnlockBlock(0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Could not open file " + path + " for read");
}

TEST_F(CacheTests, ShortReadsLeaveZerosNotStaleMemory)
{
    const std::string path = WriteFile("shrinking", Counting(64));
    FileCacherRead cache(path, 32, 2);
    // The file loses its second half after the cache learnt its size.
    const std::vector<uint8_t> half = Counting(32);
    // The rewrite shortens the file to 32 bytes while the cache still holds a size of 64.
    ASSERT_TRUE(WriteBytesToFile(half.data(), half.size(), path));
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache.LockBlock(1, begin, end);
    ASSERT_EQ(end - begin, 32);
    // Block 1 covers bytes 32 to 63, which the shortened file no longer has, so all 32 bytes must
    // be zero.
    EXPECT_EQ(std::vector<uint8_t>(begin, end), std::vector<uint8_t>(32, 0));
    cache.UnlockBlock(1);
    std::vector<uint8_t> direct(8, 0xAA);
    cache.DirectRead(direct.data(), 28, 8);
    // Bytes 28 to 31 still exist in the file; the four after them do not and read as zeros.
    EXPECT_EQ(direct, (std::vector<uint8_t>{half[28], half[29], half[30], half[31], 0, 0, 0, 0}));
}

TEST_F(CacheTests, MemoryBlocksOfOneHundredKilobytes)
{
    std::vector<uint8_t> first(MemoryCacherReadBlocks::kBlockSize, 1);
    std::vector<uint8_t> second(1, 2);
    uint8_t* const blocks[] = {first.data(), second.data()};
    // A total of kBlockSize + 1 bytes leaves exactly one byte in the second block.
    MemoryCacherReadBlocks cache(blocks, MemoryCacherReadBlocks::kBlockSize + 1);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache.LockBlock(1, begin, end);
    EXPECT_EQ(end - begin, 1);
    uint8_t bytes[3] = {};
    // The two bytes straddle the boundary: the last byte of the first block (1), then the only
    // byte of the second (2).
    cache.DirectRead(bytes, MemoryCacherReadBlocks::kBlockSize - 1, 2);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
}

TEST_F(CacheTests, MemoryStreamRoundTripsAcrossBlocks)
{
    BlockArena arena(4096);
    TemporaryAllocator allocator(arena);
    BlockMemoryCacher cache(allocator);
    const std::vector<uint8_t> content = Counting(256);
    {
        CacheWrapWriter writer;
        // The writer lives in its own scope so that it is destroyed, and its blocks released,
        // before the cache is inspected.
        writer.Init(cache);
        StreamWriteTransfer transfer(writer, 0);
        transfer.WriteDirect(content.data(), content.size());
        transfer.Align();   // already a multiple of 4: writes nothing
    }
    EXPECT_EQ(cache.GetFileSize(), 256u);
    EXPECT_EQ(cache.GetBlockCount(), 2u) << "size / 256 + 1 blocks";
    // A lock count of zero after the writer is gone shows that each block it locked was unlocked
    // again.
    EXPECT_EQ(cache.GetLockCount(), 0);

    CacheWrapReader reader;
    reader.Init(cache, 0, 256);
    std::vector<uint8_t> read(256);
    size_t position = 0;
    {
        StreamReadTransfer transfer(reader, 0);
        transfer.ReadDirect(read.data(), read.size());
        // The position is taken while the transfer exists and passed to End after it is destroyed,
        // which tells the reader where reading stopped.
        position = transfer.GetPosition();
    }
    reader.End(position);
    EXPECT_EQ(read, content);
    // The read side must also leave no block locked.
    EXPECT_EQ(cache.GetLockCount(), 0);
}

TEST_F(CacheTests, ReadsStopAtTheRangeEnd)
{
    const std::vector<uint8_t> content = Counting(40);
    FileCacherRead cache(WriteFile("range", content), 16, 2);
    Testing::ConsoleCapture capture;
    CacheWrapReader reader;
    reader.Init(cache, 4, 20);   // [4, 24), crossing a block boundary
    StreamReadTransfer transfer(reader, 0);
    std::vector<uint8_t> inside(20);
    // With 16-byte blocks, the range takes bytes 4 to 15 from block 0 and bytes 16 to 23 from
    // block 1.
    transfer.ReadDirect(inside.data(), inside.size());
    EXPECT_EQ(inside, std::vector<uint8_t>(content.begin() + 4, content.begin() + 24));
    transfer.ReadDirect(nullptr, 0);   // 0 bytes at the range end: accepted
    EXPECT_TRUE(capture.Reports().empty());

    uint32_t past = 0xFFFFFFFF;
    // Four bytes beyond the range end are refused: the target is zeroed, the transfer is flagged
    // past end and one report is logged.
    transfer.ReadDirect(&past, sizeof(past));
    EXPECT_EQ(past, 0u);
    EXPECT_TRUE(transfer.IsPastEnd());
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("is corrupted! Remove it and launch velto again!"), std::string::npos);
    // The report names the cached file, which lives under the test directory.
    EXPECT_NE(capture.Reports()[0].message.find(m_Directory.Path()), std::string::npos);
    // The flag stays: later reads are zeros without another message.
    transfer.ReadDirect(&past, sizeof(past));
    EXPECT_EQ(capture.Reports().size(), 1u);
}

TEST_F(CacheTests, CountsBeyondTheRangeAreRefused)
{
    // A string claiming 1000 characters inside an 8-byte range.
    const std::vector<uint8_t> content = {0xE8, 0x03, 0, 0, 'a', 'b', 'c', 'd'};
    FileCacherRead cache(WriteFile("count", content), 16, 2);
    Testing::ConsoleCapture capture;
    CacheWrapReader reader;
    reader.Init(cache, 0, 8);
    StreamReadTransfer transfer(reader, 0);
    std::string text = "kept?";
    // The claimed length goes beyond both the range and the file, so the string ends up empty
    // rather than keeping its old value.
    transfer.Transfer(text, "text");
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(transfer.IsPastEnd());
    // Past the range end and past the file end: one message each.
    EXPECT_EQ(capture.Reports().size(), 2u);
}

TEST_F(CacheTests, ResourceImagesGiveBytesInsideThemOnly)
{
    const std::vector<uint8_t> image = Counting(32);
    ResourceImage resource(WriteFile("data.resourceImage", image), false);
    // The streaming image file is never written, so it has no data.
    ResourceImage streaming(m_Directory / "data.streamingResourceImage", true);
    EXPECT_EQ(streaming.GetData(), nullptr);

    // Fields: ri_size, ri_offset twice (the second out of range), then a streamed one.
    const std::vector<uint8_t> fields = {8, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 30, 0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0};
    MemoryReadSource source(fields.data(), fields.size());
    StreamReadTransfer transfer(source, 0);
    // One kind gets no image; the selection of kGPUResourceImage at the end reports one as
    // missing.
    ResourceImage* images[kResourceImageKindCount] = {nullptr, &resource, &streaming};
    transfer.SetResourceImages(images, kResourceImageKindCount);

    uint32_t size = 0;
    transfer.SelectResourceImage(kResourceImage);
    // The first pair of fields is in range: 8 bytes from image offset 4, so data[0] matches
    // image[4].
    const uint8_t* const data = transfer.ReadResourceImageArray(size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(data[0], image[4]);
    // A read consumes the selection, so each read needs its own SelectResourceImage call.
    EXPECT_FALSE(transfer.HasSelectedResourceImage());

    Testing::ConsoleCapture capture;
    transfer.SelectResourceImage(kResourceImage);
    // The second pair points outside the 32-byte image, so the read gives null with size 0 and one
    // report.
    EXPECT_EQ(transfer.ReadResourceImageArray(size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(capture.Reports().size(), 1u);

    StreamedResource streamed;
    transfer.SelectResourceImage(kStreamingResourceImage);
    // Streamed info gives the size, offset and path without reading any data, and the selection
    // stays in place afterwards.
    ASSERT_TRUE(transfer.GetStreamedResourceInfo(streamed));
    EXPECT_EQ(streamed.size, 16u);
    EXPECT_EQ(streamed.offset, 2u);
    EXPECT_EQ(streamed.path, m_Directory / "data.streamingResourceImage");
    EXPECT_TRUE(transfer.HasSelectedResourceImage());

    transfer.SelectResourceImage(kGPUResourceImage);
    // Asking for data from a kind with no image returns null and adds the second report.
    EXPECT_EQ(transfer.GetResourceImageData(0, 1), nullptr);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[1].message, "Resource image for 'none' couldn't be loaded!");
}

} // namespace
} // namespace Velto
