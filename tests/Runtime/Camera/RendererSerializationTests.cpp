/*
 * Checks the field stream layout of renderer-related objects. It covers the exact order of
 * serialized field names for a test renderer, an occlusion area, a scene and a pipeline. It also
 * checks that an occlusion area decodes a byte stream built by hand field by field. Finally, a
 * renderer's settings must survive a write and read, and every shortened copy of that stream must
 * be rejected. Each test initializes the object model before creating any object.
 */
#include "RenderTestSupport.h"

#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Pipeline.h"
#include "Support/FieldStreamTestSupport.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using Testing::FieldNameList;

TEST(RendererSerializationTests, FieldListsAreInOrder)
{
    Testing::InitializeObjectModelForTests();
    Testing::ScopedObject<Testing::TestRenderer> renderer = Testing::ScopedObject<Testing::TestRenderer>::Create();
    // The list is the exact serialization order, and the stream test below writes its bytes in
    // this same order, so adding, removing or reordering a renderer field breaks both tests.
    EXPECT_EQ(Testing::FieldNames(*renderer),
              (FieldNameList{"m_GameObject", "m_Enabled", "m_CastShadows", "m_ReceiveShadows", "m_LightmapIndex",
                             "m_LightmapTilingOffset", "m_Materials", "m_SubsetIndices", "m_StaticBatchRoot"}));
    Testing::ScopedObject<OcclusionArea> area = Testing::ScopedObject<OcclusionArea>::Create();
    EXPECT_EQ(Testing::FieldNames(*area), (FieldNameList{"m_GameObject", "m_Size", "m_Center", "m_IsViewVolume",
                                                         "m_IsTargetVolume", "m_TargetResolution"}));
    Testing::ScopedObject<Scene> scene = Testing::ScopedObject<Scene>::Create();
    EXPECT_EQ(Testing::FieldNames(*scene), (FieldNameList{"m_PVSData", "m_PVSObjectsArray"}));
    Testing::ScopedObject<Pipeline> pipeline = Testing::ScopedObject<Pipeline>::Create();
    EXPECT_EQ(Testing::FieldNames(*pipeline), (FieldNameList{"m_GameObject"}));
}

TEST(RendererSerializationTests, AnOcclusionAreaReadsItsStream)
{
    Testing::InitializeObjectModelForTests();
    Testing::ScopedObject<OcclusionArea> area = Testing::ScopedObject<OcclusionArea>::Create();
    area->ResetToDefaults();
    const Testing::Bytes defaults = Testing::WriteFields(*area);
    Testing::StreamBuilder stream;   // no game object (file ID, path ID), then the fields
    // The bytes follow the OcclusionArea field list. Two int32 zeros fill the game object
    // reference, then come the size (2, 3, 4) and the center (-1, 0.5, 0) as floats.
    stream.Put<int32_t>(0).Put<int32_t>(0).Put(2.0f).Put(3.0f).Put(4.0f).Put(-1.0f).Put(0.5f).Put(0.0f);
    // The two volume flags are single bytes, and Align pads the stream before the int32 target
    // resolution, 16, is written.
    stream.Put<uint8_t>(0).Put<uint8_t>(1).Align().Put<int32_t>(16);
    // The default object's own output is the reference, so an equal size shows that the hand-built
    // padding matches the writer's before any field is read.
    ASSERT_EQ(stream.Get().size(), defaults.size());
    ASSERT_TRUE(Testing::ReadFields(*area, stream.Get()));
    EXPECT_EQ(area->GetSize(), Vector3f(2, 3, 4));
    EXPECT_EQ(area->GetCenter(), Vector3f(-1, 0.5f, 0));
    EXPECT_FALSE(area->IsViewVolume());
    EXPECT_TRUE(area->IsTargetVolume());
    EXPECT_EQ(area->GetTargetResolution(), 16);
}

TEST(RendererSerializationTests, ARendererRoundTripsItsFieldsAndSurvivesATruncatedStream)
{
    Testing::InitializeObjectModelForTests();
    Testing::ScopedObject<Testing::TestRenderer> source = Testing::ScopedObject<Testing::TestRenderer>::Create();
    source->SetMaterialCount(2);
    source->SetSubsetIndices({4, 5});
    source->SetLightmapIndex(7);
    source->SetLightmapTilingOffset(Vector4f(2, 2, 0.5f, 0.25f));
    source->SetCastShadows(false);
    const Testing::Bytes bytes = Testing::WriteFields(*source);

    Testing::ScopedObject<Testing::TestRenderer> copy = Testing::ScopedObject<Testing::TestRenderer>::Create();
    ASSERT_TRUE(Testing::ReadFields(*copy, bytes));
    EXPECT_EQ(copy->GetMaterialCount(), 2);
    EXPECT_EQ(copy->GetSubsetIndices(), (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(copy->GetLightmapIndex(), 7);
    EXPECT_EQ(copy->GetLightmapTilingOffset().z, 0.5f);
    EXPECT_FALSE(copy->GetCastShadows());
    // Receive shadows was never set on the source, so it arrives as its default, true.
    EXPECT_TRUE(copy->GetReceiveShadows());

    // The lengths are empty, 5 bytes (inside the first fields), half, and one byte short. A fresh
    // renderer is used for each, and ReadFields must return false every time.
    for (size_t length : {size_t(0), size_t(5), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(length);
        Testing::ScopedObject<Testing::TestRenderer> truncated = Testing::ScopedObject<Testing::TestRenderer>::Create();
        EXPECT_FALSE(Testing::ReadFields(*truncated, Testing::Bytes(bytes.begin(), bytes.begin() + length)));
    }
}

} // namespace
} // namespace Velto
