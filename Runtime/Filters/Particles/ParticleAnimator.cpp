#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Quaternion.h"

#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleAnimator, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(ParticleAnimator)

namespace {

// Due at once: the destruction runs at the next delayed-call pass.
constexpr float kDestroyNow = -100.0f;
// The colour-table position never reaches the last key itself, so that a
// key and the one after it always exist.
constexpr float kColorIndexLimit = 4.0f - 1e-5f;

// The position in the colour table (0 death .. 4 birth) of a particle's
// remaining life. A NaN (an infinite or NaN energy) takes the birth end, so
// the integer part always stays inside the table.
float ColorTablePosition(const Particle& particle)
{
    const float u = particle.energy * 4.0f / particle.startEnergy;
    if (!(u < kColorIndexLimit))
        return kColorIndexLimit;
    return u > 0.0f ? u : 0.0f;
}

// Ages every particle by deltaTime and removes the expired ones: the last
// particle takes a dead one's place and is aged when its turn comes, so the
// survivors keep the order of a single pass. Returns how many are left.
size_t AgeAndRemoveExpired(Particle* data, size_t count, float deltaTime)
{
    size_t i = 0;
    while (i < count) {
        Particle& particle = data[i];
        particle.energy -= deltaTime;
        if (particle.energy <= 0.0f) {
            --count;
            particle = data[count];
            continue;
        }
        ++i;
    }
    return count;
}

// The per-frame factors of one animation step.
struct StepFactors {
    Vector3f turn;
    Vector3f force;
    Vector3f randomForce;
    float damp;
    float grow;
    float deltaTime;
};

#if defined(__SSE2__)

// The particles of a batch draw their random forces together: three numbers
// each, x first, in particle order, as one particle at a time would.
constexpr size_t kRandomBatch = 4;

// Range(-e, e) for each number of a batch, four numbers to a register: the
// axis of number k is k % 3, so the three registers of a batch cycle through
// the axes x y z x, y z x y and z x y z.
struct BoxRangeLanes {
    explicit BoxRangeLanes(const Vector3f& e)
    {
        const float axes[3] = {e.x, e.y, e.z};
        for (int r = 0; r < 3; ++r) {
            alignas(16) float maximum[4];
            alignas(16) float minimum[4];
            for (int lane = 0; lane < 4; ++lane) {
                maximum[lane] = axes[(r * 4 + lane) % 3];
                minimum[lane] = -maximum[lane];
            }
            min[r] = _mm_load_ps(minimum);
            max[r] = _mm_load_ps(maximum);
        }
    }
    __m128 min[3];
    __m128 max[3];
};

// XorshiftRandom four steps at a time. A step is w' = L(w) ^ T(x) with
// L(v) = v ^ (v >> 19) and T(x) = t ^ (t >> 8), t = x ^ (x << 11); the four
// x of the next four steps are the four words of the state, so their T come
// in one go. L is its own inverse (the two v >> 19 cancel and v >> 38 is 0),
// so with C(k) = T(k) ^ L(T(k - 1)) the four numbers are L(w) ^ C(0),
// w ^ C(1), L(w) ^ C(2) ^ C(0) and w ^ C(3) ^ C(1): the generator's own
// numbers, in order, and they are the state after them.
class FourStepRandom {
public:
    explicit FourStepRandom(const XorshiftRandom& random)
    {
        uint32_t state[4];
        random.GetState(state);
        m_State = _mm_setr_epi32(static_cast<int32_t>(state[0]), static_cast<int32_t>(state[1]),
            static_cast<int32_t>(state[2]), static_cast<int32_t>(state[3]));
    }
    // The next four numbers, in lanes 0 to 3.
    __m128i Next()
    {
        __m128i t = _mm_xor_si128(m_State, _mm_slli_epi32(m_State, 11));
        t = _mm_xor_si128(t, _mm_srli_epi32(t, 8));
        const __m128i c = _mm_xor_si128(t, _mm_slli_si128(L(t), 4));
        const __m128i w = _mm_shuffle_epi32(m_State, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i base = _mm_unpacklo_epi32(L(w), w);
        m_State = _mm_xor_si128(base, _mm_xor_si128(c, _mm_slli_si128(c, 8)));
        return m_State;
    }
    void Store(XorshiftRandom& random) const
    {
        alignas(16) uint32_t state[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(state), m_State);
        random.SetState(state);
    }

private:
    static __m128i L(__m128i v) { return _mm_xor_si128(v, _mm_srli_epi32(v, 19)); }

    __m128i m_State;
};

// The random forces of the next kRandomBatch particles, x y z in the first
// three lanes of each: the values RandomPointInsideBox gives, drawn in the
// same order. Kept in registers: a store of single numbers read back as a
// register would stall.
void DrawRandomForces(FourStepRandom& random, const BoxRangeLanes& lanes, __m128 (&out)[kRandomBatch])
{
    // GetFloat and Range of XorshiftRandom, lane by lane.
    const __m128i mantissa = _mm_set1_epi32(0x7FFFFF);
    const __m128 step = _mm_castsi128_ps(_mm_set1_epi32(0x34000001));
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 values[3];
    for (int r = 0; r < 3; ++r) {
        const __m128 u = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(random.Next(), mantissa)), step);
        values[r] = _mm_add_ps(_mm_mul_ps(lanes.min[r], u), _mm_mul_ps(lanes.max[r], _mm_sub_ps(one, u)));
    }
    // Numbers 0-2, 3-5, 6-8 and 9-11 of the batch.
    out[0] = values[0];
    const __m128 second = _mm_shuffle_ps(values[0], values[1], _MM_SHUFFLE(1, 0, 3, 3));
    out[1] = _mm_shuffle_ps(second, second, _MM_SHUFFLE(3, 3, 2, 0));
    out[2] = _mm_shuffle_ps(values[1], values[2], _MM_SHUFFLE(0, 0, 3, 2));
    out[3] = _mm_shuffle_ps(values[2], values[2], _MM_SHUFFLE(3, 3, 2, 1));
}

