/*
 * Keeps a trail of recent world positions for a TrailRenderer and draws them as one camera-facing
 * triangle strip. Each frame UpdateSceneRegistration drops points older than m_Time, records the
 * object's position when the transform has moved, and sets visibility and the autodestruct state.
 * Render then copies the points, builds the strip in camera space with BuildTrailStripVertices
 * into a dynamic-buffer chunk, and resets m_Bounds from the drawn points. m_Points and
 * m_PointTimes are always pushed and popped together, newest at the front.
 */
#include "Runtime/Camera/TrailRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/VertexUtility.h"
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/BoundsMinMax.h"
#include "Runtime/Utilities/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TrailRenderer, ClassKind::Concrete, &TrailRenderer::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(TrailRenderer)

namespace {

// Keeps index + 1 in SampleColorGradient inside the five entries: at t = 1 the position 262143
// gives index 3 and weight 255, so only entries 3 and 4 are read.
constexpr float kMaxGradientPosition = 262143.0f;   // (kColorCount - 1) x 65536 - 1
// Scratch positions up to this size live on the stack.
constexpr size_t kStackScratchBytes = 2000;
// Destruction "100 seconds ago": at the next delayed-call pass.
constexpr float kDestroyNow = -100.0f;

// Values from files: NaN would never compare, so it counts as 0.
float ZeroIfNaN(float value)
{
    return std::isnan(value) ? 0.0f : value;
}

} // namespace

template<class TransferFunction>
void TrailGradient::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Color[0], "m_Color[0]");
    transfer.Transfer(m_Color[1], "m_Color[1]");
    transfer.Transfer(m_Color[2], "m_Color[2]");
    transfer.Transfer(m_Color[3], "m_Color[3]");
    transfer.Transfer(m_Color[4], "m_Color[4]");
}

// ---- Strip building ----

ColorRGBA32 SampleColorGradient(const ColorRGBA32* colors, uint32_t position)
{
    // Example: position 98304 (1.5 x 65536) gives index 1 and weight (98304 >> 8) & 255 = 128,
    // about halfway between entries 1 and 2; positions must stay below 4 x 65536.
    const uint32_t index = position >> 16;
    const int weight = static_cast<int>((position >> 8) & 255u);
    return LerpColorRGBA32(colors[index], colors[index + 1], weight);
}

uint32_t BuildTrailStripVertices(const TrailStripParams& params, const Vector3f* points, uint32_t count)
{
    // Invisible below three points; also keeps the t = i / (count - 1) below defined.
    if (count <= 2)
        return 0;
    const Matrix4x4f& m = params.worldToCamera;
    // Seeds the direction for the first point; each later point except the last takes its own
    // direction to the next point, and the last keeps the direction of the final pair.
    Vector3f d = m.MultiplyPoint3(points[0]) - m.MultiplyPoint3(points[1]);
    const float last = static_cast<float>(count - 1);
    CameraSpaceVertex* out = params.vertices;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3f q = m.MultiplyPoint3(points[i]);
        if (i + 1 < count)
            d = q - m.MultiplyPoint3(points[i + 1]);
        const float t = static_cast<float>(i) / last;
        const float halfWidth = (t * params.endWidth + params.startWidth * (1.0f - t)) * 0.5f;
        // The x and y of cross(q, d) in camera space, perpendicular to both the view ray and the
        // segment; z is left out, so the strip widens only across the screen.
        float ox = q.y * d.z - q.z * d.y;
        float oy = q.z * d.x - q.x * d.z;
        // Scales the offset to halfWidth; the width blends from startWidth at the head (t = 0) to
        // endWidth at the tail. Example: 5 points, i = 2 gives t = 0.5 and halfWidth a quarter of
        // startWidth + endWidth.
        const float scale = halfWidth * InvSqrtOrZero(ox * ox + oy * oy);
        ox *= scale;
        oy *= scale;
        const ColorRGBA32 color =
            SampleColorGradient(params.colors, static_cast<uint32_t>(t * kMaxGradientPosition));
        out[0] = CameraSpaceVertex{Vector3f(q.x - ox, q.y - oy, q.z), color, Vector2f(t, 1.0f)};
        out[1] = CameraSpaceVertex{Vector3f(q.x + ox, q.y + oy, q.z), color, Vector2f(t, 0.0f)};
        out += 2;
        // Bounds take the world-space points, not the camera-space ones.
        if (params.bounds != nullptr)
            params.bounds->EncapsulatePoint(points[i]);
    }
    if (params.bounds != nullptr)
        params.bounds->EncapsulatePoint(points[count - 1]);
    return count * 2;
}

