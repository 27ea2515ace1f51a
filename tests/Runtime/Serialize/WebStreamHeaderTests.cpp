#include "Runtime/Serialize/WebStreamHeader.h"

#include "Support/SerializedFileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace Velto {
namespace {

using Testing::ByteBuilder;

// A header of the given version whose header size counts every byte written
// plus padding bytes after the fields.
std::vector<uint8_t> HeaderBytes(uint32_t version, uint32_t levelsBeforeReady, uint32_t levelCount,
                                 uint32_t padding = 0)
{
    const uint32_t fixed = 9 + 4 + 2 + 2 + 4 + 4 + 4 + 4 + levelCount * 8 + (version >= 2 ? 4 : 0);
    ByteBuilder builder;
    builder.CString("VeltoWeb").BE32(version).CString("a").CString("b").BE32(7).BE32(fixed + padding);
    builder.BE32(levelsBeforeReady).BE32(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
        builder.BE32(100 + i).BE32(1000 * (i + 1));
    if (version >= 2)
        builder.BE32(0xABCD);
    for (uint32_t i = 0; i < padding; ++i)
        builder.Byte(0xEE);
    return builder.Get();
}

WebStreamHeaderResult Parse(const std::vector<uint8_t>& bytes, size_t available, WebStreamHeader& header)
{
    return ParseWebStreamHeader(bytes.data(), bytes.data() + available, header);
}

TEST(WebStreamHeaderTests, ReadsBothVersions)
{
    struct Case {
        const char* name;
        uint32_t version;
        uint32_t trailingWord;
    };
    constexpr Case kCases[] = {{"version 1 has no trailing word", 1, 0}, {"version 2 has one", 2, 0xABCD}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = HeaderBytes(c.version, 1, 2, 3);
        WebStreamHeader header;
        ASSERT_EQ(Parse(bytes, bytes.size(), header), kWebStreamHeaderComplete);
        EXPECT_TRUE(header.parsed);
        EXPECT_EQ(header.streamVersion, c.version);
        EXPECT_EQ(header.firstText, "a");
        EXPECT_EQ(header.secondText, "b");
        EXPECT_EQ(header.spareWord, 7u);
        EXPECT_EQ(header.headerSize, bytes.size());
        EXPECT_EQ(header.levelsBeforeReady, 1u);
        ASSERT_EQ(header.levels.size(), 2u);
        EXPECT_EQ(header.levels[1].unused, 101u);
        EXPECT_EQ(header.levels[1].levelEnd, 2000u);
        EXPECT_EQ(header.trailingWord, c.trailingWord);
    }
}

TEST(WebStreamHeaderTests, EveryShorterPrefixNeedsMoreData)
{
    const std::vector<uint8_t> bytes = HeaderBytes(2, 0, 3, 5);
    for (size_t available = 9; available < bytes.size(); ++available) {
        SCOPED_TRACE(available);
        WebStreamHeader header;
        EXPECT_EQ(Parse(bytes, available, header), kWebStreamHeaderNeedMoreData);
        EXPECT_FALSE(header.parsed);
    }
}

TEST(WebStreamHeaderTests, RefusesOtherFiles)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t available;
        WebStreamHeaderResult result;
    };
    std::vector<uint8_t> tooManyReady = HeaderBytes(1, 3, 2);
    const std::vector<uint8_t> other = ByteBuilder().CString("OtherFmt").BE32(2).Get();
    const std::vector<uint8_t> longer = ByteBuilder().CString("VeltoWebX").BE32(2).Get();
    const std::vector<uint8_t> noNul = ByteBuilder().Byte('V').Byte('e').Get();
    // A level count the bytes cannot hold is not believed before its bytes arrive.
    std::vector<uint8_t> hugeCount = HeaderBytes(1, 0, 0);
    hugeCount.resize(hugeCount.size() - 4);
    ByteBuilder count;
    count.BE32(0xFFFFFFFF);
    hugeCount.insert(hugeCount.end(), count.Get().begin(), count.Get().end());
    const Case cases[] = {
        {"another signature, as soon as its NUL is there", other, 9, kWebStreamHeaderNotWebStream},
        {"a longer first string", longer, longer.size(), kWebStreamHeaderNotWebStream},
        {"no NUL yet", noNul, noNul.size(), kWebStreamHeaderNeedMoreData},
        {"more levels before ready than levels", tooManyReady, tooManyReady.size(), kWebStreamHeaderNotWebStream},
        {"a level count larger than the bytes", hugeCount, hugeCount.size(), kWebStreamHeaderNeedMoreData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebStreamHeader header;
        EXPECT_EQ(Parse(c.bytes, c.available, header), c.result);
    }
}

TEST(WebStreamHeaderTests, WriterAndReaderAgree)
{
    WebStreamHeader written;
    written.streamVersion = 2;
    written.firstText = "first";
    written.secondText = "second";
    written.levelsBeforeReady = 1;
    written.levels = {{0, 40}, {0, 96}};
    written.trailingWord = 9;
    std::vector<uint8_t> bytes;
    AppendWebStreamHeader(written, bytes);
    EXPECT_EQ(written.headerSize, bytes.size());
    WebStreamHeader read;
    ASSERT_EQ(Parse(bytes, bytes.size(), read), kWebStreamHeaderComplete);
    EXPECT_EQ(read.headerSize, written.headerSize);
    EXPECT_EQ(read.levels[1].levelEnd, 96u);
    EXPECT_EQ(read.trailingWord, 9u);
}

// ---- Directory ----

struct DirectoryEntrySpec {
    const char* name;
    uint32_t offset;
    uint32_t size;
};

std::vector<uint8_t> DirectoryBytes(std::initializer_list<DirectoryEntrySpec> entries)
{
    ByteBuilder builder;
    builder.BE32(static_cast<uint32_t>(entries.size()));
    for (const DirectoryEntrySpec& entry : entries)
        builder.CString(entry.name).BE32(entry.offset).BE32(entry.size);
    return builder.Get();
}

TEST(WebStreamDirectoryTests, ReadsEntriesAsStartAndEnd)
{
    const std::vector<uint8_t> bytes = DirectoryBytes({{"mainData", 64, 10}, {"level0", 76, 0}, {"b", 80, 20}});
    std::vector<WebStreamDirectoryEntry> entries;
    ASSERT_TRUE(ReadWebStreamDirectory(bytes.data(), bytes.data() + bytes.size(), 100, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "mainData");
    EXPECT_EQ(entries[0].start, 64u);
    EXPECT_EQ(entries[0].end, 74u);
    EXPECT_EQ(entries[1].end, 76u);
    EXPECT_EQ(entries[2].end, 100u);
}

TEST(WebStreamDirectoryTests, RefusesHostileOrBrokenDirectories)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> unterminated = DirectoryBytes({{"abc", 64, 4}});
    unterminated.resize(4 + 2);
    std::vector<uint8_t> shortSize = DirectoryBytes({{"abc", 64, 4}});
    shortSize.pop_back();
    const Case cases[] = {
        {"a name without its NUL", unterminated},
        {"a size cut short", shortSize},
        {"more entries than bytes", ByteBuilder().BE32(0x7FFFFFFF).CString("a").BE32(0).BE32(0).Get()},
        {"an empty name", DirectoryBytes({{"", 64, 4}})},
        {"a parent reference", DirectoryBytes({{"..", 64, 4}})},
        {"the folder itself", DirectoryBytes({{".", 64, 4}})},
        {"an absolute name", DirectoryBytes({{"/etc/passwd", 64, 4}})},
        {"a sub-path", DirectoryBytes({{"a/b", 64, 4}})},
        {"a backslash", DirectoryBytes({{"a\\b", 64, 4}})},
        {"the entry information file", DirectoryBytes({{"__info", 64, 4}})},
        {"the lock file", DirectoryBytes({{"__lock", 64, 4}})},
        {"a name twice", DirectoryBytes({{"a", 64, 4}, {"a", 68, 4}})},
        {"bytes beyond the unpacked size", DirectoryBytes({{"a", 64, 37}})},
        {"a start beyond the unpacked size", DirectoryBytes({{"a", 101, 0}})},
        {"an end that wraps around", DirectoryBytes({{"a", 64, 0xFFFFFFF0}})},
        {"overlapping entries", DirectoryBytes({{"a", 64, 8}, {"b", 60, 8}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WebStreamDirectoryEntry> entries;
        EXPECT_FALSE(ReadWebStreamDirectory(c.bytes.data(), c.bytes.data() + c.bytes.size(), 100, entries));
        EXPECT_TRUE(entries.empty());
    }
}

TEST(WebStreamDirectoryTests, WriterAndReaderAgree)
{
    const std::vector<WebStreamDirectoryEntry> written = {{"one", 40, 44}, {"two", 44, 100}};
    std::vector<uint8_t> bytes;
    AppendWebStreamDirectory(written, bytes);
    EXPECT_EQ(bytes.size(), WebStreamDirectorySize({"one", "two"}));
    std::vector<WebStreamDirectoryEntry> read;
    ASSERT_TRUE(ReadWebStreamDirectory(bytes.data(), bytes.data() + bytes.size(), 100, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "two");
    EXPECT_EQ(read[1].start, 44u);
    EXPECT_EQ(read[1].end, 100u);
}

} // namespace
} // namespace Velto
