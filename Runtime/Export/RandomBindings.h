#pragma once

namespace Velto {

class XorshiftRandom;

// The generator behind VeltoEngine.Random: seeded once from the calendar time
// in seconds before any script runs and never reseeded by the engine. Scripts
// cannot reach its seed or state; tests reseed it to get a known sequence.
// Main thread only.
XorshiftRandom& GetScriptRandomGenerator();

} // namespace Velto
