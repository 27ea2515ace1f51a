/*
 * Holds one copy of the hooks record for the process; setting replaces it whole, and getting
 * returns a reference to that copy.
 */
#include "Runtime/Filters/Particles/ParticleSystemHooks.h"

namespace Velto {

namespace {

ParticleSystemHooks g_ParticleSystemHooks;

} // namespace

void SetParticleSystemHooks(const ParticleSystemHooks& hooks)
{
    g_ParticleSystemHooks = hooks;
}

const ParticleSystemHooks& GetParticleSystemHooks()
{
    return g_ParticleSystemHooks;
}

} // namespace Velto