// ---- Object ----

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 0x800);
    transfer.Transfer(m_StartWidth, "m_StartWidth", 0x800);
    transfer.Transfer(m_EndWidth, "m_EndWidth", 0x800);
    transfer.Transfer(m_Colors, "m_Colors", 0x800);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    // Saved as a bool; on reading, SetAutodestruct keeps a state that is already armed or seen
    // instead of resetting it.
    bool autodestruct = m_AutodestructState != kAutodestructOff;
    transfer.Transfer(autodestruct, "m_Autodestruct");
    if constexpr (TransferFunction::kIsReading)
        SetAutodestruct(autodestruct);
}

TrailRenderer::TrailRenderer(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode, kRendererTrail)
{
    // Stays hidden until UpdateVisibility finds more than two points.
    SetVisibleFlag(false);
}

void TrailRenderer::InitializeClass()
{
    RegisterMessageHandler<&TrailRenderer::TransformChanged>(kOnTransformChanged);
}

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Colors = TrailGradient();
    m_Time = 5.0f;
    // Makes the next registration record a position without waiting for a transform message.
    m_TransformMoved = true;
    m_MinVertexDistance = 0.1f;
    m_Points.clear();
    m_PointTimes.clear();
}

void TrailRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_Time = ZeroIfNaN(m_Time);
    m_MinVertexDistance = ZeroIfNaN(m_MinVertexDistance);
}

void TrailRenderer::SetTime(float time)
{
    m_Time = ZeroIfNaN(time);
}

void TrailRenderer::SetMinVertexDistance(float distance)
{
    m_MinVertexDistance = ZeroIfNaN(distance);
}

// Off and armed switch on the bool; a seen state only leaves through false, so re-arming never
// forgets that the trail was visible.
void TrailRenderer::SetAutodestruct(bool autodestruct)
{
    if (!autodestruct)
        m_AutodestructState = kAutodestructOff;
    else if (m_AutodestructState == kAutodestructOff)
        m_AutodestructState = kAutodestructArmed;
}

void TrailRenderer::TransformChanged(int32_t)
{
    m_TransformMoved = true;
}

void TrailRenderer::GetLocalAABB(AABB& outBounds)
{
    // m_Bounds is in world space; without a transform it is returned unchanged, otherwise it is
    // brought into local space through the inverse of the world position and rotation.
    Transform* const transform = GetTransformPtr();
    if (transform == nullptr) {
        outBounds = m_Bounds;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->ComputeWorldPositionAndRotation(position, rotation);
    InverseTransformAABB(m_Bounds, rotation, position, outBounds);
}

// ---- Per-frame registration ----

void TrailRenderer::ExpirePoints(float now)
{
    // The back is the oldest point. Example: m_Time 5, a point recorded at 10 is dropped once now
    // passes 15; at exactly 15 it stays.
    while (!m_PointTimes.empty() && m_Time + m_PointTimes.back() < now) {
        m_PointTimes.pop_back();
        m_Points.pop_back();
    }
}

void TrailRenderer::RecordPosition(float now)
{
    Transform* const transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f p = transform->ComputeWorldPosition();
    const float minDistance = m_MinVertexDistance;
    // Compares squared distances to the newest point, so nothing is recorded while the object
    // stays within m_MinVertexDistance; an empty trail always takes its first point.
    if (m_Points.empty() || SqrMagnitude(m_Points.front() - p) > minDistance * minDistance) {
        m_Points.push_front(p);
        m_PointTimes.push_front(now);
        // A negative minimum distance or a long m_Time on a fast object:
        // the oldest points go first, so a strip always fits one chunk.
        if (m_Points.size() > kMaxPoints) {
            m_Points.pop_back();
            m_PointTimes.pop_back();
        }
    }
    // Between draws the bounds only grow; Render replaces them with the box of the points it drew.
    BoundsMinMax box = BoundsMinMax::FromAABB(m_Bounds);
    box.EncapsulatePoint(m_Points.front());
    m_Bounds = box.ToAABB();
}

void TrailRenderer::UpdateVisibility()
{
    // Same threshold as BuildTrailStripVertices, so the renderer is visible exactly when a strip
    // can be built.
    if (m_Points.size() > 2) {
        SetVisibleFlag(true);
        if (m_AutodestructState != kAutodestructOff)
            m_AutodestructState = kAutodestructSeen;
        return;
    }
    // Destroys the game object only after the trail was seen visible and has since shrunk to two
    // points or fewer, and only while the world is playing.
    if (m_AutodestructState == kAutodestructSeen && IsWorldPlaying()) {
        if (GameObject* const gameObject = GetGameObjectPtr())
            GetParticleSystemServices().ScheduleDestroy(*gameObject, kDestroyNow);
    }
    SetVisibleFlag(false);
}

void TrailRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    const TimeManager* const time = GetTimeManager();
    const float now = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    // Expiring before recording keeps the newest point from being dropped in the same pass;
    // m_TransformMoved is cleared last, so a later frame records only after another transform
    // message.
    ExpirePoints(now);
    if (m_TransformMoved)
        RecordPosition(now);
    RefreshSceneBounds();
    UpdateVisibility();
    QueueForNextUpdatePass();
    m_TransformMoved = false;
}

