/*
 * Tests MemoryStream, a byte buffer with separate write and read positions. It either owns its
 * storage and grows it, or reads over a caller's buffer that it never writes to. The growth cases
 * show how capacity follows the first store. Reads are bounded by the write position, not by the
 * capacity. Stores whose total would wrap are refused, and so are stores into caller data, with a
 * console report either way.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace Velto {
namespace {

// Growth: the capacity a first store of n bytes leaves in an empty stream.
struct GrowthCase {
    const char* name;
    uint64_t storeSize;
    uint64_t capacity;
};

// 100 or 4096 bytes into an empty stream give 4096, while 5000 exceeds one step and gives 2 × 5000
// = 10000; even 0 bytes allocate one step.
const GrowthCase kGrowthCases[] = {
    {"a small store grows by one step", 100, 4096},
    {"a store of exactly one step grows by one step", 4096, 4096},
    {"a larger store grows by twice its size", 5000, 10000},
    {"an empty store into an empty stream still grows by one step", 0, 4096},
};

TEST(MemoryStreamTest, AnEmptyStreamGrowsAsItsFirstStoreAsks)
{
    for (const GrowthCase& test : kGrowthCases) {
        SCOPED_TRACE(test.name);
        MemoryStream stream(nullptr, 0);
        const std::vector<uint8_t> bytes(test.storeSize, 7);
        EXPECT_TRUE(stream.StoreBuffer(bytes.data(), bytes.size()));
        // Write position and capacity differ: only storeSize bytes count as written.
        EXPECT_EQ(stream.GetCapacity(), test.capacity);
        EXPECT_EQ(stream.GetWritePosition(), test.storeSize);
        // Grown space past the written bytes is cleared.
        for (uint64_t i = test.storeSize; i < stream.GetCapacity(); ++i)
            ASSERT_EQ(stream.GetData()[i], 0) << i;
    }
}

TEST(MemoryStreamTest, StoresThatReachTheCapacityGrowAndKeepTheWrittenBytes)
{
    MemoryStream stream(nullptr, 0);
    std::vector<uint8_t> first(4000);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(stream.StoreBuffer(first.data(), first.size()));
    const std::vector<uint8_t> second(96, 0xEE);   // 4000 + 96 reaches 4096: grows first
    ASSERT_TRUE(stream.StoreBuffer(second.data(), second.size()));
    // Reaching the capacity exactly, and not only passing it, makes the stream grow: 4096 becomes
    // 8192.
    EXPECT_EQ(stream.GetCapacity(), 8192u);
    // The first 4000 bytes must survive the move into the grown storage.
    EXPECT_EQ(std::memcmp(stream.GetData(), first.data(), first.size()), 0);
    EXPECT_EQ(stream.GetData()[4095], 0xEE);
}

TEST(MemoryStreamTest, TypedValuesRoundTripInTheMachinesByteOrder)
{
    MemoryStream stream(nullptr, 0);
    // Each Store returns the stream, so calls chain: 1 + 2 + 4 + 4 + 8 = 19 bytes.
    stream.StoreByte(0xA5).StoreWord(0xBEEF).StoreDword(0xDEADBEEF).StoreFloat(1.5f).StoreDouble(-2.25);
    EXPECT_EQ(stream.GetWritePosition(), 1u + 2u + 4u + 4u + 8u);
    EXPECT_EQ(stream.ReadByte(), 0xA5);
    EXPECT_EQ(stream.ReadWord(), 0xBEEF);
    EXPECT_EQ(stream.ReadDword(), 0xDEADBEEFu);
    EXPECT_EQ(stream.ReadFloat(), 1.5f);
    EXPECT_EQ(stream.ReadDouble(), -2.25);
    // Everything written has been read: typed reads now give 0.
    EXPECT_EQ(stream.ReadDword(), 0u);
    EXPECT_EQ(stream.ReadDouble(), 0.0);
}

// Reads that cannot be served whole copy nothing and keep the position.
struct RefusedReadCase {
    const char* name;
    uint64_t readFirst;   // bytes read before the refused read
    uint64_t size;
};

// Sixteen bytes are written each time: 17 is one too many, and 12 read plus 5 is also 17. The last
// size has low 32 bits equal to 4, which would fit if it were cut to 32 bits.
const RefusedReadCase kRefusedReads[] = {
    {"past the written bytes", 0, 17},
    {"past the written bytes after a read", 12, 5},
    {"a size that wraps 32 bits", 4, 0xFFFFFFF0u},
    {"a size beyond 32 bits", 0, 0x1'0000'0004ull},
};

TEST(MemoryStreamTest, AReadPastTheWrittenBytesLeavesTheDestinationUntouched)
{
    for (const RefusedReadCase& test : kRefusedReads) {
        SCOPED_TRACE(test.name);
        MemoryStream stream(nullptr, 0);
        const std::array<uint8_t, 16> written {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        ASSERT_TRUE(stream.StoreBuffer(written.data(), written.size()));
        // Large enough to hold the up to 12 bytes read before the refused read.
        std::array<uint8_t, 32> skipped {};
        ASSERT_TRUE(stream.ReadBuffer(skipped.data(), test.readFirst));
        std::array<uint8_t, 32> destination;
        // 0xAB marks every byte, so any partial copy shows up.
        destination.fill(0xAB);
        EXPECT_FALSE(stream.ReadBuffer(destination.data(), test.size));
        for (const uint8_t byte : destination)
            ASSERT_EQ(byte, 0xAB);
        EXPECT_EQ(stream.GetReadPosition(), test.readFirst);
    }
}

TEST(MemoryStreamTest, ReadsStopAtTheWrittenBytesNotAtTheCapacity)
{
    MemoryStream stream(nullptr, 0);
    stream.StoreDword(42);
    // A 4-byte store still grows an empty stream by a whole step.
    ASSERT_EQ(stream.GetCapacity(), 4096u);
    EXPECT_EQ(stream.ReadDword(), 42u);
    EXPECT_EQ(stream.ReadDword(), 0u);   // capacity is there, data is not
    // The failed read leaves the read position after the first dword.
    EXPECT_EQ(stream.GetReadPosition(), 4u);
}

TEST(MemoryStreamTest, AStoreThatWouldWrapTheSizeIsRefused)
{
    Testing::ConsoleCapture console;
    MemoryStream stream(nullptr, 0);
    stream.StoreDword(1).StoreDword(2).StoreDword(3).StoreDword(4);
    const uint8_t source[16] = {};
    // 16 written plus 0xFFFFFFF0 is 2^32, which wraps to 0 in 32 bits. The source holds only 16
    // bytes, so the store must be refused before anything is copied.
    EXPECT_FALSE(stream.StoreBuffer(source, 0xFFFFFFF0u));
    EXPECT_EQ(stream.GetWritePosition(), 16u);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    EXPECT_TRUE(console.Contains("would pass the largest stream size"));
}

TEST(MemoryStreamTest, AStreamOverCallerDataReadsItAndRefusesStores)
{
    Testing::ConsoleCapture console;
    // On a little-endian machine these bytes read back as the dwords 1 and 2.
    std::array<uint8_t, 8> callerData {1, 0, 0, 0, 2, 0, 0, 0};
    const std::array<uint8_t, 8> original = callerData;
    MemoryStream stream(callerData.data(), callerData.size());
    EXPECT_FALSE(stream.OwnsBuffer());
    EXPECT_EQ(stream.ReadDword(), 1u);
    const uint8_t big[8192] = {};
    EXPECT_FALSE(stream.StoreBuffer(big, sizeof big));   // would have grown by freeing the caller's buffer
    // A second store into caller data is also refused, yet the report count below stays at one.
    stream.StoreDword(7);
    EXPECT_EQ(callerData, original);
    EXPECT_EQ(stream.GetCapacity(), 8u);
    // The refused stores did not move the read position, so it resumes at byte 4.
    EXPECT_EQ(stream.ReadDword(), 2u);
    int errors = 0;
    for (const Testing::ConsoleCapture::Report& report : console.Reports())
        errors += report.message.find("cannot be written to") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1);
}

TEST(MemoryStreamTest, AnOwnedStreamOfAGivenSizeStartsCleared)
{
    MemoryStream stream(nullptr, 64);
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_EQ(stream.GetCapacity(), 64u);
    for (uint64_t i = 0; i < 64; ++i)
        ASSERT_EQ(stream.GetData()[i], 0);
    // A read on a fresh stream gives 0, because nothing is written even though 64 bytes are
    // allocated.
    EXPECT_EQ(stream.ReadByte(), 0);   // nothing written yet
    EXPECT_EQ(stream.GetReadPosition(), 0u);
}

} // namespace
} // namespace Velto
