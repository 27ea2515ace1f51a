/*
 * Turns the particles of the object's ParticleEmitter into quads already in camera space, writes
 * them into the device's dynamic vertex buffer and draws them with an identity view matrix. Render
 * fills a ParticleQuadParams (particle-to-camera matrix, scaled camera velocity, billboard axes,
 * depth-dependent size cap, sheet frames), sorts the emitter's list for sorted billboards, and
 * BuildQuads picks a corner shape by mode. With SSE2 most shapes have register forms; otherwise
 * the scalar shapes write directly. Bounds are the emitter's bounds, stretched along velocity in
 * Stretch mode and padded by the largest particle. RebuildUVFrames, run on ActivateAfterLoad,
 * supplies the frames.
 */
#include "Runtime/Camera/ParticleRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/VertexUtility.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/SimdMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleRenderer, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(ParticleRenderer)

namespace {

// Half the diagonal of a unit square: a square quad of side s, turned any way about its centre,
// reaches no further than s times this. Bounds are padded with it, and axis-aligned quads take
// their size cap at a depth shifted by it.
constexpr float kHalfDiagonal = 0.70710677f;
// A squared speed at or below this counts as still: StretchLength gives 0, ComputeBounds adds no
// tail, and ForwardStretch falls back to the x direction when its projected length squared is
// below it.
constexpr float kMinSquaredSpeed = 1e-5f;
// Render reserves its chunk with this mask, and WriteQuad and WriteQuadLanes each fill exactly
// these four fields per vertex.
constexpr uint32_t kQuadChannelMask = 0xF;   // position, normal, colour, uv0
// The frames played over a life are kept below this, so that a frame index
// always converts to an integer.
constexpr double kMaxTotalFrames = 2147483647.0;
// Quads are built in camera space facing the viewer, so every vertex gets this same +z normal.
constexpr Vector3f kQuadNormal{0.0f, 0.0f, 1.0f};
// The uv rectangle used when the sheet has a single tile and RebuildUVFrames leaves no frames.
constexpr Rectf kWholeTexture{0.0f, 0.0f, 1.0f, 1.0f};

// The sheet frame of a particle's age. A NaN life fraction (infinite or NaN
// energy) counts as birth, so the index is always defined.
const Rectf& FrameOf(const Particle& particle, const ParticleQuadParams& params)
{
    // An empty list means the single-tile sheet, drawn with the full texture.
    if (params.frames.empty())
        return kWholeTexture;
    const float ratio = particle.energy / particle.startEnergy;
    // t is the remaining life in [0, 1]: energy at or above startEnergy gives 1, and spent or
    // negative energy gives 0.
    const float t = ratio > 0.0f ? std::min(ratio, 1.0f) : (ratio <= 0.0f ? 0.0f : 1.0f);
    // Example: 4 frames at 2 cycles give totalFrames 8; a particle with a quarter of its energy
    // left has t 0.25, played 6 and frame 6 % 4 = 2. At death t is 0 and played is 8, which wraps
    // to frame 0.
    const float played = (1.0f - t) * static_cast<float>(params.totalFrames);
    const uint64_t frame = static_cast<uint64_t>(played) % params.frames.size();
    return params.frames[frame];
}

float MaxSizeAt(const ParticleQuadParams& params, float depth)
{
    // Render sets only the constant for orthographic cameras. For perspective ones it sets only
    // the slope, which is negative, so the cap is positive where camera-space z is negative and
    // grows with distance.
    return params.maxSizeConstant + params.maxSizeSlope * depth;
}

// The four camera-space corners of one particle for a shape.
struct Billboard {
    static void Corners(const Particle& particle, const ParticleQuadParams& params, Vector3f (&out)[4])
    {
        // The quad is a square in the camera's xy plane around the projected centre, with side
        // min(size, cap). Example: size 1 with a cap of 0.4 gives h 0.2, and the corners sit 0.2
        // off in x and y.
        const Vector3f p = params.particleToCamera.MultiplyPoint3(particle.position);
        const float h = std::min(particle.size, MaxSizeAt(params, p.z)) * 0.5f;
        out[0] = Vector3f(p.x - h, p.y + h, p.z);
        out[1] = Vector3f(p.x + h, p.y + h, p.z);
        out[2] = Vector3f(p.x + h, p.y - h, p.z);
        out[3] = Vector3f(p.x - h, p.y - h, p.z);
    }
};

struct RotatedBillboard {
    static void Corners(const Particle& particle, const ParticleQuadParams& params, Vector3f (&out)[4])
    {
        const Vector3f p = params.particleToCamera.MultiplyPoint3(particle.position);
        const float h = std::min(particle.size, MaxSizeAt(params, p.z)) * 0.5f;
        // a and b turn the half-size by the rotation in radians. At rotation 0, a is h and b is 0,
        // so the corners equal Billboard's in the same order.
        const float a = h * std::cos(particle.rotation);
        const float b = h * std::sin(particle.rotation);
        out[0] = Vector3f(p.x - a + b, p.y + b + a, p.z);
        out[1] = Vector3f(p.x + a + b, p.y - b + a, p.z);
        out[2] = Vector3f(p.x + a - b, p.y - b - a, p.z);
        out[3] = Vector3f(p.x - a - b, p.y + b - a, p.z);
    }
};

struct AxisAligned {
    static void Corners(const Particle& particle, const ParticleQuadParams& params, Vector3f (&out)[4])
    {
        const Matrix4x4f& m = params.particleToCamera;
        const Vector3f& position = particle.position;
        // The cap is taken at the centre's depth shifted by the largest reach of a quad of this
        // size, since the corners do not exist yet.
        const float depth = m.MultiplyPoint3(position).z + kHalfDiagonal * particle.size;
        const float h = std::min(particle.size, MaxSizeAt(params, depth)) * 0.5f;
        // The corners are built in particle space along params.right and params.up and then each
        // is carried to camera space, so the quad keeps those axes instead of facing the camera.
        const Vector3f r = params.right * h;
        const Vector3f u = params.up * h;
        out[0] = m.MultiplyPoint3(position - r + u);
        out[1] = m.MultiplyPoint3(position + r + u);
        out[2] = m.MultiplyPoint3(position + r - u);
        out[3] = m.MultiplyPoint3(position - r - u);
    }
};

struct RotatedAxisAligned {
    static void Corners(const Particle& particle, const ParticleQuadParams& params, Vector3f (&out)[4])
    {
        const Matrix4x4f& m = params.particleToCamera;
        const Vector3f& position = particle.position;
        const float h = std::min(particle.size, MaxSizeAt(params, m.MultiplyPoint3(position).z)) * 0.5f;
        const float c = std::cos(particle.rotation);
        const float s = std::sin(particle.rotation);
        const Vector3f& right = params.right;
        const Vector3f& up = params.up;
        // The corners lie on the two axes turned by the rotation, at distance h from the centre,
        // so h is half the quad's diagonal. At rotation 0 they are centre ± right·h and centre ±
        // up·h.
        out[0] = m.MultiplyPoint3(position + (right * c + up * s) * h);
        out[1] = m.MultiplyPoint3(position + (up * c - right * s) * h);
        out[2] = m.MultiplyPoint3(position - (right * c + up * s) * h);
        out[3] = m.MultiplyPoint3(position + (right * s - up * c) * h);
    }
};

// The stretch length along the velocity relative to the camera.
float StretchLength(const Particle& particle, const ParticleQuadParams& params, const Vector3f& velocity)
{
    const float speedSquared = SqrMagnitude(velocity);
    if (speedSquared <= kMinSquaredSpeed)
        return 0.0f;
    // Multiplied back by the speed, the streak is velocityScale·speed + lengthScale·size long.
    // Example: velocityScale 0, lengthScale 2, size 0.5 and speed 4 give length 0.25, so the end
    // sits 1 unit from the particle at any speed.
    return params.velocityScale + params.lengthScale * particle.size * InvSqrtOrZero(speedSquared);
}

struct Stretch {
    static void Corners(const Particle& particle, const ParticleQuadParams& params, Vector3f (&out)[4])
    {
        const Matrix4x4f& m = params.particleToCamera;
        // The velocity is taken relative to the camera's scaled velocity; with a camera velocity
        // scale of 0 it is the particle's own velocity.
        const Vector3f velocity = particle.velocity - params.cameraVelocity;
        const float length = StretchLength(particle, params, velocity);
        const Vector3f head = m.MultiplyPoint3(particle.position);
        // The tail trails the particle against its relative velocity, and the size cap is read at
        // the tail's depth.
        const Vector3f tail = m.MultiplyPoint3(particle.position - velocity * length);
        const float h = std::min(particle.size, MaxSizeAt(params, tail.z)) * 0.5f;
        const Vector3f d = head - tail;
        // (ox, oy) is the xy of cross(head, head - tail): it is perpendicular to the streak as
        // seen from the camera's origin, so the width faces the viewer, and scale brings it to
        // length h. A still particle has its tail on its head, so the offset is 0 and all four
        // corners meet in one point.
        float ox = head.y * d.z - head.z * d.y;
        float oy = head.z * d.x - head.x * d.z;
        const float scale = h * InvSqrtOrZero(ox * ox + oy * oy);
        ox *= scale;
        oy *= scale;
        out[0] = Vector3f(head.x + ox, head.y + oy, head.z);
        out[1] = Vector3f(tail.x + ox, tail.y + oy, tail.z);
        out[2] = Vector3f(tail.x - ox, tail.y - oy, tail.z);
        out[3] = Vector3f(head.x - ox, head.y - oy, head.z);
    }
};

struct ForwardStretch {
    static void Corners(const Particle& particle, const ParticleQuadParams& params, Vector3f (&out)[4])
    {
        const Matrix4x4f& m = params.particleToCamera;
        const Vector3f velocity = particle.velocity - params.cameraVelocity;
        const float length = StretchLength(particle, params, velocity);
        const Vector3f head = m.MultiplyPoint3(particle.position);
        // The quad runs from the particle forwards to far, the opposite way to Stretch.
        const Vector3f far = m.MultiplyPoint3(particle.position + velocity * length);
        float dx = far.x - head.x;
        float dy = far.y - head.y;
        // A screen direction this short cannot be trusted, so +x is used instead, which puts the
        // width offset along y.
        if (dx * dx + dy * dy < kMinSquaredSpeed) {
            dx = 1.0f;
            dy = 0.0f;
        }
        const float h = std::min(particle.size, MaxSizeAt(params, far.z)) * 0.5f;
        const float scale = h * InvSqrtOrZero(dx * dx + dy * dy);
        // The width offset is the screen direction given a quarter turn, (-dy, dx), and scaled to
        // h.
        const float ox = -dy * scale;
        const float oy = dx * scale;
        out[0] = Vector3f(head.x + ox, head.y + oy, head.z);
        out[1] = Vector3f(far.x + ox, far.y + oy, far.z);
        out[2] = Vector3f(far.x - ox, far.y - oy, far.z);
        out[3] = Vector3f(head.x - ox, head.y - oy, head.z);
    }
};

#if defined(__SSE2__)

// ---- Quads a register at a time ----
// The corners are worked on with x y z in the first three lanes of a register
// (the fourth is a don't-care), with the same operations in the same order as
// the shapes above, lane by lane, so every vertex gets the same bits.

// The per-particle steps below are inlined into the loop of their shape: as
// calls they would pass the four corners through memory.
#define VELTO_QUAD_INLINE inline __attribute__((always_inline))

// Lanes x and y kept, z and w cleared; -0 in lanes z and w. Adding
// (h, h, -0, -0) or subtracting (h, h, 0, 0) leaves z exactly as it is.
inline __m128 KeepXY(__m128 v)
{
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0)));
}
inline __m128 WithNegativeZeroZW(__m128 xy)
{
    return _mm_or_ps(xy, _mm_castsi128_ps(_mm_setr_epi32(0, 0, INT32_MIN, INT32_MIN)));
}

