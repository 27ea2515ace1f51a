#include "Runtime/Filters/Particles/ParticleRandom.h"

namespace Velto {

namespace {

constexpr uint32_t kFirstSeed = 2;

XorshiftRandom g_ParticleRandom[kParticleRandomCount] = {
    XorshiftRandom(kFirstSeed), XorshiftRandom(kFirstSeed + 1), XorshiftRandom(kFirstSeed + 2),
    XorshiftRandom(kFirstSeed + 3)};

} // namespace

XorshiftRandom& GetParticleRandom(ParticleRandomGenerator generator)
{
    return g_ParticleRandom[generator];
}

void ReseedParticleRandom()
{
    for (int i = 0; i < kParticleRandomCount; ++i)
        g_ParticleRandom[i].Seed(kFirstSeed + static_cast<uint32_t>(i));
}

} // namespace Velto
