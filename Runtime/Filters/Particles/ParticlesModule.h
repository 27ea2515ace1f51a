#pragma once

namespace Velto {

// Registers the emitter and animator classes with the class registry.
void RegisterParticleClasses();

// Installs the particles module (the per-frame update of every emitter and
// the generators' re-seeding at a level switch). Start-up, main thread.
void InstallParticlesModuleImplementation();

} // namespace Velto
