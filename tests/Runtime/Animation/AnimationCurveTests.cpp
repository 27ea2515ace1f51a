/*
 * Unit tests for the keyframe curve: wrapped, clamped and uncached evaluation, key insertion,
 * moving, smoothing and sorting, wrap-code conversion, cache invalidation and the edit version
 * number. The evaluation cases are table-driven. Each curve is evaluated twice so that the second
 * answer comes from the per-curve cache, and where the uncached path agrees it is checked as well.
 * The version tests check three things: every editing call gives a new non-zero version,
 * evaluation leaves the version alone, and copying keeps the version while moving renews it for
 * the source.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Velto {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Assign takes a begin/end pointer pair, so the braced keys are first copied into a contiguous
// vector.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    const std::vector<Keyframe> list(keys);
    curve.Assign(list.data(), list.data() + list.size());
    return curve;
}

// ---- Evaluation ----

struct EvaluationCase {
    const char* name;
    std::vector<Keyframe> keys;
    int32_t preWrapMode;
    int32_t postWrapMode;
    float time;
    float expected;
    // Cases marked this way skip the EvaluateWithoutCache check.
    bool cachedOnly = false;   // the uncached evaluation answers otherwise
};

// The segment is 2 long and 0.5 lies at a quarter of it. The key slopes 0.5 (out) and -1 (in) are
// scaled by the segment length 2 into Hermite tangents 1 and -2 between values 1 and 3.
const float kHermiteAtQuarter = HermiteInterpolate(0.25f, 1.0f, 2.0f * 0.5f, 2.0f * -1.0f, 3.0f);

// Keyframes are time, value and, when given, in-slope and out-slope. Wrap code 2 repeats and 4
// ping-pongs. With value = time and slope 1, repeat maps 1.25 and -0.75 to 0.25, while ping-pong
// maps 1.25 to 0.75 and -0.25 to 0.25.
const EvaluationCase kEvaluationCases[] = {
    {"flat tangents at the middle", {{0, 0}, {1, 2}}, 8, 8, 0.5f, 1.0f},
    {"hermite with slopes", {{0, 1, 0, 0.5f}, {2, 3, -1, 0}}, 8, 8, 0.5f, kHermiteAtQuarter},
    {"at the first key", {{0, 1}, {1, 5}}, 8, 8, 0.0f, 1.0f},
    {"clamp before the first key", {{1, 4}, {2, 5}}, 8, 8, -50.0f, 4.0f},
    {"clamp at the last key", {{0, 0}, {1, 7}}, 8, 8, 1.0f, 7.0f},
    {"clamp after the last key", {{0, 0}, {1, 7}}, 8, 8, 9.0f, 7.0f},
    // The uncached path wraps only times strictly after the last key.
    {"repeat at the last key gives the first value", {{0, 3}, {1, 7}}, 8, 2, 1.0f, 3.0f, true},
    {"repeat after the last key", {{0, 0, 1, 1}, {1, 1, 1, 1}}, 8, 2, 1.25f, 0.25f},
    {"repeat before the first key", {{0, 0, 1, 1}, {1, 1, 1, 1}}, 2, 8, -0.75f, 0.25f},
    {"ping-pong after the last key", {{0, 0, 1, 1}, {1, 1, 1, 1}}, 8, 4, 1.25f, 0.75f},
    {"ping-pong at the last key", {{0, 0}, {1, 5}}, 8, 4, 1.0f, 5.0f},
    {"ping-pong before the first key", {{0, 0, 1, 1}, {1, 1, 1, 1}}, 4, 8, -0.25f, 0.25f},
    {"step holds the left value", {{0, 2, 0, kInf}, {1, 9}}, 8, 8, 0.99f, 2.0f},
    {"step on the right in-slope", {{0, 2}, {1, 9, kInf, 0}}, 8, 8, 0.5f, 2.0f},
    {"empty curve", {}, 2, 2, 0.5f, 0.0f},
    {"one key before", {{1, 6}}, 2, 4, -3.0f, 6.0f},
    {"one key after", {{1, 6}}, 2, 4, 30.0f, 6.0f},
    {"keys at one time with repeat", {{1, 2}, {1, 8}}, 2, 2, 4.0f, 8.0f, true},
    {"not-a-number key ignored", {{0, 0}, {1, 2}, {kNaN, 50}}, 8, 8, 3.0f, 2.0f},
};

TEST(AnimationCurveTests, WrappingEvaluation)
{
    for (const EvaluationCase& c : kEvaluationCases) {
        SCOPED_TRACE(c.name);
        AnimationCurve curve;
        curve.Assign(c.keys.data(), c.keys.data() + c.keys.size());
        curve.SetPreInfinity(c.preWrapMode);
        curve.SetPostInfinity(c.postWrapMode);
        // The tolerance 1e-5 absorbs float rounding of the Hermite evaluation and the wrap
        // arithmetic.
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f);
        // Twice: the second answer comes from the cache.
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f);
        // The cached-only cases expect the wrapped answer exactly at the last key's time, or with
        // repeated key times; the uncached path answers those cases otherwise.
        if (!c.cachedOnly) {
            EXPECT_NEAR(curve.EvaluateWithoutCache(c.time), c.expected, 1e-5f);
        }
    }
}

// An empty curve of any value type yields zero, and for quaternions that is all four components
// zero, not the identity.
TEST(AnimationCurveTests, ClampedEvaluationOfEmptyAndOneKeyCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.EvaluateClamp(0.0f), 0.0f);
    EXPECT_EQ(empty.Evaluate(3.0f), 0.0f);
    AnimationCurveVec3 emptyVector;
    EXPECT_EQ(emptyVector.EvaluateClamp(1.0f), Vector3f(0, 0, 0));
    AnimationCurveQuat emptyRotation;
    EXPECT_EQ(emptyRotation.EvaluateClamp(1.0f), Quaternionf(0, 0, 0, 0));

    AnimationCurve one = MakeCurve({{2, 5, 3, 3}});
    // The time 2.0 appears twice, so the second lookup can reuse a cached segment; a single key
    // gives its value at any time.
    for (const float t : {-10.0f, 2.0f, 2.0f, 100.0f}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(one.EvaluateClamp(t), 5.0f);
        EXPECT_EQ(one.Evaluate(t), 5.0f);
    }
}

TEST(AnimationCurveTests, ClampedEvaluationFollowsTheSegments)
{
    // With flat tangents the Hermite midpoint of a segment is the mean of its ends: 0.5 gives
    // (0+2)/2, 2.0 lies on the flat 2-to-2 segment, and 3.5 gives (2-2)/2 = 0.
    AnimationCurve curve = MakeCurve({{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 2, 0, 0}, {4, -2, 0, 0}});
    curve.SetPostInfinity(2);   // the clamped evaluation ignores wrap codes
    // The jumps back to -2000 and then 0.5 after later segments make the clamped cache look up a
    // segment behind the one it last used.
    const std::pair<float, float> samples[] = {
        {-1000.0f, 0.0f}, {0.5f, 1.0f}, {2.0f, 2.0f}, {3.5f, 0.0f}, {4.0f, -2.0f}, {5.0f, -2.0f}, {-2000.0f, 0.0f},
        {0.5f, 1.0f},
    };
    for (const auto& [t, expected] : samples) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(curve.EvaluateClamp(t), expected, 1e-5f);
    }
}

TEST(AnimationCurveTests, EqualTimesEvaluateAsAShortSegment)
{
    // Two keys share time 1, so the zero-length segment there must not produce a division by zero.
    AnimationCurve curve = MakeCurve({{0, 0}, {1, 1}, {1, 3}, {2, 3}});
    for (const float t : {0.999f, 1.0f, 1.00005f, 1.5f}) {
        SCOPED_TRACE(t);
        const float value = curve.EvaluateClamp(t);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_TRUE(std::isfinite(curve.Evaluate(t)));
    }
    // 1.5 lies on the flat segment from (1,3) to (2,3).
    EXPECT_NEAR(curve.EvaluateClamp(1.5f), 3.0f, 1e-5f);
}

TEST(AnimationCurveTests, LoopSamplesReuseTheUnwrappedCache)
{
    // The curve spans 2 seconds and repeats after its end, so the time t + 2·pass must give the
    // same value as t.
    AnimationCurve curve = MakeCurve({{0, 0, 1, 1}, {1, 1, 1, 1}, {2, 0, -1, -1}});
    curve.SetPostInfinity(2);
    for (int pass = 0; pass < 3; ++pass) {
        // The step 0.125 is exact in binary floats, so each pass visits exactly the same 16 times.
        for (float t = 0.0f; t < 2.0f; t += 0.125f) {
            SCOPED_TRACE(t + 2.0f * pass);
            EXPECT_NEAR(curve.Evaluate(t + 2.0f * pass), curve.EvaluateWithoutCache(t), 1e-4f);
        }
    }
}

TEST(AnimationCurveTests, StepsInEveryForm)
{
    AnimationCurveVec3 vectors;
    // Only the y component has an infinite out-slope at the first key; x and z keep flat tangents
    // and reach 1 at the midpoint between 0 and 2.
    const KeyframeTpl<Vector3f> vectorKeys[] = {
        {0, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, kInf, 0)},
        {1, Vector3f(2, 2, 2), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    vectors.Assign(std::begin(vectorKeys), std::end(vectorKeys));
    const Vector3f v = vectors.EvaluateClamp(0.5f);
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);   // interpolated
    EXPECT_EQ(v.y, 0.0f);            // held
    EXPECT_NEAR(v.z, 1.0f, 1e-5f);

    AnimationCurveQuat rotations;
    const KeyframeTpl<Quaternionf> rotationKeys[] = {
        {0, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, kInf, 0)},
        {1, Quaternionf(1, 1, 1, 0), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)},
    };
    rotations.Assign(std::begin(rotationKeys), std::end(rotationKeys));
    // One stepped component holds all four.
    EXPECT_EQ(rotations.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));

    // An infinite out-slope holds the left value 1 over the whole segment, in both the clamped and
    // the wrapping evaluation.
    AnimationCurve floats = MakeCurve({{0, 1, 0, kInf}, {1, 5}});
    EXPECT_EQ(floats.EvaluateClamp(0.75f), 1.0f);
    EXPECT_EQ(floats.Evaluate(0.75f), 1.0f);
}

// ---- Key editing ----

TEST(AnimationCurveTests, AddKeyKeepsOrderAndRefusesEqualTimes)
{
    AnimationCurve curve;
    // AddKey returns the insertion index: the key at 0 goes in front of the one at 1, and the key
    // at 2 lands at index 2 after it. A time already present returns -1 and leaves the curve
    // unchanged.
    EXPECT_EQ(curve.AddKey(Keyframe(1, 1)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(0, 0)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(2, 0)), 2);
    EXPECT_EQ(curve.AddKey(Keyframe(1, 9)), -1);
    EXPECT_EQ(curve.AddKeySmoothed(2, 9), -1);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    // The refused duplicates did not overwrite the original key at time 1.
    EXPECT_EQ(curve.GetKey(1).value, 1.0f);
}

TEST(AnimationCurveTests, AddKeySmoothedSmoothsItsNeighbours)
{
    AnimationCurve curve;
    // AddKeySmoothed returns the index like AddKey and also recomputes tangents around the new
    // key.
    EXPECT_EQ(curve.AddKeySmoothed(0, 0), 0);
    EXPECT_EQ(curve.GetKey(0).outSlope, 0.0f);   // one key: nothing to smooth
    EXPECT_EQ(curve.AddKeySmoothed(2, 0), 1);
    EXPECT_EQ(curve.AddKeySmoothed(1, 1), 1);
    // Secants are +1 from (0,0) to (1,1) and -1 from (1,1) to (2,0). The end keys take their
    // single secant, and the middle key averages +1 and -1 to 0.
    const float expected[][2] = {{1, 1}, {0, 0}, {-1, -1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(curve.GetKey(i).inSlope, expected[i][0]);
        EXPECT_FLOAT_EQ(curve.GetKey(i).outSlope, expected[i][1]);
    }
}

TEST(AnimationCurveTests, SmoothTangentsUseSafeSlopesEverywhere)
{
    // Equal times at both ends (possible after an assignment of keys).
    AnimationCurve curve = MakeCurve({{0, 0}, {0, 4}, {1, 5}, {1, 9}});
    for (int i = 0; i < 4; ++i) {
        // Weight 0 averages the left and right secants.
        curve.SmoothTangents(i, 0.0f);
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::isfinite(curve.GetKey(i).inSlope));
    }
    // The end keys' only neighbours share their time, so their one secant counts 0.
    EXPECT_EQ(curve.GetKey(0).outSlope, 0.0f);
    EXPECT_EQ(curve.GetKey(3).outSlope, 0.0f);
    // The middle key's equal-time neighbour counts 0 for its side.
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 0.5f);
    // Weight 1 takes the left secant only.
    AnimationCurve weighted = MakeCurve({{0, 0}, {1, 2}, {2, 0}});
    weighted.SmoothTangents(1, 1.0f);
    EXPECT_FLOAT_EQ(weighted.GetKey(1).inSlope, 2.0f);
}

struct MoveCase {
    const char* name;
    int index;
    float newTime;
    int expectedIndex;
    float expectedTime;
};

// Keys at 0, 1, 2, 3; each case moves one key with value 42.
const MoveCase kMoveCases[] = {
    {"plain move", 1, 2.5f, 2, 2.5f},
    {"near a neighbour keeps the old time", 1, 2.000001f, 1, 1.0f},
    {"near the last key keeps the old time", 1, 2.999995f, 1, 1.0f},
    {"exactly onto the first key", 2, 0.0f, 2, 2.0f},
    {"exactly onto the last key", 1, 3.0f, 1, 1.0f},
    {"onto a middle key", 0, 2.0f, 0, 0.0f},
    {"the last key past the end", 3, 7.0f, 3, 7.0f},
    {"the first key before the start", 0, -1.0f, 0, -1.0f},
};

// Each case starts from fresh keys at 0, 1, 2 and 3. A move that would land on, or very near,
// another key's time keeps the old time and index but still takes the new value. A move past
// either end keeps the key at the new time.
TEST(AnimationCurveTests, MoveKeySnapsAndNeverLosesTheKey)
{
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(c.name);
        AnimationCurve curve = MakeCurve({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
        EXPECT_EQ(curve.MoveKey(c.index, Keyframe(c.newTime, 42)), c.expectedIndex);
        // The key count stays 4 in every case, so a refused move neither drops nor duplicates the
        // key.
        ASSERT_EQ(curve.GetKeyCount(), 4);
        EXPECT_EQ(curve.GetKey(c.expectedIndex).time, c.expectedTime);
        EXPECT_EQ(curve.GetKey(c.expectedIndex).value, 42.0f);
    }
}

TEST(AnimationCurveTests, FindIndexOnlyInsideTheRange)
{
    AnimationCurve curve = MakeCurve({{0, 0}, {1, 1}, {2, 2}});
    // A time strictly inside the range maps to the segment that ends at or after it (1.0 to
    // segment 0, 1.5 to segment 1). The first and last key times and times outside give -1.
    const std::pair<float, int> cases[] = {{0.0f, -1}, {2.0f, -1}, {-1.0f, -1}, {0.5f, 0}, {1.0f, 0}, {1.5f, 1}};
    for (const auto& [t, expected] : cases) {
        SCOPED_TRACE(t);
        EXPECT_EQ(curve.FindIndex(t), expected);
    }
}

TEST(AnimationCurveTests, SortPutsNotANumberTimesLast)
{
    // The keys include two NaN times and two keys at time 1; Sort keeps both duplicates, so time 2
    // ends up at index 3.
    AnimationCurve curve = MakeCurve({{kNaN, 9}, {2, 2}, {kNaN, 8}, {0, 0}, {1, 1}, {1, 5}});
    curve.Sort();
    ASSERT_EQ(curve.GetKeyCount(), 6);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(3).time, 2.0f);
    EXPECT_TRUE(std::isnan(curve.GetKey(4).time));
    EXPECT_TRUE(std::isnan(curve.GetKey(5).time));
    // GetRange skips the NaN keys at the tail.
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 2.0f));
    // A NaN-time key is placed after the valid keys, and the next valid key at time 3 is still
    // inserted before every NaN key.
    EXPECT_EQ(curve.AddKey(Keyframe(kNaN, 1)), 4);   // among the not-a-number keys
    EXPECT_EQ(curve.AddKey(Keyframe(3, 3)), 4);
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 3.0f));
}

TEST(AnimationCurveTests, WrapModeConversions)
{
    // Set as a script wrap mode, read back as a script wrap mode.
    const std::pair<int32_t, int32_t> cases[] = {{0, 8}, {1, 8}, {2, 2}, {4, 4}, {8, 8}, {-5, 8}, {3, 8}};
    // Only 2 and 4 read back unchanged; every other value set here, including 0, 1, 3 and -5,
    // reads back as 8.
    for (const auto& [set, read] : cases) {
        SCOPED_TRACE(set);
        AnimationCurve curve;
        curve.SetPreInfinity(set);
        curve.SetPostInfinity(set);
        EXPECT_EQ(curve.GetPreInfinity(), read);
        EXPECT_EQ(curve.GetPostInfinity(), read);
    }
    AnimationCurve curve;
    curve.SetPreInfinity(1);
    // The script wrap mode 1 is stored internally as the clamp code.
    EXPECT_EQ(curve.GetPreInfinityCode(), kCurveWrapClamp);
    EXPECT_EQ(WrapModeToCurveWrapMode(2), kCurveWrapRepeat);
    EXPECT_EQ(WrapModeToCurveWrapMode(4), kCurveWrapPingPong);
    EXPECT_EQ(CurveWrapModeToWrapMode(7), 8);
}

// Each step would give a stale answer if an edit kept the cached segment.
TEST(AnimationCurveTests, RangeAndEditsInvalidateTheCaches)
{
    AnimationCurve curve;
    // An empty curve reports the inverted range (+inf, -inf).
    EXPECT_EQ(curve.GetRange(), std::make_pair(kInf, -kInf));
    curve = MakeCurve({{0, 0}, {1, 1}});
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(curve.EvaluateClamp(0.5f), 0.5f, 1e-6f);
    curve.RemoveKeys(1, 2);
    // RemoveKeys(1, 2) leaves only the key (0,0), so a stale segment would still give 0.5.
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(0.5f), 0.0f);
    curve.AddKey(Keyframe(1, 4));
    // The flat-tangent midpoint of 0 and 4 is 2.
    EXPECT_NEAR(curve.EvaluateClamp(0.5f), 2.0f, 1e-6f);
    curve.SetPostInfinity(2);
    // With repeat after the end, 1.5 wraps to 0.5.
    EXPECT_NEAR(curve.Evaluate(1.5f), 2.0f, 1e-6f);
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 1.0f));
}

// ---- Version ----

struct VersionCase {
    const char* name;
    // A plain function pointer, so each edit below is a capture-free lambda.
    void (*edit)(AnimationCurve& curve);
};

// Each lambda applies one editing call to a fresh two-key curve; the reassignment case replaces
// the whole curve.
const VersionCase kVersionCases[] = {
    {"AddKey", [](AnimationCurve& c) { c.AddKey(Keyframe(2, 3)); }},
    {"AddKeySmoothed", [](AnimationCurve& c) { c.AddKeySmoothed(0.5f, 3); }},
    {"RemoveKeys", [](AnimationCurve& c) { c.RemoveKeys(0, 1); }},
    {"MoveKey", [](AnimationCurve& c) { c.MoveKey(1, Keyframe(3, 1)); }},
    {"SmoothTangents", [](AnimationCurve& c) { c.SmoothTangents(0, 0); }},
    {"Sort", [](AnimationCurve& c) { c.Sort(); }},
    {"Assign", [](AnimationCurve& c) { c = MakeCurve({{0, 5}}); }},
    {"SetPreInfinity", [](AnimationCurve& c) { c.SetPreInfinity(2); }},
    {"SetPostInfinity", [](AnimationCurve& c) { c.SetPostInfinity(4); }},
    {"SetInfinityCodes", [](AnimationCurve& c) { c.SetInfinityCodes(kCurveWrapRepeat, kCurveWrapPingPong); }},
    {"InvalidateCache", [](AnimationCurve& c) { c.InvalidateCache(); }},
};

TEST(AnimationCurveTests, EveryEditGivesANewVersion)
{
    for (const VersionCase& c : kVersionCases) {
        SCOPED_TRACE(c.name);
        AnimationCurve curve = MakeCurve({{0, 0}, {1, 1}});
        const uint64_t before = curve.GetVersion();
        c.edit(curve);
        EXPECT_NE(curve.GetVersion(), before);
        // Zero is never used as a version after an edit.
        EXPECT_NE(curve.GetVersion(), 0u);
    }
}

TEST(AnimationCurveTests, EvaluationKeepsTheVersion)
{
    AnimationCurve curve = MakeCurve({{0, 0}, {1, 1}});
    const uint64_t version = curve.GetVersion();
    curve.Evaluate(0.5f);
    curve.EvaluateClamp(7.0f);
    EXPECT_EQ(curve.GetVersion(), version);
}

// A copy starts with the same version as its source, and editing either one then sets them apart.
TEST(AnimationCurveTests, ACopySharesTheVersionAndAMovedFromCurveGetsANewOne)
{
    AnimationCurve original = MakeCurve({{0, 0}, {1, 1}});
    AnimationCurve copy = original;
    EXPECT_EQ(copy.GetVersion(), original.GetVersion());
    copy.AddKey(Keyframe(2, 2));
    EXPECT_NE(copy.GetVersion(), original.GetVersion());

    const uint64_t version = original.GetVersion();
    AnimationCurve moved = std::move(original);
    EXPECT_EQ(moved.GetVersion(), version);
    // A moved-from curve, whether moved by construction or by assignment, no longer carries the
    // version that moved with its contents.
    EXPECT_NE(original.GetVersion(), version);   // NOLINT(bugprone-use-after-move): the moved-from state is the point
    AnimationCurve target;
    target = std::move(moved);
    EXPECT_EQ(target.GetVersion(), version);
    EXPECT_NE(moved.GetVersion(), version);   // NOLINT(bugprone-use-after-move)
}

} // namespace
} // namespace Velto
