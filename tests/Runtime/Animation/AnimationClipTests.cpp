/*
 * Tests how AnimationClip computes its time range, keeps AnimationState users up to date on
 * reload, and stores itself. Clips filled by FillClip are written and loaded back through a
 * serialized file, plainly and compressed, and compared field by field. Rotation is checked
 * separately in the compressed case, because its keys come back quantised. Hand-built field
 * streams (StoredCompressedClip) feed damaged compressed curves to the reader. The last tests
 * check the packed int, float and quaternion vectors directly: time deltas, slope layout,
 * infinities, sign handling, quantisation error and bounds on partial unpacks.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/SerializedFileRoundTrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace Velto {
namespace {

using Testing::ScopedObject;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds a curve by assigning the given keys in one call, so tests can write the keys inline.
template<class T>
AnimationCurveTpl<T> MakeCurve(std::initializer_list<KeyframeTpl<T>> keys)
{
    AnimationCurveTpl<T> curve;
    const std::vector<KeyframeTpl<T>> list(keys);
    curve.Assign(list.data(), list.data() + list.size());
    return curve;
}

// Scales the four components to unit length, so compressed quaternions can be compared against a
// valid rotation.
Quaternionf Normalized(float x, float y, float z, float w)
{
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternionf(x / length, y / length, z / length, w / length);
}

class AnimationClipTests : public testing::Test {
protected:
    // Held for the whole test, so clips can be created and destroyed through the object model.
    Testing::ObjectModelReady m_Ready;
};

// ---- Range ----

struct RangeCase {
    const char* name;
    std::vector<float> positionKeyTimes;
    std::vector<float> eventTimes;
    std::pair<float, float> expected;
};

// When a clip has keys or events, its range runs from the earliest to the latest time among both;
// an empty clip falls back to (0, 1). A single event at 2 gives the zero-length range (2, 2).
const RangeCase kRangeCases[] = {
    {"empty clip", {}, {}, {0.0f, 1.0f}},
    {"one event", {}, {2.0f}, {2.0f, 2.0f}},
    {"keys", {0.5f, 3.0f}, {}, {0.5f, 3.0f}},
    {"keys and later events", {0.5f, 3.0f}, {1.0f, 4.0f}, {0.5f, 4.0f}},
};

TEST_F(AnimationClipTests, RangeCoversKeysAndEvents)
{
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(c.name);
        ScopedObject<AnimationClip> clip = ScopedObject<AnimationClip>::Create();
        if (!c.positionKeyTimes.empty()) {
            Vector3Curve curve;
            for (const float t : c.positionKeyTimes)
                curve.curve.AddKey(KeyframeTpl<Vector3f>(t, Vector3f(0, 0, 0)));
            clip->GetPositionCurves().push_back(curve);
            clip->GetScaleCurves().emplace_back();   // no keys: no effect
        }
        for (const float t : c.eventTimes) {
            AnimationEvent event;
            event.time = t;
            clip->GetEvents().push_back(event);
        }
        // The range is recomputed here; GetRange alone does not refresh it.
        clip->ActivateAfterLoad(0);
        EXPECT_EQ(clip->GetRange(), c.expected);
    }
}

TEST_F(AnimationClipTests, ReloadResetsTheRangeAndTellsTheUsers)
{
    AnimationState user;
    {
        ScopedObject<AnimationClip> clip = ScopedObject<AnimationClip>::Create();
        clip->ActivateAfterLoad(0);
        EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f));
        // Init registers the state as a user of the clip, which is what lets reload and
        // destruction reach it below.
        user.Init("Spin", clip.Get(), 0.0, 0, false);
        // Cleared first, so bit 0 being set later proves that the reload set it.
        user.dirtyMask = 0;
        AnimationEvent event;
        event.time = 5.0f;
        clip->GetEvents().push_back(event);
        EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f));   // cached
        EXPECT_FALSE(user.hasEvents);
        // Reloading recomputes the range from the new event at 5 and pushes range, events and a
        // dirty bit to every registered user state.
        clip->ActivateAfterLoad(0);
        EXPECT_EQ(clip->GetRange(), std::make_pair(5.0f, 5.0f));
        // The user state took the reloaded range and events, and rebinds.
        EXPECT_EQ(user.clip, clip.Get());
        EXPECT_EQ(user.clipRangeStart, 5.0f);
        EXPECT_EQ(user.clipRangeEnd, 5.0f);
        EXPECT_TRUE(user.hasEvents);
        EXPECT_EQ(user.dirtyMask & 1, 1);
    }
    // Destruction: the user state lets go of the clip.
    EXPECT_EQ(user.clip, nullptr);
    EXPECT_FALSE(user.hasEvents);
}

// ---- Stored form ----

void FillClip(AnimationClip& clip, bool compressed)
{
    // Fills one curve of each kind plus an event, with values that differ per field, so a field
    // lost or swapped in storage shows up in the comparisons.
    clip.SetName("Spin");
    clip.SetCompressed(compressed);
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(2);
    clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    QuaternionCurve rotation;
    rotation.path = "Arm/Hand";
    rotation.curve = MakeCurve<Quaternionf>({
        {0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
        {0.5f, Normalized(0, 0.7071f, 0, 0.7071f), Quaternionf(0, 0.5f, 0, -0.5f), Quaternionf(0, 0.5f, 0, -0.5f)},
        {1.0f, Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
    });
    // The compressed round trip expects this to come back as kCurveWrapRepeat.
    rotation.curve.SetPostInfinity(2);
    clip.GetRotationCurves().push_back(rotation);
    Vector3Curve position;
    position.path = "Arm";
    position.curve = MakeCurve<Vector3f>({{0, Vector3f(0, 0, 0)}, {1, Vector3f(1, 2, 3)}});
    clip.GetPositionCurves().push_back(position);
    Vector3Curve scale;
    // A scale curve with no path and a single key checks that the smallest curves also survive.
    scale.curve = MakeCurve<Vector3f>({{0, Vector3f(1, 1, 1)}});
    clip.GetScaleCurves().push_back(scale);
    FloatCurve property;
    property.path = "Arm";
    property.attribute = "m_Intensity";
    property.classID = 108;
    property.curve = MakeCurve<float>({{0, 1, 0, 2}, {1, 3, 2, 0}});
    clip.GetFloatCurves().push_back(property);
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "OnStep";
    event.data = "left";
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    event.messageOptions = 1;
    clip.GetEvents().push_back(event);
}

template<class T>
void ExpectKeysEqual(const AnimationCurveTpl<T>& a, const AnimationCurveTpl<T>& b)
{
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    for (int i = 0; i < a.GetKeyCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&a.GetKey(i), &b.GetKey(i), sizeof(KeyframeTpl<T>)), 0);
    }
    EXPECT_EQ(a.GetPreInfinityCode(), b.GetPreInfinityCode());
    EXPECT_EQ(a.GetPostInfinityCode(), b.GetPostInfinityCode());
}

// Leaves rotation out because compressed rotation keys come back only close to the originals, not
// bitwise equal.
void ExpectClipsEqualButRotation(AnimationClip& a, AnimationClip& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.IsCompressed(), b.IsCompressed());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(a.GetWrapMode(), b.GetWrapMode());
    EXPECT_EQ(a.GetBounds().m_Center, b.GetBounds().m_Center);
    EXPECT_EQ(a.GetBounds().m_Extent, b.GetBounds().m_Extent);
    ASSERT_EQ(a.GetPositionCurves().size(), 1u);
    ASSERT_EQ(b.GetPositionCurves().size(), 1u);
    EXPECT_EQ(b.GetPositionCurves()[0].path, "Arm");
    ExpectKeysEqual(a.GetPositionCurves()[0].curve, b.GetPositionCurves()[0].curve);
    ASSERT_EQ(b.GetScaleCurves().size(), 1u);
    ExpectKeysEqual(a.GetScaleCurves()[0].curve, b.GetScaleCurves()[0].curve);
    ASSERT_EQ(b.GetFloatCurves().size(), 1u);
    EXPECT_EQ(b.GetFloatCurves()[0].attribute, "m_Intensity");
    EXPECT_EQ(b.GetFloatCurves()[0].classID, 108);
    ExpectKeysEqual(a.GetFloatCurves()[0].curve, b.GetFloatCurves()[0].curve);
    ASSERT_EQ(b.GetEvents().size(), 1u);
    const AnimationEvent& event = b.GetEvents()[0];
    EXPECT_EQ(event.time, 0.25f);
    EXPECT_EQ(event.functionName, "OnStep");
    EXPECT_EQ(event.data, "left");
    EXPECT_EQ(event.floatParameter, 1.5f);
    EXPECT_EQ(event.intParameter, 7);
    EXPECT_EQ(event.messageOptions, 1);
}

// Plain, then compressed (its rotation keys come back quantised).
TEST_F(AnimationClipTests, ClipsRoundTripThroughTheWriter)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        ScopedObject<AnimationClip> clip = ScopedObject<AnimationClip>::Create();
        FillClip(*clip.Get(), compressed);
        Testing::SerializedFileRoundTrip files;
        ASSERT_TRUE(files.Write({clip.Get()}));
        ScopedObject<AnimationClip> loaded = files.Load<AnimationClip>();
        ASSERT_NE(loaded.Get(), nullptr);
        ExpectClipsEqualButRotation(*clip.Get(), *loaded.Get());
        ASSERT_EQ(loaded->GetRotationCurves().size(), 1u);
        EXPECT_EQ(loaded->GetRotationCurves()[0].path, "Arm/Hand");
        // The loaded range is rebuilt from key times 0 to 1, not read from the file.
        EXPECT_EQ(loaded->GetRange(), std::make_pair(0.0f, 1.0f));
        if (!compressed) {
            ExpectKeysEqual(clip->GetRotationCurves()[0].curve, loaded->GetRotationCurves()[0].curve);
            continue;
        }
        const AnimationCurveQuat& original = clip->GetRotationCurves()[0].curve;
        const AnimationCurveQuat& unpacked = loaded->GetRotationCurves()[0].curve;
        ASSERT_EQ(unpacked.GetKeyCount(), 3);
        EXPECT_EQ(unpacked.GetPostInfinityCode(), kCurveWrapRepeat);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto& a = original.GetKey(i);
            const auto& b = unpacked.GetKey(i);
            EXPECT_FLOAT_EQ(a.time, b.time);
            EXPECT_NEAR(a.value.x, b.value.x, 4e-3f);
            EXPECT_NEAR(a.value.y, b.value.y, 4e-3f);
            EXPECT_NEAR(a.value.z, b.value.z, 4e-3f);
            EXPECT_NEAR(a.value.w, b.value.w, 4e-3f);
            EXPECT_NEAR(a.inSlope.y, b.inSlope.y, 0.02f);
            // The written keys have equal in and out slopes, and these come back as one shared
            // value.
            EXPECT_EQ(b.inSlope, b.outSlope);
        }
    }
}

TEST_F(AnimationClipTests, FieldListIsTheStoredForm)
{
    ScopedObject<AnimationClip> clip = ScopedObject<AnimationClip>::Create();
    // The order here is the order of fields in the stored form. StoredCompressedClip must write
    // the same sequence, or the reader misreads every field after the first difference.
    EXPECT_EQ(Testing::FieldNames(*clip.Get()),
              (Testing::FieldNameList {"m_Name", "m_Compressed", "m_RotationCurves", "m_CompressedRotationCurves",
                                       "m_PositionCurves", "m_ScaleCurves", "m_FloatCurves", "m_SampleRate",
                                       "m_WrapMode", "m_Bounds", "m_Events"}));
    // The '.Array.data' step goes from a vector field into its element type.
    EXPECT_EQ(Testing::FieldNames(*clip.Get(), "m_CompressedRotationCurves.Array.data"),
              (Testing::FieldNameList {"m_Path", "m_Times", "m_Values", "m_Slopes", "m_PreInfinity",
                                       "m_PostInfinity"}));
    EXPECT_EQ(Testing::FieldNames(*clip.Get(), "m_CompressedRotationCurves.Array.data.m_Slopes"),
              (Testing::FieldNameList {"m_NumItems", "m_Range", "m_Start", "m_Data", "m_BitSize"}));
    EXPECT_EQ(Testing::FieldNames(*clip.Get(), "m_FloatCurves.Array.data"),
              (Testing::FieldNameList {"curve", "attribute", "path", "classID", "script"}));
    EXPECT_EQ(Testing::FieldNames(*clip.Get(), "m_RotationCurves.Array.data.curve"),
              (Testing::FieldNameList {"m_Curve", "m_PreInfinity", "m_PostInfinity"}));
    TypeTreeNode root;
    GenerateTypeTree(*clip.Get(), root);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_FloatCurves.Array.data.script")->typeName, "PPtr<MonoScript>");
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_RotationCurves.Array.data.curve.m_Curve.Array.data.value")->typeName,
              "Quaternionf");
    // Checks a meta flag bit that the type tree sets on the m_Compressed field.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Compressed")->metaFlags & 0x10u, 0x10u);
}

// The clip's stored fields with a compressed rotation curve of our choosing,
// as a file could hold them.
struct StoredCompressedClip {
    std::string name = "Broken";
    std::vector<CompressedAnimationCurve> compressed;

    template<class TransferFunction>
    void Write(TransferFunction& transfer)
    {
        // Every field except name and compressed curves is written empty or with a default value,
        // so only the compressed curve data can make the read fail.
        bool isCompressed = true;
        std::vector<QuaternionCurve> rotation;
        std::vector<Vector3Curve> vectors;
        std::vector<FloatCurve> floats;
        std::vector<AnimationEvent> events;
        float sampleRate = 60.0f;
        int32_t wrapMode = 0;
        AABB bounds {};
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(isCompressed, "m_Compressed");
        // The alignment after the single-byte bool must match the reader's layout, or all later
        // fields shift.
        transfer.Align();
        transfer.Transfer(rotation, "m_RotationCurves");
        transfer.Transfer(compressed, "m_CompressedRotationCurves");
        transfer.Transfer(vectors, "m_PositionCurves");
        // The same empty vector serves as both position and scale curves, since only its empty
        // length is written.
        transfer.Transfer(vectors, "m_ScaleCurves");
        transfer.Transfer(floats, "m_FloatCurves");
        transfer.Transfer(sampleRate, "m_SampleRate");
        transfer.Transfer(wrapMode, "m_WrapMode");
        transfer.Transfer(bounds, "m_Bounds");
        transfer.Transfer(events, "m_Events");
    }
    // The inner scope ends the transfer's lifetime before the sink's bytes are copied out.
    Testing::Bytes Bytes()
    {
        MemoryWriteSink sink;
        {
            StreamWriteTransfer transfer(sink, 0);
            Write(transfer);
        }
        return Testing::Bytes(sink.GetBytes().begin(), sink.GetBytes().end());
    }
};

struct CorruptionCase {
    const char* name;
    void (*corrupt)(CompressedAnimationCurve&);
};

// Each case breaks the agreement between a packed vector's item count, bit size and byte data in a
// different way. 'huge counts' asks for about a billion times at zero bits per item, with a
// matching value count.
const CorruptionCase kCorruptionCases[] = {
    {"value count short", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems -= 1; }},
    {"value data short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize(4); }},
    {"slope count odd", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems += 1; }},
    {"slope data short", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize(1); }},
    {"time data short", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.clear(); }},
    {"huge counts", [](CompressedAnimationCurve& c) {
         c.m_Times.m_NumItems = 0x40000000u;
         c.m_Times.m_BitSize = 0;
         c.m_Values.m_NumItems = 0x40000000u;
     }},
};

TEST_F(AnimationClipTests, InconsistentCompressedCurvesAreRefused)
{
    const AnimationCurveQuat source = MakeCurve<Quaternionf>({
        {0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
        {0.5f, Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
        {1.0f, Quaternionf(1, 0, 0, 0), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
    });
    {
        // Sanity: the uncorrupted stream reads back.
        StoredCompressedClip stored;
        stored.compressed.resize(1);
        stored.compressed[0].CompressQuatCurve("Bone", source);
        ScopedObject<AnimationClip> clip = ScopedObject<AnimationClip>::Create();
        // Writing m_Compressed true makes the reader rebuild rotation curves from the compressed
        // list; one valid curve gives three keys.
        ASSERT_TRUE(Testing::ReadFields(*clip.Get(), stored.Bytes()));
        ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
        EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKeyCount(), 3);
    }
    for (const CorruptionCase& c : kCorruptionCases) {
        SCOPED_TRACE(c.name);
        StoredCompressedClip stored;
        stored.compressed.resize(2);
        stored.compressed[0].CompressQuatCurve("Bone", source);
        stored.compressed[1].CompressQuatCurve("Other", source);
        c.corrupt(stored.compressed[0]);
        ScopedObject<AnimationClip> clip = ScopedObject<AnimationClip>::Create();
        Testing::ConsoleCapture console;
        // A damaged curve does not fail the whole read: it still returns true.
        ASSERT_TRUE(Testing::ReadFields(*clip.Get(), stored.Bytes()));
        ASSERT_EQ(clip->GetRotationCurves().size(), 2u);
        EXPECT_EQ(clip->GetRotationCurves()[0].path, "Bone");
        // The damaged curve keeps its path but comes back with no keys rather than garbage.
        EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKeyCount(), 0);
        EXPECT_EQ(clip->GetRotationCurves()[1].curve.GetKeyCount(), 3);   // the next curve still reads
        // The console message names both the index and the path of the refused curve.
        EXPECT_TRUE(console.Contains("compressed rotation curve 0 ('Bone')"));
    }
}

// ---- Compression ----

TEST_F(AnimationClipTests, CompressionTruncatesTimesAndShiftsNegativeOnes)
{
    // Times are stored in hundredths, so 0.016 truncates to 0.01. When the first time is negative,
    // all times are shifted so it lands on zero: -0.2 and 0.3 become 0 and 0.5, keeping their 0.5
    // spacing.
    const std::pair<std::vector<float>, std::vector<float>> cases[] = {
        {{0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f}},
        {{0.016f, 0.5f}, {0.01f, 0.5f}},
        {{-0.2f, 0.3f}, {0.0f, 0.5f}},
    };
    for (const auto& [times, expected] : cases) {
        PackedIntVector packed;
        CompressedAnimationCurve::CompressTimes(times, packed);
        std::vector<float> unpacked;
        ASSERT_TRUE(CompressedAnimationCurve::DecompressTimes(packed, unpacked));
        ASSERT_EQ(unpacked.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_FLOAT_EQ(unpacked[i], expected[i]);
    }
    PackedIntVector packed;
    CompressedAnimationCurve::CompressTimes(std::vector<float> {0.0f, 0.5f, 1.0f}, packed);
    uint32_t deltas[3];
    ASSERT_TRUE(packed.UnpackInts(deltas));
    // Each stored int is the gap from the previous time in hundredths: 0, then 0.5 - 0 = 50, then
    // 1 - 0.5 = 50.
    EXPECT_EQ(deltas[0], 0u);
    EXPECT_EQ(deltas[1], 50u);
    EXPECT_EQ(deltas[2], 50u);
}

TEST_F(AnimationClipTests, SlopesTakeFourOrEightFloatsPerKey)
{
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve("", MakeCurve<Quaternionf>({
        {0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 1, 0, 0), Quaternionf(0, 1, 0, 0)},
        {1.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
    }));
    // Keys whose in and out slopes are equal store four floats each: two keys make 8.
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 8u);
    compressed.CompressQuatCurve("", MakeCurve<Quaternionf>({
        {0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 1, 0, 0), Quaternionf(0, -1, 0, 0)},
    }));
    // A key whose slopes differ stores eight floats on its own, so one such key also makes 8.
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 8u);   // one key whose slopes differ
    std::string path;
    AnimationCurveQuat curve;
    ASSERT_TRUE(compressed.DecompressQuatCurve(path, curve));
    ASSERT_EQ(curve.GetKeyCount(), 1);
    // Both slopes of the broken key come back separately and within 1e-6.
    EXPECT_NEAR(curve.GetKey(0).inSlope.y, 1.0f, 1e-6f);
    EXPECT_NEAR(curve.GetKey(0).outSlope.y, -1.0f, 1e-6f);
}

// Every kind of key survives compression: smooth and broken slopes come back
// quantised, infinite ones (+infinity marks a step) exactly, nothing comes
// back not-a-number, and the decompressed curve holds where the original
// steps. Each case is a three-key curve; the middle key carries the slopes.
struct KeyKindCase {
    const char* name;
    Quaternionf inSlope;
    Quaternionf outSlope;
};

const KeyKindCase kKeyKindCases[] = {
    {"smooth", Quaternionf(0, 0.5f, 0, -0.5f), Quaternionf(0, 0.5f, 0, -0.5f)},
    {"broken", Quaternionf(0, 0.5f, 0, -0.5f), Quaternionf(0, -1.0f, 0, 0.25f)},
    {"flat", Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
    {"stepped out", Quaternionf(0, 0.5f, 0, -0.5f), Quaternionf(kInf, kInf, kInf, kInf)},
    {"stepped in", Quaternionf(kInf, kInf, kInf, kInf), Quaternionf(0, 0.5f, 0, -0.5f)},
    {"stepped both ways", Quaternionf(kInf, kInf, kInf, kInf), Quaternionf(kInf, kInf, kInf, kInf)},
    {"one stepped component", Quaternionf(0, 0.5f, 0, -0.5f), Quaternionf(0, kInf, 0, -0.5f)},
    {"minus infinity", Quaternionf(0, -kInf, 0, 0), Quaternionf(0, -kInf, 0, 0)},
    {"both infinities", Quaternionf(0, -kInf, 0, kInf), Quaternionf(0, kInf, 0, -kInf)},
};

void ExpectSlopeSurvived(const Quaternionf& original, const Quaternionf& unpacked, const char* which)
{
    // Copies into arrays so the four components can be checked in one loop.
    const float a[4] = {original.x, original.y, original.z, original.w};
    const float b[4] = {unpacked.x, unpacked.y, unpacked.z, unpacked.w};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << which << " component " << i);
        // No slope may come back NaN, whatever went in.
        ASSERT_FALSE(std::isnan(b[i]));
        // Infinite slopes must come back as the same infinity, since the sign decides the
        // evaluated shape.
        if (std::isinf(a[i]))
            EXPECT_EQ(a[i], b[i]);
        else
            EXPECT_NEAR(a[i], b[i], 0.05f);   // 6 bits over the finite range
    }
}

TEST_F(AnimationClipTests, EveryKindOfKeySurvivesCompression)
{
    for (const KeyKindCase& c : kKeyKindCases) {
        SCOPED_TRACE(c.name);
        ScopedObject<AnimationClip> clip = ScopedObject<AnimationClip>::Create();
        FillClip(*clip.Get(), true);
        AnimationCurveQuat& original = clip->GetRotationCurves()[0].curve;
        // Replaces FillClip's rotation keys with the case's slopes on the middle key; the outer
        // keys stay the same for every case.
        original = MakeCurve<Quaternionf>({
            {0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0.25f, 0, 0), Quaternionf(0, 0.25f, 0, 0)},
            {0.5f, Normalized(0, 0.7071f, 0, 0.7071f), c.inSlope, c.outSlope},
            {1.0f, Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
        });
        Testing::SerializedFileRoundTrip files;
        ASSERT_TRUE(files.Write({clip.Get()}));
        ScopedObject<AnimationClip> loaded = files.Load<AnimationClip>();
        ASSERT_NE(loaded.Get(), nullptr);
        ASSERT_EQ(loaded->GetRotationCurves().size(), 1u);
        AnimationCurveQuat& unpacked = loaded->GetRotationCurves()[0].curve;
        ASSERT_EQ(unpacked.GetKeyCount(), 3);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            ExpectSlopeSurvived(original.GetKey(k).inSlope, unpacked.GetKey(k).inSlope, "in");
            ExpectSlopeSurvived(original.GetKey(k).outSlope, unpacked.GetKey(k).outSlope, "out");
        }
        // Sample times on both sides of the middle key at 0.5 check that the evaluated shape
        // matches the original, steps included.
        for (const float t : {0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f}) {
            SCOPED_TRACE(t);
            const Quaternionf a = original.EvaluateWithoutCache(t);
            const Quaternionf b = unpacked.EvaluateWithoutCache(t);
            if (!std::isfinite(a.x + a.y + a.z + a.w))
                continue;   // a minus-infinity slope is no step: the original itself runs off
            ASSERT_FALSE(std::isnan(b.x) || std::isnan(b.y) || std::isnan(b.z) || std::isnan(b.w));
            EXPECT_NEAR(a.x, b.x, 0.03f);
            EXPECT_NEAR(a.y, b.y, 0.03f);
            EXPECT_NEAR(a.z, b.z, 0.03f);
            EXPECT_NEAR(a.w, b.w, 0.03f);
        }
    }
}

TEST_F(AnimationClipTests, PackedFloatsKeepInfinitiesAndPlainVectorsKeepTheirForm)
{
    struct Case {
        const char* name;
        std::vector<float> values;
        bool infinities;
    };
    const Case cases[] = {
        {"plain", {-1.0f, 0.5f, 2.0f}, false},
        {"equal plain values", {3.0f, 3.0f}, false},
        {"with +inf", {-1.0f, kInf, 2.0f}, true},
        {"with -inf", {-kInf, 0.5f}, true},
        {"only infinities", {kInf, -kInf, kInf}, true},
        {"equal finite values and +inf", {3.0f, kInf, 3.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedFloatVector packed;
        // Packs at 6 bits per value; the false argument is the same in every case.
        packed.PackFloats(c.values, 6, false);
        // Infinities are flagged separately from the finite data, so a range taken over finite
        // values alone can still encode them.
        EXPECT_EQ(packed.HasInfinities(), c.infinities);
        EXPECT_EQ(packed.m_BitSize, 6);
        if (!c.infinities) {
            // A range that is never negative, including when the values are all equal, shows that
            // finite-only data is kept in plain form.
            EXPECT_GE(packed.m_Range, 0.0f);
        }
        std::vector<float> out(c.values.size());
        // Start 0 with count -1 unpacks every item.
        ASSERT_TRUE(packed.UnpackFloats(out.data(), 0, -1));
        for (size_t i = 0; i < out.size(); ++i) {
            if (std::isinf(c.values[i]))
                EXPECT_EQ(out[i], c.values[i]) << i;
            else
                EXPECT_NEAR(out[i], c.values[i], 3.0f / 61.0f) << i;
        }
    }
}

TEST_F(AnimationClipTests, NegativeKeysWarnOncePerClip)
{
    ScopedObject<AnimationClip> clip = ScopedObject<AnimationClip>::Create();
    // The clip name appears in the warning, which the check below matches exactly.
    clip->SetName("Early");
    for (int i = 0; i < 2; ++i) {
        QuaternionCurve rotation;
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(-0.5f, Quaternionf(0, 0, 0, 1)));
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0, 0, 1)));
        clip->GetRotationCurves().push_back(rotation);
    }
    Testing::ConsoleCapture console;
    std::vector<CompressedAnimationCurve> compressed;
    clip->CompressRotationCurves(compressed);
    const std::string text = console.Text();
    const std::string warning = "Animation Clip Early contains negative time keys";
    ASSERT_NE(text.find(warning), std::string::npos);
    // Two curves both have a negative key, yet the warning appears only once.
    EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos);

    clip->DecompressRotationCurves(compressed);
    // The shift made during compression survives the round trip: keys at -0.5 and 0.5 come back at
    // 0 and 1.
    EXPECT_EQ(clip->GetRotationCurves()[1].curve.GetRange(), std::make_pair(0.0f, 1.0f));
}

TEST_F(AnimationClipTests, PackedQuaternionsKeepTheirLargestSign)
{
    // Covers the identity in both signs, a different largest component in each, and the case where
    // all four components are equal.
    const Quaternionf cases[] = {
        Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), Normalized(0.1f, -0.9f, 0.2f, 0.3f),
        Normalized(-0.8f, 0.1f, 0.1f, 0.5f), Normalized(0.5f, 0.5f, 0.5f, 0.5f),
    };
    for (const Quaternionf& q : cases) {
        PackedQuatVector packed;
        packed.PackQuats(&q.x, 1);
        float out[4];
        ASSERT_TRUE(packed.UnpackQuats(out));
        EXPECT_NEAR(out[0], q.x, 4e-3f);
        EXPECT_NEAR(out[1], q.y, 4e-3f);
        EXPECT_NEAR(out[2], q.z, 4e-3f);
        EXPECT_NEAR(out[3], q.w, 4e-3f);
    }
    PackedQuatVector positive, negative;
    const Quaternionf q = Normalized(0.1f, 0.2f, 0.3f, 0.9f);
    const Quaternionf minus = -q;
    positive.PackQuats(&q.x, 1);
    negative.PackQuats(&minus.x, 1);
    // q and -q are the same rotation but pack differently, so the sign of the largest component is
    // kept rather than folded away.
    EXPECT_NE(positive.m_Data, negative.m_Data);
}

TEST_F(AnimationClipTests, PackedFloatsQuantiseOverTheirRange)
{
    // The fifth value is NaN; only the first four are packed.
    const float values[] = {-1.0f, 0.0f, 0.25f, 1.0f, kInf - kInf};
    PackedFloatVector packed;
    packed.PackFloats(std::span<const float>(values, 4), 8, false);
    // Start is the minimum (-1) and range is the maximum minus the minimum (1 - (-1) = 2).
    EXPECT_EQ(packed.m_Start, -1.0f);
    EXPECT_EQ(packed.m_Range, 2.0f);
    // Four values at 8 bits take four bytes.
    EXPECT_EQ(packed.m_Data.size(), 4u);
    float out[4];
    ASSERT_TRUE(packed.UnpackFloats(out, 0, -1));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], values[i], 2.0f / 255.0f);
    float tail[2];
    // Unpacking from item 2 with count 2 reads items 2 and 3, so tail[1] must match the full
    // unpack's item 3.
    ASSERT_TRUE(packed.UnpackFloats(tail, 2, 2));
    EXPECT_EQ(tail[1], out[3]);
    // Starting at item 3, a count of 2 would run past the fourth item, so the call refuses.
    EXPECT_FALSE(packed.UnpackFloats(tail, 3, 2));   // past the items

    const float equal[] = {3.0f, 3.0f};
    // Equal values give a zero range, yet both come back exactly as 3.
    packed.PackFloats(equal, 6, true);
    ASSERT_TRUE(packed.UnpackFloats(out, 0, -1));
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 3.0f);
}

} // namespace
} // namespace Velto
