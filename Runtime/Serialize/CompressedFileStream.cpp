/*
 * Decodes a web stream's LZMA body piece by piece. The first Feed reads the header: five property
 * bytes, then the unpacked size. From these it builds a raw LZMA1 decoder and an output buffer,
 * and every Feed then runs that decoder over its bytes. Each filled piece of output goes to the
 * derived storage's ProcessDecompressedData before the unpacked count is published, so a reader
 * that sees a count also sees the stored bytes. Any failure sets one of the constant error
 * messages, after which Feed does nothing.
 */
#include "Runtime/Serialize/CompressedFileStream.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <lzma.h>

namespace Velto {

// The raw LZMA1 decoder. Its dictionary never needs to be larger than the
// unpacked data, so a hostile dictionary size in the properties is cut to it.
struct LzmaDecoderState {
    // LZMA_STREAM_INIT zeroes the stream, so the destructor may call lzma_end whether or not a
    // decoder was ever set up.
    lzma_stream stream = LZMA_STREAM_INIT;
    ~LzmaDecoderState() { lzma_end(&stream); }
};

namespace {

// Builds the value byte by byte, so it works on any host byte order and alignment; e.g. bytes 10
// 00 01 00 give 0x00010010, that is 65552.
uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

} // namespace

CompressedFileStream::CompressedFileStream() = default;
CompressedFileStream::~CompressedFileStream() = default;

void CompressedFileStream::Feed(const uint8_t* bytes, size_t length)
{
    if (GetError() != nullptr)
        return;
    // The header must arrive whole in the first call; after it is decoded the pointer skips it, so
    // only compressed data reaches the decoder.
    if (!m_DecoderReady) {
        if (!DecodeProperties(bytes, length))
            return;
        bytes += kWebStreamBodyPrefixSize;
        length -= kWebStreamBodyPrefixSize;
    }
    Decompress(bytes, length);
}

bool CompressedFileStream::DecodeProperties(const uint8_t* bytes, size_t length)
{
    if (length < kWebStreamBodyPrefixSize) {
        SetError(kWebStreamErrorProperties);
        return false;
    }
    // Only the low four bytes of the 8-byte size count.
    const uint32_t unpackedSize = ReadLittleEndian32(bytes + 5);
    if (unpackedSize > kMaxUnpackedSize) {
        VELTO_ERROR("The web stream announces %u unpacked bytes, more than the %u allowed", unpackedSize,
                    kMaxUnpackedSize);
        SetError(kWebStreamErrorProperties);
        return false;
    }
    lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
    // lzma_properties_decode allocates filter.options with malloc (no allocator given), and the
    // caller owns them afterwards, hence the std::free below.
    if (lzma_properties_decode(&filter, nullptr, bytes, 5) != LZMA_OK) {
        SetError(kWebStreamErrorProperties);
        return false;
    }
    lzma_options_lzma* const options = static_cast<lzma_options_lzma*>(filter.options);
    // Clamps the dictionary into [LZMA_DICT_SIZE_MIN, unpackedSize]; e.g. a header asking 64 MiB
    // for a 100000-byte body gets 100000, while a 10-byte body still gets the minimum.
    options->dict_size = std::max<uint32_t>(std::min(options->dict_size, unpackedSize), LZMA_DICT_SIZE_MIN);
    // A raw decoder takes a filter chain ended by an LZMA_VLI_UNKNOWN entry.
    const lzma_filter filters[] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
    auto decoder = std::make_unique<LzmaDecoderState>();
    const lzma_ret result = lzma_raw_decoder(&decoder->stream, filters);
    // Freed on success and failure alike, before the result is checked.
    std::free(options);
    // nothrow, so an allocation failure becomes a stream error instead of an exception on the
    // decompression thread.
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[kWebStreamDecodeOutputSize]);
    if (result != LZMA_OK || output == nullptr) {
        SetError(kWebStreamErrorProperties);
        return false;
    }
    // Members are set only after every step has succeeded, so a failure leaves m_DecoderReady
    // false and nothing half-built.
    m_Decoder = std::move(decoder);
    m_Output = std::move(output);
    m_UnpackedSize = unpackedSize;
    m_DecoderReady = true;
    return true;
}

void CompressedFileStream::Decompress(const uint8_t* bytes, size_t length)
{
    lzma_stream& stream = m_Decoder->stream;
    stream.next_in = bytes;
    stream.avail_in = length;
    while (GetError() == nullptr && !m_BodyEnded) {
        const uint32_t decompressed = GetDecompressed();
        // Input left once the announced size is reached is ignored.
        const uint32_t remaining = m_UnpackedSize - decompressed;
        // Returns when all announced bytes are out or this call's input is used up; the decoder
        // keeps its state for the next Feed.
        if (remaining == 0 || stream.avail_in == 0)
            return;
        stream.next_out = m_Output.get();
        // Output is capped at the bytes still owed, so no piece runs past the announced size; e.g.
        // with 10 bytes owed, at most 10 are produced.
        stream.avail_out = std::min(remaining, kWebStreamDecodeOutputSize);
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        // The body's end marker may end it early; the finish then reports the
        // bad length.
        m_BodyEnded = result == LZMA_STREAM_END;
        if (result != LZMA_OK && !m_BodyEnded) {
            SetError(kWebStreamErrorDecompression);
            return;
        }
        // Each round refills the buffer from its start, so the distance next_out moved is this
        // round's output.
        const uint32_t produced = static_cast<uint32_t>(stream.next_out - m_Output.get());
        if (produced > 0) {
            ProcessDecompressedData(produced);
            // Stored only after ProcessDecompressedData returns: derived storage takes
            // GetDecompressed() as the write position of the new piece, so the count must still be
            // the old one while it runs.
            m_Decompressed.store(decompressed + produced, std::memory_order_release);
        }
    }
}

void CompressedFileStream::Finish()
{
    FreeDecoder();
}

void CompressedFileStream::FreeDecoder()
{
    // Destroying the state runs lzma_end.
    m_Decoder.reset();
    m_Output.reset();
}

bool CompressedFileStream::ReadDirectory(const uint8_t* begin, const uint8_t* end)
{
    std::vector<WebStreamDirectoryEntry> entries;
    // All entries are parsed before any is handed to AddFile.
    if (!ReadWebStreamDirectory(begin, end, m_UnpackedSize, entries))
        return false;
    for (const WebStreamDirectoryEntry& entry : entries)
        AddFile(entry.name, entry.start, entry.end);
    return true;
}

} // namespace Velto
