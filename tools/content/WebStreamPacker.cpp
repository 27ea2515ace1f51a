/*
 * Packs level files into one LZMA-compressed web stream. LayOutUnpackedData puts a directory and
 * the files into one buffer at 4-byte-aligned offsets and records where each file ends.
 * PackWebStream turns the per-level file counts into end offsets for the header, has
 * CompressWebStreamBody compress the buffer, and appends the body after the header.
 * PackBundleWebStream feeds it two files per level from the data folder and writes the result to
 * disk. Each step reports failure through outError and a false return.
 */
#include "WebStreamPacker.h"

#include "BundleBuilder.h"

#include "Runtime/Serialize/WebStreamHeader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Version.h"

#include <cstring>
#include <limits>

#include <lzma.h>

namespace Velto {

namespace {

constexpr uint32_t kStreamVersion = 2;
constexpr uint32_t kCompressionPreset = 6;

uint32_t AlignTo4(size_t value)
{
    // Rounds up to the next multiple of 4: 13 gives 16, and 16 stays 16.
    return static_cast<uint32_t>((value + 3) & ~size_t(3));
}

bool LayOutUnpackedData(const WebStreamPackSource& source, std::vector<uint8_t>& outData,
                        std::vector<uint32_t>& outFileEnds, std::string& outError)
{
    std::vector<std::string> names;
    for (const WebStreamFile& file : source.files)
        names.push_back(file.name);
    std::vector<WebStreamDirectoryEntry> entries;
    // The directory size depends only on the names, so file offsets can be fixed before the
    // directory is written. The first file starts at the directory's aligned end.
    uint64_t position = AlignTo4(WebStreamDirectorySize(names));
    for (const WebStreamFile& file : source.files) {
        // Example: with the directory ending at 40 and a 13-byte first file, that file spans
        // 40..53 and the next starts at 56. The end recorded is 53, not the padded 56.
        entries.push_back({file.name, static_cast<uint32_t>(position), static_cast<uint32_t>(position + file.bytes.size())});
        position = AlignTo4(position + file.bytes.size());
        if (position > std::numeric_limits<uint32_t>::max()) {
            outError = "the packed files exceed 4 GiB";
            return false;
        }
    }
    outData.clear();
    AppendWebStreamDirectory(entries, outData);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Pads with zeros up to this file's start, filling the alignment gap after the directory
        // or the previous file.
        outData.resize(entries[i].start, 0);
        outData.insert(outData.end(), source.files[i].bytes.begin(), source.files[i].bytes.end());
        outFileEnds.push_back(entries[i].end);
    }
    return true;
}

} // namespace

bool CompressWebStreamBody(const std::vector<uint8_t>& unpacked, std::vector<uint8_t>& outBody,
                           std::string& outError)
{
    if (unpacked.size() > std::numeric_limits<uint32_t>::max()) {
        outError = "the unpacked data exceeds 4 GiB";
        return false;
    }
    lzma_options_lzma options;
    lzma_lzma_preset(&options, kCompressionPreset);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The prefix is zero-filled so the properties can be encoded into its first bytes and the size
    // written after them.
    outBody.assign(kWebStreamBodyPrefixSize, 0);
    if (lzma_properties_encode(&filters[0], outBody.data()) != LZMA_OK) {
        outError = "the LZMA properties could not be encoded";
        return false;
    }
    const uint64_t size = unpacked.size();
    // Example: a size of 0x1234 writes 0x34 at byte 5, 0x12 at byte 6, and zeros in bytes 7 to 12.
    for (int i = 0; i < 8; ++i)
        outBody[5 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));

    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
        outError = "the LZMA encoder could not be started";
        return false;
    }
    stream.next_in = unpacked.data();
    stream.avail_in = unpacked.size();
    lzma_ret result = LZMA_OK;
    // Each pass drains up to 64 KiB of output. LZMA_OK means more remains, LZMA_STREAM_END means
    // all output has been written, and any other value ends the loop as a failure.
    while (result == LZMA_OK) {
        uint8_t buffer[65536];
        stream.next_out = buffer;
        stream.avail_out = sizeof(buffer);
        result = lzma_code(&stream, LZMA_FINISH);
        outBody.insert(outBody.end(), buffer, stream.next_out);
    }
    // The encoder is freed before the result is checked, so the failure path below does not leave
    // it allocated.
    lzma_end(&stream);
    if (result != LZMA_STREAM_END) {
        outError = "LZMA compression failed";
        return false;
    }
    return true;
}

bool PackWebStream(const WebStreamPackSource& source, std::vector<uint8_t>& outBytes, std::string& outError)
{
    std::vector<uint8_t> unpacked;
    std::vector<uint32_t> fileEnds;
    if (!LayOutUnpackedData(source, unpacked, fileEnds, outError))
        return false;
    WebStreamHeader header;
    header.streamVersion = kStreamVersion;
    header.firstText = "velto-content";
    header.secondText = kEngineVersion;
    header.levelsBeforeReady = source.levelsBeforeReady;
    // Each level starts at 0 and ends where its last counted file ends. Counts 2 and 4 give levels
    // ending at the end of the second and the fourth file.
    for (const uint32_t count : source.levelFileCounts) {
        if (count == 0 || count > fileEnds.size()) {
            outError = "a level names no packed file or more files than there are";
            return false;
        }
        // Counts are 1-based, so the last counted file's end is at count - 1.
        header.levels.push_back({0, fileEnds[count - 1]});
    }
    std::vector<uint8_t> body;
    if (!CompressWebStreamBody(unpacked, body, outError))
        return false;
    outBytes.clear();
    AppendWebStreamHeader(header, outBytes);
    outBytes.insert(outBytes.end(), body.begin(), body.end());
    return true;
}

bool PackBundleWebStream(const std::string& dataFolder, int levelCount, const std::string& outputPath,
                         std::string& outError)
{
    WebStreamPackSource source;
    // Each level adds its level file and then its shared-assets file.
    for (int level = 0; level < levelCount; ++level) {
        for (const std::string& name : {LevelFileName(level), SharedAssetsFileName(level)}) {
            WebStreamFile file{name, {}};
            std::string bytes;
            // Files in a web stream are read from memory, without the data
            // files beside them: a streamed clip would read its place in the
            // image as its inline data.
            const std::string imagePath =
                AppendPathExtension(AppendPathComponent(dataFolder, name), "streamingResourceImage");
            if (RegularFileExists(imagePath)) {
                outError = name + " streams data from " + imagePath + ", which a web stream cannot carry";
                return false;
            }
            if (!ReadFileToString(bytes, AppendPathComponent(dataFolder, name))) {
                outError = "cannot read " + AppendPathComponent(dataFolder, name);
                return false;
            }
            file.bytes.assign(bytes.begin(), bytes.end());
            source.files.push_back(std::move(file));
        }
        // Counts are cumulative: 2 after level 0 and 4 after level 1, so each level covers every
        // file packed before it.
        source.levelFileCounts.push_back(static_cast<uint32_t>(source.files.size()));
    }
    std::vector<uint8_t> bytes;
    if (!PackWebStream(source, bytes, outError))
        return false;
    if (!WriteBytesToFile(bytes.data(), bytes.size(), outputPath)) {
        outError = "cannot write " + outputPath;
        return false;
    }
    return true;
}

} // namespace Velto