inline float LaneZ(__m128 v)
{
    // Broadcasts lane z and reads it back from lane 0.
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)));
}

// The scalar shapes, their corners moved into registers.
template<class Shape>
struct ScalarCorners {
    // Shapes without a register form, which are the rotated ones, run their scalar corners and
    // then load them with w set to 0.
    explicit ScalarCorners(const ParticleQuadParams& params) : m_Params(params) {}
    VELTO_QUAD_INLINE void Corners(const Particle& particle, __m128 (&out)[4]) const
    {
        Vector3f corners[4];
        Shape::Corners(particle, m_Params, corners);
        for (int i = 0; i < 4; ++i)
            out[i] = _mm_setr_ps(corners[i].x, corners[i].y, corners[i].z, 0.0f);
    }
    const ParticleQuadParams& m_Params;
};

struct SimdBillboard {
    explicit SimdBillboard(const ParticleQuadParams& params)
        : m_Matrix(params.particleToCamera), m_MaxSizeConstant(params.maxSizeConstant),
          m_MaxSizeSlope(params.maxSizeSlope)
    {
    }
    VELTO_QUAD_INLINE void Corners(const Particle& particle, __m128 (&out)[4]) const
    {
        const __m128 p = m_Matrix.Point(&particle.position.x);
        // plus below is (x+h, y+h, z) and minus is (x-h, y-h, z), with the cap read from the
        // transformed point's z.
        const float h = std::min(particle.size, m_MaxSizeConstant + m_MaxSizeSlope * LaneZ(p)) * 0.5f;
        const __m128 offset = KeepXY(_mm_set1_ps(h));
        const __m128 plus = _mm_add_ps(p, WithNegativeZeroZW(offset));
        const __m128 minus = _mm_sub_ps(p, offset);
        // _mm_move_ss takes lane x from its second argument. So out[0] is (x-h, y+h), the top-left
        // corner, and out[2] is (x+h, y-h), the bottom-right one, in Billboard's order.
        out[0] = _mm_move_ss(plus, minus);
        out[1] = plus;
        out[2] = _mm_move_ss(minus, plus);
        out[3] = minus;
    }
    SimdMatrix m_Matrix;
    float m_MaxSizeConstant, m_MaxSizeSlope;
};

