/*
 * Checks the byte layout that StreamWriteTransfer produces and that StreamReadTransfer accepts.
 * Values are little-endian, and strings, vectors and maps start with a 4-byte count. Alignment
 * follows the absolute stream position, and a reference is written as two 32-bit words. Write runs
 * a field-writing callback against a MemoryWriteSink and copies out what the sink received.
 * Readers run over MemoryReadSource, or over a chunked source and sink that hand out windows of a
 * few bytes, so that values straddle windows in both directions. The remaining cases pin down
 * reads past the end, odd bool bytes, duplicate map keys and corrupt counts.
 */
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/FakePersistentObjectServices.h"
#include "Support/ObjectModelTestSupport.h"
#include "TransferTestClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace Velto {
namespace {

using Bytes = std::vector<uint8_t>;
using Testing::ScopedObject;
using Testing::TestSerializable;

class StreamTransferTests : public testing::Test {
protected:
    // Every test creates objects or transfers references, so the object model is set up before
    // each one.
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
};

// The bytes a field list writes, starting at an absolute stream position.
template<class WriteFields>
Bytes Write(WriteFields writeFields, uint32_t options = 0, size_t basePosition = 0)
{
    // The sink starts at basePosition, so alignment is counted from that absolute offset. With
    // basePosition 3, one bool byte reaches 4 and Align adds nothing.
    MemoryWriteSink sink(basePosition);
    {
        // The sink is read only after this scope has closed the transfer, so the bytes are those
        // of a finished transfer.
        StreamWriteTransfer transfer(sink, options);
        writeFields(transfer);
    }
    const std::span<const uint8_t> bytes = sink.GetBytes();
    // The span views the sink's storage, and the sink dies at return, so the bytes are copied into
    // an owned vector.
    return Bytes(bytes.begin(), bytes.end());
}

// One named write callback, paired with the exact bytes it must produce with default options at
// position 0.
struct ByteFormCase {
    const char* name;
    std::function<void(StreamWriteTransfer&)> write;
    Bytes expected;
};

TEST_F(StreamTransferTests, ValuesHaveTheirByteForm)
{
    // Strings and byte vectors are padded to a multiple of 4 after their data. For "abc" the
    // 3-byte count is followed by 3 characters and one zero byte, 8 in all. An empty string is its
    // count alone.
    const ByteFormCase cases[] = {
        {"string abc", [](StreamWriteTransfer& t) { std::string s = "abc"; t.Transfer(s, "s"); },
         {3, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"empty string", [](StreamWriteTransfer& t) { std::string s; t.Transfer(s, "s"); }, {0, 0, 0, 0}},
        {"bool, alignment, int",
         [](StreamWriteTransfer& t) {
             bool b = true;
             int32_t i = 0x01020304;
             t.Transfer(b, "b");
             // The bool ends at offset 1, and Align pads with zeros to 4 before the int's
             // little-endian bytes 4, 3, 2, 1.
             t.Align();
             t.Transfer(i, "i");
         },
         {1, 0, 0, 0, 4, 3, 2, 1}},
        {"bool, int",
         [](StreamWriteTransfer& t) {
             bool b = true;
             int32_t i = 0x01020304;
             t.Transfer(b, "b");
             // Without Align the int is written straight after the bool at offset 1, giving 5
             // bytes: writes are not aligned on their own.
             t.Transfer(i, "i");
         },
         {1, 4, 3, 2, 1}},
        {"float", [](StreamWriteTransfer& t) { float f = 1.0f; t.Transfer(f, "f"); }, {0, 0, 0x80, 0x3F}},
        {"reference as raw instance ID",
         [](StreamWriteTransfer& t) {
             PPtr<Object> p;
             // With no file option the instance ID is written as is in the first word: -1234 is
             // 0xFFFFFB2E, so 2E FB FF FF, followed by a zero word.
             p.SetInstanceID(-1234);
             t.Transfer(p, "p");
         },
         {0x2E, 0xFB, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"no object", [](StreamWriteTransfer& t) { PPtr<Object> p; t.Transfer(p, "p"); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"int vector",
         [](StreamWriteTransfer& t) {
             std::vector<int16_t> v = {1, -1};
             t.Transfer(v, "v");
         },
         {2, 0, 0, 0, 1, 0, 0xFF, 0xFF}},
        {"byte block",
         [](StreamWriteTransfer& t) {
             std::vector<uint8_t> v = {9, 8, 7};
             // Three data bytes after the count end at offset 7, so one zero byte pads to 8.
             t.Transfer(v, "v");
         },
         {3, 0, 0, 0, 9, 8, 7, 0}},
        {"typeless data",
         [](StreamWriteTransfer& t) {
             std::vector<uint8_t> v = {1, 2, 3, 4, 5, 6};
             // The typeless block is a count and raw bytes, padded like a byte vector: 6 data
             // bytes end at 10, and two zeros bring it to 12.
             t.TransferTypeless(v, "v");
         },
         {6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}},
        {"map",
         [](StreamWriteTransfer& t) {
             std::map<uint8_t, uint16_t> m = {{2, 0x0102}, {1, 0x0304}};
             // The map is written in key order, so key 1 precedes key 2 regardless of initializer
             // order. Each pair is a key byte then a little-endian uint16, with no padding between
             // pairs or after the last, giving 10 bytes.
             t.Transfer(m, "m");
         },
         {2, 0, 0, 0, 1, 4, 3, 2, 2, 1}},
    };
    for (const ByteFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(c.write), c.expected);
    }
}

TEST_F(StreamTransferTests, AlignmentFollowsTheAbsoluteStreamPosition)
{
    const auto boolThenAlign = [](StreamWriteTransfer& t) {
        bool b = true;
        t.Transfer(b, "b");
        t.Align();
    };
    // At base 0 the bool ends at 1 and needs 3 pad bytes. At base 1 it ends at 2 and needs 2. At
    // base 3 it ends at 4 and needs none.
    EXPECT_EQ(Write(boolThenAlign, 0, 0), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(Write(boolThenAlign, 0, 1), (Bytes{1, 0, 0}));
    EXPECT_EQ(Write(boolThenAlign, 0, 3), (Bytes{1}));

    const Bytes stream = {0xAA, 1, 0, 0, 7, 0, 0, 0};
    // The source views the buffer from its second byte but reports start position 1. The bool is
    // therefore read at absolute 1, Align skips to 4, and the int comes from bytes 4 to 7,
    // consuming the view exactly.
    MemoryReadSource source(stream.data() + 1, stream.size() - 1, 1);
    StreamReadTransfer reader(source, 0);
    bool b = false;
    int32_t i = 0;
    reader.Transfer(b, "b");
    reader.Align();
    reader.Transfer(i, "i");
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(reader.IsPastEnd());
}

TEST_F(StreamTransferTests, ReferencesOfAFileGoThroughThePersistentManager)
{
    // AddReference takes a file ID, a path ID and the instance ID they stand for; the reads and
    // writes below are checked against these two entries.
    Testing::FakePersistentObjectServices persistent;
    persistent.AddReference(2, 5, 3000);
    persistent.AddReference(0, 7, 3002);

    const Bytes pair = {2, 0, 0, 0, 5, 0, 0, 0};
    MemoryReadSource source(pair);
    // With kSerializeForFile the pair (2, 5) is looked up and yields instance 3000.
    StreamReadTransfer fileReader(source, kSerializeForFile);
    PPtr<Object> reference;
    fileReader.Transfer(reference, "reference");
    EXPECT_EQ(reference.GetInstanceID(), 3000);

    // Without the file option the file ID is the instance ID.
    MemoryReadSource again(pair);
    // Without the file option only the first word is used, so the reference becomes instance 2 and
    // the path word 5 is ignored.
    StreamReadTransfer rawReader(again, 0);
    rawReader.Transfer(reference, "reference");
    EXPECT_EQ(reference.GetInstanceID(), 2);

    // A path ID of 0 is no object.
    const Bytes noPath = {2, 0, 0, 0, 0, 0, 0, 0};
    MemoryReadSource noPathSource(noPath);
    // A zero path ID yields instance 0 even though file ID 2 is registered.
    StreamReadTransfer noPathReader(noPathSource, kSerializeForFile);
    noPathReader.Transfer(reference, "reference");
    EXPECT_EQ(reference.GetInstanceID(), 0);

    // Builds a write callback for a reference holding the given instance ID.
    const auto writeID = [](InstanceID id) {
        return [id](StreamWriteTransfer& t) {
            PPtr<Object> p;
            p.SetInstanceID(id);
            t.Transfer(p, "p");
        };
    };
    // Instance 3002 is written back as the pair it was registered with: file 0, path 7.
    EXPECT_EQ(Write(writeID(3002), kSerializeForFile), (Bytes{0, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(Write(writeID(-40), kSerializeForFile), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));   // no file knows it
    // Instance 0 writes two zero words under the file option.
    EXPECT_EQ(Write(writeID(0), kSerializeForFile), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(StreamTransferTests, RawBlocksAndMaps)
{
    const Bytes block = {6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0, 9, 0, 0, 0};
    MemoryReadSource source(block);
    StreamReadTransfer reader(source, 0);
    std::vector<uint8_t> bytes;
    // Six data bytes plus two pad bytes end at offset 12, so the following int is read from 12 to
    // 15 and is 9.
    reader.TransferTypeless(bytes, "bytes");
    int32_t after = 0;
    reader.Transfer(after, "after");
    EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(after, 9);

    // A block of 0 bytes is followed by no alignment on read.
    const Bytes empty = {0, 0, 0, 0, 1, 9, 0, 0, 0};
    MemoryReadSource emptySource(empty);
    StreamReadTransfer emptyReader(emptySource, 0);
    int32_t count = -1;
    // The size and the data are read in two calls. With a count of 0 the data call gets a null
    // destination, and the test expects it to copy nothing.
    emptyReader.ReadTypelessDataSize(count);
    emptyReader.ReadTypelessData(count, nullptr);
    uint8_t next = 0;
    emptyReader.Transfer(next, "next");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(next, 1);

    // Two equal keys: the first value stays.
    const Bytes map = {2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b'};
    MemoryReadSource mapSource(map);
    StreamReadTransfer mapReader(mapSource, 0);
    // The map starts with an entry of its own, and the test expects reading to remove it. Of the
    // two pairs with key 1, the first, 'a', is kept and the second is consumed but dropped. The 14
    // bytes are used up exactly, so the reader is not past the end.
    std::map<int32_t, char> values = {{5, 'z'}};
    mapReader.Transfer(values, "values");
    EXPECT_EQ(values, (std::map<int32_t, char>{{1, 'a'}}));
    EXPECT_FALSE(mapReader.IsPastEnd());
}

// Gives every field of TestSerializable a distinct value. m_Children[0], m_Owner and the m_Weights
// key point at the live referenced object; the other references get bare instance IDs.
void Fill(TestSerializable& object, Object& referenced)
{
    object.SetName("Thing");
    object.m_Enabled = true;
    object.m_Count = -5;
    object.m_Record = {1.5f, -2.0f};
    object.m_Values = {1, 2, 3};
    object.m_Bytes = {7, 7, 7, 7, 7};
    object.m_Names = {{1, "one"}, {3, "three"}};
    object.m_Target.SetInstanceID(-900);
    object.m_Children.resize(2);
    object.m_Children[0] = &referenced;
    object.m_Children[1].SetInstanceID(-902);
    object.m_Owner.SetObject(&referenced);
    object.m_Kept.SetInstanceID(40);
    object.m_Cloned.SetInstanceID(42);
    object.m_Plain.SetInstanceID(44);
    object.m_Weights[PPtr<Object>(&referenced)] = 10;
    object.m_Blob = {0xDE, 0xAD, 0xBE};
}

// References are compared by instance ID only. For m_Weights only the first entry is checked,
// which covers the single entry Fill makes.
void ExpectSameFields(const TestSerializable& a, const TestSerializable& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.m_Enabled, b.m_Enabled);
    EXPECT_EQ(a.m_Count, b.m_Count);
    EXPECT_EQ(a.m_Record, b.m_Record);
    EXPECT_EQ(a.m_Values, b.m_Values);
    EXPECT_EQ(a.m_Bytes, b.m_Bytes);
    EXPECT_EQ(a.m_Names, b.m_Names);
    EXPECT_EQ(a.m_Target.GetInstanceID(), b.m_Target.GetInstanceID());
    ASSERT_EQ(a.m_Children.size(), b.m_Children.size());
    for (size_t i = 0; i < a.m_Children.size(); ++i)
        EXPECT_EQ(a.m_Children[i].GetInstanceID(), b.m_Children[i].GetInstanceID());
    EXPECT_EQ(a.m_Owner.GetInstanceID(), b.m_Owner.GetInstanceID());
    EXPECT_EQ(a.m_Kept.GetInstanceID(), b.m_Kept.GetInstanceID());
    EXPECT_EQ(a.m_Cloned.GetInstanceID(), b.m_Cloned.GetInstanceID());
    EXPECT_EQ(a.m_Plain.GetInstanceID(), b.m_Plain.GetInstanceID());
    ASSERT_EQ(a.m_Weights.size(), b.m_Weights.size());
    EXPECT_EQ(a.m_Weights.begin()->first.GetInstanceID(), b.m_Weights.begin()->first.GetInstanceID());
    EXPECT_EQ(a.m_Weights.begin()->second, b.m_Weights.begin()->second);
    EXPECT_EQ(a.m_Blob, b.m_Blob);
}

// Hands out a buffer in windows of a few bytes, so that values cross windows.
class ChunkedReadSource final : public StreamReadSource {
public:
    // Only a reference to the bytes is kept, so the vector must outlive the source.
    ChunkedReadSource(const Bytes& bytes, size_t windowSize) : m_Bytes(bytes), m_WindowSize(windowSize) {}
    size_t GetStartPosition() const override { return 0; }
    size_t GetEndPosition() const override { return m_Bytes.size(); }
    // Returns up to m_WindowSize bytes from the position, clipped at the end, and false at or
    // beyond the end. With 10 bytes and window 4, position 8 gets bytes 8 and 9.
    bool GetWindow(size_t position, StreamReadWindow& window) override
    {
        if (position >= m_Bytes.size())
            return false;
        window.begin = m_Bytes.data() + position;
        window.end = m_Bytes.data() + std::min(m_Bytes.size(), position + m_WindowSize);
        window.position = position;
        // Counted so a test can check that a read needed more than one window.
        ++windowsHandedOut;
        return true;
    }
    int windowsHandedOut = 0;

private:
    const Bytes& m_Bytes;
    size_t m_WindowSize;
};

class ChunkedWriteSink final : public StreamWriteSink {
public:
    explicit ChunkedWriteSink(size_t windowSize) : m_WindowSize(windowSize) {}
    size_t GetStartPosition() const override { return 0; }
    // With window 3, position 7 falls in block 2 at offset 1, so the window covers the last two
    // bytes of that block.
    void GetWindow(size_t position, StreamWriteWindow& window) override
    {
        // Blocks of a fixed size, as a block cache hands them out.
        const size_t block = position / m_WindowSize;
        if (m_Blocks.size() <= block)
            m_Blocks.resize(block + 1, Bytes(m_WindowSize));
        window.begin = m_Blocks[block].data() + position % m_WindowSize;
        window.end = m_Blocks[block].data() + m_WindowSize;
        window.position = position;
    }
    void SetWrittenEnd(size_t position) override { m_Written = position; }
    Bytes Joined() const
    {
        Bytes joined;
        for (const Bytes& block : m_Blocks)
            joined.insert(joined.end(), block.begin(), block.end());
        // The last block is full size, so the joined bytes are cut back to the end the transfer
        // reported as written.
        joined.resize(m_Written);
        return joined;
    }

private:
    size_t m_WindowSize;
    std::vector<Bytes> m_Blocks;
    size_t m_Written = 0;
};

TEST_F(StreamTransferTests, ObjectsRoundTripThroughTheirFieldList)
{
    ScopedObject<TestSerializable> source = ScopedObject<TestSerializable>::Create();
    ScopedObject<EditorExtension> referenced = ScopedObject<EditorExtension>::Create();
    Fill(*source.Get(), *referenced.Get());

    MemoryWriteSink sink;
    {
        StreamWriteTransfer writer(sink, 0);
        source->TransferWrite(writer);
        // After Flush the writer's position must equal what the sink holds.
        writer.Flush();
        EXPECT_EQ(writer.GetPosition(), sink.GetBytes().size());
    }
    const Bytes bytes(sink.GetBytes().begin(), sink.GetBytes().end());

    ScopedObject<TestSerializable> copy = ScopedObject<TestSerializable>::Create();
    MemoryReadSource memory(bytes);
    StreamReadTransfer reader(memory, 0);
    copy->TransferRead(reader);
    EXPECT_FALSE(reader.IsPastEnd());
    // The reader must stop exactly at the last written byte.
    EXPECT_EQ(reader.GetPosition(), bytes.size());
    ExpectSameFields(*source.Get(), *copy.Get());
    // A read reference word holds the unresolved instance ID until first use.
    EXPECT_FALSE(copy->m_Owner.IsResolved());
    // The first Get resolves the stored instance ID to the live referenced object.
    EXPECT_EQ(copy->m_Owner.Get(), referenced.Get());

    // The same bytes through windows of every small size.
    for (size_t windowSize : {1u, 3u, 4u, 5u, 7u}) {
        SCOPED_TRACE(windowSize);
        ChunkedWriteSink chunkedSink(windowSize);
        {
            StreamWriteTransfer writer(chunkedSink, 0);
            source->TransferWrite(writer);
        }
        // Chunked writing must produce byte for byte what the memory sink received.
        EXPECT_EQ(chunkedSink.Joined(), bytes);

        ChunkedReadSource chunked(bytes, windowSize);
        ScopedObject<TestSerializable> chunkedCopy = ScopedObject<TestSerializable>::Create();
        StreamReadTransfer chunkedReader(chunked, 0);
        chunkedCopy->TransferRead(chunkedReader);
        EXPECT_FALSE(chunkedReader.IsPastEnd());
        ExpectSameFields(*source.Get(), *chunkedCopy.Get());
        // More than one window proves that values were read across window boundaries.
        EXPECT_GT(chunked.windowsHandedOut, 1);
    }
}

TEST_F(StreamTransferTests, ReadingPastTheEndYieldsZeros)
{
    const Bytes bytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    MemoryReadSource source(bytes);
    StreamReadTransfer reader(source, 0);
    int32_t first = 0;
    int32_t second = -1;
    int32_t third = -1;
    // The 6 bytes hold one full int.
    reader.Transfer(first, "first");
    reader.Transfer(second, "second");
    EXPECT_EQ(first, 0x44332211);
    // The second int gets the two bytes that remain, 55 66, and zeros for the two that are
    // missing, giving 0x6655.
    EXPECT_EQ(second, 0x6655);
    EXPECT_TRUE(reader.IsPastEnd());
    // Once past the end, reads yield 0 rather than keep the old -1.
    reader.Transfer(third, "third");
    EXPECT_EQ(third, 0);
    std::string text = "kept?";
    // A string read past the end is emptied rather than keeping its old text.
    reader.Transfer(text, "text");
    EXPECT_TRUE(text.empty());
}

TEST_F(StreamTransferTests, BoolsReadAnyByteAsFalseOrTrue)
{
    struct BoolCase {
        uint8_t byte;
        bool expected;
    };
    const BoolCase cases[] = {{0x00, false}, {0x01, true}, {0x02, true}, {0x41, true}, {0xFF, true}};
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << int(c.byte));
        const Bytes bytes = {c.byte, 0, 0, 0, 7, 0, 0, 0};
        MemoryReadSource source(bytes);
        StreamReadTransfer reader(source, 0);
        // The value starts as the opposite of the expected one, so a read that left it untouched
        // would fail.
        bool value = !c.expected;
        int32_t next = 0;
        reader.Transfer(value, "value");
        reader.Align();
        reader.Transfer(next, "next");
        // The bool's own storage holds 0 or 1, whatever the file held.
        uint8_t stored = 0xAA;
        // The bool's byte is copied out to inspect its object representation: a nonzero file byte
        // such as 0x41 must be stored as 1.
        std::memcpy(&stored, &value, 1);
        EXPECT_EQ(stored, c.expected ? 1 : 0);
        EXPECT_EQ(next, 7);
        EXPECT_FALSE(reader.IsPastEnd());
    }
}

// Each count is larger than the 4 data bytes that follow: 0x7FFFFFFF, -2, or 5.
TEST_F(StreamTransferTests, CorruptCountsLeaveContainersEmpty)
{
    struct CountCase {
        const char* name;
        Bytes bytes;
    };
    const CountCase cases[] = {
        {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
        {"negative", {0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
        {"one more than the bytes left", {5, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            MemoryReadSource source(c.bytes);
            StreamReadTransfer reader(source, 0);
            // Each container starts non-empty, so the checks prove it is cleared and not just left
            // alone.
            std::vector<uint8_t> bytes = {1};
            reader.Transfer(bytes, "bytes");
            EXPECT_TRUE(bytes.empty());
            EXPECT_TRUE(reader.IsPastEnd());
        }
        {
            MemoryReadSource source(c.bytes);
            StreamReadTransfer reader(source, 0);
            std::map<int32_t, int32_t> map = {{1, 1}};
            reader.Transfer(map, "map");
            EXPECT_TRUE(map.empty());
            EXPECT_TRUE(reader.IsPastEnd());
        }
        {
            MemoryReadSource source(c.bytes);
            StreamReadTransfer reader(source, 0);
            std::vector<uint8_t> block = {1};
            reader.TransferTypeless(block, "block");
            EXPECT_TRUE(block.empty());
            EXPECT_TRUE(reader.IsPastEnd());
        }
    }
    // A count that fits is read.
    const Bytes fits = {4, 0, 0, 0, 1, 2, 3, 4};
    MemoryReadSource source(fits);
    StreamReadTransfer reader(source, 0);
    std::vector<uint8_t> bytes;
    reader.Transfer(bytes, "bytes");
    EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4}));
    EXPECT_FALSE(reader.IsPastEnd());
}

} // namespace
} // namespace Velto
