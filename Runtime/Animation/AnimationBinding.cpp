/*
 * Resolves animation curve identities (a path below a root transform, a component class, an
 * attribute and an optional script) to the memory or material property that each blended value is
 * written to, and performs those writes. CurveIDSet numbers the identities through an
 * open-addressing table. BuildBoundCurves binds each identity through BindCurve and
 * CalculateTarget, drops the ones that fail and renumbers the set, so identity indices and
 * bound-curve slots stay aligned. Type trees of engine classes are cached per class until Clear.
 * Script fields are kept as offsets and resolved against the managed instance at each write.
 * SampleAnimationClip binds and writes one clip's curves directly and keeps no binding.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>

namespace Velto {

namespace {

// Meta flag of a "UInt8" field that holds a bool.
constexpr TransferMetaFlags kMetaFlagBoolByte = 0x0100;
// Must be a power of two, because Lookup masks hashes with size - 1; growth doubles it, which
// keeps that true.
constexpr size_t kCurveIDTableSize = 1024;

std::map<ClassID, std::unique_ptr<TypeTreeNode>>& CachedTypeTrees()
{
    // Keyed by class only, so the first object bound for a class decides the field offsets used
    // for every later object of that class; AnimationBindingCache::Clear empties it.
    static std::map<ClassID, std::unique_ptr<TypeTreeNode>> trees;
    return trees;
}

// The key keeps the caller's string and script pointers as given, so they must outlive the key.
CurveBindingKey KeyOf(const char* path, ClassID classID, const char* attribute, const void* script, uint32_t hash)
{
    CurveBindingKey key;
    key.path = path;
    key.classID = classID;
    key.attribute = attribute;
    key.script = script;
    key.hash = hash;
    return key;
}

bool BindFieldNode(const TypeTreeNode& node, bool isScript, Object& object, BoundCurve& out)
{
    // Only float fields and bools (a "bool" node, or a "UInt8" node carrying kMetaFlagBoolByte)
    // can be bound; any other field type fails the bind.
    int32_t type;
    if (node.typeName == "float")
        type = kBindFloat;
    else if (node.typeName == "bool" || (node.typeName == "UInt8" && (node.metaFlags & kMetaFlagBoolByte) != 0))
        type = kBindBool;
    else
        return false;
    out.type = type;
    out.targetObject = &object;
    if (!isScript) {
        // Engine-class fields are written in place at byteOffset from the native object; a
        // negative offset fails the bind.
        if (node.byteOffset < 0)
            return false;
        out.target = reinterpret_cast<char*>(&object) + node.byteOffset;
        return true;
    }
    // A field of the managed instance: only the instance's own fields (not
    // those of nested objects, which live elsewhere) are bound, by offset.
    MonoObject* instance = object.GetCachedScriptingObject();
    const char* address = static_cast<const char*>(node.fieldAddress);
    // A null grandparent means the node is a direct child of the tree root, i.e. a top-level field
    // of the instance.
    if (instance == nullptr || address == nullptr || node.parent == nullptr || node.parent->parent != nullptr)
        return false;
    const char* start = reinterpret_cast<const char*>(instance);
    // The field address must lie past the instance start. Only the offset is stored and target is
    // left null, so ResolveBoundCurveTarget recomputes the address from whatever instance exists
    // at write time.
    if (address <= start)
        return false;
    out.target = nullptr;
    out.scriptBehaviourID = object.GetInstanceID();
    out.scriptFieldOffset = static_cast<int32_t>(address - start);
    return true;
}

// A material attribute: "[INDEX]." selects the material slot (else 0), then
// "NAME" is a float property, "NAME.r|g|b|a" (or x|y|z|w) a colour
// component, "NAME.rotation" a texture's rotation, "NAME.offset.x|y" and
// "NAME.scale.x|y" a texture's offset or scale.
bool ParseMaterialAttribute(const char* attribute, BoundCurve& out)
{
    // Example: "[2]._MainTex.offset.y" gives slot 2, name "_MainTex", selector 'o', last char 'y',
    // so a scale/offset binding with component 3.
    const char* text = attribute;
    int32_t materialIndex = 0;
    if (*text == '[') {
        ++text;
        int64_t index = 0;
        const char* digits = text;
        // The index accumulates in 64 bits so a value past INT32_MAX is caught before the cast. An
        // empty "[]" or a missing "]." after the digits fails.
        while (*text >= '0' && *text <= '9') {
            index = index * 10 + (*text - '0');
            if (index > INT32_MAX)
                return false;
            ++text;
        }
        if (text == digits || text[0] != ']' || text[1] != '.')
            return false;
        text += 2;
        materialIndex = static_cast<int32_t>(index);
    }
    // The property name runs up to the first dot; anything after it only picks the type and
    // component.
    const char* dot = std::strchr(text, '.');
    int32_t type = kBindMaterialFloat;
    int32_t component = 0;
    std::string name;
    if (dot == nullptr) {
        name = text;
    } else {
        name.assign(text, dot);
        const char selector = dot[1];
        // last is the final character of the whole attribute, not of the selector word; only it
        // decides x versus y for offset and scale.
        const char last = attribute[std::strlen(attribute) - 1];
        switch (selector) {
        case 'r':
            // A lone "r" is the red component 0; a longer word starting with 'r', such as
            // "rotation", is the texture's rotation scalar.
            type = dot[2] == 0 ? kBindMaterialColor : kBindMaterialTexEnvScalar;
            break;
        case 'x': type = kBindMaterialColor; component = 0; break;
        case 'g':
        case 'y': type = kBindMaterialColor; component = 1; break;
        case 'b':
        case 'z': type = kBindMaterialColor; component = 2; break;
        case 'a':
        case 'w': type = kBindMaterialColor; component = 3; break;
        // Only a final 'x' selects the x component; any other final character selects y (offset 3,
        // scale 1).
        case 'o': type = kBindMaterialScaleOffset; component = last == 'x' ? 2 : 3; break;
        case 's': type = kBindMaterialScaleOffset; component = last == 'x' ? 0 : 1; break;
        default: return false;
        }
    }
    out.type = type;
    out.component = component;
    out.materialIndex = materialIndex;
    // Registers the name when it is new, so the stored index is valid even for properties no
    // material has used yet.
    out.propertyID = FastPropertyName::LookupOrRegister(name.c_str()).index;
    return true;
}

void MarkTransformChannel(const std::string& attribute, int32_t& mask)
{
    // Bits match the channel mask documented in the header; any other attribute leaves the mask
    // unchanged.
    if (attribute == "m_LocalRotation")
        mask |= 2;
    else if (attribute == "m_LocalPosition")
        mask |= 1;
    else if (attribute == "m_LocalScale")
        mask |= 8;
}

void CollectAnimatedRoots(Transform& transform, const std::unordered_set<Transform*>& animated,
                          std::vector<Transform*>& out)
{
    // Descent stops at the first animated transform on each branch, so an animated transform below
    // another animated one is not listed.
    if (animated.count(&transform) != 0) {
        out.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectAnimatedRoots(*child, animated, out);
}

} // namespace

// ---- Writing ----

void* ResolveBoundCurveTarget(const BoundCurve& curve)
{
    // scriptFieldOffset stays -1 for every non-script binding, so those bindings use the address
    // stored at bind time.
    if (curve.scriptFieldOffset < 0)
        return curve.target;
    MonoObject* instance = curve.targetObject->GetCachedScriptingObject();
    // Null when the behaviour currently has no managed instance; WriteBoundFloat then skips the
    // write.
    return instance != nullptr ? reinterpret_cast<char*>(instance) + curve.scriptFieldOffset : nullptr;
}

void WriteBoundMaterialValue(const BoundCurve& curve, Material& material, float value)
{
    const FastPropertyName property(curve.propertyID);
    // Non-material types fall through and write nothing.
    switch (curve.type) {
    case kBindMaterialFloat: material.SetFloat(property, value); break;
    case kBindMaterialColor: material.SetColorComponent(property, curve.component, value); break;
    case kBindMaterialTexEnvScalar: material.SetTextureEnvScalar(property, value); break;
    case kBindMaterialScaleOffset: material.SetTextureScaleOffsetComponent(property, curve.component, value); break;
    default: break;
    }
}

void WriteBoundFloat(const BoundCurve& curve, float value)
{
    void* target = ResolveBoundCurveTarget(curve);
    if (target == nullptr)
        return;
    // Transform and material types are ignored here. Example for a bool: 0.0005 writes 0, while
    // -0.5 or 1 writes 1.
    if (curve.type == kBindFloat)
        *static_cast<float*>(target) = value;
    else if (curve.type == kBindBool)
        *static_cast<uint8_t*>(target) = value > 0.001f || value < -0.001f ? 1 : 0;
}

uint32_t CurveHash(uint32_t& cached, const std::string& path, ClassID classID, const char* attribute)
{
    // 0 can serve as the "not yet computed" marker because ComputeBindingKeyHash never returns 0.
    if (cached == 0)
        cached = ComputeBindingKeyHash(KeyOf(path.c_str(), classID, attribute, nullptr, 0));
    return cached;
}

// ---- Identity set ----

CurveIDSet::CurveIDSet() : m_Table(kCurveIDTableSize, -1)
{
    m_IDs.reserve(64);
}

int32_t CurveIDSet::Lookup(const CurveBindingKey& key) const
{
    // Linear probing from the hash's home slot. The loop always ends, because Insert keeps at
    // least half the slots empty.
    const size_t mask = m_Table.size() - 1;
    for (size_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
        const int32_t entry = m_Table[slot];
        // On a miss, returns -slot - 2, which is always at most -2, so the caller can recover the
        // empty slot. Example: slot 5 gives -7, and Insert turns -7 back into slot 5.
        if (entry < 0)
            return -static_cast<int32_t>(slot) - 2;
        const CurveID& id = m_IDs[static_cast<size_t>(entry)];
        if (BindingKeyEquals(key, KeyOf(id.path.c_str(), id.classID, id.attribute.c_str(), id.script, id.hash)))
            return entry;
    }
}

int32_t CurveIDSet::Find(const char* path, ClassID classID, const char* attribute, const void* script,
                         uint32_t hash) const
{
    const int32_t found = Lookup(KeyOf(path, classID, attribute, script, hash));
    // An identity's index equals its position in m_IDs; Insert and RemoveAndRenumber both keep
    // this true.
    return found >= 0 ? m_IDs[static_cast<size_t>(found)].index : -1;
}

int32_t CurveIDSet::Insert(const char* path, ClassID classID, const char* attribute, const void* script,
                           uint32_t hash)
{
    const int32_t found = Lookup(KeyOf(path, classID, attribute, script, hash));
    if (found >= 0)
        return m_IDs[static_cast<size_t>(found)].index;
    // Example: with 1024 slots, the 512th identity still fits ((511 + 1) * 2 = 1024), but the
    // 513th doubles the table to 2048.
    if ((m_IDs.size() + 1) * 2 > m_Table.size()) {
        // Grow and rehash, keeping the load at most one half.
        m_Table.assign(m_Table.size() * 2, -1);
        const size_t mask = m_Table.size() - 1;
        for (size_t i = 0; i < m_IDs.size(); ++i) {
            size_t slot = m_IDs[i].hash & mask;
            while (m_Table[slot] >= 0)
                slot = (slot + 1) & mask;
            m_Table[slot] = static_cast<int32_t>(i);
        }
        // Retried because the empty slot encoded in found refers to the old table layout.
        return Insert(path, classID, attribute, script, hash);
    }
    CurveID id;
    id.path = path;
    id.classID = classID;
    id.attribute = attribute;
    id.script = script;
    id.hash = hash;
    id.index = static_cast<int32_t>(m_IDs.size());
    m_Table[static_cast<size_t>(-found - 2)] = id.index;
    m_IDs.push_back(std::move(id));
    return m_IDs.back().index;
}

// removed must hold one entry per identity. Survivors keep their order, and the table is rebuilt
// at its current size without shrinking.
void CurveIDSet::RemoveAndRenumber(const std::vector<bool>& removed)
{
    std::vector<CurveID> kept;
    kept.reserve(m_IDs.size());
    for (size_t i = 0; i < m_IDs.size(); ++i) {
        if (!removed[i]) {
            kept.push_back(std::move(m_IDs[i]));
            kept.back().index = static_cast<int32_t>(kept.size() - 1);
        }
    }
    m_IDs = std::move(kept);
    std::fill(m_Table.begin(), m_Table.end(), -1);
    const size_t mask = m_Table.size() - 1;
    for (size_t i = 0; i < m_IDs.size(); ++i) {
        size_t slot = m_IDs[i].hash & mask;
        while (m_Table[slot] >= 0)
            slot = (slot + 1) & mask;
        m_Table[slot] = static_cast<int32_t>(i);
    }
}

// ---- Binding ----

bool AnimationBindingCache::CalculateTarget(ClassID classID, Object& object, const char* attribute, BoundCurve& out)
{
    // Reset so a bind that fails leaves defaults, including scriptFieldOffset -1, which marks the
    // binding as a non-script one.
    out = BoundCurve();
    // Transform attributes other than these three fall through to the generic type-tree path
    // below.
    if (classID == ClassIDs::Transform) {
        Transform& transform = static_cast<Transform&>(object);
        out.targetObject = &object;
        if (std::strcmp(attribute, "m_LocalPosition") == 0) {
            out.type = kBindTransformPosition;
            out.target = &transform.m_LocalPosition;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalScale") == 0) {
            out.type = kBindTransformScale;
            out.target = &transform.m_LocalScale;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalRotation") == 0) {
            out.type = kBindTransformRotation;
            out.target = &transform.m_LocalRotation;
            return true;
        }
    }
    if (classID == ClassIDs::Material) {
        // The object is the renderer whose material is animated.
        if (!ParseMaterialAttribute(attribute, out))
            return false;
        out.targetObject = &object;
        return true;
    }
    // Script behaviours get a freshly generated tree on every bind, since their fields depend on
    // the script rather than the class.
    if (classID == ClassIDs::MonoBehaviour) {
        TypeTreeNode tree;
        GenerateTypeTree(object, tree);
        const TypeTreeNode* node = FindTypeTreeNodeByPath(tree, attribute);
        return node != nullptr && BindFieldNode(*node, true, object, out);
    }
    // operator[] inserts an empty entry on first use; the tree is then generated from this object.
    std::unique_ptr<TypeTreeNode>& cached = CachedTypeTrees()[classID];
    if (cached == nullptr) {
        cached = std::make_unique<TypeTreeNode>();
        GenerateTypeTree(object, *cached);
    }
    const TypeTreeNode* node = FindTypeTreeNodeByPath(*cached, attribute);
    return node != nullptr && BindFieldNode(*node, false, object, out);
}

bool AnimationBindingCache::BindCurve(const CurveID& id, Transform& root, BoundCurve& out)
{
    // An empty path means the root transform itself.
    Transform* transform = id.path.empty() ? &root : FindTransformByPath(root, id.path.c_str());
    if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
        return false;
    GameObject& gameObject = transform->GetGameObject();
    Component* component;
    // Material curves bind to the game object's renderer; script curves bind to the behaviour
    // running the identity's script.
    if (id.classID == ClassIDs::Material)
        component = gameObject.QueryComponentOfClass(ClassIDs::Renderer);
    else if (id.classID == ClassIDs::MonoBehaviour)
        component =
            FindScriptBehaviourOfScript(gameObject, const_cast<MonoScript*>(static_cast<const MonoScript*>(id.script)));
    else
        component = gameObject.QueryComponentOfClass(id.classID);
    if (component == nullptr)
        return false;
    return CalculateTarget(id.classID, *component, id.attribute.c_str(), out);
}

void AnimationBindingCache::BuildBoundCurves(CurveIDSet& ids, Transform& root, std::vector<BoundCurve>& outCurves,
                                             std::vector<MaterialBinding>& outMaterialBindings,
                                             std::vector<Transform*>& outAnimatedRoots, int32_t& outChannelMask)
{
    std::vector<CurveID>& list = ids.GetIDs();
    // Slots are filled by each identity's index, which equals its position in list.
    outCurves.assign(list.size(), BoundCurve());
    outMaterialBindings.clear();
    outAnimatedRoots.clear();
    outChannelMask = 0;
    std::unordered_set<Transform*> animated;
    std::vector<bool> removed(list.size(), false);
    bool anyRemoved = false;
    for (size_t i = 0; i < list.size(); ++i) {
        BoundCurve bound;
        if (!BindCurve(list[i], root, bound)) {
            removed[i] = true;
            anyRemoved = true;
            continue;
        }
        // Types 2 to 4 are rotation, position and scale; only those mark the transform as animated
        // and set channel bits.
        if (list[i].classID == ClassIDs::Transform && bound.type >= kBindTransformRotation &&
            bound.type <= kBindTransformScale) {
            animated.insert(static_cast<Transform*>(bound.targetObject));
            MarkTransformChannel(list[i].attribute, outChannelMask);
        }
        if (IsMaterialBinding(bound.type)) {
            Renderer* const renderer = static_cast<Renderer*>(bound.targetObject);
            const auto same = [&](const MaterialBinding& b) {
                return b.renderer == renderer && b.materialIndex == bound.materialIndex;
            };
            // Linear search, so each (renderer, slot) pair appears once; the curve stores its
            // position in that list.
            auto it = std::find_if(outMaterialBindings.begin(), outMaterialBindings.end(), same);
            if (it == outMaterialBindings.end())
                it = outMaterialBindings.insert(outMaterialBindings.end(), {bound.materialIndex, renderer});
            bound.materialBinding = static_cast<int32_t>(it - outMaterialBindings.begin());
        }
        outCurves[static_cast<size_t>(list[i].index)] = bound;
    }
    // Compacts in the same order RemoveAndRenumber uses, so outCurves[i] still matches identity i
    // after renumbering. Material binding indices stay valid because that list is not compacted.
    if (anyRemoved) {
        size_t kept = 0;
        for (size_t i = 0; i < outCurves.size(); ++i)
            if (!removed[i])
                outCurves[kept++] = outCurves[i];
        outCurves.resize(kept);
        ids.RemoveAndRenumber(removed);
    }
    // Runs after every curve is bound, so the animated set is complete.
    CollectAnimatedRoots(root, animated, outAnimatedRoots);
}

void AnimationBindingCache::UpdateScaleKind(Transform& transform)
{
    transform.m_ScaleKind = ClassifyTransformScale(transform.m_LocalScale);
}

void AnimationBindingCache::Clear()
{
    CachedTypeTrees().clear();
}

// ---- Sampling one clip ----

void SampleAnimationClip(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode)
{
    Transform* root = gameObject.GetTransformPtr();
    if (root == nullptr)
        return;
    const std::pair<float, float> range = clip.GetRange();
    // The time is wrapped over the clip's range with the same rule a state uses.
    const float t = static_cast<float>(AnimationState::WrapTime(time, range.first, range.second, wrapMode));
    // id and bound are reused for every curve, and each curve is bound anew through the hierarchy
    // on each call.
    CurveID id;
    BoundCurve bound;
    auto bindTransform = [&](const std::string& path, const char* attribute) {
        id.path = path;
        id.classID = ClassIDs::Transform;
        id.attribute = attribute;
        id.script = nullptr;
        return AnimationBindingCache::BindCurve(id, *root, bound);
    };
    for (QuaternionCurve& curve : clip.GetRotationCurves()) {
        // Curves with fewer than two keys are skipped in every loop here, as are curves that do
        // not bind.
        if (curve.curve.GetKeyCount() < 2 || !bindTransform(curve.path, "m_LocalRotation"))
            continue;
        *static_cast<Quaternionf*>(bound.target) = NormalizeQuaternionSafe(curve.curve.EvaluateClamp(t));
        // Each component written directly gets ActivateAfterLoad(0) right after its write;
        // material writes below skip this call.
        bound.targetObject->ActivateAfterLoad(0);
    }
    for (Vector3Curve& curve : clip.GetPositionCurves()) {
        if (curve.curve.GetKeyCount() < 2 || !bindTransform(curve.path, "m_LocalPosition"))
            continue;
        *static_cast<Vector3f*>(bound.target) = curve.curve.EvaluateClamp(t);
        bound.targetObject->ActivateAfterLoad(0);
    }
    for (Vector3Curve& curve : clip.GetScaleCurves()) {
        if (curve.curve.GetKeyCount() < 2 || !bindTransform(curve.path, "m_LocalScale"))
            continue;
        *static_cast<Vector3f*>(bound.target) = curve.curve.EvaluateClamp(t);
        bound.targetObject->ActivateAfterLoad(0);
    }
    for (FloatCurve& curve : clip.GetFloatCurves()) {
        if (curve.curve.GetKeyCount() < 2)
            continue;
        id.path = curve.path;
        id.classID = curve.classID;
        id.attribute = curve.attribute;
        id.script = curve.script.Get();
        if (!AnimationBindingCache::BindCurve(id, *root, bound))
            continue;
        const float value = curve.curve.EvaluateClamp(t);
        // Material values go to the renderer's material at the bound slot; nothing is written when
        // that slot has no material.
        if (IsMaterialBinding(bound.type)) {
            const MaterialBinding binding {bound.materialIndex, static_cast<Renderer*>(bound.targetObject)};
            if (Material* material = GetRendererMaterialAt(binding))
                WriteBoundMaterialValue(bound, *material, value);
            continue;
        }
        WriteBoundFloat(bound, value);
        bound.targetObject->ActivateAfterLoad(0);
    }
}

} // namespace Velto
