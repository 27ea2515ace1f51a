/*
 * Declares the animator, the abstract emitter base and its ellipsoid subclass, in that order,
 * through each class's DeclareClass.
 */
#include "Runtime/Filters/Particles/ParticleClasses.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"

namespace Velto {

void RegisterParticleClasses()
{
    ParticleAnimator::DeclareClass();
    ParticleEmitter::DeclareClass();
    EllipsoidParticleEmitter::DeclareClass();
}

} // namespace Velto
