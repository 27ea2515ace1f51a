#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

// One file packed into a web stream.
struct WebStreamFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// What to pack: the files in order, and per level the number of leading files
// whose bytes complete it (non-decreasing).
struct WebStreamPackSource {
    std::vector<WebStreamFile> files;
    std::vector<uint32_t> levelFileCounts;
    uint32_t levelsBeforeReady = 1;
};

// Packs the files into a compressed web stream: the big-endian header, then
// the LZMA properties, the real unpacked size (little-endian; liblzma's own
// container would write "unknown") and the raw LZMA1 data with its end
// marker. The unpacked data is the directory followed by the files, each
// starting at a multiple of 4. False with the reason in outError.
bool PackWebStream(const WebStreamPackSource& source, std::vector<uint8_t>& outBytes, std::string& outError);

// The raw LZMA1 body alone (properties, 8-byte size, data) for these bytes.
bool CompressWebStreamBody(const std::vector<uint8_t>& unpacked, std::vector<uint8_t>& outBody,
                           std::string& outError);

// Packs the bundle's level and asset files from dataFolder: level N takes its
// level file and its shared-assets file; level 0 must be complete before the
// stream is ready.
bool PackBundleWebStream(const std::string& dataFolder, int levelCount, const std::string& outputPath,
                         std::string& outError);

} // namespace Velto
