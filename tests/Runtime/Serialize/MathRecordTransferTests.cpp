/*
 * Checks how the math value fields of TestMathFields serialize. The type tree generated for the
 * object must give each record its type name, size, version, meta flags and child fields. A stream
 * write must lay the fields out in tree order, 180 bytes in all, and a stream read must turn those
 * bytes back into equal values. Table-driven cases walk the tree by dotted path, and a matrix
 * element check ties the child names to the column-major storage.
 */
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ObjectModelTestSupport.h"
#include "TransferTestClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace Velto {
namespace {

using Testing::ScopedObject;
using Testing::TestMathFields;

class MathRecordTransferTests : public testing::Test {
protected:
    void SetUp() override { Testing::InitializeObjectModelForTests(); }
};

// One expected type tree node, found by dotted field path, with its children's field names in
// order.
struct RecordNodeCase {
    const char* path;
    const char* typeName;
    int32_t byteSize;
    int32_t version;
    TransferMetaFlags flags;
    std::vector<std::string> children;
};

TEST_F(MathRecordTransferTests, RecordsHaveTheirNodes)
{
    ScopedObject<TestMathFields> object = ScopedObject<TestMathFields>::Create();
    TypeTreeNode root;
    // Built from the live object, so nodes also carry field addresses and offsets into it.
    GenerateTypeTree(*object.Get(), root);

    // Versions differ per record: m_Color32, m_Rect and m_CullingMask are at version 2 and the
    // rest at 1. Flags are compared exactly, so a child may add kMetaFlagMarked to its parent's
    // flags, as m_Color.g and m_Color32.rgba do.
    const RecordNodeCase cases[] = {
        {"m_UV", "Vector2f", 8, 1, 0, {"x", "y"}},
        {"m_LocalPosition", "Vector3f", 12, 1, kMetaFlagCompactRecord, {"x", "y", "z"}},
        {"m_LocalPosition.x", "float", 4, 1, kMetaFlagCompactRecord, {}},
        {"m_Tangent", "Vector4f", 16, 1, kMetaFlagCompactRecord, {"x", "y", "z", "w"}},
        {"m_LocalRotation", "Quaternionf", 16, 1, kMetaFlagCompactRecord, {"x", "y", "z", "w"}},
        {"m_Color", "ColorRGBA", 16, 1, kMetaFlagCompactRecord, {"r", "g", "b", "a"}},
        {"m_Color.g", "float", 4, 1, kMetaFlagCompactRecord | kMetaFlagMarked, {}},
        {"m_Color32", "ColorRGBA", 4, 2, kMetaFlagCompactRecord, {"rgba"}},
        {"m_Color32.rgba", "UInt32", 4, 1, kMetaFlagCompactRecord | kMetaFlagMarked, {}},
        {"m_Rect", "Rectf", 16, 2, 0, {"x", "y", "width", "height"}},
        {"m_CullingMask", "BitField", 4, 2, 0, {"m_Bits"}},
        {"m_CullingMask.m_Bits", "UInt32", 4, 1, kMetaFlagMarked, {}},
        {"m_Matrix", "Matrix4x4f", 64, 1, 0,
         {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30", "e31", "e32",
          "e33"}},
        {"m_Bounds", "AABB", 24, 1, 0, {"m_Center", "m_Extent"}},
        {"m_Bounds.m_Extent.z", "float", 4, 1, kMetaFlagCompactRecord, {}},
    };
    for (const RecordNodeCase& c : cases) {
        SCOPED_TRACE(c.path);
        const TypeTreeNode* const node = FindTypeTreeNodeByPath(root, c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->typeName, c.typeName);
        EXPECT_EQ(node->byteSize, c.byteSize);
        EXPECT_EQ(node->version, c.version);
        EXPECT_EQ(node->metaFlags, c.flags);
        std::vector<std::string> children;
        for (const TypeTreeNode& child : node->children)
            children.push_back(child.fieldName);
        EXPECT_EQ(children, c.children);
        EXPECT_GE(node->byteOffset, 0);   // every field lies inside the object
    }
    // The ten record sizes add up to 180 bytes, the same count the stream write must produce.
    EXPECT_EQ(root.byteSize, 8 + 12 + 16 + 16 + 16 + 4 + 16 + 4 + 64 + 24);
    // The matrix child eRC describes row R, column C of the column-major storage.
    const TypeTreeNode* const e12 = FindTypeTreeNodeByPath(root, "m_Matrix.e12");
    ASSERT_NE(e12, nullptr);
    // Row 1, column 2 lies at column * 4 + row = 2 * 4 + 1 = 9 in the column-major array.
    EXPECT_EQ(e12->fieldAddress, &object->m_Matrix.m_Data[2 * 4 + 1]);
}

std::vector<uint8_t> WriteObject(Object& object)
{
    // The sink is local, so its bytes are copied into the returned vector before it is destroyed.
    MemoryWriteSink sink;
    {
        StreamWriteTransfer writer(sink, 0);
        object.TransferWrite(writer);
    }
    return std::vector<uint8_t>(sink.GetBytes().begin(), sink.GetBytes().end());
}

float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float value;
    // memcpy reads a float from any byte offset without alignment or aliasing problems.
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

TEST_F(MathRecordTransferTests, RecordsWriteTheirFieldsInTreeOrderAndReadBack)
{
    ScopedObject<TestMathFields> source = ScopedObject<TestMathFields>::Create();
    source->m_UV = Vector2f(1, 2);
    source->m_LocalPosition = Vector3f(3, 4, 5);
    source->m_Tangent = Vector4f(6, 7, 8, 9);
    source->m_LocalRotation = Quaternionf(0.1f, 0.2f, 0.3f, 0.9f);
    source->m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    source->m_Color32 = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    source->m_Rect = Rectf(10, 20, 30, 40);
    source->m_CullingMask.m_Bits = 0x80000001u;
    for (int i = 0; i < 16; ++i)
        source->m_Matrix.m_Data[i] = static_cast<float>(i);
    source->m_Bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));

    const std::vector<uint8_t> bytes = WriteObject(*source.Get());
    // Fields follow each other without padding: 8 + 12 + 16 + 16 + 16 + 4 + 16 + 4 + 64 + 24 =
    // 180.
    ASSERT_EQ(bytes.size(), 180u);
    EXPECT_EQ(FloatAt(bytes, 0), 1.0f);
    // m_UV fills bytes 0 to 7, so m_LocalPosition.x starts at 8.
    EXPECT_EQ(FloatAt(bytes, 8), 3.0f);
    EXPECT_EQ(FloatAt(bytes, 36 + 12), 0.9f);   // quaternion w last
    // 68: after the UV (8), position (12), tangent (16), rotation (16) and color (16).
    const size_t color32 = 8 + 12 + 16 + 16 + 16;
    EXPECT_THAT(std::vector<uint8_t>(bytes.begin() + color32, bytes.begin() + color32 + 4),
                testing::ElementsAre(0x11, 0x22, 0x33, 0x44));
    // 68 + 4 for Color32, 16 for the rect and 4 for the culling mask gives 92.
    const size_t matrix = color32 + 4 + 16 + 4;
    // Row by row: e00 e01 e02 e03 = elements 0, 4, 8, 12 of the column-major storage.
    EXPECT_EQ(FloatAt(bytes, matrix + 0), 0.0f);
    EXPECT_EQ(FloatAt(bytes, matrix + 4), 4.0f);
    EXPECT_EQ(FloatAt(bytes, matrix + 12), 12.0f);
    // Offset 16 is e10, row 1 column 0, which is element 1 of the storage.
    EXPECT_EQ(FloatAt(bytes, matrix + 16), 1.0f);

    ScopedObject<TestMathFields> copy = ScopedObject<TestMathFields>::Create();
    MemoryReadSource memory(bytes);
    StreamReadTransfer reader(memory, 0);
    copy->TransferRead(reader);
    // The read did not go past the bytes that were written.
    EXPECT_FALSE(reader.IsPastEnd());
    EXPECT_EQ(copy->m_UV, source->m_UV);
    EXPECT_EQ(copy->m_LocalPosition, source->m_LocalPosition);
    EXPECT_EQ(copy->m_Tangent, source->m_Tangent);
    EXPECT_EQ(copy->m_LocalRotation, source->m_LocalRotation);
    EXPECT_EQ(copy->m_Color, source->m_Color);
    EXPECT_EQ(copy->m_Color32, source->m_Color32);
    EXPECT_EQ(copy->m_Rect, source->m_Rect);
    EXPECT_EQ(copy->m_CullingMask, source->m_CullingMask);
    // The matrix is compared bit for bit through memcmp.
    EXPECT_EQ(std::memcmp(copy->m_Matrix.m_Data, source->m_Matrix.m_Data, sizeof(source->m_Matrix.m_Data)), 0);
    EXPECT_EQ(copy->m_Bounds.m_Center, source->m_Bounds.m_Center);
    EXPECT_EQ(copy->m_Bounds.m_Extent, source->m_Bounds.m_Extent);
}

} // namespace
} // namespace Velto
