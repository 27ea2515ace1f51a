/*
 * Checks when the uniform value cache says a value must still be sent to GL. A table of step
 * sequences runs each sequence on its own cache, calling Begin with a program and slot count and
 * then Changed with one value. Begin must come before Changed, and a global invalidation, when a
 * step asks for one, comes before Begin. Two further tests cover Forget and a change to each word
 * of a 4x4 matrix.
 */
#include "Runtime/GfxDevice/opengles20/UniformValueCacheGLES20.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace Velto {
namespace {

// One step of a sequence on one cache: what the upload starts with (program,
// slot count, or a global invalidation first), what it offers and whether the
// value must reach GL.
struct CacheStep {
    // Label that SCOPED_TRACE shows when a step fails.
    const char* name;
    // When true, InvalidateUniformValueCachesGLES20 runs before this step's Begin.
    bool invalidateFirst;
    uint32_t program;
    // Slot count given to Begin; a change in it alone is expected to clear what was cached.
    size_t slots;
    size_t slot;
    float value[4];
    // Number of floats compared, starting at value[0]; the rest of value is ignored.
    int count;
    bool expectSent;
};

// A quiet NaN never equals itself as a number, so the step that expects it not to be sent again
// shows that raw bits are compared.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct CacheSequence {
    const char* name;
    std::vector<CacheStep> steps;
};

// Steps in a sequence share one cache, so each expectation depends on every step before it in that
// sequence.
const CacheSequence kSequences[] = {
    {"repeated values are left out, others sent",
        {
            {"first upload", false, 7, 2, 0, {1, 2, 3, 4}, 4, true},
            {"same bits", false, 7, 2, 0, {1, 2, 3, 4}, 4, false},
            {"other slot", false, 7, 2, 1, {1, 2, 3, 4}, 4, true},
            {"one component changed", false, 7, 2, 0, {1, 2, 3, 5}, 4, true},
            {"changed value repeated", false, 7, 2, 0, {1, 2, 3, 5}, 4, false},
        }},
    {"bits, not numbers, are compared",
        {
            {"zero", false, 3, 1, 0, {0, 0, 0, 0}, 4, true},
            {"negative zero", false, 3, 1, 0, {-0.0f, 0, 0, 0}, 4, true},
            {"not a number", false, 3, 1, 0, {kNaN, 0, 0, 0}, 4, true},
            {"the same not a number", false, 3, 1, 0, {kNaN, 0, 0, 0}, 4, false},
        }},
    {"only the counted components matter",
        {
            {"two of four", false, 5, 1, 0, {1, 2, 3, 4}, 2, true},
            {"tail differs", false, 5, 1, 0, {1, 2, 9, 9}, 2, false},
        }},
    {"everything forgotten on a new program, layout or invalidation",
        {
            {"first", false, 9, 1, 0, {1, 1, 1, 1}, 4, true},
            {"another program name", false, 10, 1, 0, {1, 1, 1, 1}, 4, true},
            {"same again", false, 10, 1, 0, {1, 1, 1, 1}, 4, false},
            {"another slot count", false, 10, 2, 0, {1, 1, 1, 1}, 4, true},
            {"after an invalidation", true, 10, 2, 0, {1, 1, 1, 1}, 4, true},
            {"then cached again", false, 10, 2, 0, {1, 1, 1, 1}, 4, false},
        }},
    {"program 0 and bad slots always reach GL",
        {
            {"program 0", false, 0, 1, 0, {1, 1, 1, 1}, 4, true},
            {"program 0 again", false, 0, 1, 0, {1, 1, 1, 1}, 4, true},
            {"slot outside the table", false, 4, 1, 3, {1, 1, 1, 1}, 4, true},
            {"slot outside the table again", false, 4, 1, 3, {1, 1, 1, 1}, 4, true},
        }},
};

TEST(UniformValueCacheGLES20Tests, SendsOnlyWhatTheProgramDoesNotHold)
{
    for (const CacheSequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        // A new cache for each sequence keeps one sequence's cached values out of the next.
        UniformValueCacheGLES20 cache;
        for (const CacheStep& step : sequence.steps) {
            SCOPED_TRACE(step.name);
            if (step.invalidateFirst)
                InvalidateUniformValueCachesGLES20();
            // Begin runs on every step, even with an unchanged program and slot count; the "same
            // bits" steps expect that not to clear the cache.
            cache.Begin(step.program, step.slots);
            EXPECT_EQ(cache.Changed(step.slot, step.value, step.count), step.expectSent);
        }
    }
}

TEST(UniformValueCacheGLES20Tests, ForgetSendsEverythingAgain)
{
    UniformValueCacheGLES20 cache;
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    cache.Begin(12, 1);
    EXPECT_TRUE(cache.Changed(0, matrix, 16));
    EXPECT_FALSE(cache.Changed(0, matrix, 16));
    // After Forget, Begin on the same program 12 with one slot still has to report the matrix as
    // changed.
    cache.Forget();
    cache.Begin(12, 1);
    EXPECT_TRUE(cache.Changed(0, matrix, 16));
}

TEST(UniformValueCacheGLES20Tests, EveryWordOfAMatrixCounts)
{
    // Each of the sixteen words changed alone must reach GL; the rest of the
    // matrix as sent before.
    const float base[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    for (int word = 0; word < 16; ++word) {
        SCOPED_TRACE(word);
        // A new cache per word, so each pass starts with nothing cached.
        UniformValueCacheGLES20 cache;
        cache.Begin(21, 1);
        ASSERT_TRUE(cache.Changed(0, base, 16));
        float changed[16];
        std::copy(std::begin(base), std::end(base), std::begin(changed));
        // For example, with word 12 the translation x goes from 5 to 5.5, and nothing else
        // changes.
        changed[word] += 0.5f;
        EXPECT_TRUE(cache.Changed(0, changed, 16));
        EXPECT_FALSE(cache.Changed(0, changed, 16));
        // Going back to base counts as a change because the cache now holds the changed copy.
        EXPECT_TRUE(cache.Changed(0, base, 16));
    }
}

} // namespace
} // namespace Velto
