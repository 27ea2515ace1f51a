/*
 * Checks BitStream, the bit-level packer used for network messages: fields are written most
 * significant bit first with no padding between them, multi-byte integers and floats go in network
 * order, and reads against a stream that is too short fail without moving the read position or the
 * target. Tables of write functions compare the bits used and the exact bytes produced, and a
 * round trip reads every kind of field back. Further cases bound compressed strings at 4095 bytes
 * and show that a stream over borrowed bytes copies them before writing.
 */
#include "Runtime/Network/BitStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

std::vector<uint8_t> BytesOf(const BitStream& stream)
{
    // Copies only the bytes in use, so a last partly filled byte is included with its zero
    // padding.
    return {stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()};
}

// Hand-packed layouts: fields follow each other with no alignment.
struct LayoutCase {
    const char* name;
    void (*write)(BitStream&);
    uint32_t bits;
    std::vector<uint8_t> bytes;
};

TEST(NetworkBitStream, PacksFieldsBitByBit)
{
    // Worked: the 3-bit field keeps 101 from 0xFD and puts it at the top of the byte, 10100000 =
    // 0xA0; after one set bit, 0x80000001 gives 0xC0, three zero bytes and 0x80; 101 followed by
    // 0xFF and 0x01 gives 10111111 11100000 00100000. The address's host bytes are written
    // inverted while the port is not, and the compressed string is a 16-bit length and then its
    // bytes.
    const LayoutCase cases[] = {
        // 1, then 0x1234's bits 7..0 (00110100), then its bits 13..8 (010010).
        {"14-bit field after one bit", [](BitStream& s) { s.WriteBit(true); s.WriteBitsRightAligned(0x1234, 14); },
         15, {0x9A, 0x24}},
        {"8-bit field", [](BitStream& s) { s.WriteBitsRightAligned(0xA5, 8); }, 8, {0xA5}},
        {"3-bit field keeps the low bits", [](BitStream& s) { s.WriteBitsRightAligned(0xFD, 3); }, 3, {0xA0}},
        {"32-bit field is little-endian", [](BitStream& s) { s.WriteBitsRightAligned(0x11223344, 32); }, 32,
         {0x44, 0x33, 0x22, 0x11}},
        {"bit then 32-bit integer", [](BitStream& s) { s.WriteBit(true); s.WriteUInt32(0x80000001u); }, 33,
         {0xC0, 0x00, 0x00, 0x00, 0x80}},
        {"16-bit integer in network order", [](BitStream& s) { s.WriteUInt16(0x0102); }, 16, {0x01, 0x02}},
        {"64-bit integer in network order", [](BitStream& s) { s.WriteUInt64(0x0102030405060708ull); }, 64,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
        {"float 1.0", [](BitStream& s) { s.WriteFloat(1.0f); }, 32, {0x3F, 0x80, 0x00, 0x00}},
        {"bytes after three bits", [](BitStream& s) { s.WriteBitsMsbFirst(0b101, 3); s.WriteBytes("\xFF\x01", 2); },
         19, {0xBF, 0xE0, 0x20}},
        {"127.0.0.1:80 inverted", [](BitStream& s) { s.WriteAddress({0x7F000001u, 80}); }, 48,
         {0x80, 0xFF, 0xFF, 0xFE, 0x00, 0x50}},
        {"compressed string", [](BitStream& s) { s.WriteCompressedString("ab"); }, 32, {0x00, 0x02, 'a', 'b'}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream;
        c.write(stream);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        EXPECT_THAT(BytesOf(stream), testing::ElementsAreArray(c.bytes));
    }
}

TEST(NetworkBitStream, ReadsBackWhatItWrote)
{
    BitStream stream;
    stream.WriteBit(true);
    stream.WriteBitsRightAligned(0x2ABC, 14);
    stream.WriteUInt8(0x7E);
    stream.WriteUInt16(0xBEEF);
    stream.WriteInt32(-5);
    stream.WriteUInt64(0xFEDCBA9876543210ull);
    stream.WriteFloat(-2.5f);
    stream.WriteAddress({0xC0A80102u, 25000});
    stream.WriteCompressedString("hello");
    stream.WriteBytes("xyz", 3);

    // The reader borrows the writer's buffer and reads the fields in the order they were written.
    BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed(), false);
    bool bit = false;
    uint32_t field = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    float f = 0.0f;
    SystemAddress address;
    std::string text;
    char bytes[3] = {};
    ASSERT_TRUE(reader.ReadBit(bit));
    ASSERT_TRUE(reader.ReadBitsRightAligned(field, 14));
    ASSERT_TRUE(reader.ReadUInt8(u8));
    ASSERT_TRUE(reader.ReadUInt16(u16));
    ASSERT_TRUE(reader.ReadInt32(i32));
    ASSERT_TRUE(reader.ReadUInt64(u64));
    ASSERT_TRUE(reader.ReadFloat(f));
    ASSERT_TRUE(reader.ReadAddress(address));
    ASSERT_TRUE(reader.ReadCompressedString(text));
    ASSERT_TRUE(reader.ReadBytes(bytes, 3));
    EXPECT_TRUE(bit);
    EXPECT_EQ(field, 0x2ABCu);
    EXPECT_EQ(u8, 0x7E);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i32, -5);
    EXPECT_EQ(u64, 0xFEDCBA9876543210ull);
    EXPECT_EQ(f, -2.5f);
    EXPECT_EQ(address, (SystemAddress {0xC0A80102u, 25000}));
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(std::string(bytes, 3), "xyz");
    // 295 bits were written, filling 37 bytes with one padding bit, so fewer than 8 unread bits
    // remain.
    EXPECT_LT(reader.GetNumberOfUnreadBits(), 8u);   // only the last byte's padding
}

