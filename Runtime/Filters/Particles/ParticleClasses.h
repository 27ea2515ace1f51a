#pragma once

namespace Velto {

// Registers the emitter and animator classes with the class registry.
void RegisterParticleClasses();

} // namespace Velto