struct SimdAxisAligned {
    explicit SimdAxisAligned(const ParticleQuadParams& params)
        : m_Params(params), m_Matrix(params.particleToCamera),
          m_Right(_mm_setr_ps(params.right.x, params.right.y, params.right.z, 0.0f)),
          m_Up(_mm_setr_ps(params.up.x, params.up.y, params.up.z, 0.0f))
    {
    }
    VELTO_QUAD_INLINE void Corners(const Particle& particle, __m128 (&out)[4]) const
    {
        // The depth is computed in scalar with MultiplyPoint3, exactly as AxisAligned does it, so
        // h and every corner built from it match.
        const float depth = m_Params.particleToCamera.MultiplyPoint3(particle.position).z + kHalfDiagonal * particle.size;
        const __m128 h = _mm_set1_ps(std::min(particle.size, MaxSizeAt(m_Params, depth)) * 0.5f);
        const __m128 r = _mm_mul_ps(m_Right, h);
        const __m128 u = _mm_mul_ps(m_Up, h);
        const __m128 position = _mm_loadu_ps(&particle.position.x);
        // left and right are formed first, so each corner is (position ∓ r) ± u. That is the
        // evaluation order of AxisAligned's position - r + u, which float rounding needs for equal
        // results.
        const __m128 left = _mm_sub_ps(position, r);
        const __m128 right = _mm_add_ps(position, r);
        out[0] = m_Matrix.Point(_mm_add_ps(left, u));
        out[1] = m_Matrix.Point(_mm_add_ps(right, u));
        out[2] = m_Matrix.Point(_mm_sub_ps(right, u));
        out[3] = m_Matrix.Point(_mm_sub_ps(left, u));
    }
    const ParticleQuadParams& m_Params;
    SimdMatrix m_Matrix;
    __m128 m_Right, m_Up;
};

// The uv of the four corners of a frame, two corners to a register.
struct QuadUVs {
    explicit QuadUVs(const Rectf& frame)
    {
        const float uMin = frame.x, uMax = frame.x + frame.width;
        const float vMin = frame.y, vMax = frame.y + frame.height;
        // Each register holds two (u, v) pairs: first holds top-left then top-right, and second
        // holds bottom-right then bottom-left. WriteQuadLanes reaches the high pair with
        // _mm_movehl_ps. Example: frame (0.5, 0, 0.5, 0.5) gives top-left (0.5, 0.5) and
        // bottom-right (1, 0).
        first = _mm_setr_ps(uMin, vMax, uMax, vMax);
        second = _mm_setr_ps(uMax, vMin, uMin, vMin);
    }
    __m128 first, second;
};

// Writes four vertices and moves on. Corners run top-left, top-right,
// bottom-right, bottom-left of the frame rectangle. Per vertex the position (its fourth
// lane is overwritten by the next store), then the normal and colour as one
// register, then the uv.
VELTO_QUAD_INLINE void WriteVertexLanes(ParticleVertex* out, __m128 position, __m128 normalColor, __m128 uv)
{
    float* const vertex = &out->position.x;
    // The stores run in this order because the position store spills its fourth lane onto the
    // normal's x. The normal-colour store then overwrites it; in the reverse order that junk would
    // remain. The uv store writes only two floats.
    _mm_storeu_ps(vertex, position);
    _mm_storeu_ps(vertex + 3, normalColor);
    _mm_storel_pi(reinterpret_cast<__m64*>(vertex + 7), uv);
}

