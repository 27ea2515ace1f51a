#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Velto {

class ParticleEmitter;
struct Particle;

// Render modes (the stored "m_StretchParticles" value).
enum ParticleRenderMode : int32_t {
    kParticleRenderBillboard = 0,
    kParticleRenderForwardStretch = 1,     // from the particle forwards along its velocity
    kParticleRenderSortedBillboard = 2,    // billboards drawn back to front
    kParticleRenderStretch = 3,            // from the particle backwards along its velocity
    kParticleRenderHorizontalBillboard = 4,   // flat in the XZ plane of the particle space
    kParticleRenderVerticalBillboard = 5,     // upright, turned to the camera about y
};

// The texture-sheet animation (serialized inline as "UV Animation").
struct UVAnimation {
    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile", 0x800);
        transfer.Transfer(yTile, "y Tile", 0x800);
        transfer.Transfer(cycles, "cycles", 0x800);
    }

    int32_t xTile = 1;    // columns of the sheet
    int32_t yTile = 1;    // rows
    float cycles = 1.0f;  // plays of the sheet over a particle's life
};

// One vertex of a particle quad: position (camera space), normal, colour,
// first texture coordinate, interleaved in channel order (mask 0xF).
struct ParticleVertex {
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(ParticleVertex) == 36);

// How one draw turns particles into camera-space quads.
struct ParticleQuadParams {
    int32_t mode = kParticleRenderBillboard;
    // Particle space to camera space.
    Matrix4x4f particleToCamera = Matrix4x4f::identity;
    // The axes of the axis-aligned modes, in particle space.
    Vector3f right{1.0f, 0.0f, 0.0f};
    Vector3f up{0.0f, 0.0f, 1.0f};
    // The camera's velocity in particle space times the camera velocity scale.
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    // The largest quad size at camera depth z: maxSizeConstant + maxSizeSlope * z.
    float maxSizeConstant = 0.0f;
    float maxSizeSlope = 0.0f;
    // Texture-sheet frames (none: the whole texture) and the frames played
    // over a whole life.
    std::span<const Rectf> frames;
    uint64_t totalFrames = 0;
};

// Draws the particles of the emitter on its game object as camera-facing,
// axis-aligned or velocity-stretched quads, all of one system in one chunk of
// the device's dynamic vertex buffer, built directly in camera space. It is
// in the scene only while its emitter holds particles. Main thread.
class ParticleRenderer : public Renderer {
    VELTO_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    VELTO_DECLARE_TRANSFER()
public:
    // The frame table holds at most this many frames; a larger sheet plays
    // its first frames only.
    static constexpr int64_t kMaxUVFrames = 16384;

    ParticleRenderer(AllocatorLabel label, ObjectCreationMode mode);

    void ActivateAfterLoad(int loadMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // ---- Renderer ----
    void GetWorldAABB(AABB& outBounds) override;
    void GetLocalAABB(AABB& outBounds) override;
    void UpdateSceneRegistration() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // ---- Settings ----
    int32_t GetRenderMode() const { return m_StretchParticles; }
    // Stored as given; values without a quad shape draw nothing.
    void SetRenderMode(int32_t mode) { m_StretchParticles = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    UVAnimation& GetUVAnimation() { return m_UVAnimation; }

    // ---- Texture-sheet frames ----
    // Rebuilds the frame table from the tile counts (done at activation).
    void RebuildUVFrames();
    const std::vector<Rectf>& GetUVFrames() const { return m_UVFrames; }

    // Writes four vertices per particle in array order; returns the quads
    // written (0 for a mode without a quad shape).
    static uint32_t BuildQuads(std::span<const Particle> particles, const ParticleQuadParams& params,
        ParticleVertex* outVertices);
    // Reorders the particles by ascending camera depth (farthest first);
    // equal depths keep their order.
    static void SortBackToFront(std::vector<Particle>& particles, const Matrix4x4f& particleToCamera);

protected:
    ~ParticleRenderer() override = default;

private:
    ParticleEmitter* GetEmitter() const;
    void ComputeBounds(ParticleEmitter& emitter, Vector3f& outMin, Vector3f& outMax) const;
    // The padded particle box in world space, or in the transform's frame.
    void ComputeAABB(AABB& outBounds, bool inLocalSpace) const;

    float m_CameraVelocityScale = 0.0f;   // "m_CameraVelocityScale"
    int32_t m_StretchParticles = kParticleRenderBillboard;   // "m_StretchParticles"
    float m_LengthScale = 2.0f;           // "m_LengthScale"
    float m_VelocityScale = 0.0f;         // "m_VelocityScale"
    float m_MaxParticleSize = 0.25f;      // "m_MaxParticleSize", fraction of the view width
    UVAnimation m_UVAnimation;            // "UV Animation"
    std::vector<Rectf> m_UVFrames;        // empty: no animation
};

} // namespace Velto
