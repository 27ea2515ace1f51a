/*
 * Packs values into a byte buffer most significant bit first, with multi-byte integers in network
 * order, and reads them back checked against the written bit count. A stream either borrows the
 * caller's bytes (m_External) or owns m_Buffer. An owned buffer keeps 8 zero bytes past the data
 * so that PeekBits can load a whole 64-bit word. Reserve turns a borrowed stream into an owned
 * copy before writing, and m_FastWriteLimit is recomputed after every buffer change. Reads advance
 * m_ReadBits only on success, so a failed read leaves the position unchanged.
 */
#include "Runtime/Network/BitStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Velto {

// PeekBits loads bytes with memcpy and byte-swaps them, which yields big-endian order only on a
// little-endian host.
static_assert(std::endian::native == std::endian::little, "the bit packing assumes a little-endian host");

namespace {

uint64_t LowBitMask(uint32_t bitCount)
{
    // Shifting a 64-bit one by 64 is undefined, so 64 or more gives all ones directly; e.g. 3
    // gives 0b111.
    return bitCount >= 64 ? ~uint64_t(0) : (uint64_t(1) << bitCount) - 1;
}

} // namespace

BitStream::BitStream(const void* data, size_t byteCount, bool copy)
    : m_WriteBits(static_cast<uint32_t>(byteCount * 8))
{
    if (!copy) {
        m_External = static_cast<const uint8_t*>(data);
        return;
    }
    // The copy gets the 8 spare zero bytes, even when byteCount is zero.
    m_Buffer.assign(byteCount + 8, 0);
    if (byteCount != 0)
        std::memcpy(m_Buffer.data(), data, byteCount);
    UpdateFastWriteLimit();
}

void BitStream::UpdateFastWriteLimit()
{
    // The room excludes the 8 spare bytes; a borrowed stream, or a buffer no bigger than the spare
    // bytes, gives 0.
    const size_t roomBits = m_External == nullptr && m_Buffer.size() > 8 ? (m_Buffer.size() - 8) * 8 : 0;
    m_FastWriteLimit = static_cast<uint32_t>(std::min<size_t>(roomBits, UINT32_MAX));
}

// ---- Positions and counts ----

void BitStream::Reset()
{
    // Only the used bytes are zeroed, which restores the zero tail PeekBits relies on; a borrowed
    // stream is just detached and its bytes are left untouched.
    const size_t used = std::min<size_t>(GetNumberOfBytesUsed(), m_Buffer.size());
    if (m_External == nullptr)
        std::fill(m_Buffer.begin(), m_Buffer.begin() + static_cast<ptrdiff_t>(used), 0);
    m_External = nullptr;
    m_WriteBits = 0;
    m_ReadBits = 0;
    UpdateFastWriteLimit();
}

bool BitStream::IgnoreBits(uint32_t bitCount)
{
    // Skipping past the written end fails without moving the read position.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    m_ReadBits += bitCount;
    return true;
}

// ---- Writing ----

void BitStream::Reserve(uint32_t bitCount)
{
    // Bytes for the written and new bits, rounded up, plus the 8-byte tail; e.g. 10 written bits
    // and 20 new ones give (30+7)/8+8 = 12.
    const size_t needed = (static_cast<size_t>(m_WriteBits) + bitCount + 7) / 8 + 8;
    if (m_External != nullptr) {
        const size_t used = GetNumberOfBytesUsed();
        // The used bytes are copied with at least 8 spare bytes after them.
        std::vector<uint8_t> own(std::max(needed, used + 8), 0);
        if (used != 0)
            std::memcpy(own.data(), m_External, used);
        m_Buffer = std::move(own);
        m_External = nullptr;
    }
    if (m_Buffer.size() < needed)
        m_Buffer.resize(std::max<size_t>({needed, m_Buffer.size() * 2, 64}), 0);
    UpdateFastWriteLimit();
}

void BitStream::WriteBitsGrowing(uint64_t value, uint32_t bitCount)
{
    if (bitCount == 0)
        return;
    // Wider values are split into the high part and the low 32 bits, and the high part is written
    // first.
    if (bitCount > kMaxWordBits) {
        WriteBitsMsbFirst(value >> 32, bitCount - 32);
        WriteBitsMsbFirst(value & 0xFFFFFFFFu, 32);
        return;
    }
    Reserve(bitCount);
    OrWord(value, bitCount);
}

