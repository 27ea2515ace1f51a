#pragma once
#include "Runtime/Animation/AnimationBlending.h"
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class AnimationClip;
class GameObject;
class Material;
class Object;
class Transform;

// What a bound curve writes.
enum BoundCurveType : int32_t {
    kBindFloat = 1,            // a float field of a component
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,   // then the transform's scale kind is recomputed
    kBindBool = 5,             // true when the value is above 0.001 or below -0.001
    kBindMaterialFloat = 6,    // a float property of the renderer's material
    kBindMaterialColor = 7,    // one component of a colour property
    kBindMaterialTexEnvScalar = 8,       // a texture's rotation
    kBindMaterialScaleOffset = 9,        // one of a texture's scale (0, 1) or offset (2, 3)
};

inline bool IsMaterialBinding(int32_t type)
{
    return type >= kBindMaterialFloat && type <= kBindMaterialScaleOffset;
}

// One animated property resolved to where it is written.
struct BoundCurve {
    // The written value. For a field of a script's managed instance it is null:
    // the address is resolved from the behaviour's instance at each write
    // (the instance may be rebuilt between frames).
    void* target = nullptr;
    int32_t type = 0;
    uint32_t stateMask = 0;           // bit i: active state i has a curve here
    Object* targetObject = nullptr;   // the component written to
    InstanceID scriptBehaviourID = 0; // the behaviour of a script field
    int32_t scriptFieldOffset = -1;   // its byte offset inside the managed instance
    // Material properties: the renderer is the target object; the material
    // is looked up at each write through the Animation's material bindings.
    int32_t propertyID = -1;          // FastPropertyName of the property
    int32_t component = 0;            // colour or scale/offset component
    int32_t materialIndex = 0;        // slot in the renderer's material list
    int32_t materialBinding = -1;     // index into the material binding list
};

// The address a bound curve writes now; null when a script field's
// behaviour has no managed instance.
void* ResolveBoundCurveTarget(const BoundCurve& curve);
// Writes one blended value (transform codes take WriteTransformValue;
// material codes WriteBoundMaterialValue).
void WriteBoundFloat(const BoundCurve& curve, float value);
// Sets the bound property of a material to one blended value.
void WriteBoundMaterialValue(const BoundCurve& curve, Material& material, float value);

// The identity of one animated property and its slot in the bound-curve arrays.
struct CurveID {
    std::string path;
    ClassID classID = -1;
    std::string attribute;
    const void* script = nullptr;
    uint32_t hash = 0;
    int32_t index = -1;
};

// The identities of one rebuild, merged across clips, numbered in first-seen order.
class CurveIDSet {
public:
    CurveIDSet();
    // The index of the identity, adding it with the next index when absent.
    int32_t Insert(const char* path, ClassID classID, const char* attribute, const void* script, uint32_t hash);
    // -1 when absent.
    int32_t Find(const char* path, ClassID classID, const char* attribute, const void* script, uint32_t hash) const;
    std::vector<CurveID>& GetIDs() { return m_IDs; }
    // Drops the identities marked in removed and renumbers the rest in order.
    void RemoveAndRenumber(const std::vector<bool>& removed);

private:
    int32_t Lookup(const CurveBindingKey& key) const;
    std::vector<CurveID> m_IDs;
    std::vector<int32_t> m_Table;   // open addressing over m_IDs indices; -1 empty
};

// Binding of curve identities to targets. Type trees of engine classes are
// built once per class (from the first object bound) and kept for the process;
// script behaviours get a tree of their own for each lookup.
class AnimationBindingCache {
public:
    // False when the attribute cannot be bound on the object.
    static bool CalculateTarget(ClassID classID, Object& object, const char* attribute, BoundCurve& out);
    static bool BindCurve(const CurveID& id, Transform& root, BoundCurve& out);
    // Binds every identity of the set; drops the unbindable ones and renumbers
    // the rest. Fills the material bindings (each animated material slot of a
    // renderer once; material curves name theirs by index), the animated root
    // transforms and the channel mask (1 position, 2 rotation, 8 scale).
    static void BuildBoundCurves(CurveIDSet& ids, Transform& root, std::vector<BoundCurve>& outCurves,
                                 std::vector<MaterialBinding>& outMaterialBindings,
                                 std::vector<Transform*>& outAnimatedRoots, int32_t& outChannelMask);
    // After a scale write: the transform's scale kind from its new scale.
    static void UpdateScaleKind(Transform& transform);
    // Frees the cached type trees.
    static void Clear();
};

// Samples a clip on a game object at a time (wrapped like a state's time),
// writing every curve with at least two keys that binds; no binding is kept.
void SampleAnimationClip(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode);

// Computes the hash of a clip curve once and keeps it in the curve record.
uint32_t CurveHash(uint32_t& cached, const std::string& path, ClassID classID, const char* attribute);

} // namespace Velto
