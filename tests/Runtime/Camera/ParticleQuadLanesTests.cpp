// Particle quads are built a register at a time: every render mode's vertices
// are compared byte for byte with a plain corner-by-corner build of the same
// particles, over particle counts around the register width, with and without
// texture-sheet frames, and nothing is written past the last quad.
#include "Runtime/Camera/ParticleRenderer.h"

#include "Runtime/Filters/Mesh/VertexUtility.h"
#include "Runtime/Filters/Particles/ParticleTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Velto {
namespace {

// 0.70710677 is about 1/sqrt 2, half the diagonal of a unit square. Times the particle size, it
// pushes out the depth used for unturned horizontal and vertical billboards.
constexpr float kPlainHalfDiagonal = 0.70710677f;
// Squared speeds and squared on-screen lengths this small are treated as zero.
constexpr float kPlainMinSquaredSpeed = 1e-5f;

// The size cap grows linearly with depth: with the test's constant 0.5 and slope 0.3, depth 5
// gives 0.5 + 1.5 = 2.
float PlainMaxSize(const ParticleQuadParams& params, float depth)
{
    return params.maxSizeConstant + params.maxSizeSlope * depth;
}

// The trail length as a multiple of the velocity. Velocity (3,4,0) has speed 5, so size 1 with the
// test's scales gives 0.1 + 1.5 x 1 / 5 = 0.4; a particle that is too slow gets no trail.
float PlainStretchLength(const Particle& particle, const ParticleQuadParams& params, const Vector3f& velocity)
{
    const float speedSquared = SqrMagnitude(velocity);
    if (speedSquared <= kPlainMinSquaredSpeed)
        return 0.0f;
    return params.velocityScale + params.lengthScale * particle.size * InvSqrtOrZero(speedSquared);
}

// The four camera-space corners of one particle, one float at a time.
void PlainCorners(const Particle& particle, const ParticleQuadParams& params, bool rotated, Vector3f (&out)[4])
{
    const Matrix4x4f& m = params.particleToCamera;
    const Vector3f& position = particle.position;
    // Unturned billboard corners come out as top-left, top-right, bottom-right, bottom-left,
    // matching the uv order in PlainBuild.
    switch (params.mode) {
    case kParticleRenderBillboard:
    case kParticleRenderSortedBillboard: {
        const Vector3f p = m.MultiplyPoint3(position);
        // h is half the size after the cap: size 3.25 at camera depth 5 is capped to 2, so h = 1.
        const float h = std::min(particle.size, PlainMaxSize(params, p.z)) * 0.5f;
        if (!rotated) {
            out[0] = Vector3f(p.x - h, p.y + h, p.z);
            out[1] = Vector3f(p.x + h, p.y + h, p.z);
            out[2] = Vector3f(p.x + h, p.y - h, p.z);
            out[3] = Vector3f(p.x - h, p.y - h, p.z);
            return;
        }
        // Turned corners rotate the offsets by the particle's rotation in the camera plane; a
        // rotation of 0 gives back the unturned corners.
        const float a = h * std::cos(particle.rotation);
        const float b = h * std::sin(particle.rotation);
        out[0] = Vector3f(p.x - a + b, p.y + b + a, p.z);
        out[1] = Vector3f(p.x + a + b, p.y - b + a, p.z);
        out[2] = Vector3f(p.x + a - b, p.y - b - a, p.z);
        out[3] = Vector3f(p.x - a - b, p.y + b - a, p.z);
        return;
    }
    case kParticleRenderHorizontalBillboard:
    case kParticleRenderVerticalBillboard: {
        if (!rotated) {
            // Unturned flat billboards build their corners in particle space along right and up,
            // then transform each corner. The depth for the cap adds size times the half diagonal,
            // so size 2 adds about 1.414; the turned branch below uses the centre's depth without
            // that addition.
            const float depth = m.MultiplyPoint3(position).z + kPlainHalfDiagonal * particle.size;
            const float h = std::min(particle.size, PlainMaxSize(params, depth)) * 0.5f;
            const Vector3f r = params.right * h;
            const Vector3f u = params.up * h;
            out[0] = m.MultiplyPoint3(position - r + u);
            out[1] = m.MultiplyPoint3(position + r + u);
            out[2] = m.MultiplyPoint3(position + r - u);
            out[3] = m.MultiplyPoint3(position - r - u);
            return;
        }
        const float h = std::min(particle.size, PlainMaxSize(params, m.MultiplyPoint3(position).z)) * 0.5f;
        const float c = std::cos(particle.rotation);
        const float s = std::sin(particle.rotation);
        const Vector3f& right = params.right;
        const Vector3f& up = params.up;
        out[0] = m.MultiplyPoint3(position + (right * c + up * s) * h);
        out[1] = m.MultiplyPoint3(position + (up * c - right * s) * h);
        out[2] = m.MultiplyPoint3(position - (right * c + up * s) * h);
        out[3] = m.MultiplyPoint3(position + (right * s - up * c) * h);
        return;
    }
    case kParticleRenderStretch: {
        const Vector3f velocity = particle.velocity - params.cameraVelocity;
        const float length = PlainStretchLength(particle, params, velocity);
        const Vector3f head = m.MultiplyPoint3(position);
        const Vector3f tail = m.MultiplyPoint3(position - velocity * length);
        const float h = std::min(particle.size, PlainMaxSize(params, tail.z)) * 0.5f;
        const Vector3f d = head - tail;
        // The offset is the x and y of the cross product of the head with the head-to-tail
        // direction, scaled to length h in the xy plane, with the cap taken at the tail's depth.
        float ox = head.y * d.z - head.z * d.y;
        float oy = head.z * d.x - head.x * d.z;
        const float scale = h * InvSqrtOrZero(ox * ox + oy * oy);
        ox *= scale;
        oy *= scale;
        out[0] = Vector3f(head.x + ox, head.y + oy, head.z);
        out[1] = Vector3f(tail.x + ox, tail.y + oy, tail.z);
        out[2] = Vector3f(tail.x - ox, tail.y - oy, tail.z);
        out[3] = Vector3f(head.x - ox, head.y - oy, head.z);
        return;
    }
    default: {   // forward stretch
        const Vector3f velocity = particle.velocity - params.cameraVelocity;
        const float length = PlainStretchLength(particle, params, velocity);
        const Vector3f head = m.MultiplyPoint3(position);
        const Vector3f far = m.MultiplyPoint3(position + velocity * length);
        float dx = far.x - head.x;
        float dy = far.y - head.y;
        // An on-screen trail below the threshold falls back to direction (1,0), which gives the
        // offset (0, h), so the quad stands upright.
        if (dx * dx + dy * dy < kPlainMinSquaredSpeed) {
            dx = 1.0f;
            dy = 0.0f;
        }
        // This branch takes the cap at the depth of the far end.
        const float h = std::min(particle.size, PlainMaxSize(params, far.z)) * 0.5f;
        const float scale = h * InvSqrtOrZero(dx * dx + dy * dy);
        const float ox = -dy * scale;
        const float oy = dx * scale;
        out[0] = Vector3f(head.x + ox, head.y + oy, head.z);
        out[1] = Vector3f(far.x + ox, far.y + oy, far.z);
        out[2] = Vector3f(far.x - ox, far.y - oy, far.z);
        out[3] = Vector3f(head.x - ox, head.y - oy, head.z);
        return;
    }
    }
}

Rectf PlainFrame(const Particle& particle, const ParticleQuadParams& params)
{
    if (params.frames.empty())
        return Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    const float ratio = particle.energy / particle.startEnergy;
    // The ratio is clamped to 0 to 1. A NaN ratio fails both comparisons and maps to 1, which
    // gives played = 0 and the first frame.
    const float t = ratio > 0.0f ? std::min(ratio, 1.0f) : (ratio <= 0.0f ? 0.0f : 1.0f);
    // Frames played rise as energy falls: energy 1.5 of 3 gives t = 0.5 and 6 of 12 frames, which
    // is rect 6 % 5 = 1 of the five-rect sheet; energy 0 gives 12 % 5 = 2.
    const float played = (1.0f - t) * static_cast<float>(params.totalFrames);
    return params.frames[static_cast<uint64_t>(played) % params.frames.size()];
}

// Plain corners up to the first turned particle of the turnable modes, then
// the turned ones; each vertex field by field.
void PlainBuild(const std::vector<Particle>& particles, const ParticleQuadParams& params, ParticleVertex* out)
{
    // Only the four billboard modes can turn; the stretch modes never set rotated.
    const bool turnable = params.mode == kParticleRenderBillboard || params.mode == kParticleRenderSortedBillboard
                          || params.mode == kParticleRenderHorizontalBillboard
                          || params.mode == kParticleRenderVerticalBillboard;
    bool rotated = false;
    for (const Particle& particle : particles) {
        // Once a turnable particle with a nonzero rotation is met, every later particle takes the
        // turned formulas, even at rotation 0.
        rotated = rotated || (turnable && particle.rotation != 0.0f);
        Vector3f corners[4];
        PlainCorners(particle, params, rotated, corners);
        const Rectf frame = PlainFrame(particle, params);
        const float uMin = frame.x, uMax = frame.x + frame.width;
        const float vMin = frame.y, vMax = frame.y + frame.height;
        // The uv corners follow the position corners, so the top-left corner gets (uMin, vMax).
        const Vector2f uvs[4] = {Vector2f(uMin, vMax), Vector2f(uMax, vMax), Vector2f(uMax, vMin), Vector2f(uMin, vMin)};
        for (int i = 0; i < 4; ++i, ++out) {
            out->position = corners[i];
            // Every vertex gets the same normal, facing +z.
            out->normal = Vector3f(0.0f, 0.0f, 1.0f);
            out->color = particle.color;
            out->uv = uvs[i];
        }
    }
}

// Particles in front of the camera and behind it, some at -0, some still or
// nearly still, of sizes above and below the depth limit, the later ones
// turned, with lives across a whole texture sheet.
std::vector<Particle> PlainMixedParticles(size_t count)
{
    std::vector<Particle> particles(count);
    for (size_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        Particle& particle = particles[i];
        // Every third particle sits at x = -0, and every sixth also sits at z = -0.
        particle.position = Vector3f(i % 3 == 0 ? -0.0f : std::sin(f) * 4.0f, f * 0.05f - 2.0f, i % 6 == 0 ? -0.0f : 2.0f + f * 0.1f);
        // Particles with i % 4 == 1 are still, those with i % 4 == 2 get a tiny velocity and the
        // rest move; the stretch modes subtract the camera velocity before use.
        particle.velocity = i % 4 == 1 ? Vector3f(0.0f, 0.0f, 0.0f)
                            : i % 4 == 2 ? Vector3f(1e-3f, 0.0f, -1e-3f)
                                         : Vector3f(std::cos(f) * 3.0f, 1.0f + f * 0.01f, -2.0f);
        // Sizes run from 0.05 up to 0.05 + 8 x 0.4 = 3.25, so some particles exceed the depth cap
        // and some do not.
        particle.size = 0.05f + static_cast<float>(i % 9) * 0.4f;
        // Only the last third turns: with 9 particles, i = 6, 7 and 8 get rotations 1.8, 2.1 and
        // 2.4.
        particle.rotation = i * 3 >= count * 2 ? f * 0.3f : 0.0f;
        particle.angularVelocity = 0.0f;
        particle.startEnergy = 3.0f;
        // Energy steps down by 0.25 over 13 values and reaches 0 when i % 13 == 12.
        particle.energy = 3.0f - static_cast<float>(i % 13) * 0.25f;
        // The red byte wraps once i reaches 256.
        particle.color = ColorRGBA32(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i % 256), 77, 200);
    }
    return particles;
}