VELTO_QUAD_INLINE void WriteQuadLanes(ParticleVertex*& out, const __m128 (&corners)[4], const ColorRGBA32& color,
    const QuadUVs& uvs)
{
    // Lanes x y z hold the normal. A 12-byte shift moves the colour's 32 bits into lane w, where
    // the normal has 0, so the OR merges them.
    const __m128 normalColor = _mm_or_ps(_mm_setr_ps(kQuadNormal.x, kQuadNormal.y, kQuadNormal.z, 0.0f),
        _mm_castsi128_ps(_mm_slli_si128(_mm_cvtsi32_si128(std::bit_cast<int32_t>(color)), 12)));
    WriteVertexLanes(out, corners[0], normalColor, uvs.first);
    WriteVertexLanes(out + 1, corners[1], normalColor, _mm_movehl_ps(uvs.first, uvs.first));
    WriteVertexLanes(out + 2, corners[2], normalColor, uvs.second);
    WriteVertexLanes(out + 3, corners[3], normalColor, _mm_movehl_ps(uvs.second, uvs.second));
    // out advances by one quad, so consecutive calls fill the chunk without gaps.
    out += 4;
}

// InvSqrtOrZero lane by lane: 1 / sqrt(x), or x itself where it is 0.
inline __m128 InvSqrtOrZeroLanes(__m128 x)
{
    // Where x is 0 the division gives infinity, and the mask discards it in favour of x; the other
    // lanes keep 1/sqrt(x).
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(x));
    const __m128 isZero = _mm_cmpeq_ps(x, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(isZero, x), _mm_andnot_ps(isZero, inverse));
}

// Both stretched shapes in two halves around each of their two inverse square
// roots (of the speed, then of the quad's width), so that a run of particles
// can take them four at a time: the camera-space ends of the quad with the
// offset across it before it is scaled, and then the corners. kForwards:
// ForwardStretch (from the particle forwards along its velocity), else
// Stretch (backwards).
template<bool kForwards>
struct SimdStretchShape {
    // What the first half leaves for the second.
    struct Across {
        __m128 head, end;
        __m128 offset;   // x y: Stretch's ox oy, ForwardStretch's dx dy
        float halfSize;
        float widthSquared;   // its inverse square root scales the offset
    };

    explicit SimdStretchShape(const ParticleQuadParams& params)
        : m_Matrix(params.particleToCamera), m_CameraVelocity(params.cameraVelocity),
          m_CameraVelocityLanes(_mm_setr_ps(params.cameraVelocity.x, params.cameraVelocity.y,
              params.cameraVelocity.z, 0.0f)),
          m_LengthScale(params.lengthScale), m_VelocityScale(params.velocityScale),
          m_MaxSizeConstant(params.maxSizeConstant), m_MaxSizeSlope(params.maxSizeSlope)
    {
    }

    // The squared speed relative to the camera, whose inverse square root the
    // length takes.
    VELTO_QUAD_INLINE float SpeedSquared(const Particle& particle) const
    {
        // Computed in scalar with SqrMagnitude, so it is the same value that StretchLength
        // squares.
        return SqrMagnitude(particle.velocity - m_CameraVelocity);
    }
    // StretchLength from the squared speed and its InvSqrtOrZero, lane by lane.
    VELTO_QUAD_INLINE __m128 Lengths(__m128 speedSquared, __m128 inverse, __m128 sizes) const
    {
        // The sum is velocityScale + (lengthScale·size)·inverse, the grouping StretchLength uses.
        // Still lanes are then cleared to 0, as StretchLength's early return does.
        const __m128 length = _mm_add_ps(_mm_set1_ps(m_VelocityScale),
            _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(m_LengthScale), sizes), inverse));
        const __m128 still = _mm_cmple_ps(speedSquared, _mm_set1_ps(kMinSquaredSpeed));
        return _mm_andnot_ps(still, length);
    }

    VELTO_QUAD_INLINE Across Ends(const Particle& particle, float length) const
    {
        // This is the first half of a stretched quad: both ends in camera space, the size cap at
        // the far end's depth, and the unscaled width offset with its squared length for the
        // second half.
        Across across;
        const __m128 position = _mm_loadu_ps(&particle.position.x);
        const __m128 relative = _mm_sub_ps(_mm_loadu_ps(&particle.velocity.x), m_CameraVelocityLanes);
        const __m128 along = _mm_mul_ps(relative, _mm_set1_ps(length));
        across.head = m_Matrix.Point(position);
        across.end = m_Matrix.Point(kForwards ? _mm_add_ps(position, along) : _mm_sub_ps(position, along));
        across.halfSize =
            std::min(particle.size, m_MaxSizeConstant + m_MaxSizeSlope * LaneZ(across.end)) * 0.5f;
        float x, y;
        if constexpr (kForwards) {
            const __m128 d = _mm_sub_ps(across.end, across.head);
            x = _mm_cvtss_f32(d);
            y = _mm_cvtss_f32(_mm_shuffle_ps(d, d, _MM_SHUFFLE(1, 1, 1, 1)));
            const bool still = x * x + y * y < kMinSquaredSpeed;
            // This is the same fallback as ForwardStretch: a screen direction that is nearly zero
            // becomes +x.
            x = still ? 1.0f : x;
            y = still ? 0.0f : y;
            across.offset = _mm_setr_ps(x, y, 0.0f, 0.0f);
        } else {
            // ox = head.y d.z - head.z d.y, oy = head.z d.x - head.x d.z in lanes x and y.
            const __m128 head = across.head;
            const __m128 d = _mm_sub_ps(head, across.end);
            across.offset = _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(head, head, _MM_SHUFFLE(3, 0, 2, 1)),
                                           _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 1, 0, 2))),
                _mm_mul_ps(_mm_shuffle_ps(head, head, _MM_SHUFFLE(3, 1, 0, 2)),
                    _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 0, 2, 1))));
            x = _mm_cvtss_f32(across.offset);
            y = _mm_cvtss_f32(_mm_shuffle_ps(across.offset, across.offset, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        // Summed as x·x + y·y in scalar, so the inverse square root sees the value the scalar
        // shapes compute.
        across.widthSquared = x * x + y * y;
        return across;
    }

    // scale = halfSize * InvSqrtOrZero(widthSquared).
    VELTO_QUAD_INLINE static void Corners(const Across& across, float scale, __m128 (&out)[4])
    {
        __m128 offset;
        if constexpr (kForwards) {
            const float dx = _mm_cvtss_f32(across.offset);
            const float dy = _mm_cvtss_f32(_mm_shuffle_ps(across.offset, across.offset, _MM_SHUFFLE(1, 1, 1, 1)));
            // This is ForwardStretch's quarter turn, applied after scaling. Its z and w are +0,
            // and WithNegativeZeroZW turns them into -0 for the additions.
            offset = _mm_setr_ps(-dy * scale, dx * scale, 0.0f, 0.0f);
        } else {
            offset = KeepXY(_mm_mul_ps(across.offset, _mm_set1_ps(scale)));
        }
        const __m128 plus = WithNegativeZeroZW(offset);
        // The corners run head, end, end, head, the order of the scalar shapes.
        out[0] = _mm_add_ps(across.head, plus);
        out[1] = _mm_add_ps(across.end, plus);
        out[2] = _mm_sub_ps(across.end, offset);
        out[3] = _mm_sub_ps(across.head, offset);
    }

    // One particle on its own.
    VELTO_QUAD_INLINE void Corners(const Particle& particle, __m128 (&out)[4]) const
    {
        const float speedSquared = SpeedSquared(particle);
        // One value is broadcast through the lane helpers, so a leftover particle's length is
        // computed exactly as inside a run.
        const __m128 speedLanes = _mm_set1_ps(speedSquared);
        const float length = _mm_cvtss_f32(
            Lengths(speedLanes, InvSqrtOrZeroLanes(speedLanes), _mm_set1_ps(particle.size)));
        const Across across = Ends(particle, length);
        Corners(across, across.halfSize * InvSqrtOrZero(across.widthSquared), out);
    }

    SimdMatrix m_Matrix;
    Vector3f m_CameraVelocity;
    __m128 m_CameraVelocityLanes;
    float m_LengthScale, m_VelocityScale, m_MaxSizeConstant, m_MaxSizeSlope;
};

