/*
 * Tests the helpers that blend animation states. They cover the binding key hash and equality
 * rules and the zero-guarded reciprocal, and how a state's speed and time are normalised by its
 * clip range. They also cover the layer-then-name sort order and how layer weights are shared out,
 * either by a state mask or per curve. The weight tests build AnimationState arrays, pass pointers
 * to them in sorted order, and check each state's share against exact numbers.
 */
#include "Runtime/Animation/AnimationBlending.h"

#include "Runtime/Animation/AnimationState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Velto {
namespace {

TEST(AnimationBlendingTests, BindingHashesFoldTheirTopBits)
{
    // An empty string hashes to zero and a single ASCII character hashes to its own code, so short
    // names need no mixing.
    EXPECT_EQ(BindingStringHash(""), 0u);
    EXPECT_EQ(BindingStringHash("a"), 0x61u);
    // A byte above 0x7F still gives a result with the top four bits clear, as every binding hash
    // must.
    EXPECT_EQ(BindingStringHash("\xE9"), 0x0FFFFF19u);
    // Long strings keep folding: no bit above 28 survives a step.
    EXPECT_EQ(BindingStringHash("abcdefghijklmnop") & 0xF0000000u, 0u);

    CurveBindingKey key;
    key.path = "";
    key.attribute = "";
    key.classID = 1;   // hash 0 ^ 0 ^ 1 = 1, reserved
    // Both a combined value of 1 and a combined value of 0 come out as 2, so neither ever appears
    // as a key hash; a real key such as the one below keeps the plain XOR of its two string hashes
    // and its class ID.
    EXPECT_EQ(ComputeBindingKeyHash(key), 2u);
    key.classID = 0;
    EXPECT_EQ(ComputeBindingKeyHash(key), 2u);
    key.classID = 4;
    key.path = "Hips/Spine";
    key.attribute = "m_LocalRotation";
    key.hash = ComputeBindingKeyHash(key);
    EXPECT_EQ(key.hash, BindingStringHash("Hips/Spine") ^ BindingStringHash("m_LocalRotation") ^ 4u);

    CurveBindingKey same = key;
    std::string path = "Hips/Spine";
    same.path = path.c_str();   // equal text at another address
    // Paths are compared by their text, not by pointer, so keys built from different string
    // buffers still match.
    EXPECT_TRUE(BindingKeyEquals(key, same));
    same.script = &path;
    // The script pointer is compared by address, so keys with equal text but a different script
    // are different bindings.
    EXPECT_FALSE(BindingKeyEquals(key, same));
}

TEST(AnimationBlendingTests, ReciprocalAndNormalisedStateValues)
{
    // Very small and negative inputs both give zero instead of a huge or negative reciprocal; 0.5
    // gives the plain result 2.
    EXPECT_EQ(SafeReciprocal(0.0001f), 0.0f);
    EXPECT_EQ(SafeReciprocal(0.5f), 2.0f);
    EXPECT_EQ(SafeReciprocal(-4.0f), 0.0f);

    AnimationState state;
    state.speed = 1.5f;
    state.clipRangeEnd = 3.0f;
    state.time = 1.0;
    // Speed and time are both divided by the clip range end: 1.5 / 3 = 0.5 and 1 / 3.
    EXPECT_EQ(state.GetNormalizedSpeed(), 0.5f);
    EXPECT_EQ(state.GetNormalizedTime(), static_cast<float>(1.0 / 3.0));
}

TEST(AnimationBlendingTests, StatesSortByDescendingLayerThenName)
{
    std::vector<AnimationState> states(3);
    states[0].layer = 1, states[0].name = "a";
    states[1].layer = 2, states[1].name = "c";
    states[2].layer = 1, states[2].name = "b";
    std::vector<const AnimationState*> sorted = {&states[0], &states[1], &states[2]};
    std::sort(sorted.begin(), sorted.end(),
              [](const AnimationState* a, const AnimationState* b) { return AnimationStateSortsBefore(*a, *b); });
    // Within equal layers the names also sort descending: layer 2 'c' comes first, then 'b' before
    // 'a' on layer 1.
    EXPECT_EQ(sorted[0]->name, "c");
    EXPECT_EQ(sorted[1]->name, "b");
    EXPECT_EQ(sorted[2]->name, "a");
}

struct WeightCase {
    const char* name;
    std::vector<std::pair<int32_t, float>> layersAndWeights;   // in sorted order
    uint32_t mask;
    std::vector<float> expected;
};

TEST(AnimationBlendingTests, LayersTakeTheShareHigherLayersLeave)
{
    // A lone layer is rescaled to sum to one (0.3, 0.2 become 0.6, 0.4). An upper layer summing to
    // 0.75 keeps its share and the layer below gets the remaining 0.25. An upper layer summing to
    // 2 is halved to 0.5 each and leaves nothing for layer 1.
    const WeightCase cases[] = {
        {"one layer", {{1, 0.3f}, {1, 0.2f}}, 3, {0.6f, 0.4f}},
        {"upper layer leaves a quarter", {{2, 0.75f}, {1, 1.0f}}, 3, {0.75f, 0.25f}},
        {"upper layer over one leaves nothing", {{2, 1.0f}, {2, 1.0f}, {1, 1.0f}}, 7, {0.5f, 0.5f, 0.0f}},
        {"all weights zero", {{1, 0.0f}, {1, 0.0f}}, 3, {0.0f, 0.0f}},
        {"masked out", {{1, 0.5f}, {1, 0.5f}}, 2, {0.0f, 1.0f}},
    };
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AnimationState> states(c.layersAndWeights.size());
        std::vector<const AnimationState*> pointers;
        for (size_t i = 0; i < states.size(); ++i) {
            states[i].layer = c.layersAndWeights[i].first;
            states[i].weight = c.layersAndWeights[i].second;
            pointers.push_back(&states[i]);
        }
        // The -1 prefill makes any entry the function fails to write show up as a mismatch.
        std::vector<float> weights(states.size(), -1.0f);
        // Bit i of the mask admits state i, so mask 2 drops state 0 and state 1 takes the whole
        // weight.
        NormalizeLayerWeightsByMask(pointers.data(), static_cast<int>(pointers.size()), weights.data(), c.mask);
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_FLOAT_EQ(weights[i], c.expected[i]) << "state " << i;
    }
}

