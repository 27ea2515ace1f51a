// Internal calls of VeltoEngine.AnimationCurve: the managed curve owns one
// native float curve, created by Init and freed by Cleanup (from the
// finalizer, through the main thread's release queue).
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <memory>

namespace Velto {

namespace {

// The curve of a managed curve; raises NullReferenceException for none.
AnimationCurve* CurveOf(MonoObject* self)
{
    return static_cast<AnimationCurve*>(GetWrapperNativePointer(self));
}

// The curve, when index names one of its keys; else raises IndexOutOfRangeException.
AnimationCurve* CurveWithKey(MonoObject* self, int32_t index)
{
    AnimationCurve* curve = CurveOf(self);
    if (curve == nullptr)
        return nullptr;
    if (index < 0 || index >= curve->GetKeyCount()) {
        RaiseIndexOutOfRangeException("%s", "");
        return nullptr;
    }
    return curve;
}

void SetKeysFromArray(AnimationCurve& curve, MonoArray* keys)
{
    const int32_t count = GetManagedArrayLength(keys);
    const auto* first = static_cast<const Keyframe*>(GetManagedArrayStart(keys, sizeof(Keyframe)));
    curve.Assign(first, first + count);
    curve.Sort();
}

void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    if (self == nullptr) {
        RaiseNullException();
        return;
    }
    auto curve = std::make_unique<AnimationCurve>();
    if (keys != nullptr)
        SetKeysFromArray(*curve, keys);
    reinterpret_cast<ManagedWrapper*>(self)->nativeRecord = curve.release();
}

void AnimationCurve_Cleanup(MonoObject* self)
{
    ReleaseOnMainThread([](void* record) { delete static_cast<AnimationCurve*>(record); },
                        TakeWrapperNativePointer(self));
}

void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = CurveOf(self);
    if (curve == nullptr)
        return;
    if (keys == nullptr) {
        RaiseNullException();
        return;
    }
    SetKeysFromArray(*curve, keys);
}

MonoArray* AnimationCurve_GetKeys(MonoObject* self)
{
    AnimationCurve* curve = CurveOf(self);
    if (curve == nullptr)
        return nullptr;
    const auto& keys = curve->GetKeys();
    return CreateManagedArrayFromBuffer(keys.data(), curve->GetKeyCount(), CommonClasses()->keyframe);
}

Keyframe AnimationCurve_GetKey_Internal(MonoObject* self, int32_t index)
{
    const AnimationCurve* curve = CurveWithKey(self, index);
    return curve != nullptr ? curve->GetKey(index) : Keyframe(0.0f, 0.0f);
}

int32_t AnimationCurve_get_length(MonoObject* self)
{
    const AnimationCurve* curve = CurveOf(self);
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

float AnimationCurve_Evaluate(MonoObject* self, float time)
{
    AnimationCurve* curve = CurveOf(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

int32_t AnimationCurve_AddKey(MonoObject* self, float time, float value)
{
    AnimationCurve* curve = CurveOf(self);
    return curve != nullptr ? curve->AddKeySmoothed(time, value) : -1;
}

int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    AnimationCurve* curve = CurveOf(self);
    return curve != nullptr ? curve->AddKey(*key) : -1;
}

int32_t AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* self, int32_t index, const Keyframe* key)
{
    AnimationCurve* curve = CurveWithKey(self, index);
    return curve != nullptr ? curve->MoveKey(index, *key) : -1;
}

void AnimationCurve_RemoveKey(MonoObject* self, int32_t index)
{
    if (AnimationCurve* curve = CurveWithKey(self, index))
        curve->RemoveKeys(index, index + 1);
}

void AnimationCurve_SmoothTangents(MonoObject* self, int32_t index, float weight)
{
    if (AnimationCurve* curve = CurveWithKey(self, index))
        curve->SmoothTangents(index, weight);
}

template<int32_t (AnimationCurve::*Get)() const>
int32_t AnimationCurve_GetWrapMode(MonoObject* self)
{
    const AnimationCurve* curve = CurveOf(self);
    return curve != nullptr ? (curve->*Get)() : 0;
}

template<void (AnimationCurve::*Set)(int32_t)>
void AnimationCurve_SetWrapMode(MonoObject* self, int32_t wrapMode)
{
    if (AnimationCurve* curve = CurveOf(self))
        (curve->*Set)(wrapMode);
}

} // namespace

void RegisterAnimationBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.AnimationCurve::Init", &AnimationCurve_Init},
        {"VeltoEngine.AnimationCurve::Cleanup", &AnimationCurve_Cleanup},
        {"VeltoEngine.AnimationCurve::SetKeys", &AnimationCurve_SetKeys},
        {"VeltoEngine.AnimationCurve::GetKeys", &AnimationCurve_GetKeys},
        {"VeltoEngine.AnimationCurve::GetKey_Internal", &AnimationCurve_GetKey_Internal},
        {"VeltoEngine.AnimationCurve::get_length", &AnimationCurve_get_length},
        {"VeltoEngine.AnimationCurve::Evaluate", &AnimationCurve_Evaluate},
        {"VeltoEngine.AnimationCurve::AddKey", &AnimationCurve_AddKey},
        {"VeltoEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal", &AnimationCurve_INTERNAL_CALL_AddKey_Internal},
        {"VeltoEngine.AnimationCurve::INTERNAL_CALL_MoveKey", &AnimationCurve_INTERNAL_CALL_MoveKey},
        {"VeltoEngine.AnimationCurve::RemoveKey", &AnimationCurve_RemoveKey},
        {"VeltoEngine.AnimationCurve::SmoothTangents", &AnimationCurve_SmoothTangents},
        {"VeltoEngine.AnimationCurve::get_preWrapMode", &AnimationCurve_GetWrapMode<&AnimationCurve::GetPreInfinity>},
        {"VeltoEngine.AnimationCurve::set_preWrapMode", &AnimationCurve_SetWrapMode<&AnimationCurve::SetPreInfinity>},
        {"VeltoEngine.AnimationCurve::get_postWrapMode", &AnimationCurve_GetWrapMode<&AnimationCurve::GetPostInfinity>},
        {"VeltoEngine.AnimationCurve::set_postWrapMode", &AnimationCurve_SetWrapMode<&AnimationCurve::SetPostInfinity>},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
