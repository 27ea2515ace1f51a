// Internal calls of VeltoEngine.ParticleEmitter (emission on and off, world
// or local space, emitting one particle), VeltoEngine.ParticleAnimator
// (force, damping, size growth, the colour animation),
// VeltoEngine.ParticleRenderer (render mode, largest particle size) and
// VeltoEngine.TrailRenderer (point lifetime, widths, autodestruct). The
// setters store their value for the next particle update or draw.
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Color.h"

#include <cstddef>

namespace Velto {

namespace {

// VeltoEngine.InternalEmitParticleArguments as the script passes it.
struct ManagedEmitParticleArguments {
    // The fields must stay in this order and with these types; the static_assert below checks the
    // layout the script uses.
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;            // seconds
    ColorRGBAf color;
    float rotation;          // degrees
    float angularVelocity;   // degrees per second
};
// Worked offsets: position 12 bytes and velocity 12 bytes, plus size and energy at 4 each, put
// color at 32; color takes 16, and rotation and angularVelocity take 4 each, for 56 in all.
static_assert(sizeof(ManagedEmitParticleArguments) == 56 && offsetof(ManagedEmitParticleArguments, color) == 32);

// The one key count used both for the array the getter builds and for the length the setter
// demands.
constexpr int kColorAnimationKeys = ParticleAnimator::kColorKeyCount;

// A field of the component stored or read as it is: the handle resolves to
// the component or NullReferenceException is raised.
template<class Target, class Value, void (Target::*kSet)(Value)>
void SetValue(MonoObject* self, Value value)
{
    // The member function is a template argument, so each table entry is a separate free function
    // with the plain internal-call signature; a missing target raises and stores nothing.
    if (Target* const target = ResolveRequiredHandle<Target>(self))
        (target->*kSet)(value);
}

template<class Target, class Value, Value (Target::*kGet)() const>
Value GetValue(MonoObject* self)
{
    const Target* const target = ResolveRequiredHandle<Target>(self);
    // With no target, Value() is returned, which is 0 for the float getters, after the exception
    // has been raised.
    return target != nullptr ? (target->*kGet)() : Value();
}

// ---- ParticleEmitter ----

ScriptingBool ParticleEmitter_get_emit(MonoObject* self)
{
    const ParticleEmitter* const emitter = ResolveRequiredHandle<ParticleEmitter>(self);
    // A missing emitter reads as false as well as raising.
    return emitter != nullptr && emitter->GetEmit() ? 1 : 0;
}

void ParticleEmitter_set_emit(MonoObject* self, ScriptingBool emit)
{
    if (ParticleEmitter* const emitter = ResolveRequiredHandle<ParticleEmitter>(self))
        emitter->SetEmit(emit != 0);
}

ScriptingBool ParticleEmitter_get_useWorldSpace(MonoObject* self)
{
    const ParticleEmitter* const emitter = ResolveRequiredHandle<ParticleEmitter>(self);
    return emitter != nullptr && emitter->GetUseWorldSpace() ? 1 : 0;
}

void ParticleEmitter_set_useWorldSpace(MonoObject* self, ScriptingBool worldSpace)
{
    if (ParticleEmitter* const emitter = ResolveRequiredHandle<ParticleEmitter>(self))
        emitter->SetUseWorldSpace(worldSpace != 0);
}

void ParticleEmitter_Emit3(MonoObject* self, const ManagedEmitParticleArguments& args)
{
    if (ParticleEmitter* const emitter = ResolveRequiredHandle<ParticleEmitter>(self)) {
        // Only the colour is converted, from float RGBA to 32-bit colour; energy in seconds and
        // angles in degrees go through as given.
        emitter->EmitParticle(args.position, args.velocity, args.size, args.energy, ConvertColorToColor32(args.color),
            args.rotation, args.angularVelocity);
    }
}

// ---- ParticleAnimator ----

void ParticleAnimator_INTERNAL_set_force(MonoObject* self, const Vector3f& force)
{
    if (ParticleAnimator* const animator = ResolveRequiredHandle<ParticleAnimator>(self))
        animator->SetForce(force);
}

MonoArray* ParticleAnimator_get_colorAnimation(MonoObject* self)
{
    const ParticleAnimator* const animator = ResolveRequiredHandle<ParticleAnimator>(self);
    if (animator == nullptr)
        return nullptr;
    // A stack buffer of the fixed key count is filled by the animator and then copied into a new
    // managed Color array.
    ColorRGBAf colors[kColorAnimationKeys];
    animator->GetColorAnimation(colors);
    return CreateManagedArrayFromBuffer(colors, kColorAnimationKeys, CommonClasses()->color);
}

// The array is checked before the animator is resolved, so a bad array
// gives the same error on a destroyed animator.
void ParticleAnimator_set_colorAnimation(MonoObject* self, MonoArray* colors)
{
    if (colors == nullptr) {
        RaiseNullExceptionFormatted("%s", "");
        return;
    }
    // A wrong length raises before anything is written, so the animator keeps its current colours.
    if (GetManagedArrayLength(colors) != kColorAnimationKeys) {
        RaiseVeltoException("%s", " Array needs to contain exactly 5 Colors for colorAnimation.");
        return;
    }
    ParticleAnimator* const animator = ResolveRequiredHandle<ParticleAnimator>(self);
    if (animator == nullptr)
        return;
    ColorRGBAf copy[kColorAnimationKeys];
    // Gets a pointer to the first element, taking each element as one ColorRGBAf; the colours are
    // copied into a local buffer, and SetColorAnimation receives that native buffer, not a pointer
    // into the managed array.
    const auto* first = static_cast<const ColorRGBAf*>(GetManagedArrayStart(colors, sizeof(ColorRGBAf)));
    for (int i = 0; i < kColorAnimationKeys; ++i)
        copy[i] = first[i];
    // All the keys are replaced in one call, never one at a time.
    animator->SetColorAnimation(copy);
}

// ---- TrailRenderer ----

ScriptingBool TrailRenderer_get_autodestruct(MonoObject* self)
{
    const TrailRenderer* const trail = ResolveRequiredHandle<TrailRenderer>(self);
    // A missing trail reads as false as well as raising.
    return trail != nullptr && trail->GetAutodestruct() ? 1 : 0;
}

void TrailRenderer_set_autodestruct(MonoObject* self, ScriptingBool autodestruct)
{
    if (TrailRenderer* const trail = ResolveRequiredHandle<TrailRenderer>(self))
        trail->SetAutodestruct(autodestruct != 0);
}

} // namespace

void RegisterParticleBindings()
{
    // Plain float and int fields go through the SetValue and GetValue templates; bools, the force
    // vector, the colour array and Emit3 need their own functions.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.ParticleEmitter::get_emit", &ParticleEmitter_get_emit},
        {"VeltoEngine.ParticleEmitter::set_emit", &ParticleEmitter_set_emit},
        {"VeltoEngine.ParticleEmitter::get_useWorldSpace", &ParticleEmitter_get_useWorldSpace},
        {"VeltoEngine.ParticleEmitter::set_useWorldSpace", &ParticleEmitter_set_useWorldSpace},
        {"VeltoEngine.ParticleEmitter::Emit3", &ParticleEmitter_Emit3},
        {"VeltoEngine.ParticleAnimator::set_sizeGrow",
            &SetValue<ParticleAnimator, float, &ParticleAnimator::SetSizeGrow>},
        {"VeltoEngine.ParticleAnimator::INTERNAL_set_force", &ParticleAnimator_INTERNAL_set_force},
        {"VeltoEngine.ParticleAnimator::set_damping", &SetValue<ParticleAnimator, float, &ParticleAnimator::SetDamping>},
        {"VeltoEngine.ParticleAnimator::get_colorAnimation", &ParticleAnimator_get_colorAnimation},
        {"VeltoEngine.ParticleAnimator::set_colorAnimation", &ParticleAnimator_set_colorAnimation},
        {"VeltoEngine.ParticleRenderer::set_particleRenderMode",
            &SetValue<ParticleRenderer, int32_t, &ParticleRenderer::SetRenderMode>},
        {"VeltoEngine.ParticleRenderer::set_maxParticleSize",
            &SetValue<ParticleRenderer, float, &ParticleRenderer::SetMaxParticleSize>},
        {"VeltoEngine.TrailRenderer::get_time", &GetValue<TrailRenderer, float, &TrailRenderer::GetTime>},
        {"VeltoEngine.TrailRenderer::set_time", &SetValue<TrailRenderer, float, &TrailRenderer::SetTime>},
        {"VeltoEngine.TrailRenderer::get_startWidth", &GetValue<TrailRenderer, float, &TrailRenderer::GetStartWidth>},
        {"VeltoEngine.TrailRenderer::set_startWidth", &SetValue<TrailRenderer, float, &TrailRenderer::SetStartWidth>},
        {"VeltoEngine.TrailRenderer::get_endWidth", &GetValue<TrailRenderer, float, &TrailRenderer::GetEndWidth>},
        {"VeltoEngine.TrailRenderer::set_endWidth", &SetValue<TrailRenderer, float, &TrailRenderer::SetEndWidth>},
        {"VeltoEngine.TrailRenderer::get_autodestruct", &TrailRenderer_get_autodestruct},
        {"VeltoEngine.TrailRenderer::set_autodestruct", &TrailRenderer_set_autodestruct},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
