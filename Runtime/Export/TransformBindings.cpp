// Internal calls of VeltoEngine.Transform: the local and world pose, the
// matrices, conversions between spaces, turning, and the hierarchy. Value
// types cross by reference in the layouts of the native records.
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

namespace Velto {

namespace {

// Every binding below goes through this resolver and treats a null result as a call that does
// nothing, returning its neutral value (null, 0 or a zero vector) where it has a result.
Transform* ResolveTransform(MonoObject* self)
{
    return ResolveRequiredHandle<Transform>(self);
}

// Getters and setters of a value: the transform's member function applied
// when the handle resolves (an unresolved getter leaves the value as it is).
template<class Value, Value (Transform::*kGet)()>
void GetComputed(MonoObject* self, Value& value)
{
    // kGet is a non-const member returning by value, used for values derived from the hierarchy
    // such as the world position, rotation, scale and world-to-local matrix.
    if (Transform* transform = ResolveTransform(self))
        value = (transform->*kGet)();
}

// Differs from GetComputed only in the getter's form: a const member returning a reference to the
// stored local value, which is copied into the managed struct.
template<class Value, const Value& (Transform::*kGet)() const>
void GetStored(MonoObject* self, Value& value)
{
    if (Transform* transform = ResolveTransform(self))
        value = (transform->*kGet)();
}

// A handle that does not resolve drops the value silently. Whether the world or the local setter
// runs is fixed by the member pointer chosen at registration.
template<class Value, void (Transform::*kSet)(const Value&)>
void Set(MonoObject* self, const Value& value)
{
    if (Transform* transform = ResolveTransform(self))
        (transform->*kSet)(value);
}

template<Vector3f (Transform::*kConvert)(const Vector3f&)>
Vector3f Convert(MonoObject* self, const Vector3f& value)
{
    Transform* transform = ResolveTransform(self);
    // An unresolved handle yields the zero vector rather than the input, so a caller cannot tell
    // it from a real result of (0, 0, 0).
    return transform != nullptr ? (transform->*kConvert)(value) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The angle arrives in radians and is passed on unchanged; world or local axis is fixed by the
// member pointer in the table.
template<void (Transform::*kRotate)(const Vector3f&, float)>
void Rotate(MonoObject* self, const Vector3f& axis, float radians)
{
    if (Transform* transform = ResolveTransform(self))
        (transform->*kRotate)(axis, radians);
}

void Transform_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f& value)
{
    if (Transform* transform = ResolveTransform(self))
        value = transform->GetLocalEulerAngles();
}

void Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f& value)
{
    if (Transform* transform = ResolveTransform(self))
        value = transform->GetLocalToWorldMatrix();
}

// ---- Hierarchy ----

MonoObject* Transform_get_parent(MonoObject* self)
{
    Transform* transform = ResolveTransform(self);
    // The parent's managed object comes from GetManagedTwin; an unresolved self gives null without
    // consulting the parent.
    return transform != nullptr ? GetManagedTwin(transform->GetParent()) : nullptr;
}

// A parent handle that does not resolve makes the transform a root. A parent
// below the transform (or the transform itself) is refused without a message.
void Transform_set_parent(MonoObject* self, MonoObject* parent)
{
    Transform* transform = ResolveTransform(self);
    if (transform == nullptr)
        return;
    // The parent goes through ResolveManagedHandle rather than the resolver above, so a null or
    // dead parent reaches ReparentTransform as nullptr; true is the flag DetachChildren passes to
    // keep world placement.
    transform->ReparentTransform(ResolveManagedHandle<Transform>(parent), true);
}

MonoObject* Transform_get_root(MonoObject* self)
{
    Transform* transform = ResolveTransform(self);
    return transform != nullptr ? GetManagedTwin(&transform->GetRootTransform()) : nullptr;
}

int32_t Transform_get_childCount(MonoObject* self)
{
    Transform* transform = ResolveTransform(self);
    // Registered twice in the table, for the property and for the GetChildCount method.
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}

MonoObject* Transform_GetChild(MonoObject* self, int32_t index)
{
    Transform* transform = ResolveTransform(self);
    if (transform == nullptr)
        return nullptr;
    // Both ends are checked before GetChild: with 3 children, indices -1 and 3 raise the managed
    // exception and return null, while 0 to 2 are passed on.
    if (index < 0 || index >= transform->GetChildrenCount()) {
        RaiseVeltoException("Transform child out of bounds");
        return nullptr;
    }
    return GetManagedTwin(transform->GetChild(index));
}

// Each child in turn becomes a root, keeping its world placement.
void Transform_DetachChildren(MonoObject* self)
{
    Transform* transform = ResolveTransform(self);
    if (transform == nullptr)
        return;
    // Child 0 is taken on every pass because a successful reparent takes it out of this list, so
    // the count falls by one each time; with 3 children the loop runs three passes.
    while (transform->GetChildrenCount() > 0) {
        Transform* child = transform->GetChild(0);
        // Stops on a null child or a refused reparent; otherwise the same child would stay at
        // index 0 and the loop would never end.
        if (child == nullptr || !child->ReparentTransform(nullptr, true))
            break;
    }
}

MonoObject* Transform_Find(MonoObject* self, MonoString* path)
{
    Transform* transform = ResolveTransform(self);
    // The converted std::string is a temporary that lives to the end of this full expression, so
    // the c_str pointer stays valid for the whole FindTransformByPath call.
    return transform != nullptr ? GetManagedTwin(FindTransformByPath(*transform, ManagedStringToString(path).c_str()))
                                : nullptr;
}

ScriptingBool Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform* transform = ResolveTransform(self);
    if (transform == nullptr)
        return 0;
    // Unlike set_parent, the other transform goes through the same resolver, so a parent that does
    // not resolve gives 0. IsChildOrSameTransform makes a transform count as a child of itself.
    Transform* other = ResolveTransform(parent);
    return other != nullptr && transform->IsChildOrSameTransform(*other) ? 1 : 0;
}