using SimdStretch = SimdStretchShape<false>;
using SimdForwardStretch = SimdStretchShape<true>;

// Stretched quads in runs of up to kStretchRun particles, each step over the
// whole run before the next: the inverse square roots are taken four
// particles at a time, and as no step of the run waits on the one before it
// within the step, their latency overlaps. The last particles (fewer than
// four) go one at a time.
constexpr size_t kStretchRun = 32;

template<bool kForwards, bool kAnimated>
void WriteStretchQuads(const SimdStretchShape<kForwards>& shape, std::span<const Particle> particles,
    const ParticleQuadParams& params, ParticleVertex*& out)
{
    using Across = typename SimdStretchShape<kForwards>::Across;
    const QuadUVs whole(kWholeTexture);
    __m128 corners[4];
    alignas(16) float lengths[kStretchRun];
    alignas(16) float scales[kStretchRun];
    Across across[kStretchRun];
    size_t i = 0;
    while (particles.size() - i >= 4) {
        // count is the rest rounded down to a multiple of 4 and capped at the run size. That keeps
        // every four-wide step in bounds and every _mm_store_ps at lengths + k or scales + k
        // 16-byte aligned. Example: 70 particles run as 32, 32 and 4, and the last 2 go through
        // the loop below.
        const size_t count = std::min(kStretchRun, (particles.size() - i) / 4 * 4);
        const Particle* const run = &particles[i];
        // First step: the stretch lengths, one inverse square root for four particles.
        for (size_t k = 0; k < count; k += 4) {
            const __m128 speedSquared = _mm_setr_ps(shape.SpeedSquared(run[k]), shape.SpeedSquared(run[k + 1]),
                shape.SpeedSquared(run[k + 2]), shape.SpeedSquared(run[k + 3]));
            const __m128 sizes = _mm_setr_ps(run[k].size, run[k + 1].size, run[k + 2].size, run[k + 3].size);
            _mm_store_ps(lengths + k, shape.Lengths(speedSquared, InvSqrtOrZeroLanes(speedSquared), sizes));
        }
        // Second step: each particle's ends, size cap and unscaled offset, one at a time.
        for (size_t k = 0; k < count; ++k)
            across[k] = shape.Ends(run[k], lengths[k]);
        // Third step: the offset scales, one inverse square root for four particles.
        for (size_t k = 0; k < count; k += 4) {
            const __m128 halfSizes = _mm_setr_ps(
                across[k].halfSize, across[k + 1].halfSize, across[k + 2].halfSize, across[k + 3].halfSize);
            const __m128 widthSquared = _mm_setr_ps(across[k].widthSquared, across[k + 1].widthSquared,
                across[k + 2].widthSquared, across[k + 3].widthSquared);
            _mm_store_ps(scales + k, _mm_mul_ps(halfSizes, InvSqrtOrZeroLanes(widthSquared)));
        }
        // Last step: corners and vertices in particle order, so the output equals writing the
        // particles one by one.
        for (size_t k = 0; k < count; ++k) {
            SimdStretchShape<kForwards>::Corners(across[k], scales[k], corners);
            // kAnimated is fixed per instantiation, so an unanimated draw uses one whole-texture
            // uv set and never calls FrameOf.
            WriteQuadLanes(out, corners, run[k].color, kAnimated ? QuadUVs(FrameOf(run[k], params)) : whole);
        }
        i += count;
    }
    for (; i < particles.size(); ++i) {
        // Fewer than four particles are left here, so each takes the one-particle form of the same
        // shape.
        shape.Corners(particles[i], corners);
        WriteQuadLanes(out, corners, particles[i].color, kAnimated ? QuadUVs(FrameOf(particles[i], params)) : whole);
    }
}

