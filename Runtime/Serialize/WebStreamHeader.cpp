/*
 * Reads and writes the web stream header and file directory as big-endian words and NUL-terminated
 * strings. ParseWebStreamHeader tells a short buffer (need more data) from a wrong one (not a web
 * stream), so callers can retry with more bytes. ReadWebStreamDirectory refuses bad or duplicate
 * names, entries past the unpacked size and overlapping entries. AppendWebStreamHeader writes the
 * same layout and patches in its own size, and WebStreamDirectorySize predicts the directory's
 * byte count from its names.
 */
#include "Runtime/Serialize/WebStreamHeader.h"

#include "Runtime/Utilities/BitUtility.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace Velto {

namespace {

// Reads fields front to back from [position, end); a field that runs past the
// end leaves the reader failed, and every later read fails too.
class WebStreamFieldReader {
public:
    WebStreamFieldReader(const uint8_t* begin, const uint8_t* end) : m_Position(begin), m_End(end) {}

    bool ReadUInt32(uint32_t& outValue)
    {
        if (m_Failed || m_End - m_Position < 4)
            return Fail();
        outValue = ReadBigEndian32(m_Position);
        m_Position += 4;
        return true;
    }
    bool ReadString(std::string& outText)
    {
        if (m_Failed)
            return false;
        // A string needs its NUL inside the range; without one the reader fails instead of reading
        // past the end.
        const uint8_t* const nul = std::find(m_Position, m_End, uint8_t(0));
        if (nul == m_End)
            return Fail();
        outText.assign(reinterpret_cast<const char*>(m_Position), static_cast<size_t>(nul - m_Position));
        m_Position = nul + 1;
        return true;
    }
    size_t Available() const { return static_cast<size_t>(m_End - m_Position); }

private:
    bool Fail()
    {
        m_Failed = true;
        return false;
    }

    const uint8_t* m_Position;
    const uint8_t* m_End;
    bool m_Failed = false;
};

bool IsRefusedEntryName(const std::string& name)
{
    // An accepted name is a single path component other than "." or "..", and is neither "__info"
    // nor "__lock".
    return name.empty() || name == "." || name == ".." || name == "__info" || name == "__lock" ||
           name.find_first_of("/\\") != std::string::npos;
}

// Entries must not share bytes: the disk cache writes one file at a time and
// would wait forever for a file whose bytes another entry holds.
bool EntriesOverlap(std::vector<WebStreamDirectoryEntry> entries)
{
    // The sort works on a copy, so the caller's entries keep their order. [0,10) and [10,20) pass,
    // while [0,10) and [5,8) overlap because 5 < 10.
    std::sort(entries.begin(), entries.end(),
              [](const WebStreamDirectoryEntry& a, const WebStreamDirectoryEntry& b) { return a.start < b.start; });
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].start < entries[i - 1].end)
            return true;
    }
    return false;
}

void AppendString(const std::string& text, std::vector<uint8_t>& outBytes)
{
    outBytes.insert(outBytes.end(), text.begin(), text.end());
    outBytes.push_back(0);
}

} // namespace

WebStreamHeaderResult ParseWebStreamHeader(const uint8_t* begin, const uint8_t* end, WebStreamHeader& outHeader)
{
    WebStreamFieldReader reader(begin, end);
    std::string signature;
    // A signature without its NUL means the buffer is too short, not that it is wrong.
    if (!reader.ReadString(signature))
        return kWebStreamHeaderNeedMoreData;
    if (signature != kWebStreamSignature)
        return kWebStreamHeaderNotWebStream;

    WebStreamHeader header;
    // These results are ignored because a failure sticks in the reader and surfaces at the
    // headerSize read as need more data.
    reader.ReadUInt32(header.streamVersion);
    reader.ReadString(header.firstText);
    reader.ReadString(header.secondText);
    reader.ReadUInt32(header.spareWord);
    if (!reader.ReadUInt32(header.headerSize))
        return kWebStreamHeaderNeedMoreData;
    // The whole header must be present before the level table is read: headerSize 60 with 40 bytes
    // given asks for more data.
    if (static_cast<size_t>(end - begin) < header.headerSize)
        return kWebStreamHeaderNeedMoreData;

    uint32_t levelCount = 0;
    reader.ReadUInt32(header.levelsBeforeReady);
    if (!reader.ReadUInt32(levelCount))
        return kWebStreamHeaderNeedMoreData;
    // A levelsBeforeReady above the level count could never be reached, so the data is refused.
    if (header.levelsBeforeReady > levelCount)
        return kWebStreamHeaderNotWebStream;
    // The table is sized only once its bytes are known to be there.
    if (reader.Available() / 8 < levelCount)
        return kWebStreamHeaderNeedMoreData;
    // Each level takes 8 bytes, so a count of 1000 needs 8000 bytes available.
    header.levels.resize(levelCount);
    for (WebStreamLevel& level : header.levels) {
        reader.ReadUInt32(level.unused);
        reader.ReadUInt32(level.levelEnd);
    }
    // Version 2 and later carry one more word after the level table.
    if (header.streamVersion >= 2 && !reader.ReadUInt32(header.trailingWord))
        return kWebStreamHeaderNeedMoreData;
    header.parsed = true;
    // outHeader changes only on success.
    outHeader = std::move(header);
    return kWebStreamHeaderComplete;
}