void BitStream::WriteBitsRightAligned(uint32_t value, uint32_t bitCount)
{
    // Low byte goes out first, each byte MSB first, with leftover high bits last; e.g. 12 bits of
    // 0xABC become 0xBC, then the 4 bits 0xA.
    const uint32_t wholeBytes = bitCount / 8;
    const uint32_t restBits = bitCount % 8;
    uint64_t ordered = 0;
    for (uint32_t i = 0; i < wholeBytes; ++i)
        ordered = (ordered << 8) | ((value >> (8 * i)) & 0xFFu);
    if (restBits != 0)
        ordered = (ordered << restBits) | ((value >> (8 * wholeBytes)) & LowBitMask(restBits));
    WriteBitsMsbFirst(ordered, bitCount);
}

void BitStream::WriteBytes(const void* data, size_t byteCount)
{
    if (byteCount == 0)
        return;
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    // At an unaligned position each byte goes through the bit writer; memcpy is used only at a
    // byte boundary.
    if ((m_WriteBits & 7) != 0) {
        for (size_t i = 0; i < byteCount; ++i)
            WriteBitsMsbFirst(bytes[i], 8);
        return;
    }
    Reserve(static_cast<uint32_t>(byteCount * 8));
    std::memcpy(m_Buffer.data() + (m_WriteBits >> 3), bytes, byteCount);
    m_WriteBits += static_cast<uint32_t>(byteCount * 8);
}

void BitStream::WriteUInt64(uint64_t value)
{
    // The high half is written first, so the value is big-endian on the wire.
    WriteBitsMsbFirst(value >> 32, 32);
    WriteBitsMsbFirst(value & 0xFFFFFFFFu, 32);
}

void BitStream::WriteFloat(float value)
{
    WriteBitsMsbFirst(std::bit_cast<uint32_t>(value), 32);
}

void BitStream::WriteAddress(const SystemAddress& address)
{
    // The host is written as its bitwise complement, and ReadAddress complements it back.
    WriteBitsMsbFirst(~address.host, 32);
    WriteBitsMsbFirst(address.port, 16);
}

bool BitStream::WriteCompressedString(const std::string& text)
{
    // Text that is too long is refused before anything is written.
    if (text.size() > kMaxCompressedStringLength)
        return false;
    WriteUInt16(static_cast<uint16_t>(text.size()));
    WriteBytes(text.data(), text.size());
    return true;
}

// ---- Reading ----

uint64_t BitStream::PeekBits(uint32_t bitCount) const
{
    const uint8_t* const data = GetData();
    const size_t byteIndex = m_ReadBits >> 3;
    const uint32_t offset = m_ReadBits & 7;
    // Owned buffers keep 8 zero bytes after the data; borrowed ones end exactly.
    const size_t readable = m_External != nullptr ? GetNumberOfBytesUsed() : m_Buffer.size();
    uint64_t word = 0;
    // Loads 8 bytes at once when they lie inside the readable bytes; near the end it builds the
    // word byte by byte, with bytes at or past the used count read as 0.
    if (byteIndex + 8 <= readable) {
        std::memcpy(&word, data + byteIndex, sizeof(word));
        word = __builtin_bswap64(word);
    } else {
        const size_t end = GetNumberOfBytesUsed();
        for (size_t i = 0; i < 8; ++i)
            word = (word << 8) | (byteIndex + i < end ? data[byteIndex + i] : 0);
    }
    // The left shift drops already-read bits, and the right shift keeps the next bitCount bits;
    // e.g. offset 3 with bitCount 5 yields bits 3 to 7 of the byte. A count of 0 would shift by
    // 64, so callers never pass it.
    return (word << offset) >> (64 - bitCount);
}

bool BitStream::ReadBitsMsbFirst(uint64_t& outValue, uint32_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    if (bitCount == 0) {
        outValue = 0;
        return true;
    }
    // Wider reads come in two parts, the high bits first, mirroring WriteBitsGrowing.
    if (bitCount > kMaxWordBits) {
        const uint64_t high = PeekBits(bitCount - 32);
        m_ReadBits += bitCount - 32;
        outValue = (high << 32) | PeekBits(32);
        m_ReadBits += 32;
        return true;
    }
    outValue = PeekBits(bitCount);
    m_ReadBits += bitCount;
    return true;
}