// ---- Drawing ----

void TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(m_Points.size(), kMaxPoints));
    if (count <= 2)
        return;
    const RenderManager* const manager = GetRenderManager();
    Camera* const camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* const vbo = device.GetDynamicVBO();
    if (camera == nullptr || vbo == nullptr)
        return;

    const size_t scratchBytes = sizeof(Vector3f) * count;
    // Stack array of 2000 bytes; because the heap is chosen when scratchBytes reaches 2000, any
    // count that stays on the stack fits it.
    Vector3f stackScratch[kStackScratchBytes / sizeof(Vector3f)];
    std::unique_ptr<Vector3f[]> heapScratch;
    Vector3f* points = stackScratch;
    if (scratchBytes >= kStackScratchBytes) {
        heapScratch = std::make_unique<Vector3f[]>(count);
        points = heapScratch.get();
    }
    std::copy_n(m_Points.begin(), count, points);
    // Replaces the head with the current position so the strip reaches the object even when it has
    // not yet moved far enough to record a new point; m_Points itself is not changed.
    if (Transform* const transform = GetTransformPtr())
        points[0] = transform->ComputeWorldPosition();

    void* vertices = nullptr;
    // Triangle strip of two vertices per point and no indices; if no chunk is given, nothing is
    // drawn and m_Bounds is left as it was.
    if (!vbo->ReserveChunk(kCameraSpaceVertexMask, count * 2, 0, kDynamicPrimitiveTriangleStrip, &vertices, nullptr))
        return;
    BoundsMinMax bounds;
    bounds.Init();
    TrailStripParams params;
    params.vertices = static_cast<CameraSpaceVertex*>(vertices);
    params.bounds = &bounds;
    params.colors = m_Colors.m_Color;
    params.worldToCamera = camera->GetWorldToCameraMatrix();
    params.startWidth = m_StartWidth;
    params.endWidth = m_EndWidth;
    const uint32_t written = BuildTrailStripVertices(params, points, count);
    vbo->ReleaseChunk(written, 0);

    // Grows the box by the larger width on every axis, which covers the half-width offsets.
    // Example: widths 1 and 0.2 add 1 to each extent.
    const float grow = std::max(m_StartWidth, m_EndWidth);
    m_Bounds = bounds.ToAABB();
    m_Bounds.m_Extent += Vector3f(grow, grow, grow);

    // The vertices are already in camera space, so the view matrix is identity for the draw and
    // restored afterwards. A strip of n vertices has n - 2 triangles: 3 points give 6 vertices and
    // 4 triangles.
    const Matrix4x4f view = device.GetViewMatrix();
    device.SetViewMatrix(Matrix4x4f::identity);
    vbo->DrawChunk(channels, written - 2);
    device.SetViewMatrix(view);
}

} // namespace Velto
