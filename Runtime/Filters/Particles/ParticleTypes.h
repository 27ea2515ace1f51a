#pragma once
#include "Runtime/Utilities/BoundsMinMax.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <type_traits>

namespace Velto {

// An emitter never holds more particles than this.
inline constexpr int kMaxParticleCount = 16250;

// One simulated particle: a plain record in its emitter's array. Position and
// velocity are in world space, or in the emitter's local space when the
// emitter does not simulate in world space.
struct Particle {
    Vector3f position;
    Vector3f velocity;       // units per second
    float size;              // edge length of the quad, world units
    float rotation;          // radians
    float angularVelocity;   // radians per second
    float energy;            // remaining life, seconds; the particle dies at 0
    float startEnergy;       // energy at birth (colour and texture-sheet animation)
    ColorRGBA32 color;
};

static_assert(sizeof(Particle) == 48 && std::is_trivially_copyable_v<Particle>);

// What an emitter shares with its animator and renderer each frame (not
// serialized).
struct ParticleEmitterInfo {
    // Of the particle positions; emission grows it, the animator rebuilds it.
    BoundsMinMax bounds{Vector3f::infinityVec, -Vector3f::infinityVec};
    float maxParticleSize = 0.0f;
    // Starts each frame as maxParticleSize; the animator adds its growth. The
    // renderer pads its bounds with it.
    float maxParticleSizeWithGrowth = 0.0f;
    float maxEnergy = 0.0f;   // clamped to 0..1e20
    bool worldSpace = true;
    // Set in any frame with emission on; cleared when the emitter is deactivated.
    bool hadEverEmitted = false;
    bool emitOn = false;   // emission this frame
};

// An energy clamped to 0..1e20 (NaN gives 0).
float ClampParticleEnergy(float energy);

} // namespace Velto
