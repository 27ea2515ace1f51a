#include "Runtime/Filters/Particles/ParticlesModule.h"

#include "Runtime/BaseClasses/EngineModules.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"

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
    particles.updateAllParticleEmitters = &ParticleEmitter::UpdateAllParticleSystems;
    particles.reseedParticleRandom = &ReseedParticleRandom;
    InstallParticlesModule(particles);
}

} // namespace Velto