template<class Shape, bool kAnimated>
void WriteShapeQuads(const Shape& shape, std::span<const Particle> particles, const ParticleQuadParams& params,
    ParticleVertex*& out)
{
    __m128 corners[4];
    const QuadUVs whole(kWholeTexture);
    for (const Particle& particle : particles) {
        shape.Corners(particle, corners);
        WriteQuadLanes(out, corners, particle.color, kAnimated ? QuadUVs(FrameOf(particle, params)) : whole);
    }
}

// Picks the register form of a shape: Billboard, Stretch, ForwardStretch and AxisAligned have one,
// and the rotated shapes go through ScalarCorners. Animation is decided once per draw, and only
// particles from first onward are written.
template<class Shape>
void WriteQuads(std::span<const Particle> particles, size_t first, const ParticleQuadParams& params,
    ParticleVertex*& out)
{
    using SimdShape = std::conditional_t<std::is_same_v<Shape, Billboard>, SimdBillboard,
        std::conditional_t<std::is_same_v<Shape, Stretch>, SimdStretch,
            std::conditional_t<std::is_same_v<Shape, ForwardStretch>, SimdForwardStretch,
                std::conditional_t<std::is_same_v<Shape, AxisAligned>, SimdAxisAligned, ScalarCorners<Shape>>>>>;
    const SimdShape shape(params);
    const bool animated = !params.frames.empty();
    if constexpr (std::is_same_v<SimdShape, SimdStretch> || std::is_same_v<SimdShape, SimdForwardStretch>) {
        if (animated)
            WriteStretchQuads<std::is_same_v<SimdShape, SimdForwardStretch>, true>(shape, particles.subspan(first), params, out);
        else
            WriteStretchQuads<std::is_same_v<SimdShape, SimdForwardStretch>, false>(shape, particles.subspan(first), params, out);
    } else if (animated) {
        WriteShapeQuads<SimdShape, true>(shape, particles.subspan(first), params, out);
    } else {
        WriteShapeQuads<SimdShape, false>(shape, particles.subspan(first), params, out);
    }
}

#undef VELTO_QUAD_INLINE

#else

// Writes four vertices and moves on. Corners run top-left, top-right,
// bottom-right, bottom-left of the frame rectangle.
void WriteQuad(ParticleVertex*& out, const Vector3f (&corners)[4], const ColorRGBA32& color, const Rectf& frame)
{
    // v runs from vMax at the top corners to vMin at the bottom, so the frame's upper edge maps to
    // the quad's top.
    const float uMin = frame.x, uMax = frame.x + frame.width;
    const float vMin = frame.y, vMax = frame.y + frame.height;
    const Vector2f uvs[4] = {Vector2f(uMin, vMax), Vector2f(uMax, vMax), Vector2f(uMax, vMin), Vector2f(uMin, vMin)};
    for (int i = 0; i < 4; ++i) {
        out->position = corners[i];
        out->normal = kQuadNormal;
        out->color = color;
        out->uv = uvs[i];
        ++out;
    }
}

template<class Shape>
void WriteQuads(std::span<const Particle> particles, size_t first, const ParticleQuadParams& params,
    ParticleVertex*& out)
{
    Vector3f corners[4];
    for (size_t i = first; i < particles.size(); ++i) {
        Shape::Corners(particles[i], params, corners);
        WriteQuad(out, corners, particles[i].color, FrameOf(particles[i], params));
    }
}

#endif

// Plain shapes up to the first rotated particle, the rotated shape from there
// to the end of this draw.
template<class Plain, class Rotated>
void WriteTurnableQuads(std::span<const Particle> particles, const ParticleQuadParams& params, ParticleVertex*& out)
{
    // Plain shapes are used up to the first particle with a nonzero rotation. From there on every
    // particle takes the rotated shape, whether rotated or not. Example: rotations 0, 0, 0.3, 0
    // give two plain quads and two rotated ones. A rotation of -0 compares equal to 0 and counts
    // as unrotated.
    size_t firstRotated = 0;
    while (firstRotated < particles.size() && particles[firstRotated].rotation == 0.0f)
        ++firstRotated;
    WriteQuads<Plain>(particles.first(firstRotated), 0, params, out);
    WriteQuads<Rotated>(particles, firstRotated, params, out);
}

// The scratch lists of the back-to-front sort, shared by every particle
// renderer (drawing is never concurrent).
struct SortScratch {
    // order pairs each particle's camera depth with its index, and particles receives the
    // reordered copy that is swapped into the emitter.
    std::vector<std::pair<float, uint32_t>> order;
    std::vector<Particle> particles;
};

SortScratch& GetSortScratch()
{
    // A function-local static built on first use, so the vectors keep their capacity from frame to
    // frame.
    static SortScratch scratch;
    return scratch;
}

} // namespace

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", 0x800);
    transfer.Transfer(m_LengthScale, "m_LengthScale", 0x800);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // m_UVFrames is not stored; ActivateAfterLoad rebuilds it from m_UVAnimation.
    transfer.Transfer(m_UVAnimation, "UV Animation");
}

ParticleRenderer::ParticleRenderer(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode, kRendererParticle)
{
    // The renderer starts hidden; UpdateSceneRegistration shows it once the emitter has particles.
    SetVisibleFlag(false);
}

void ParticleRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    // These defaults give plain billboards with a size cap of a quarter of the view width and no
    // stretch from camera motion.
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = kParticleRenderBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // These clamps keep the tile counts used as divisors by RebuildUVFrames above zero, and keep
    // Render's total frame count from going negative.
    m_MaxParticleSize = std::max(m_MaxParticleSize, 0.0f);
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    m_UVAnimation.cycles = std::max(m_UVAnimation.cycles, 0.0f);
}

void ParticleRenderer::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // The frame rectangles are rebuilt here because they are not serialized.
    RebuildUVFrames();
}

