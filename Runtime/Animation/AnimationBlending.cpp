/*
 * Provides hashing and equality for curve binding keys, the material lookup for a material
 * binding, the ordering of states, and the layer weight normalisation used by blending.
 * NormalizeLayerWeights walks states sorted with higher layers first and groups consecutive
 * taking-part states of one layer. Each group takes its share of the weight left over by earlier
 * groups, and the result is then scaled to sum to one. The two public variants differ only in
 * which states take part.
 */
#include "Runtime/Animation/AnimationBlending.h"

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Camera/Renderer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Velto {

uint32_t BindingStringHash(const char* text)
{
    uint32_t h = 0;
    for (const char* c = text; *c != 0; ++c) {
        // ELF-style string hash with characters sign-extended; the top nibble is folded back and
        // cleared, so the result stays below 2^28.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
        const uint32_t g = h & 0xF0000000u;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

uint32_t ComputeBindingKeyHash(const CurveBindingKey& key)
{
    // The script is not hashed, so keys that differ only by script share a hash and are told apart
    // by BindingKeyEquals.
    const uint32_t hash =
        BindingStringHash(key.path) ^ BindingStringHash(key.attribute) ^ static_cast<uint32_t>(key.classID);
    // 0 and 1 become 2, which keeps 0 free as CurveHash's "not computed" marker.
    return hash == 0 || hash == 1 ? 2 : hash;
}

bool BindingKeyEquals(const CurveBindingKey& a, const CurveBindingKey& b)
{
    return a.hash == b.hash && a.classID == b.classID && std::strcmp(a.path, b.path) == 0 &&
           std::strcmp(a.attribute, b.attribute) == 0 && a.script == b.script;
}

Material* GetRendererMaterialAt(const MaterialBinding& binding)
{
    Renderer* const renderer = binding.renderer;
    // Null for a null renderer or a slot outside the renderer's material list.
    if (renderer == nullptr || binding.materialIndex < 0 || binding.materialIndex >= renderer->GetMaterialCount())
        return nullptr;
    return renderer->GetInstantiatedMaterial(binding.materialIndex);
}

float SafeReciprocal(float x)
{
    // Returns 0 for values at or below 0.0001, negatives included, instead of a huge or negative
    // reciprocal.
    return x > 0.0001f ? 1.0f / x : 0.0f;
}

bool AnimationStateSortsBefore(const AnimationState& a, const AnimationState& b)
{
    // Higher layers come first; within a layer, names are in descending order.
    if (a.layer != b.layer)
        return a.layer > b.layer;
    return a.name > b.name;
}

namespace {

// Scratch space of the weight routines: on the stack below 2000 bytes per array.
class WeightScratch {
public:
    explicit WeightScratch(int count)
    {
        // Fewer than 500 entries fit the fixed stack arrays; otherwise one heap block of 3 * count
        // words is split into the three arrays.
        if (static_cast<size_t>(count) * 4 < 2000) {
            m_Groups = m_StackGroups;
            m_Sums = m_StackSums;
            m_Scales = m_StackScales;
        } else {
            m_Heap = std::make_unique<uint32_t[]>(static_cast<size_t>(count) * 3);
            m_Groups = reinterpret_cast<int32_t*>(m_Heap.get());
            m_Sums = reinterpret_cast<float*>(m_Heap.get() + count);
            m_Scales = reinterpret_cast<float*>(m_Heap.get() + 2 * static_cast<size_t>(count));
        }
    }
    int32_t* m_Groups;
    float* m_Sums;
    float* m_Scales;

private:
    static constexpr int kStackEntries = 500;
    int32_t m_StackGroups[kStackEntries];
    float m_StackSums[kStackEntries];
    float m_StackScales[kStackEntries];
    std::unique_ptr<uint32_t[]> m_Heap;
};

template<class TakesPart>
void NormalizeLayerWeights(const AnimationState* const* states, int count, float* outWeights, TakesPart takesPart)
{
    if (count <= 0)
        return;
    WeightScratch scratch(count);
    std::fill(scratch.m_Sums, scratch.m_Sums + count, 0.0f);
    int32_t previousLayer = states[0]->layer;
    int32_t group = 0;
    for (int j = 0; j < count; ++j) {
        const AnimationState& state = *states[j];
        // States that take part are grouped by runs of equal layer; other states get weight 0 and
        // group 0.
        if (takesPart(j, state)) {
            if (state.layer != previousLayer)
                ++group;
            scratch.m_Sums[group] += state.weight;
            scratch.m_Groups[j] = group;
            outWeights[j] = state.weight;
        } else {
            outWeights[j] = 0.0f;
            scratch.m_Groups[j] = 0;
        }
        previousLayer = state.layer;
    }
    float remaining = 1.0f;
    // Example: a layer-1 state at 0.6 then a layer-0 state at 1.0 give scales 1 and 0.4 (1 - 0.6
    // remaining), so the weights become 0.6 and 0.4. A top group summing to 2 is halved and leaves
    // 0 for lower groups.
    for (int k = 0; k <= group; ++k) {
        const float sum = scratch.m_Sums[k];
        scratch.m_Scales[k] = SafeReciprocal(std::max(sum, 1.0f)) * remaining;
        remaining = remaining - remaining * sum;
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (int j = 0; j < count; ++j) {
        outWeights[j] *= scratch.m_Scales[scratch.m_Groups[j]];
        total += outWeights[j];
    }
    // When the total is at most 0.0001, every weight becomes 0.
    const float scale = SafeReciprocal(total);
    for (int j = 0; j < count; ++j)
        outWeights[j] *= scale;
}

} // namespace

void NormalizeLayerWeightsByMask(const AnimationState* const* states, int count, float* outWeights, uint32_t mask)
{
    NormalizeLayerWeights(states, count, outWeights,
                          [mask](int j, const AnimationState&) { return j < 32 && ((mask >> j) & 1u) != 0; });
}

void NormalizeLayerWeightsForCurve(const AnimationState* const* states, int count, int curveIndex,
                                   float* outWeights)
{
    NormalizeLayerWeights(states, count, outWeights, [curveIndex](int, const AnimationState& state) {
        // Takes part only when the state is enabled, has a clip, has a weight above 0.0001, uses
        // blend mode 0 and has a curve at this index.
        return state.clip != nullptr && state.enabled && state.weight > 0.0001f && curveIndex >= 0 &&
               static_cast<size_t>(curveIndex) < state.curves.size() && state.curves[curveIndex] != nullptr &&
               state.blendMode == 0;
    });
}

} // namespace Velto
