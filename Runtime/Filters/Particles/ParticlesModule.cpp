/*
 * Declares the three particle classes with the class registry and installs a particles module
 * record whose per-frame entry is ParticleEmitter::UpdateAllParticleSystems.
 */
#include "Runtime/Filters/Particles/ParticlesModule.h"

#include "Runtime/BaseClasses/EngineModules.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"

namespace Velto {

void RegisterParticleClasses()
{
    ParticleAnimator::DeclareClass();
    ParticleEmitter::DeclareClass();
    EllipsoidParticleEmitter::DeclareClass();
}

void InstallParticlesModuleImplementation()
{
    ParticlesModule particles;
    particles.implementation = "particle emitters and animators";
    // UpdateAllParticleSystems is a static member, so its address is an ordinary function pointer
    // that needs no emitter.
    particles.updateAllParticleEmitters = &ParticleEmitter::UpdateAllParticleSystems;
    InstallParticlesModule(particles);
}

} // namespace Velto
