#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>

namespace Velto {

class AnimationState;
class Material;
class Renderer;

// What an animation curve is bound to: a transform path below the Animation's
// game object, the class of the animated component and its property.
struct CurveBindingKey {
    const char* path = "";
    ClassID classID = 0;
    const char* attribute = "";
    const void* script = nullptr;   // the script whose field is animated; null for engine properties
    uint32_t hash = 0;
};

// Hash of a C string: h = (h << 4) + c over its bytes (as signed 8-bit
// values), folding the top four bits back in after every byte.
uint32_t BindingStringHash(const char* text);
// The key's hash from its path, attribute and class; 0 and 1 become 2 (the
// binding map reserves them).
uint32_t ComputeBindingKeyHash(const CurveBindingKey& key);
// Hash, class, path, attribute and script equal, tested in that order.
bool BindingKeyEquals(const CurveBindingKey& a, const CurveBindingKey& b);

// One animated material: a slot of a renderer's material list.
struct MaterialBinding {
    int32_t materialIndex = 0;
    Renderer* renderer = nullptr;
};

// The renderer's own instance of the material in the slot (made on first
// use, so the shared material is never animated); null when the slot is not
// below the renderer's material count.
Material* GetRendererMaterialAt(const MaterialBinding& binding);

// 1 / x for x > 0.0001, else 0.
float SafeReciprocal(float x);

// Order of an Animation's state list: descending layer, then descending name.
bool AnimationStateSortsBefore(const AnimationState& a, const AnimationState& b);

// Blend weights of the states (sorted as above), one per state into
// outWeights, adding up to 1 (or all 0): each layer group takes the share the
// higher layers left. The first takes part where bit j of mask is set for
// state j (states from the 33rd on never do); the second where the state
// has a clip, is enabled, weighs more than 0.0001, animates the curve and is blended.
void NormalizeLayerWeightsByMask(const AnimationState* const* states, int count, float* outWeights, uint32_t mask);
void NormalizeLayerWeightsForCurve(const AnimationState* const* states, int count, int curveIndex,
                                   float* outWeights);

} // namespace Velto
