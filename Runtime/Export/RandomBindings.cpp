// Internal calls of VeltoEngine.Random, all drawing from the script generator.
#include "Runtime/Export/RandomBindings.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Utilities/XorshiftRandom.h"

#include <ctime>

namespace Velto {

namespace {

// Seeded once, during static initialisation, from time(nullptr) truncated to 32 bits, so two
// players started within the same second draw the same sequence.
XorshiftRandom g_ScriptRandom(static_cast<uint32_t>(std::time(nullptr)));

float Random_Range(float min, float max)
{
    return g_ScriptRandom.Range(min, max);
}

// Bounds are passed through unchanged; whether max is included is decided by
// XorshiftRandom::RangeInt.
int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    return g_ScriptRandom.RangeInt(min, max);
}

float Random_get_value()
{
    return g_ScriptRandom.GetFloat();
}

Vector3f Random_get_onUnitSphere()
{
    return RandomPointOnUnitSphere(g_ScriptRandom);
}

Vector3f Random_get_insideUnitSphere()
{
    return RandomPointInsideUnitSphere(g_ScriptRandom);
}

} // namespace

// Hands out the same object the internal calls above draw from, so reseeding it changes the very
// next value a script gets.
XorshiftRandom& GetScriptRandomGenerator()
{
    return g_ScriptRandom;
}

void RegisterRandomBindings()
{
    // Each string must match the managed extern exactly, as Namespace.Class::method, or that call
    // stays unbound.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Random::Range", &Random_Range},
        {"VeltoEngine.Random::RandomRangeInt", &Random_RandomRangeInt},
        {"VeltoEngine.Random::get_value", &Random_get_value},
        {"VeltoEngine.Random::get_onUnitSphere", &Random_get_onUnitSphere},
        {"VeltoEngine.Random::get_insideUnitSphere", &Random_get_insideUnitSphere},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
