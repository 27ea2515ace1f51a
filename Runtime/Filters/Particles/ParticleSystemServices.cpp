/*
 * Get, install and the null test all go to one InstalledImplementation holder, which answers with
 * NullParticleSystemServices while nothing is installed.
 */
#include "Runtime/Filters/Particles/ParticleSystemServices.h"

#include "Runtime/Filters/Particles/NullParticleSystemServices.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

// constinit makes this constant-initialized, so calls made during other files' dynamic
// initialization already find the holder set up.
constinit InstalledImplementation<ParticleSystemServices, NullParticleSystemServices> g_ParticleSystemServices;

} // namespace

ParticleSystemServices& GetParticleSystemServices()
{
    return g_ParticleSystemServices.Get();
}

void SetParticleSystemServices(ParticleSystemServices* services)
{
    g_ParticleSystemServices.Install(services);
}

bool IsNullParticleSystemServicesInstalled()
{
    return g_ParticleSystemServices.IsNull();
}

} // namespace Velto