// The colour of a particle's remaining life between two of the keys (index 0
// death .. 4 birth), the four channels in lanes. A weight of 0..255 times a key difference of -255..255 fits 16-bit
// lanes whose low and high product halves make the exact 32-bit product, and
// the result lies between the two keys, so the saturating packs keep it.
struct ColorKeyLanes {
    explicit ColorKeyLanes(const ColorRGBA32 (&keys)[ParticleAnimator::kColorKeyCount])
    {
        for (int n = 0; n + 1 < ParticleAnimator::kColorKeyCount; ++n) {
            const ColorRGBA32& a = keys[n];
            const ColorRGBA32& b = keys[n + 1];
            from[n] = _mm_setr_epi32(a.r, a.g, a.b, a.a);
            difference[n] = _mm_setr_epi16(static_cast<int16_t>(b.r - a.r), static_cast<int16_t>(b.g - a.g),
                static_cast<int16_t>(b.b - a.b), static_cast<int16_t>(b.a - a.a), 0, 0, 0, 0);
        }
    }
    void Apply(Particle& particle) const
    {
        const float u = ColorTablePosition(particle);
        const int n = static_cast<int>(u);
        const int weight = static_cast<int>((u - static_cast<float>(n)) * 255.0f + 0.5f);
        const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
        const __m128i low = _mm_mullo_epi16(w, difference[n]);
        const __m128i high = _mm_mulhi_epi16(w, difference[n]);
        const __m128i channels = _mm_add_epi32(from[n], _mm_srai_epi32(_mm_unpacklo_epi16(low, high), 8));
        const __m128i words = _mm_packs_epi32(channels, channels);
        particle.color = std::bit_cast<ColorRGBA32>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
    __m128i from[ParticleAnimator::kColorKeyCount - 1];
    __m128i difference[ParticleAnimator::kColorKeyCount - 1];
};

// The velocity, position and bounds step of one particle, x y z in the
// lanes of one register: the same operations as the scalar step, lane by lane.
struct VectorStep {
    explicit VectorStep(const StepFactors& factors)
        : damp(_mm_set1_ps(factors.damp))
        , force(_mm_setr_ps(factors.force.x, factors.force.y, factors.force.z, 0.0f))
        , turnYZX(_mm_setr_ps(factors.turn.y, factors.turn.z, factors.turn.x, 0.0f))
        , turnZXY(_mm_setr_ps(factors.turn.z, factors.turn.x, factors.turn.y, 0.0f))
        , deltaTime(_mm_set1_ps(factors.deltaTime))
        , grow(_mm_set1_ps(factors.grow))
    {
    }