void ParticleRenderer::RebuildUVFrames()
{
    // The tiles are clamped here as well, so the divisions below never see zero or negative
    // counts, whatever set them.
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    const int64_t columns = m_UVAnimation.xTile;
    const int64_t rows = m_UVAnimation.yTile;
    // Tile counts come from files: their product may not fit 32 bits.
    int64_t count = columns * rows;
    if (count > kMaxUVFrames) {
        VELTO_WARNING_OBJECT(GetInstanceID(),
            "Particle renderer '%s': a texture sheet of %d x %d frames is too large; only its first %d frames play",
            GetName(), m_UVAnimation.xTile, m_UVAnimation.yTile, static_cast<int>(kMaxUVFrames));
        // A capped sheet keeps its first frames in row order, and the tile size still follows the
        // full sheet.
        count = kMaxUVFrames;
    }
    m_UVFrames.clear();
    // A single tile needs no frames; FrameOf then uses the whole texture.
    if (count == 1)
        return;
    m_UVFrames.resize(static_cast<size_t>(count));
    const float width = 1.0f / static_cast<float>(columns);
    const float height = 1.0f / static_cast<float>(rows);
    for (int64_t i = 0; i < count; ++i) {
        // Example: a 4 × 2 sheet has 8 frames, and frame 5 is row 1, column 1, rect (0.25, 0,
        // 0.25, 0.5). Frames run left to right from the top row, since row 0 sits at v = 1 -
        // height.
        const int64_t row = i / columns;
        const int64_t column = i - row * columns;
        m_UVFrames[static_cast<size_t>(i)] = Rectf(static_cast<float>(column) / static_cast<float>(columns),
            1.0f - height - static_cast<float>(row) / static_cast<float>(rows), width, height);
    }
}

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    // The emitter is looked up on each call with nothing cached, and is null when the object has
    // none.
    return QueryComponent<ParticleEmitter>();
}

// ---- Bounds ----

void ParticleRenderer::ComputeBounds(ParticleEmitter& emitter, Vector3f& outMin, Vector3f& outMax) const
{
    const ParticleEmitterInfo& info = emitter.GetInfo();
    BoundsMinMax box = info.bounds;
    // Tails are added only in kParticleRenderStretch mode, from the particle's own velocity
    // without the camera's; ForwardStretch adds none.
    if (m_StretchParticles == kParticleRenderStretch) {
        for (const Particle& particle : emitter.GetParticles()) {
            const float speedSquared = SqrMagnitude(particle.velocity);
            // Written as !(>), so both still particles and NaN speeds add no tail.
            if (!(speedSquared > kMinSquaredSpeed))
                continue;
            const float length = m_VelocityScale + m_LengthScale * particle.size / std::sqrt(speedSquared);
            box.EncapsulatePoint(particle.position - particle.velocity * length);
        }
    }
    // Padding every axis by the largest size with growth times kHalfDiagonal covers a square quad
    // of that size turned any way. Example: size 2 pads by about 1.414.
    const float pad = info.maxParticleSizeWithGrowth * kHalfDiagonal;
    const Vector3f padding(pad, pad, pad);
    outMin = box.m_Min - padding;
    outMax = box.m_Max + padding;
}