TEST(AnimationBlendingTests, CurveWeightsCountOnlyStatesThatAnimateTheCurve)
{
    int clipStandIn = 0;
    const int curve = 0;
    std::vector<AnimationState> states(4);
    for (AnimationState& state : states) {
        state.layer = 1;
        state.weight = 0.5f;
        state.enabled = true;
        state.clip = reinterpret_cast<AnimationClip*>(&clipStandIn);
        state.curves = {&curve};
    }
    states[1].blendMode = 1;        // mixed separately
    states[2].curves = {nullptr};   // does not animate the curve
    states[3].enabled = false;
    std::vector<const AnimationState*> pointers = {&states[0], &states[1], &states[2], &states[3]};
    std::vector<float> weights(4);
    // Only state 0 is enabled, in blend mode 0 and animating curve 0, so it takes the full weight
    // of 1 and the other three get nothing.
    NormalizeLayerWeightsForCurve(pointers.data(), 4, 0, weights.data());
    EXPECT_FLOAT_EQ(weights[0], 1.0f);
    EXPECT_FLOAT_EQ(weights[1] + weights[2] + weights[3], 0.0f);

    // Many states take the heap path and still add up to one.
    std::vector<AnimationState> many(600);
    std::vector<const AnimationState*> manyPointers;
    for (AnimationState& state : many) {
        state.clip = states[0].clip;
        state.enabled = states[0].enabled;
        state.weight = states[0].weight;
        state.layer = states[0].layer;
        state.blendMode = states[0].blendMode;
        state.curves = states[0].curves;
        manyPointers.push_back(&state);
    }
    std::vector<float> manyWeights(many.size());
    NormalizeLayerWeightsForCurve(manyPointers.data(), 600, 0, manyWeights.data());
    float total = 0.0f;
    for (float w : manyWeights)
        total += w;
    // Each of the 600 equal states gets about 1/600, and the tolerance allows for rounding as the
    // float sum builds up.
    EXPECT_NEAR(total, 1.0f, 1e-4f);
}

} // namespace
} // namespace Velto