    // randomForce holds x y z in its first three lanes; the fourth lane of
    // every register is a don't-care. Steps the size too: it shares the
    // velocity's register.
    void Apply(Particle& particle, __m128 randomForce, __m128& minimum, __m128& maximum) const
    {
        float* const position = &particle.position.x;
        float* const velocity = &particle.velocity.x;
        // position x y z | velocity.x and velocity x y z | size.
        const __m128 p = _mm_loadu_ps(position);
        const __m128 velocitySize = _mm_loadu_ps(velocity);
        const __m128 grown = _mm_mul_ps(velocitySize, grow);   // the size in lane 3
        __m128 v = _mm_add_ps(_mm_mul_ps(velocitySize, damp), force);
        v = _mm_add_ps(v, randomForce);
        // Cross(turn, v): turn.yzx * v.zxy - turn.zxy * v.yzx.
        const __m128 vZXY = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 vYZX = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
        v = _mm_add_ps(v, _mm_sub_ps(_mm_mul_ps(turnYZX, vZXY), _mm_mul_ps(turnZXY, vYZX)));
        const __m128 moved = _mm_add_ps(p, _mm_mul_ps(v, deltaTime));
        minimum = _mm_min_ps(moved, minimum);   // ComponentMin: the point where it is smaller
        maximum = _mm_max_ps(moved, maximum);   // ComponentMax: the point where it is larger
        // Position first (its fourth lane lands on velocity.x), then the
        // velocity with the grown size after it, which puts velocity.x right.
        _mm_storeu_ps(position, moved);
        const __m128 zSize = _mm_shuffle_ps(v, grown, _MM_SHUFFLE(3, 3, 2, 2));
        _mm_storeu_ps(velocity, _mm_shuffle_ps(v, zSize, _MM_SHUFFLE(2, 0, 1, 0)));
    }

    __m128 damp, force, turnYZX, turnZXY, deltaTime, grow;
};

#else

// The colour of a particle's remaining life between two of the keys (index 0
// death .. 4 birth).
void ApplyColorKeys(Particle& particle, const ColorRGBA32 (&keys)[ParticleAnimator::kColorKeyCount])
{
    const float u = ColorTablePosition(particle);
    const int n = static_cast<int>(u);
    const int weight = static_cast<int>((u - static_cast<float>(n)) * 255.0f + 0.5f);
    particle.color = LerpColorRGBA32(keys[n], keys[n + 1], weight);
}

#endif

} // namespace

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(m_ColorAnimation[0], "colorAnimation[0]", 0x800);
    transfer.Transfer(m_ColorAnimation[1], "colorAnimation[1]", 0x800);
    transfer.Transfer(m_ColorAnimation[2], "colorAnimation[2]", 0x800);
    transfer.Transfer(m_ColorAnimation[3], "colorAnimation[3]", 0x800);
    transfer.Transfer(m_ColorAnimation[4], "colorAnimation[4]", 0x800);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", 0x800);
    transfer.Transfer(m_RndForce, "rndForce", 0x800);
    transfer.Transfer(m_Force, "force", 0x800);
    transfer.Transfer(m_Damping, "damping", 0x800);
    transfer.Transfer(m_StopSimulation, "stopSimulation", 0x1);
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if constexpr (TransferFunction::kIsReading)
        SetAutodestruct(autodestruct);
}

void ParticleAnimator::SetAutodestruct(bool autodestruct)
{
    if (!autodestruct)
        m_Autodestruct = kAutodestructOff;
    else if (m_Autodestruct == kAutodestructOff)
        m_Autodestruct = kAutodestructArmed;
}

bool ParticleAnimator::ShouldAutodestruct(const ParticleEmitterInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsWorldPlaying())
        return false;
    if (m_Autodestruct == kAutodestructHadParticles)
        return true;
    return info.hadEverEmitted && !info.emitOn;
}