bool BitStream::ReadBit(bool& outValue)
{
    uint64_t bit;
    if (!ReadBitsMsbFirst(bit, 1))
        return false;
    outValue = bit != 0;
    return true;
}

bool BitStream::ReadBitsRightAligned(uint32_t& outValue, uint32_t bitCount)
{
    uint64_t ordered;
    if (!ReadBitsMsbFirst(ordered, bitCount))
        return false;
    // Undoes WriteBitsRightAligned: the leftover bits came last, so they sit at the low end and
    // are taken first.
    const uint32_t wholeBytes = bitCount / 8;
    const uint32_t restBits = bitCount % 8;
    uint32_t value = 0;
    if (restBits != 0) {
        value = static_cast<uint32_t>(ordered & LowBitMask(restBits)) << (8 * wholeBytes);
        ordered >>= restBits;
    }
    for (uint32_t i = wholeBytes; i-- > 0;) {
        value |= static_cast<uint32_t>(ordered & 0xFFu) << (8 * i);
        ordered >>= 8;
    }
    outValue = value;
    return true;
}

bool BitStream::ReadBytes(void* outData, size_t byteCount)
{
    // Only whole unread bytes count; a request larger than that fails without reading.
    if (byteCount > GetNumberOfUnreadBits() / 8)
        return false;
    uint8_t* const bytes = static_cast<uint8_t*>(outData);
    if ((m_ReadBits & 7) == 0) {
        if (byteCount != 0)
            std::memcpy(bytes, GetData() + (m_ReadBits >> 3), byteCount);
        m_ReadBits += static_cast<uint32_t>(byteCount * 8);
        return true;
    }
    for (size_t i = 0; i < byteCount; ++i) {
        // At an unaligned position each byte is peeked from the bit position and the position
        // advances by 8.
        bytes[i] = static_cast<uint8_t>(PeekBits(8));
        m_ReadBits += 8;
    }
    return true;
}

// A network-order integer of T's width.
template<class T>
static bool ReadNetworkInteger(BitStream& stream, T& outValue)
{
    uint64_t value;
    if (!stream.ReadBitsMsbFirst(value, 8 * sizeof(T)))
        return false;
    outValue = static_cast<T>(value);
    return true;
}

bool BitStream::ReadUInt8(uint8_t& outValue)
{
    return ReadNetworkInteger(*this, outValue);
}

bool BitStream::ReadUInt16(uint16_t& outValue)
{
    return ReadNetworkInteger(*this, outValue);
}

bool BitStream::ReadUInt32(uint32_t& outValue)
{
    return ReadNetworkInteger(*this, outValue);
}

bool BitStream::ReadUInt64(uint64_t& outValue)
{
    return ReadBitsMsbFirst(outValue, 64);
}

bool BitStream::ReadInt32(int32_t& outValue)
{
    uint32_t value;
    if (!ReadUInt32(value))
        return false;
    outValue = static_cast<int32_t>(value);
    return true;
}

bool BitStream::ReadFloat(float& outValue)
{
    uint32_t value;
    if (!ReadUInt32(value))
        return false;
    outValue = std::bit_cast<float>(value);
    return true;
}

bool BitStream::ReadAddress(SystemAddress& outAddress)
{
    uint64_t both;
    // Reads one 48-bit field: the 32 complemented host bits, then the 16 port bits.
    if (!ReadBitsMsbFirst(both, 48))
        return false;
    outAddress.host = ~static_cast<uint32_t>(both >> 16);
    outAddress.port = static_cast<uint16_t>(both & 0xFFFFu);
    return true;
}

bool BitStream::ReadCompressedString(std::string& outText)
{
    if (GetNumberOfUnreadBits() < 16)
        return false;
    // The length is only peeked, so a refused length leaves the position at the prefix; the check
    // ensures the whole text is present, which is why the ReadBytes result goes unchecked.
    const uint32_t length = static_cast<uint32_t>(PeekBits(16));
    if (length > kMaxCompressedStringLength || length > (GetNumberOfUnreadBits() - 16) / 8)
        return false;
    m_ReadBits += 16;
    outText.resize(length);
    ReadBytes(outText.data(), length);
    return true;
}

} // namespace Velto
