#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Velto {

// Where the streamed transfers get their bytes from and put them into. A
// source or sink hands out windows of contiguous memory; the transfer reads
// or writes inside a window with plain copies and asks for the next window
// only when a value crosses its end. Positions are absolute offsets in the
// underlying stream, so that alignment follows the stream, not the object.

// Contiguous readable bytes; begin lies at absolute position `position`.
struct StreamReadWindow {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    size_t position = 0;
};

class StreamReadSource {
public:
    virtual ~StreamReadSource() = default;
    // The readable range is [GetStartPosition(), GetEndPosition()).
    virtual size_t GetStartPosition() const = 0;
    virtual size_t GetEndPosition() const = 0;
    // Fills window with bytes that start exactly at `position` (inside the
    // readable range) and reach no further than its end; false when there
    // are none.
    virtual bool GetWindow(size_t position, StreamReadWindow& window) = 0;
    // Told once per read when size bytes at position could not be read (past
    // the range or past the data): the source names the corruption.
    virtual void ReportReadPastEnd(size_t position, size_t size) {}
    // Names the stream in messages.
    virtual std::string GetPathName() const { return "none"; }
};

// Contiguous writable bytes; begin lies at absolute position `position`.
struct StreamWriteWindow {
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    size_t position = 0;
};

class StreamWriteSink {
public:
    virtual ~StreamWriteSink() = default;
    virtual size_t GetStartPosition() const = 0;
    // Fills window with at least one writable byte starting exactly at
    // `position`; bytes written before `position` are kept.
    virtual void GetWindow(size_t position, StreamWriteWindow& window) = 0;
    // Everything before `position` is written data; the stream ends there.
    virtual void SetWrittenEnd(size_t position) = 0;
};

// Reads a block of memory that the caller keeps alive. basePosition is the
// absolute stream position of its first byte.
class MemoryReadSource final : public StreamReadSource {
public:
    MemoryReadSource(const void* data, size_t size, size_t basePosition = 0)
        : m_Data(static_cast<const uint8_t*>(data)), m_Size(size), m_BasePosition(basePosition)
    {
    }
    explicit MemoryReadSource(std::span<const uint8_t> bytes, size_t basePosition = 0)
        : MemoryReadSource(bytes.data(), bytes.size(), basePosition)
    {
    }

    size_t GetStartPosition() const override { return m_BasePosition; }
    size_t GetEndPosition() const override { return m_BasePosition + m_Size; }
    bool GetWindow(size_t position, StreamReadWindow& window) override;

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_BasePosition;
};

// Collects written bytes in a growing buffer. basePosition is the absolute
// stream position of the first byte written.
class MemoryWriteSink final : public StreamWriteSink {
public:
    explicit MemoryWriteSink(size_t basePosition = 0) : m_BasePosition(basePosition) {}

    size_t GetStartPosition() const override { return m_BasePosition; }
    void GetWindow(size_t position, StreamWriteWindow& window) override;
    void SetWrittenEnd(size_t position) override;

    // The written bytes (valid until the next write).
    std::span<const uint8_t> GetBytes() const { return {m_Buffer.data(), m_Written}; }

private:
    std::vector<uint8_t> m_Buffer;
    size_t m_Written = 0;
    size_t m_BasePosition;
};

} // namespace Velto