// ---- Turning ----

// Turns the forward axis toward the point; a point at the transform's own
// position leaves it unchanged. The position never changes.
void Transform_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f& point, const Vector3f& up)
{
    Transform* transform = ResolveTransform(self);
    if (transform == nullptr)
        return;
    Quaternionf rotation = Quaternionf::identity;
    // The direction is the target minus the current world position; when no rotation comes back
    // the call ends with the transform untouched.
    if (!LookRotationOrTurnToQuaternion(point - transform->ComputeWorldPosition(), up, rotation))
        return;
    // Self is resolved a second time before the write, and the rotation is applied only if that
    // lookup also succeeds.
    if (Transform* again = ResolveTransform(self))
        again->SetWorldRotation(rotation);
}

} // namespace

void RegisterTransformBindings()
{
    // Each template instantiation is a distinct function, so each entry maps one managed name to
    // one member pointer. World properties use the Compute getters, local ones the stored getters,
    // and localRotation is written through SetLocalRotationNormalized.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Transform::INTERNAL_get_position",
         &GetComputed<Vector3f, &Transform::ComputeWorldPosition>},
        {"VeltoEngine.Transform::INTERNAL_set_position", &Set<Vector3f, &Transform::SetWorldPosition>},
        {"VeltoEngine.Transform::INTERNAL_get_localPosition", &GetStored<Vector3f, &Transform::GetLocalPosition>},
        {"VeltoEngine.Transform::INTERNAL_set_localPosition", &Set<Vector3f, &Transform::SetLocalPosition>},
        {"VeltoEngine.Transform::INTERNAL_get_localEulerAngles", &Transform_INTERNAL_get_localEulerAngles},
        {"VeltoEngine.Transform::INTERNAL_set_localEulerAngles", &Set<Vector3f, &Transform::SetLocalEulerAngles>},
        {"VeltoEngine.Transform::INTERNAL_get_rotation",
         &GetComputed<Quaternionf, &Transform::ComputeWorldRotation>},
        {"VeltoEngine.Transform::INTERNAL_set_rotation", &Set<Quaternionf, &Transform::SetWorldRotation>},
        {"VeltoEngine.Transform::INTERNAL_get_localRotation",
         &GetStored<Quaternionf, &Transform::GetLocalRotation>},
        {"VeltoEngine.Transform::INTERNAL_set_localRotation",
         &Set<Quaternionf, &Transform::SetLocalRotationNormalized>},
        {"VeltoEngine.Transform::INTERNAL_get_localScale", &GetStored<Vector3f, &Transform::GetLocalScale>},
        {"VeltoEngine.Transform::INTERNAL_set_localScale", &Set<Vector3f, &Transform::SetLocalScale>},
        {"VeltoEngine.Transform::INTERNAL_get_lossyScale", &GetComputed<Vector3f, &Transform::ComputeWorldScale>},
        {"VeltoEngine.Transform::get_parent", &Transform_get_parent},
        {"VeltoEngine.Transform::set_parent", &Transform_set_parent},
        {"VeltoEngine.Transform::INTERNAL_get_worldToLocalMatrix",
         &GetComputed<Matrix4x4f, &Transform::ComputeWorldToLocalRecursive>},
        {"VeltoEngine.Transform::INTERNAL_get_localToWorldMatrix", &Transform_INTERNAL_get_localToWorldMatrix},
        {"VeltoEngine.Transform::INTERNAL_CALL_LookAt", &Transform_INTERNAL_CALL_LookAt},
        {"VeltoEngine.Transform::INTERNAL_CALL_TransformDirection", &Convert<&Transform::ComputeWorldDirection>},
        {"VeltoEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
         &Convert<&Transform::ComputeLocalDirection>},
        {"VeltoEngine.Transform::INTERNAL_CALL_TransformPoint", &Convert<&Transform::ComputeWorldPoint>},
        {"VeltoEngine.Transform::INTERNAL_CALL_InverseTransformPoint", &Convert<&Transform::ComputeLocalPoint>},
        {"VeltoEngine.Transform::get_root", &Transform_get_root},
        {"VeltoEngine.Transform::get_childCount", &Transform_get_childCount},
        {"VeltoEngine.Transform::GetChildCount", &Transform_get_childCount},
        {"VeltoEngine.Transform::GetChild", &Transform_GetChild},
        {"VeltoEngine.Transform::DetachChildren", &Transform_DetachChildren},
        {"VeltoEngine.Transform::Find", &Transform_Find},
        {"VeltoEngine.Transform::IsChildOf", &Transform_IsChildOf},
        {"VeltoEngine.Transform::INTERNAL_CALL_RotateAround", &Rotate<&Transform::RotateTransformAroundWorldAxis>},
        {"VeltoEngine.Transform::INTERNAL_CALL_RotateAroundLocal",
         &Rotate<&Transform::RotateTransformAroundLocalAxis>},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
