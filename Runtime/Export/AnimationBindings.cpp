// Internal calls of the managed animation classes. Animation resolves its
// handle to the component; an AnimationState is the tracked twin of a native
// state (the state keeps its pinned handle, so the same managed object comes
// back while the state lives); the managed curve owns one native float curve,
// created by Init and freed by Cleanup (from the finalizer, through the main
// thread's release queue).
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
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
    // CurveOf has already raised for a missing curve, so this returns without raising again.
    AnimationCurve* curve = CurveOf(self);
    if (curve == nullptr)
        return nullptr;
    // With 3 keys, only indices 0 to 2 pass; -1 and 3 raise.
    if (index < 0 || index >= curve->GetKeyCount()) {
        RaiseIndexOutOfRangeException("%s", "");
        return nullptr;
    }
    return curve;
}

void SetKeysFromArray(AnimationCurve& curve, MonoArray* keys)
{
    const int32_t count = GetManagedArrayLength(keys);
    // The managed elements are read in place as native Keyframe values, sizeof(Keyframe) bytes
    // each.
    const auto* first = static_cast<const Keyframe*>(GetManagedArrayStart(keys, sizeof(Keyframe)));
    // Assign replaces every key. The following Sort lets callers pass the keys in any order.
    curve.Assign(first, first + count);
    curve.Sort();
}

void DeleteCurve(void* record)
{
    // The one deleter shared by Init's adoption and Cleanup's release.
    delete static_cast<AnimationCurve*>(record);
}

// The curve is the managed object's, kept by the finalizer queue's owner
// until its finalizer releases it or the runtime shuts down.
void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    if (self == nullptr) {
        RaiseNullException();
        return;
    }
    // The unique_ptr owns the curve until release hands it to the wrapper. Null keys leave the
    // curve with no keys.
    auto curve = std::make_unique<AnimationCurve>();
    if (keys != nullptr)
        SetKeysFromArray(*curve, keys);
    // The deleter is registered before the raw pointer is stored, so the curve has an owner from
    // the moment the wrapper can reach it.
    AdoptManagedRecord(curve.get(), DeleteCurve);
    // release ends the unique_ptr's ownership, so the curve is not deleted when this scope ends.
    reinterpret_cast<ManagedWrapper*>(self)->nativeRecord = curve.release();
}

void AnimationCurve_Cleanup(MonoObject* self)
{
    // Taking the pointer clears it from the wrapper. Later calls therefore find no curve, and
    // deletion waits for the main thread.
    ReleaseOnMainThread(DeleteCurve, TakeWrapperNativePointer(self));
}

void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = CurveOf(self);
    if (curve == nullptr)
        return;
    // Unlike Init, SetKeys raises for null keys instead of leaving the curve empty.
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
    // Copies the keys into a new managed array of the keyframe class, one element per key.
    return CreateManagedArrayFromBuffer(keys.data(), curve->GetKeyCount(), CommonClasses()->keyframe);
}

Keyframe AnimationCurve_GetKey_Internal(MonoObject* self, int32_t index)
{
    const AnimationCurve* curve = CurveWithKey(self, index);
    // After CurveWithKey has raised, a zero key is returned so the call still has a value.
    return curve != nullptr ? curve->GetKey(index) : Keyframe(0.0f, 0.0f);
}

int32_t AnimationCurve_get_length(MonoObject* self)
{
    const AnimationCurve* curve = CurveOf(self);
    // A missing curve reads as length 0 after the raise.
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
    // Returns the new key's index, or -1 when there is no curve.
    return curve != nullptr ? curve->AddKeySmoothed(time, value) : -1;
}

int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    AnimationCurve* curve = CurveOf(self);
    // The key arrives by pointer from the managed side and is read without a null check.
    return curve != nullptr ? curve->AddKey(*key) : -1;
}

int32_t AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* self, int32_t index, const Keyframe* key)
{
    AnimationCurve* curve = CurveWithKey(self, index);
    // The index is checked before MoveKey sees it; a failed check returns -1.
    return curve != nullptr ? curve->MoveKey(index, *key) : -1;
}

void AnimationCurve_RemoveKey(MonoObject* self, int32_t index)
{
    // Removes the half-open range [index, index + 1), so exactly one key.
    if (AnimationCurve* curve = CurveWithKey(self, index))
        curve->RemoveKeys(index, index + 1);
}

void AnimationCurve_SmoothTangents(MonoObject* self, int32_t index, float weight)
{
    if (AnimationCurve* curve = CurveWithKey(self, index))
        curve->SmoothTangents(index, weight);
}

// One body serves both the pre and post wrap modes; the table below instantiates it with each
// getter.
template<int32_t (AnimationCurve::*Get)() const>
int32_t AnimationCurve_GetWrapMode(MonoObject* self)
{
    const AnimationCurve* curve = CurveOf(self);
    // 0 when there is no curve.
    return curve != nullptr ? (curve->*Get)() : 0;
}

// The setter counterpart, instantiated with SetPreInfinity and SetPostInfinity.
template<void (AnimationCurve::*Set)(int32_t)>
void AnimationCurve_SetWrapMode(MonoObject* self, int32_t wrapMode)
{
    if (AnimationCurve* curve = CurveOf(self))
        (curve->*Set)(wrapMode);
}

