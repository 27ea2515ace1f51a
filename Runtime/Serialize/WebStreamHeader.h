#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The uncompressed header of a compressed web stream: one file that packs a
// build's level and asset files into an LZMA body. Every integer of the header
// and of the unpacked directory is big-endian; the size inside the LZMA body
// is little-endian.
namespace Velto {

inline constexpr char kWebStreamSignature[] = "VeltoWeb";
// The directory must lie in the first bytes of the unpacked data: this many
// for a stream kept in memory, one decoder output piece for the disk cache.
inline constexpr uint32_t kWebStreamMemoryDirectoryLimit = 102400;
inline constexpr uint32_t kWebStreamDecodeOutputSize = 262144;
// Properties (5) and unpacked size (8) in front of the LZMA data.
inline constexpr uint32_t kWebStreamBodyPrefixSize = 13;

// The error texts of the readers, kept as the stream's error.
inline constexpr const char* kWebStreamErrorHeader = "Invalid Velto Web File (Can't parse header).";
inline constexpr const char* kWebStreamErrorProperties = "Invalid Velto Web File (Couldn't Decode Properties).";
inline constexpr const char* kWebStreamErrorDecompression = "Invalid Velto Web File (Decompression Failure).";
inline constexpr const char* kWebStreamErrorDirectory = "Invalid Velto Web File (Can't read Directory).";
inline constexpr const char* kWebStreamErrorFileLength = "Bad file length.";

struct WebStreamLevel {
    uint32_t unused = 0;     // written by the packer, not read
    uint32_t levelEnd = 0;   // unpacked bytes, from the start, that complete the level
};

struct WebStreamHeader {
    uint32_t streamVersion = 0;   // 2 and above carry the trailing word
    std::string firstText;
    std::string secondText;
    uint32_t spareWord = 0;
    uint32_t headerSize = 0;      // the LZMA body starts at this offset
    uint32_t trailingWord = 0;
    uint32_t levelsBeforeReady = 0;
    std::vector<WebStreamLevel> levels;
    bool parsed = false;
};

enum WebStreamHeaderResult : int32_t {
    kWebStreamHeaderComplete = 0,
    kWebStreamHeaderNeedMoreData = 1,
    kWebStreamHeaderNotWebStream = 2,
};

// Parses the header from the bytes received so far. Needs more data while any
// field, or the header-size range, lies beyond the bytes; not a web stream
// when the first string is not the signature or more levels must be ready
// than there are.
WebStreamHeaderResult ParseWebStreamHeader(const uint8_t* begin, const uint8_t* end, WebStreamHeader& outHeader);

// One packed file of the unpacked directory.
struct WebStreamDirectoryEntry {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;
};

// Reads the directory at the front of the unpacked bytes [begin, end). Every
// field must lie within the bytes. The names become file names of the disk
// cache, so a name must be one plain path component ("", ".", "..", '/', '\'
// and the cache's own "__info" and "__lock" are refused), appear once, and
// its bytes must lie within unpackedSize and overlap no other entry's. False
// when the directory is unreadable or refused.
bool ReadWebStreamDirectory(const uint8_t* begin, const uint8_t* end, uint32_t unpackedSize,
                            std::vector<WebStreamDirectoryEntry>& outEntries);

// Writers of the uncompressed header and of the directory, used by the content
// tool's packer and by tests. AppendWebStreamHeader writes the header size it
// computes over header.headerSize.
void AppendWebStreamHeader(WebStreamHeader& header, std::vector<uint8_t>& outBytes);
void AppendWebStreamDirectory(const std::vector<WebStreamDirectoryEntry>& entries, std::vector<uint8_t>& outBytes);
// The directory's byte length for these names.
uint32_t WebStreamDirectorySize(const std::vector<std::string>& names);

} // namespace Velto