void ParticleAnimator::UpdateAnimator(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime)
{
    if (particles.empty()) {
        // Repeats every frame until the game object is gone.
        if (ShouldAutodestruct(info)) {
            if (GameObject* const gameObject = GetGameObjectPtr())
                GetParticleSystemServices().ScheduleDestroy(*gameObject, kDestroyNow);
        }
        return;
    }
    if (m_Autodestruct == kAutodestructArmed)
        m_Autodestruct = kAutodestructHadParticles;
    if (m_StopSimulation)
        return;
    info.bounds.Init();
    AnimateParticles(particles, info, deltaTime);
    // A sum, not a product: the renderer only pads its bounds with it.
    info.maxParticleSizeWithGrowth = info.maxParticleSize + std::pow(1.0f + m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::AnimateParticles(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime)
{
    Transform* const transform = GetTransformPtr();
    const Quaternionf rotation = transform != nullptr ? transform->ComputeWorldRotation() : Quaternionf::identity;
    const Vector3f axis = info.worldSpace
                              ? m_WorldRotationAxis + RotateVectorByQuat(rotation, m_LocalRotationAxis)
                              : m_LocalRotationAxis + RotateVectorByQuat(Conjugate(rotation), m_WorldRotationAxis);
    const Vector3f turn = axis * deltaTime;
    const float damp = std::pow(m_Damping, deltaTime);
    const Vector3f force = m_Force * deltaTime;
    const Vector3f randomForce = m_RndForce * deltaTime;
    const float grow = std::pow(1.0f + m_SizeGrow, deltaTime);
    // Reversed: index 4 is birth, 0 death.
    const ColorRGBA32 keys[kColorKeyCount] = {
        m_ColorAnimation[4], m_ColorAnimation[3], m_ColorAnimation[2], m_ColorAnimation[1], m_ColorAnimation[0]};
    XorshiftRandom& sharedRandom = GetParticleRandom(kParticleRandomForce);

    // The generator, the bounds and the settings are worked on in locals and
    // stored once: each particle's colour is written byte by byte, and a byte
    // store may alias anything, so members would be reloaded every particle.
    XorshiftRandom random = sharedRandom;
    BoundsMinMax bounds = info.bounds;
    const bool animateColor = m_DoesAnimateColor;
    const StepFactors factors{turn, force, randomForce, damp, grow, deltaTime};
    Particle* const data = particles.data();
    // The expired particles go first; the survivors then draw their random
    // forces in the order a single pass would.
    const size_t count = AgeAndRemoveExpired(data, particles.size(), deltaTime);
#if defined(__SSE2__)
    const BoxRangeLanes rangeLanes(factors.randomForce);
    const VectorStep vectorStep(factors);
    __m128 minimum = _mm_setr_ps(bounds.m_Min.x, bounds.m_Min.y, bounds.m_Min.z, 0.0f);
    __m128 maximum = _mm_setr_ps(bounds.m_Max.x, bounds.m_Max.y, bounds.m_Max.z, 0.0f);
    const ColorKeyLanes colorLanes(keys);
    const auto stepOne = [&](Particle& particle, __m128 randomForce) {
        if (animateColor)
            colorLanes.Apply(particle);
        particle.rotation += particle.angularVelocity * deltaTime;
        vectorStep.Apply(particle, randomForce, minimum, maximum);
    };
    size_t i = 0;
    __m128 randomForces[kRandomBatch];
    FourStepRandom fourStep(random);
    for (; i + kRandomBatch <= count; i += kRandomBatch) {
        DrawRandomForces(fourStep, rangeLanes, randomForces);
        for (size_t k = 0; k < kRandomBatch; ++k)
            stepOne(data[i + k], randomForces[k]);
    }
    fourStep.Store(random);
    for (; i < count; ++i) {
        const Vector3f randomForce = RandomPointInsideBox(random, factors.randomForce);
        stepOne(data[i], _mm_setr_ps(randomForce.x, randomForce.y, randomForce.z, 0.0f));
    }
    alignas(16) float corners[8];
    _mm_store_ps(corners, minimum);
    _mm_store_ps(corners + 4, maximum);
    bounds.m_Min = Vector3f(corners[0], corners[1], corners[2]);
    bounds.m_Max = Vector3f(corners[4], corners[5], corners[6]);
#else
    for (size_t i = 0; i < count; ++i) {
        Particle& particle = data[i];
        if (animateColor)
            ApplyColorKeys(particle, keys);
        particle.velocity = particle.velocity * factors.damp + factors.force;
        particle.velocity += RandomPointInsideBox(random, factors.randomForce);
        particle.velocity += Cross(factors.turn, particle.velocity);
        particle.position += particle.velocity * deltaTime;
        particle.size *= factors.grow;
        bounds.EncapsulatePoint(particle.position);
        particle.rotation += particle.angularVelocity * deltaTime;
    }
#endif
    particles.resize(count);
    info.bounds = bounds;
    sharedRandom = random;
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf* outColors) const
{
    for (int i = 0; i < kColorKeyCount; ++i)
        outColors[i] = ConvertColor32ToColor(m_ColorAnimation[i]);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors)
{
    for (int i = 0; i < kColorKeyCount; ++i)
        m_ColorAnimation[i] = ConvertColorToColor32(colors[i]);
}

} // namespace Velto
