#pragma once
#include "Runtime/Utilities/XorshiftRandom.h"

// The particle system's four global random generators. Every emitter and
// animator draws from the same generators, so the order in which systems are
// updated changes each one's sequence. Main thread only.
namespace Velto {

enum ParticleRandomGenerator : int {
    kParticleRandomForce = 0,      // seed 2: the animators' random force
    kParticleRandomSetup = 1,      // seed 3: a new particle's starting state
    kParticleRandomSpare = 2,      // seed 4: kept in step, no user
    kParticleRandomEmission = 3,   // seed 5: the emitters' rates
    kParticleRandomCount = 4,
};

XorshiftRandom& GetParticleRandom(ParticleRandomGenerator generator);

// Seeds the four generators with 2, 3, 4 and 5 (start-up and every level
// switch), each raised by the run's seed.
void ReseedParticleRandom();
// The run's seed (0 by default): from now on the generators take seed + 2 to
// seed + 5; they are reseeded at once. Set before the engine starts.
void SetParticleRandomSeed(uint32_t seed);

} // namespace Velto