bool ReadWebStreamDirectory(const uint8_t* begin, const uint8_t* end, uint32_t unpackedSize,
                            std::vector<WebStreamDirectoryEntry>& outEntries)
{
    WebStreamFieldReader reader(begin, end);
    uint32_t count = 0;
    // Every entry takes at least 9 bytes (a one-character name, its NUL and two words).
    if (!reader.ReadUInt32(count) || reader.Available() / 9 < count)
        return false;
    std::vector<WebStreamDirectoryEntry> entries(count);
    std::set<std::string> names;
    for (WebStreamDirectoryEntry& entry : entries) {
        uint32_t size = 0;
        if (!reader.ReadString(entry.name) || !reader.ReadUInt32(entry.start) || !reader.ReadUInt32(size))
            return false;
        // The set makes a repeated name fail the whole directory.
        if (IsRefusedEntryName(entry.name) || !names.insert(entry.name).second)
            return false;
        // Written as a subtraction so start + size cannot wrap: with unpackedSize 100, start 90
        // and size 20, 20 > 10 is refused.
        if (entry.start > unpackedSize || size > unpackedSize - entry.start)
            return false;
        entry.end = entry.start + size;
    }
    // Overlap is checked only after every entry has been read and bounded.
    if (EntriesOverlap(entries))
        return false;
    outEntries = std::move(entries);
    return true;
}

void AppendWebStreamHeader(WebStreamHeader& header, std::vector<uint8_t>& outBytes)
{
    std::vector<uint8_t> bytes;
    AppendString(kWebStreamSignature, bytes);
    AppendBigEndian32(bytes, header.streamVersion);
    AppendString(header.firstText, bytes);
    AppendString(header.secondText, bytes);
    AppendBigEndian32(bytes, header.spareWord);
    // The size word is written as 0 and patched once the length is known. headerSize is also
    // stored back into header for the caller.
    const size_t headerSizeAt = bytes.size();
    AppendBigEndian32(bytes, 0);
    AppendBigEndian32(bytes, header.levelsBeforeReady);
    AppendBigEndian32(bytes, static_cast<uint32_t>(header.levels.size()));
    for (const WebStreamLevel& level : header.levels) {
        AppendBigEndian32(bytes, level.unused);
        AppendBigEndian32(bytes, level.levelEnd);
    }
    if (header.streamVersion >= 2)
        AppendBigEndian32(bytes, header.trailingWord);
    header.headerSize = static_cast<uint32_t>(bytes.size());
    std::vector<uint8_t> size;
    AppendBigEndian32(size, header.headerSize);
    std::copy(size.begin(), size.end(), bytes.begin() + static_cast<ptrdiff_t>(headerSizeAt));
    outBytes.insert(outBytes.end(), bytes.begin(), bytes.end());
}

void AppendWebStreamDirectory(const std::vector<WebStreamDirectoryEntry>& entries, std::vector<uint8_t>& outBytes)
{
    AppendBigEndian32(outBytes, static_cast<uint32_t>(entries.size()));
    for (const WebStreamDirectoryEntry& entry : entries) {
        AppendString(entry.name, outBytes);
        AppendBigEndian32(outBytes, entry.start);
        // The directory stores each entry's size, not its end.
        AppendBigEndian32(outBytes, entry.end - entry.start);
    }
}

uint32_t WebStreamDirectorySize(const std::vector<std::string>& names)
{
    // Four bytes for the count, then each name, its NUL and two words: names "a" and "bc" give 4 +
    // 10 + 11 = 25.
    size_t size = 4;
    for (const std::string& name : names)
        size += name.size() + 1 + 8;
    return static_cast<uint32_t>(size);
}

} // namespace Velto
