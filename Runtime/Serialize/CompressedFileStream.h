#pragma once
#include "Runtime/Serialize/WebStreamHeader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velto {

struct LzmaDecoderState;   // liblzma's stream, defined in CompressedFileStream.cpp

// The unpacked side of a web stream: decodes the LZMA body (properties, size,
// data) handed to Feed and passes each piece of output, at most
// kWebStreamDecodeOutputSize bytes, to the storage that derives from it. Fed
// and finished on the stream's decompression thread; the main thread reads
// only the unpacked count and the error.
class CompressedFileStream {
public:
    // An announced unpacked size above this fails the stream: it sizes
    // allocations before a byte has been decoded.
    static constexpr uint32_t kMaxUnpackedSize = 0x40000000;

    struct FileEntry {
        std::string name;
        uint32_t end = 0;
        uint8_t* const* memoryBlocks = nullptr;   // memory storage only
        uint32_t start = 0;
    };

    CompressedFileStream();
    virtual ~CompressedFileStream();
    CompressedFileStream(const CompressedFileStream&) = delete;
    CompressedFileStream& operator=(const CompressedFileStream&) = delete;

    // Ignored once an error is set. The first call decodes the properties
    // from the body's first 13 bytes.
    void Feed(const uint8_t* bytes, size_t length);

    // Run once all data is unpacked; the base frees the decoder and its output buffer.
    virtual void Finish();
    virtual bool IsCachedToDisk() const = 0;

    // Null while there is no error; otherwise one of the constant messages.
    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    // Bytes unpacked so far; only grows. Any thread.
    uint32_t GetDecompressed() const { return m_Decompressed.load(std::memory_order_acquire); }
    uint32_t GetUnpackedSize() const { return m_UnpackedSize; }
    bool IsDecoderReady() const { return m_DecoderReady; }
    // The files of the directory recorded so far. Written by the decompression
    // thread (disk storage) or the main thread (memory storage), read by the same.
    const std::vector<FileEntry>& GetFiles() const { return m_Files; }

protected:
    // The newest count bytes of output, at the output buffer's start.
    virtual void ProcessDecompressedData(uint32_t count) = 0;
    virtual void AddFile(const std::string& name, uint32_t start, uint32_t end) = 0;

    // Reads the directory from [begin, end) and records every entry with
    // AddFile; false (nothing recorded) when it is unreadable.
    bool ReadDirectory(const uint8_t* begin, const uint8_t* end);

    void SetError(const char* message) { m_Error.store(message, std::memory_order_release); }
    const uint8_t* GetOutputBuffer() const { return m_Output.get(); }
    void FreeDecoder();

    std::vector<FileEntry> m_Files;

private:
    bool DecodeProperties(const uint8_t* bytes, size_t length);
    void Decompress(const uint8_t* bytes, size_t length);

    bool m_DecoderReady = false;
    bool m_BodyEnded = false;   // the body's end marker was decoded
    std::unique_ptr<LzmaDecoderState> m_Decoder;
    uint32_t m_UnpackedSize = 0;
    std::atomic<uint32_t> m_Decompressed{0};
    std::unique_ptr<uint8_t[]> m_Output;
    std::atomic<const char*> m_Error{nullptr};
};

} // namespace Velto
