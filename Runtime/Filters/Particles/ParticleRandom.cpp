/*
 * Keeps the four particle generators in one array indexed by ParticleRandomGenerator; reseeding
 * gives generator i the seed run seed + 2 + i, so seed 10 gives 12 to 15.
 */
#include "Runtime/Filters/Particles/ParticleRandom.h"

namespace Velto {

namespace {

constexpr uint32_t kFirstSeed = 2;

XorshiftRandom g_ParticleRandom[kParticleRandomCount] = {
    XorshiftRandom(kFirstSeed), XorshiftRandom(kFirstSeed + 1), XorshiftRandom(kFirstSeed + 2),
    XorshiftRandom(kFirstSeed + 3)};
uint32_t g_RunSeed = 0;

} // namespace

XorshiftRandom& GetParticleRandom(ParticleRandomGenerator generator)
{
    return g_ParticleRandom[generator];
}

void ReseedParticleRandom()
{
    // The unsigned sums wrap, so even a run seed near the top of the range gives four different
    // seeds.
    for (int i = 0; i < kParticleRandomCount; ++i)
        g_ParticleRandom[i].Seed(g_RunSeed + kFirstSeed + static_cast<uint32_t>(i));
}

void SetParticleRandomSeed(uint32_t seed)
{
    g_RunSeed = seed;
    ReseedParticleRandom();
}

} // namespace Velto
