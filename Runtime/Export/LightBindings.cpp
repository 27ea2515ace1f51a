// Internal calls of VeltoEngine.Light (type, colour, intensity and range).
#include "Runtime/Camera/Light.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"

namespace Velto {

namespace {

void Light_set_type(MonoObject* self, int32_t type)
{
    // Each setter changes nothing when the handle does not resolve to a Light.
    if (Light* const light = ResolveRequiredHandle<Light>(self))
        light->SetType(type);
}

void Light_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* color)
{
    // The colour arrives by pointer from the managed INTERNAL_ wrapper and is read only once the
    // light has resolved.
    if (Light* const light = ResolveRequiredHandle<Light>(self))
        light->SetColor(*color);
}

float Light_get_intensity(MonoObject* self)
{
    Light* const light = ResolveRequiredHandle<Light>(self);
    // A light that does not resolve reads as intensity 0.
    return light != nullptr ? light->GetIntensity() : 0.0f;
}

void Light_set_intensity(MonoObject* self, float intensity)
{
    if (Light* const light = ResolveRequiredHandle<Light>(self))
        light->SetIntensity(intensity);
}

void Light_set_range(MonoObject* self, float range)
{
    if (Light* const light = ResolveRequiredHandle<Light>(self))
        light->SetRange(range);
}

} // namespace

void RegisterLightBindings()
{
    // Each entry pairs a managed VeltoEngine.Light member with the native function above; all five
    // entries go to RegisterInternalCalls together.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Light::set_type", &Light_set_type},
        {"VeltoEngine.Light::INTERNAL_set_color", &Light_INTERNAL_set_color},
        {"VeltoEngine.Light::get_intensity", &Light_get_intensity},
        {"VeltoEngine.Light::set_intensity", &Light_set_intensity},
        {"VeltoEngine.Light::set_range", &Light_set_range},
    };
    // RegisterInternalCalls receives the whole array.
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