// ---- Animation ----

Animation* ResolveAnimation(MonoObject* self)
{
    return ResolveRequiredHandle<Animation>(self);
}

MonoObject* TwinOfState(AnimationState* state)
{
    // A name with no state, for example, gives a null managed object instead of a wrapper.
    if (state == nullptr)
        return nullptr;
    // Passes the state's own handle field, so repeat lookups of one state share one wrapper.
    return GetOrCreateManagedWrapper(state->managedHandle, CommonClasses()->animationState, state);
}

void Animation_INTERNAL_CALL_Stop(MonoObject* self)
{
    if (Animation* animation = ResolveAnimation(self))
        animation->Stop();
}

ScriptingBool Animation_IsPlaying(MonoObject* self, MonoString* name)
{
    Animation* animation = ResolveAnimation(self);
    // False when the handle does not resolve or the name is not playing.
    return animation != nullptr && animation->IsPlaying(ManagedStringToString(name)) ? 1 : 0;
}

ScriptingBool Animation_Play(MonoObject* self, MonoString* name, int32_t mode)
{
    Animation* animation = ResolveAnimation(self);
    if (animation == nullptr)
        return 0;
    // The engine's bool result becomes the scripting 1 or 0.
    return animation->Play(ManagedStringToString(name), mode) ? 1 : 0;
}

void Animation_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int32_t mode)
{
    if (Animation* animation = ResolveAnimation(self))
        animation->CrossFadeByName(ManagedStringToString(name), fadeLength, mode);
}

MonoObject* Animation_GetState(MonoObject* self, MonoString* name)
{
    Animation* animation = ResolveAnimation(self);
    // A missing animation or an unknown name both give null.
    return animation != nullptr ? TwinOfState(animation->FindStateByName(ManagedStringToString(name))) : nullptr;
}

MonoObject* Animation_GetStateAtIndex(MonoObject* self, int32_t index)
{
    Animation* animation = ResolveAnimation(self);
    if (animation == nullptr)
        return nullptr;
    // The states are ensured before reading, so the bounds check and the count see the full list.
    animation->EnsureAnimationStates();
    const Animation::States& states = animation->GetStates();
    // With 4 states, indices 0 to 3 pass and 4 raises.
    if (index < 0 || static_cast<size_t>(index) >= states.size()) {
        RaiseVeltoException("%s", "Animation State out of bounds!");
        return nullptr;
    }
    // The list holds owning pointers; the wrapper gets the raw state.
    return TwinOfState(states[static_cast<size_t>(index)].get());
}

int32_t Animation_GetStateCount(MonoObject* self)
{
    Animation* animation = ResolveAnimation(self);
    if (animation == nullptr)
        return 0;
    animation->EnsureAnimationStates();
    // The list size is narrowed to the managed int.
    return static_cast<int32_t>(animation->GetStates().size());
}

// ---- AnimationState ----

AnimationState* StateOf(MonoObject* self)
{
    return static_cast<AnimationState*>(GetWrapperNativePointer(self));
}

void AnimationState_set_layer(MonoObject* self, int32_t layer)
{
    // Each state setter does nothing when the wrapper has no state.
    if (AnimationState* state = StateOf(self))
        state->SetLayer(layer);
}

void AnimationState_set_speed(MonoObject* self, float speed)
{
    if (AnimationState* state = StateOf(self))
        state->SetSpeed(speed);
}

void AnimationState_set_wrapMode(MonoObject* self, int32_t wrapMode)
{
    if (AnimationState* state = StateOf(self))
        state->SetWrapMode(wrapMode);
}

// ---- AnimationEvent ----

// Only events the managed side owns come here (the ones handed to event
// methods have ownership 0); from the finalizer, so nothing raises.
void AnimationEvent_Destroy(MonoObject* self)
{
    // A lambda with no captures converts to the plain deleter function that ReleaseOnMainThread
    // takes.
    ReleaseOnMainThread([](void* record) { delete static_cast<AnimationEvent*>(record); },
                        TakeWrapperNativePointer(self));
}

} // namespace

void RegisterAnimationBindings()
{
    // Each entry pairs a managed method name with its function; the name must match the managed
    // declaration for the call to bind.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Animation::INTERNAL_CALL_Stop", &Animation_INTERNAL_CALL_Stop},
        {"VeltoEngine.Animation::IsPlaying", &Animation_IsPlaying},
        {"VeltoEngine.Animation::Play", &Animation_Play},
        {"VeltoEngine.Animation::CrossFade", &Animation_CrossFade},
        {"VeltoEngine.Animation::GetState", &Animation_GetState},
        {"VeltoEngine.Animation::GetStateAtIndex", &Animation_GetStateAtIndex},
        {"VeltoEngine.Animation::GetStateCount", &Animation_GetStateCount},
        {"VeltoEngine.AnimationState::set_layer", &AnimationState_set_layer},
        {"VeltoEngine.AnimationState::set_speed", &AnimationState_set_speed},
        {"VeltoEngine.AnimationState::set_wrapMode", &AnimationState_set_wrapMode},
        {"VeltoEngine.AnimationEvent::Destroy", &AnimationEvent_Destroy},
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
    // The whole table is registered in one call.
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
