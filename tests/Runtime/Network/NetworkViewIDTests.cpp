/*
 * Tests network view IDs in three forms: their bit-level wire forms, their text and their
 * serialized form. It also tests the allocator that hands out allocated IDs in batches and finds
 * who owns them. Each wire case is written and compared bit for bit, then round-tripped one bit
 * off byte alignment, then cut short at every bit count to check that a failed read resets the ID
 * and rewinds the stream. The allocator tests configure it, feed or allocate batches, and check
 * FindOwner at batch edges, with bad sizes and with batch numbers past the largest ID.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/StreamByteSource.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Velto {
namespace {

NetworkViewID Scene(uint32_t prefix, uint32_t id)
{
    return {prefix, id, NetworkViewID::kTypeScene};
}

NetworkViewID Allocated(uint32_t id)
{
    return {0, id, NetworkViewID::kTypeAllocated};
}

std::vector<uint8_t> BytesOf(const BitStream& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()};
}

// bits is the exact encoded length; bytes is that length rounded up to whole bytes, each read most
// significant bit first.
struct WireCase {
    const char* name;
    NetworkViewID id;
    uint32_t bits;
    std::vector<uint8_t> bytes;
};

// Leading bits, then each field's whole low bytes and its remaining low bits.
const WireCase kWireCases[] = {
    // 0 0 | 0011 | 11111111 11
    {"scene, short: prefix 3, ID 1023", Scene(3, 1023), 16, {0x0F, 0xFF}},
    // 0 1 | 11111111 111111
    {"allocated, short: ID 16383", Allocated(16383), 16, {0x7F, 0xFF}},
    // 1 0 0 | 00000011 0000000 | 00000000 000100
    {"scene, long: prefix 3, ID 1024", Scene(3, 1024), 32, {0x80, 0x60, 0x00, 0x04}},
    // 1 0 0 | 00010000 0000000 | 00000101 000000
    {"scene, long: prefix 16, ID 5", Scene(16, 5), 32, {0x82, 0x00, 0x01, 0x40}},
    // 1 0 1 | 00000000 01000000 00000000 00000
    {"allocated, long: ID 16384", Allocated(16384), 32, {0xA0, 0x08, 0x00, 0x00}},
    {"scene, short: zero", Scene(0, 0), 16, {0x00, 0x00}},
    {"scene, long: largest", Scene(32767, 16383), 32, {0x9F, 0xFF, 0xFF, 0xFF}},
    {"allocated, long: largest", Allocated((1u << 29) - 1), 32, {0xBF, 0xFF, 0xFF, 0xFF}},
};

// Traces the long scene case: prefix 3 and ID 1024 follow the leading bits 100. The 15-bit prefix
// goes as low byte 00000011 and then its upper 7 bits 0000000, and the 14-bit ID as low byte
// 00000000 and then its upper 6 bits 000100. Together that is 1000 0000 0110 0000 0000 0000 0000
// 0100, or 80 60 00 04. A scene ID takes the long form once its ID exceeds 1023 or its prefix
// exceeds 15.
TEST(NetworkViewID, WritesEachFormBitForBit)
{
    for (const WireCase& c : kWireCases) {
        SCOPED_TRACE(c.name);
        BitStream stream;
        ASSERT_TRUE(c.id.Write(stream));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        EXPECT_THAT(BytesOf(stream), testing::ElementsAreArray(c.bytes));
    }
}

// A leading bit and a trailing byte move the ID off byte alignment; the test checks that Read
// consumes exactly the bits Write produced, leaving 0x5A in place.
TEST(NetworkViewID, RoundTripsEveryFormAfterAnOddBit)
{
    for (const WireCase& c : kWireCases) {
        SCOPED_TRACE(c.name);
        BitStream stream;
        stream.WriteBit(true);
        ASSERT_TRUE(c.id.Write(stream));
        stream.WriteUInt8(0x5A);   // the field after it stays in place
        bool lead = false;
        NetworkViewID read;
        uint8_t after = 0;
        ASSERT_TRUE(stream.ReadBit(lead));
        ASSERT_TRUE(read.Read(stream));
        ASSERT_TRUE(stream.ReadUInt8(after));
        EXPECT_EQ(read, c.id);
        EXPECT_EQ(after, 0x5A);
    }
}

// Each ID exceeds the long form of its kind: a scene ID above 14 bits or a prefix above 15 bits,
// an allocated ID above 29 bits, or a type of neither kind. Write must fail without writing any
// bit.
TEST(NetworkViewID, RefusesIDsNoFormCanHold)
{
    const NetworkViewID cases[] = {
        Scene(0, 16384),
        Scene(32768, 1),
        Allocated(1u << 29),
        Allocated(0xFFFFFFFFu),
        {0, 1, 7},   // neither kind
    };
    for (const NetworkViewID& id : cases) {
        SCOPED_TRACE(id.ToString());
        BitStream stream;
        EXPECT_FALSE(id.Write(stream));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    }
}

// For every shorter length, the stream holds one leading bit and the first bits of the encoding,
// and IgnoreBits(1) moves the read past the leading bit. Read must fail, reset the ID from its
// Scene(9, 9) start to unassigned, and leave the read offset at 1, where it began.
TEST(NetworkViewID, TruncatedReadsFailWithAnAllZeroID)
{
    for (const WireCase& c : kWireCases) {
        BitStream full;
        c.id.Write(full);
        for (uint32_t bits = 0; bits < c.bits; ++bits) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << bits << " bits");
            BitStream stream;
            stream.WriteBit(false);   // the ID starts one bit in
            BitStream source(full.GetData(), full.GetNumberOfBytesUsed(), false);
            uint64_t prefix = 0;
            source.ReadBitsMsbFirst(prefix, bits);
            stream.WriteBitsMsbFirst(prefix, bits);
            stream.IgnoreBits(1);
            NetworkViewID read = Scene(9, 9);
            EXPECT_FALSE(read.Read(stream));
            EXPECT_TRUE(read.IsUnassigned());
            EXPECT_EQ(stream.GetReadOffset(), 1u);
        }
    }
}

// Bits 1, 1 pick the 64-bit form, which this engine never writes: the read
// fails rather than leave its remaining bits to be taken for later fields.
TEST(NetworkViewID, RefusesTheWideForm)
{
    // The stream holds all 64 bits of the wide form, so the refusal does not come from running
    // short; the read offset staying at 0 shows that the leading bits are put back too.
    for (const uint64_t typeBit : {0u, 1u}) {
        SCOPED_TRACE(typeBit);
        BitStream stream;
        stream.WriteBitsMsbFirst(0b110 | typeBit, 3);
        stream.WriteBitsMsbFirst(0, 61);
        NetworkViewID read = Allocated(4);
        EXPECT_FALSE(read.Read(stream));
        EXPECT_TRUE(read.IsUnassigned());
        EXPECT_EQ(stream.GetReadOffset(), 0u);
    }
}

TEST(NetworkViewID, NamesItselfInText)
{
    // An allocated ID of 0xFFFFFFFF prints as -1, so the ID is printed as a signed value; a scene
    // ID prints its ID before its prefix.
    EXPECT_EQ(Scene(3, 17).ToString(), "SceneID: 17 Level Prefix: 3");
    EXPECT_EQ(Allocated(149).ToString(), "AllocatedID: 149");
    EXPECT_EQ(Allocated(0xFFFFFFFFu).ToString(), "AllocatedID: -1");
}

// A record holding one, as a network view does.
struct ViewIDHolder {
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ViewID, "m_ViewID");
    }
    NetworkViewID m_ViewID;
};

// The type tree and the stream hold m_ID and m_Type as UInt32 and never the level prefix. Bytes 04
// 03 02 01 are m_ID 0x01020304 in little-endian order, followed by the four bytes of m_Type.
// Reading back into a holder whose prefix is 5 keeps that 5.
TEST(NetworkViewID, SerializesIDAndTypeOnly)
{
    ViewIDHolder holder {Scene(7, 0x01020304)};
    TypeTreeNode root;
    {
        TypeTreeBuilder builder(root, 0, &holder, sizeof(holder));
        builder.Transfer(holder, "Base");
    }
    ASSERT_EQ(root.children.size(), 1u);
    const TypeTreeNode& node = root.children.front();
    EXPECT_EQ(node.typeName, "NetworkViewID");
    EXPECT_EQ(node.fieldName, "m_ViewID");
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTreeNode& child : node.children)
        fields.emplace_back(child.fieldName, child.typeName);
    EXPECT_THAT(fields, testing::ElementsAre(std::pair<std::string, std::string>("m_ID", "UInt32"),
                                             std::pair<std::string, std::string>("m_Type", "UInt32")));

    MemoryWriteSink sink;
    {
        StreamWriteTransfer writer(sink, 0);
        writer.Transfer(holder, "Base");
    }
    EXPECT_THAT(std::vector<uint8_t>(sink.GetBytes().begin(), sink.GetBytes().end()),
                testing::ElementsAre(0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00));

    ViewIDHolder read {Scene(5, 5)};
    MemoryReadSource source(sink.GetBytes());
    StreamReadTransfer reader(source, 0);
    reader.Transfer(read, "Base");
    EXPECT_EQ(read.m_ViewID.m_ID, 0x01020304u);
    EXPECT_EQ(read.m_ViewID.m_Type, NetworkViewID::kTypeScene);
    EXPECT_EQ(read.m_ViewID.m_LevelPrefix, 5u);   // not serialized: left as it was
}

// ---- Batches ----

TEST(NetworkViewIDAllocator, ServerFindsOwnersByBatch)
{
    // With batch size 50, batch b covers IDs 50·b to 50·b + 49, and AllocateBatch returns the next
    // batch number, recording the given player as its owner. Player 1 gets batches 0 and 1 (IDs 0
    // to 99) and player 2 gets batch 2 (100 to 149). ID 150 lies in batch 3, which nobody has, and
    // scene IDs belong to the server, player 0 here.
    NetworkViewIDAllocator allocator;
    ASSERT_TRUE(allocator.Configure(50, 100, 0, 0));
    EXPECT_EQ(allocator.AllocateBatch(1), 0);
    EXPECT_EQ(allocator.AllocateBatch(1), 1);
    // ID 149 lies in batch 2, beyond the two owners recorded so far.
    EXPECT_EQ(allocator.FindOwner(Allocated(149)), -1);
    EXPECT_EQ(allocator.AllocateBatch(2), 2);

    struct OwnerCase {
        NetworkViewID id;
        int32_t owner;
    };
    const OwnerCase cases[] = {
        {Allocated(0), 1}, {Allocated(99), 1}, {Allocated(100), 2}, {Allocated(149), 2},
        {Allocated(150), -1}, {Scene(2, 149), 0},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.id.ToString());
        EXPECT_EQ(allocator.FindOwner(c.id), c.owner);
    }
}

TEST(NetworkViewIDAllocator, ClientOwnsItsReceivedBatches)
{
    NetworkViewIDAllocator allocator;
    // Server player 3: scene IDs and other players' IDs belong to it.
    ASSERT_TRUE(allocator.Configure(50, 100, 3, 7));
    // Batches 2 and 5 cover IDs 100 to 149 and 250 to 299, and those belong to this player, 7.
    // Every other allocated ID falls to the server player, 3, so 150 and 0 give 3. The second
    // range starts at 5 · 50 = 250.
    ASSERT_TRUE(allocator.FeedAvailableBatch(2));
    ASSERT_TRUE(allocator.FeedAvailableBatch(5));
    EXPECT_THAT(allocator.GetReceivedBatches(), testing::ElementsAre(2u, 5u));
    ASSERT_EQ(allocator.GetAvailableRanges().size(), 2u);
    EXPECT_EQ(allocator.GetAvailableRanges()[1].first, 250u);
    EXPECT_EQ(allocator.GetAvailableRanges()[1].count, 50u);

    struct OwnerCase {
        NetworkViewID id;
        int32_t owner;
    };
    const OwnerCase cases[] = {
        {Allocated(149), 7}, {Allocated(100), 7}, {Allocated(299), 7}, {Allocated(150), 3},
        {Allocated(0), 3}, {Scene(0, 120), 3},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.id.ToString());
        EXPECT_EQ(allocator.FindOwner(c.id), c.owner);
    }
}

TEST(NetworkViewIDAllocator, RefusesBadBatchSizes)
{
    // Each size is refused and the earlier settings stay: with batch size still 10, ID 15 lies in
    // fed batch 1 and so belongs to player 4.
    for (const int32_t size : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(size);
        NetworkViewIDAllocator allocator;
        ASSERT_TRUE(allocator.Configure(10, 100, 0, 4));
        ASSERT_TRUE(allocator.FeedAvailableBatch(1));
        EXPECT_FALSE(allocator.Configure(size, 100, 0, 5));
        EXPECT_EQ(allocator.GetBatchSize(), 10);
        EXPECT_EQ(allocator.GetOwnPlayerID(), 4);
        EXPECT_EQ(allocator.FindOwner(Allocated(15)), 4);   // no division by zero
    }
}

TEST(NetworkViewIDAllocator, RefusesBatchesPastTheLargestID)
{
    // The largest ID the 29-bit allocated wire form can carry.
    constexpr uint32_t kLargest = (1u << 29) - 1;
    struct BatchCase {
        const char* name;
        int32_t batchSize;
        uint32_t batch;
        bool ok;
    };
    // With batch size 2^20, batch 511 ends at 512 · 2^20 − 1 = 2^29 − 1, the largest ID, while
    // batch 512 would start at 2^29. The product 50 · 0x10000000 needs more than 32 bits and must
    // be refused rather than wrap, and a size of INT32_MAX overruns the limit from batch 0. A
    // refused batch adds no range.
    const BatchCase cases[] = {
        {"last whole batch", 1 << 20, (1u << 9) - 1, true},
        {"one batch further", 1 << 20, 1u << 9, false},
        {"size 1 at the largest ID", 1, kLargest, true},
        {"size 1 past it", 1, kLargest + 1, false},
        {"product overflows 32 bits", 50, 0x10000000u, false},
        {"largest batch number", 50, 0xFFFFFFFFu, false},
        {"huge size, batch 0", INT32_MAX, 0, false},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkViewIDAllocator allocator;
        ASSERT_TRUE(allocator.Configure(c.batchSize, 100, 0, 1));
        EXPECT_EQ(allocator.FeedAvailableBatch(c.batch), c.ok);
        EXPECT_EQ(allocator.GetAvailableRanges().size(), c.ok ? 1u : 0u);
    }

    // With batches of 2^28 IDs only two fit below 2^29, so the third allocation returns -1, and
    // the largest ID belongs to player 2, the owner of batch 1.
    NetworkViewIDAllocator server;
    ASSERT_TRUE(server.Configure(1 << 28, 100, 0, 0));
    EXPECT_EQ(server.AllocateBatch(1), 0);
    EXPECT_EQ(server.AllocateBatch(2), 1);
    EXPECT_EQ(server.AllocateBatch(3), -1);   // would cover IDs from 2^29 on
    EXPECT_EQ(server.FindOwner(Allocated(kLargest)), 2);
}

TEST(NetworkViewIDAllocator, ConfigureForgetsEarlierBatches)
{
    // Configure must drop the batches and outstanding requests set before it and apply the new
    // minimum.
    NetworkViewIDAllocator allocator;
    allocator.AllocateBatch(4);
    allocator.FeedAvailableBatch(1);
    allocator.SetOutstandingRequests(2);
    ASSERT_TRUE(allocator.Configure(20, 40, 0, 6));
    EXPECT_TRUE(allocator.GetReceivedBatches().empty());
    EXPECT_TRUE(allocator.GetAvailableRanges().empty());
    EXPECT_EQ(allocator.GetOutstandingRequests(), 0);
    EXPECT_EQ(allocator.GetMinimumAvailable(), 40);
    EXPECT_EQ(allocator.FindOwner(Allocated(0)), -1);   // the owner list is empty again
}

} // namespace
} // namespace Velto
