#pragma once
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

// A message being built or read bit by bit. Bits are packed most significant
// bit first into consecutive bytes, with no implicit alignment anywhere: a
// single bit followed by a 32-bit integer takes 33 bits. Multi-byte integers
// and floats go out in network byte order.
//
// Every read checks the bits left before it touches memory or allocates; a
// failed read answers false, leaves its target unchanged and leaves the read
// position where it was.
//
// Not thread-safe; a stream belongs to one thread at a time.
class BitStream {
public:
    // The longest text a compressed string carries (the reader's buffer holds
    // 4096 characters with its terminator).
    static constexpr uint32_t kMaxCompressedStringLength = 4095;

    BitStream() = default;
    // Reads the given bytes. With copy false the stream reads them in place:
    // they must outlive the stream, and the first write copies them.
    BitStream(const void* data, size_t byteCount, bool copy);

    // ---- Positions and counts ----
    // Empties the stream (written bits and read position).
    void Reset();
    // Moves the read position back to the first bit.
    void ResetReadPointer() { m_ReadBits = 0; }
    // Skips bitCount unread bits; false (and no move) when fewer remain.
    bool IgnoreBits(uint32_t bitCount);
    uint32_t GetNumberOfBitsUsed() const { return m_WriteBits; }
    uint32_t GetNumberOfBytesUsed() const { return (m_WriteBits + 7) / 8; }
    uint32_t GetReadOffset() const { return m_ReadBits; }
    // Moves the read position to a bit at or before the end of the written bits.
    void SetReadOffset(uint32_t bit) { m_ReadBits = bit < m_WriteBits ? bit : m_WriteBits; }
    uint32_t GetNumberOfUnreadBits() const { return m_WriteBits - m_ReadBits; }
    // The written bytes; the unused low bits of the last byte are 0.
    const uint8_t* GetData() const { return m_External != nullptr ? m_External : m_Buffer.data(); }

    // ---- Writing ----
    void WriteBit(bool value) { WriteBitsMsbFirst(value ? 1u : 0u, 1); }
    // The low bitCount (1-32) bits of value as held in memory (little-endian):
    // the whole low-order bytes first, each most significant bit first, then
    // the bitCount mod 8 low bits of the next byte.
    void WriteBitsRightAligned(uint32_t value, uint32_t bitCount);
    void WriteBytes(const void* data, size_t byteCount);
    void WriteUInt8(uint8_t value) { WriteBitsMsbFirst(value, 8); }
    void WriteUInt16(uint16_t value) { WriteBitsMsbFirst(value, 16); }
    void WriteUInt32(uint32_t value) { WriteBitsMsbFirst(value, 32); }
    void WriteUInt64(uint64_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteFloat(float value);
    // The IPv4 address bit-inverted (32 bits), then the port (16 bits).
    void WriteAddress(const SystemAddress& address);
    // A 16-bit length, then the bytes. False (nothing written) when the text
    // is longer than kMaxCompressedStringLength.
    bool WriteCompressedString(const std::string& text);
    // Appends the low bitCount (0-64) bits of value, most significant first.
    void WriteBitsMsbFirst(uint64_t value, uint32_t bitCount)
    {
        // Up to 57 bits into room the buffer already has: one word OR, inline,
        // since the packers call this once per value.
        if (bitCount - 1 < kMaxWordBits && m_WriteBits + bitCount <= m_FastWriteLimit)
            OrWord(value, bitCount);
        else
            WriteBitsGrowing(value, bitCount);
    }

    // ---- Reading ----
    bool ReadBit(bool& outValue);
    bool ReadBitsRightAligned(uint32_t& outValue, uint32_t bitCount);
    bool ReadBytes(void* outData, size_t byteCount);
    bool ReadUInt8(uint8_t& outValue);
    bool ReadUInt16(uint16_t& outValue);
    bool ReadUInt32(uint32_t& outValue);
    bool ReadUInt64(uint64_t& outValue);
    bool ReadInt32(int32_t& outValue);
    bool ReadFloat(float& outValue);
    bool ReadAddress(SystemAddress& outAddress);
    // Fails without allocating when the length is above
    // kMaxCompressedStringLength or above the bytes left.
    bool ReadCompressedString(std::string& outText);
    // Reads bitCount (0-64) bits, most significant first.
    bool ReadBitsMsbFirst(uint64_t& outValue, uint32_t bitCount);

private:
    static constexpr uint32_t kMaxWordBits = 57;   // a 64-bit word minus a byte offset's 7 bits

    // Adds bitCount (1-57) bits at the write position; the caller has checked
    // that the 8 bytes from there are in the buffer.
    void OrWord(uint64_t value, uint32_t bitCount)
    {
        // Only the partly written byte holds data; the 7 after it are zero, so
        // they are stored rather than loaded (a load overlapping the previous
        // word's store would stall).
        uint8_t* const at = m_Buffer.data() + (m_WriteBits >> 3);
        const uint32_t offset = m_WriteBits & 7;
        uint64_t word = uint64_t(at[0]) << 56;   // big-endian: the first byte on top
        word |= (value & (~uint64_t(0) >> (64 - bitCount))) << (64 - offset - bitCount);
        word = __builtin_bswap64(word);
        __builtin_memcpy(at, &word, sizeof(word));
        m_WriteBits += bitCount;
    }
    void WriteBitsGrowing(uint64_t value, uint32_t bitCount);
    // Recomputes m_FastWriteLimit after the buffer changed.
    void UpdateFastWriteLimit();
    // Extracts bitCount (1-57) bits at the read position; the caller has
    // checked that they are there.
    uint64_t PeekBits(uint32_t bitCount) const;
    // Makes room for bitCount more bits (and a zeroed tail for whole-word
    // writes); copies borrowed bytes into the stream's own buffer first.
    void Reserve(uint32_t bitCount);

    // Owned bytes. Invariant: every byte past the written bits is 0, and at
    // least 8 bytes follow the last written one, so writes may OR whole words.
    std::vector<uint8_t> m_Buffer;
    const uint8_t* m_External = nullptr;   // borrowed bytes (read-only) or null
    // Writes ending at or before this bit have 8 bytes of room from their
    // first byte; 0 while the bytes are borrowed.
    uint32_t m_FastWriteLimit = 0;
    uint32_t m_WriteBits = 0;
    uint32_t m_ReadBits = 0;
};

} // namespace Velto