TEST(ParticleQuadLanesTests, SameBytesAsCornerByCorner)
{
    // Counts 0 to 9 check short and partly filled runs, and 1000 checks a long run.
    const size_t counts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 1000};
    Matrix4x4f view;
    // A turned and translated view with z scale -1, so the camera matrix also mirrors depth.
    view.SetTRS(Vector3f(0.5f, -1.0f, -3.0f), AxisAngleToQuaternion(Normalize(Vector3f(0.3f, 1.0f, 0.2f)), 0.7f),
        Vector3f(1.0f, 1.0f, -1.0f));
    // Five rects: four across the upper half of the sheet and one at the lower left, each a
    // quarter wide and half high.
    const std::vector<Rectf> sheet = {Rectf(0.0f, 0.5f, 0.25f, 0.5f), Rectf(0.25f, 0.5f, 0.25f, 0.5f),
        Rectf(0.5f, 0.5f, 0.25f, 0.5f), Rectf(0.75f, 0.5f, 0.25f, 0.5f), Rectf(0.0f, 0.0f, 0.25f, 0.5f)};
    // Runs every mode value from billboard through vertical billboard, taken as consecutive
    // values.
    for (int mode = kParticleRenderBillboard; mode <= kParticleRenderVerticalBillboard; ++mode) {
        for (const bool animated : {false, true}) {
            ParticleQuadParams params;
            params.mode = mode;
            params.particleToCamera = view;
            params.cameraVelocity = Vector3f(0.5f, 0.0f, -0.25f);
            params.lengthScale = 1.5f;
            params.velocityScale = 0.1f;
            params.maxSizeConstant = 0.5f;
            params.maxSizeSlope = 0.3f;
            // Only the vertical billboard gets a right vector here; (0.8, 0, -0.6) already has
            // length 1.
            if (mode == kParticleRenderVerticalBillboard)
                params.right = Normalize(Vector3f(0.8f, 0.0f, -0.6f));
            if (animated) {
                params.frames = sheet;
                // Twelve frames are played over a five-rect sheet, so the frame index wraps.
                params.totalFrames = 12;
            }
            for (const size_t count : counts) {
                SCOPED_TRACE("mode " + std::to_string(mode) + (animated ? ", sheet, " : ", ") + std::to_string(count)
                             + " particles");
                const std::vector<Particle> particles = PlainMixedParticles(count);
                // One vertex past the end, filled alike, must stay as it is.
                std::vector<ParticleVertex> expected(count * 4 + 1);
                std::vector<ParticleVertex> vertices(count * 4 + 1);
                // Both buffers start byte for byte alike. Any byte one builder writes differently
                // fails memcmp, including the spare last vertex that PlainBuild never touches.
                std::memset(expected.data(), 0xA5, expected.size() * sizeof(ParticleVertex));
                std::memset(vertices.data(), 0xA5, vertices.size() * sizeof(ParticleVertex));
                PlainBuild(particles, params, expected.data());
                // BuildQuads has to report one quad per particle.
                ASSERT_EQ(ParticleRenderer::BuildQuads(particles, params, vertices.data()), count);
                EXPECT_EQ(std::memcmp(vertices.data(), expected.data(), vertices.size() * sizeof(ParticleVertex)), 0);
            }
        }
    }
}

} // namespace
} // namespace Velto