// Each read against a stream one bit too short: it fails, and neither the
// target nor the read position moves.
struct ShortReadCase {
    const char* name;
    uint32_t bitsNeeded;
    bool (*read)(BitStream&, uint64_t&);
};

TEST(NetworkBitStream, ShortReadsFailWithoutMoving)
{
    // Each lambda writes the shared value only after a successful read, except the uint64 case,
    // which reads straight into it, so an unchanged 0xDEAD also shows the read left its target
    // alone.
    const ShortReadCase cases[] = {
        {"bit", 1, [](BitStream& s, uint64_t& v) { bool b; return s.ReadBit(b) && (v = b, true); }},
        {"14-bit field", 14, [](BitStream& s, uint64_t& v) { uint32_t x; return s.ReadBitsRightAligned(x, 14) && (v = x, true); }},
        {"uint8", 8, [](BitStream& s, uint64_t& v) { uint8_t x; return s.ReadUInt8(x) && (v = x, true); }},
        {"uint16", 16, [](BitStream& s, uint64_t& v) { uint16_t x; return s.ReadUInt16(x) && (v = x, true); }},
        {"uint32", 32, [](BitStream& s, uint64_t& v) { uint32_t x; return s.ReadUInt32(x) && (v = x, true); }},
        {"uint64", 64, [](BitStream& s, uint64_t& v) { return s.ReadUInt64(v); }},
        {"float", 32, [](BitStream& s, uint64_t& v) { float x; return s.ReadFloat(x) && (v = 1, true); }},
        {"address", 48, [](BitStream& s, uint64_t& v) { SystemAddress a; return s.ReadAddress(a) && (v = a.port, true); }},
        {"three bytes", 24, [](BitStream& s, uint64_t& v) { uint8_t b[3]; return s.ReadBytes(b, 3) && (v = b[0], true); }},
    };
    for (const ShortReadCase& c : cases) {
        // lead takes 0, 3 and 6: one byte-aligned start and two unaligned ones.
        for (uint32_t lead = 0; lead < 8; lead += 3) {   // aligned and unaligned starts
            SCOPED_TRACE(testing::Message() << c.name << " after " << lead << " bits");
            BitStream stream;
            stream.WriteBitsMsbFirst(0, lead);
            // Writes one bit fewer than the read needs, all ones; IgnoreBits then moves the read
            // position past the zero lead so only those bits remain.
            stream.WriteBitsMsbFirst(~uint64_t(0), c.bitsNeeded - 1);
            stream.IgnoreBits(lead);
            uint64_t value = 0xDEAD;
            EXPECT_FALSE(c.read(stream, value));
            EXPECT_EQ(value, 0xDEADu);
            EXPECT_EQ(stream.GetReadOffset(), lead);
            // One more bit and the read succeeds.
            stream.WriteBit(true);
            EXPECT_TRUE(c.read(stream, value));
            EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
        }
    }
}

struct CompressedStringCase {
    const char* name;
    uint16_t length;
    size_t bytesPresent;
    bool ok;
};

TEST(NetworkBitStream, CompressedStringsAreBounded)
{
    // The length prefix has 16 bits but 4095 is the largest length accepted; a huge length with
    // only 10 bytes present, or one byte short, must also fail.
    const CompressedStringCase cases[] = {
        {"empty", 0, 0, true},
        {"longest", 4095, 4095, true},
        {"one past the longest", 4096, 4096, false},
        {"length far beyond the data", 0xFFFF, 10, false},
        {"one byte missing", 20, 19, false},
    };
    for (const CompressedStringCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream;
        stream.WriteUInt16(c.length);
        const std::vector<uint8_t> body(c.bytesPresent, 'q');
        stream.WriteBytes(body.data(), body.size());
        std::string text = "before";
        EXPECT_EQ(stream.ReadCompressedString(text), c.ok);
        if (c.ok) {
            EXPECT_EQ(text, std::string(c.length, 'q'));
        } else {
            // A failed read leaves the string as it was and the read offset at the start, before
            // the length prefix.
            EXPECT_EQ(text, "before");
            EXPECT_EQ(stream.GetReadOffset(), 0u);
        }
    }
    BitStream stream;
    // Writing is bounded the same way: a 4096-byte string is refused and not a single bit is
    // written.
    EXPECT_FALSE(stream.WriteCompressedString(std::string(4096, 'x')));
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
}

TEST(NetworkBitStream, BorrowedBytesAreCopiedOnWrite)
{
    const uint8_t bytes[] = {0x12, 0x34};
    // With false the stream borrows the caller's bytes; the first write must copy them into its
    // own buffer and leave the array unchanged.
    BitStream stream(bytes, sizeof(bytes), false);
    stream.WriteUInt8(0x56);
    EXPECT_THAT(BytesOf(stream), testing::ElementsAre(0x12, 0x34, 0x56));
    EXPECT_EQ(bytes[1], 0x34);

    stream.Reset();
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    stream.WriteBit(true);   // a reset stream starts from zero bits again
    EXPECT_THAT(BytesOf(stream), testing::ElementsAre(0x80));

    // With true the bytes are copied at construction; after rewinding, skipping all 16 bits
    // succeeds and one more fails.
    BitStream copy(bytes, sizeof(bytes), true);
    uint16_t value = 0;
    EXPECT_TRUE(copy.ReadUInt16(value));
    EXPECT_EQ(value, 0x1234);
    copy.ResetReadPointer();
    EXPECT_TRUE(copy.IgnoreBits(16));
    EXPECT_FALSE(copy.IgnoreBits(1));
}

} // namespace
} // namespace Velto