void ParticleRenderer::ComputeAABB(AABB& outBounds, bool inLocalSpace) const
{
    ParticleEmitter* const emitter = GetEmitter();
    // Without an emitter, or with invalid emitter bounds, the result is the zero box.
    if (emitter == nullptr || !emitter->GetInfo().bounds.IsValid()) {
        outBounds = AABB::zero;
        return;
    }
    Vector3f minimum, maximum;
    ComputeBounds(*emitter, minimum, maximum);
    // The min and max corners become a centre and extent.
    const AABB box((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
    Transform* const transform = GetTransformPtr();
    // Particles already in the space asked for.
    if (transform == nullptr || emitter->GetUseWorldSpace() != inLocalSpace) {
        outBounds = box;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    // Only the world position and rotation are applied, so the transform's scale is not part of
    // the conversion.
    transform->ComputeWorldPositionAndRotation(position, rotation);
    if (inLocalSpace)
        InverseTransformAABB(box, rotation, position, outBounds);
    else
        TransformAABBByPose(box, rotation, position, outBounds);
}

void ParticleRenderer::GetWorldAABB(AABB& outBounds)
{
    ComputeAABB(outBounds, false);
}

void ParticleRenderer::GetLocalAABB(AABB& outBounds)
{
    ComputeAABB(outBounds, true);
}

void ParticleRenderer::UpdateSceneRegistration()
{
    if (ParticleEmitter* const emitter = GetEmitter()) {
        // The renderer is visible only while the emitter has particles, and bounds are refreshed
        // only then. Without an emitter the renderer is taken off the update queue.
        const bool hasParticles = !emitter->GetParticles().empty();
        SetVisibleFlag(hasParticles);
        if (hasParticles)
            RefreshSceneBounds();
    } else {
        SetQueuedForUpdate(false);
    }
    Super::UpdateSceneRegistration();
}

// ---- Drawing ----

uint32_t ParticleRenderer::BuildQuads(std::span<const Particle> particles, const ParticleQuadParams& params,
    ParticleVertex* outVertices)
{
    ParticleVertex* out = outVertices;
    // Each listed case writes one quad per particle. Other modes write nothing and return 0, which
    // Render turns into an empty chunk.
    switch (params.mode) {
    case kParticleRenderBillboard:
    // Sorted billboards take the billboard shapes; Render has already put them in order.
    case kParticleRenderSortedBillboard:
        WriteTurnableQuads<Billboard, RotatedBillboard>(particles, params, out);
        break;
    case kParticleRenderHorizontalBillboard:
    case kParticleRenderVerticalBillboard:
        WriteTurnableQuads<AxisAligned, RotatedAxisAligned>(particles, params, out);
        break;
    case kParticleRenderForwardStretch:
        WriteQuads<ForwardStretch>(particles, 0, params, out);
        break;
    case kParticleRenderStretch:
        WriteQuads<Stretch>(particles, 0, params, out);
        break;
    default:
        return 0;   // no quad shape
    }
    return static_cast<uint32_t>(particles.size());
}

void ParticleRenderer::SortBackToFront(std::vector<Particle>& particles, const Matrix4x4f& particleToCamera)
{
    SortScratch& scratch = GetSortScratch();
    scratch.order.resize(particles.size());
    bool sorted = true;
    for (size_t i = 0; i < particles.size(); ++i) {
        const Vector3f& p = particles[i].position;
        // Only the z row is applied, without translation, because a shift shared by every particle
        // cannot change the order. Example: depths -1, -5, -3 sort to indices 1, 2, 0, putting the
        // most negative first.
        const float depth = particleToCamera.Get(2, 0) * p.x + particleToCamera.Get(2, 1) * p.y
                            + particleToCamera.Get(2, 2) * p.z;
        scratch.order[i] = {depth, static_cast<uint32_t>(i)};
        // This stays true only while no depth is below the one before it.
        sorted = sorted && (i == 0 || !(depth < scratch.order[i - 1].first));
    }
    // A system whose order did not change since the last frame costs one pass.
    if (sorted)
        return;
    // A stable sort keeps particles of equal depth in their current order, so repeated sorts do
    // not swap them.
    std::stable_sort(scratch.order.begin(), scratch.order.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    scratch.particles.resize(particles.size());
    for (size_t i = 0; i < particles.size(); ++i)
        scratch.particles[i] = particles[scratch.order[i].second];
    // The emitter's own list is replaced by the sorted copy, so the order carries into the next
    // frame, and the old buffer becomes scratch.
    particles.swap(scratch.particles);
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* const emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
        return;
    const RenderManager* const manager = GetRenderManager();
    Camera* const camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // Returns before any device work when no camera is current or the mode is outside the range
    // that has a quad shape.
    if (camera == nullptr || m_StretchParticles < kParticleRenderBillboard
        || m_StretchParticles > kParticleRenderVerticalBillboard)
        return;   // other mode values define no geometry
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* const vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;

    ParticleQuadParams params;
    params.mode = m_StretchParticles;
    Transform* const transform = GetTransformPtr();
    // The emitter's world rotation brings the camera velocity into particle space for local-space
    // particles.
    const Quaternionf emitterRotation =
        transform != nullptr ? transform->ComputeWorldRotation() : Quaternionf::identity;
    const Matrix4x4f view = device.GetViewMatrix();
    // Without a transform, particles are treated as world space.
    const bool worldSpace = emitter->GetUseWorldSpace() || transform == nullptr;
    if (worldSpace)
        params.particleToCamera = view;
    else
        MultiplyMatrices4x4(view, transform->ComputeWorldRTMatrix(), params.particleToCamera);
    const Vector3f cameraVelocity = worldSpace ? camera->GetVelocity()
                                               : RotateVectorByQuat(Conjugate(emitterRotation), camera->GetVelocity());
    // A camera velocity scale of 0 makes stretching follow the particles' own velocity.
    params.cameraVelocity = cameraVelocity * m_CameraVelocityScale;
    if (m_StretchParticles == kParticleRenderVerticalBillboard) {
        Transform* const cameraTransform = camera->GetTransformPtr();
        const Quaternionf cameraRotation =
            cameraTransform != nullptr ? cameraTransform->ComputeWorldRotation() : Quaternionf::identity;
        params.up = Vector3f(0.0f, 1.0f, 0.0f);
        // Vertical billboards stand on world up and turn about it toward the camera: right is up
        // crossed with the camera's forward. That cross vanishes when the camera looks along y,
        // which is the input SafeNormalize receives then.
        params.right = SafeNormalize(Cross(params.up, RotateVectorByQuat(cameraRotation, Vector3f(0.0f, 0.0f, 1.0f))));
    }
    params.lengthScale = m_LengthScale;
    params.velocityScale = m_VelocityScale;
    const float viewWidth = camera->GetFarPlaneWidth();
    // Example: a far plane width of 100, a far distance of 50 and a max size of 0.25 give slope
    // -0.5. At z = -10 the cap is 5, a quarter of the 20-unit view width at that depth.
    if (camera->GetOrthographic())
        params.maxSizeConstant = viewWidth * m_MaxParticleSize;
    else
        params.maxSizeSlope = -(viewWidth * m_MaxParticleSize / camera->GetFar());
    params.frames = m_UVFrames;
    const double total = static_cast<double>(m_UVFrames.size()) * static_cast<double>(m_UVAnimation.cycles);
    // Example: 8 frames at 1.5 cycles give 12. Zero cycles give 0, so every particle shows frame
    // 0.
    params.totalFrames = total > 0.0 ? static_cast<uint64_t>(std::min(total, kMaxTotalFrames)) : 0;

    std::vector<Particle>& particles = emitter->GetParticles();
    if (m_StretchParticles == kParticleRenderSortedBillboard)
        SortBackToFront(particles, params.particleToCamera);

    const uint32_t count = static_cast<uint32_t>(particles.size());
    void* vertices = nullptr;
    // Reserves four vertices per particle and no indices; if the reserve fails, nothing is drawn.
    if (!vbo->ReserveChunk(kQuadChannelMask, count * 4, 0, kDynamicPrimitiveQuads, &vertices, nullptr))
        return;
    const uint32_t quads = BuildQuads(particles, params, static_cast<ParticleVertex*>(vertices));
    // Only the vertices actually written are released, so 0 quads release an empty chunk.
    vbo->ReleaseChunk(quads * 4, 0);
    // The vertices are already in camera space, so the view is identity for this draw and is
    // restored after it for the draws that follow.
    device.SetViewMatrix(Matrix4x4f::identity);
    vbo->DrawChunk(channels, quads * 2);
    device.SetViewMatrix(view);
}

} // namespace Velto
