#pragma once
#include "Runtime/Camera/CameraSpaceVertex.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <deque>

namespace Velto {

struct BoundsMinMax;

// The five colours of a trail from head to tail, serialized inline as
// "m_Color[0]" .. "m_Color[4]".
struct TrailGradient {
    static constexpr int kColorCount = 5;
    ColorRGBA32 m_Color[kColorCount] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
        ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 0)};

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What BuildTrailStripVertices needs besides the points.
struct TrailStripParams {
    CameraSpaceVertex* vertices = nullptr;
    BoundsMinMax* bounds = nullptr;   // grown by the world-space points
    const ColorRGBA32* colors = nullptr;   // TrailGradient::kColorCount entries
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
};

// The gradient colour at an unsigned 16.16 position: the blend of entries
// position >> 16 and the next one by (position >> 8) & 255.
ColorRGBA32 SampleColorGradient(const ColorRGBA32* colors, uint32_t position);

// Writes two vertices per point (newest first) into params.vertices: a
// camera-facing strip whose width and colour blend from the head to the
// tail. Writes nothing and returns 0 for 2 points or fewer (a trail draws
// from 3 points on); else returns the vertices written (2 x count).
uint32_t BuildTrailStripVertices(const TrailStripParams& params, const Vector3f* points, uint32_t count);

// Draws a ribbon behind its moving game object: the object's world position
// is recorded whenever it moved more than a minimum distance, positions older
// than m_Time game seconds are forgotten, and the recorded positions are drawn
// as one camera-facing triangle strip built in camera space. With
// m_Autodestruct it destroys its game object once the trail, having been
// visible, has died out. Main thread.
class TrailRenderer final : public Renderer {
    VELTO_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    VELTO_DECLARE_TRANSFER()
public:
    // At most this many points are kept, so that a strip of 2 x count
    // vertices always fits one dynamic-buffer chunk with 16-bit indices.
    static constexpr uint32_t kMaxPoints = 32760;

    TrailRenderer(AllocatorLabel label, ObjectCreationMode mode);
    // Registers the transform-change handler of this class.
    static void InitializeClass();

    void ResetToDefaults() override;
    void CheckConsistency() override;

    // ---- Renderer ----
    void GetWorldAABB(AABB& outBounds) override { outBounds = m_Bounds; }
    void GetLocalAABB(AABB& outBounds) override;
    void UpdateSceneRegistration() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void TransformChanged(int32_t mask);

    // ---- Settings ----
    float GetTime() const { return m_Time; }
    // NaN counts as 0.
    void SetTime(float time);
    float GetStartWidth() const { return m_StartWidth; }
    void SetStartWidth(float width) { m_StartWidth = width; }
    float GetEndWidth() const { return m_EndWidth; }
    void SetEndWidth(float width) { m_EndWidth = width; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    // NaN counts as 0.
    void SetMinVertexDistance(float distance);
    bool GetAutodestruct() const { return m_AutodestructState != 0; }
    // True arms it (a trail already seen visible stays so); false turns it off.
    void SetAutodestruct(bool autodestruct);
    TrailGradient& GetColors() { return m_Colors; }

    // ---- State ----
    // Newest first; both lists always have the same length.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetPointTimes() const { return m_PointTimes; }
    int GetAutodestructState() const { return m_AutodestructState; }

protected:
    ~TrailRenderer() override = default;

private:
    enum AutodestructState : int32_t { kAutodestructOff = 0, kAutodestructArmed = 1, kAutodestructSeen = 2 };

    void ExpirePoints(float now);
    void RecordPosition(float now);
    void UpdateVisibility();

    float m_Time = 5.0f;                  // "m_Time", seconds a point lives
    float m_StartWidth = 1.0f;            // "m_StartWidth"
    float m_EndWidth = 1.0f;              // "m_EndWidth"
    TrailGradient m_Colors;               // "m_Colors"
    float m_MinVertexDistance = 0.1f;     // "m_MinVertexDistance"
    int32_t m_AutodestructState = kAutodestructOff;   // "m_Autodestruct" (state != 0)

    std::deque<Vector3f> m_Points;
    std::deque<float> m_PointTimes;
    bool m_TransformMoved = true;
    AABB m_Bounds = AABB::zero;
};

} // namespace Velto
