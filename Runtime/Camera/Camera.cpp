/*
 * Implements the camera component: its serialized settings, lazily rebuilt view and projection
 * matrices, screen and world conversions, culling and the per-frame render sequence. Setters mark
 * the cached matrices dirty and the getters rebuild them on demand, while depth and target changes
 * remove and re-add the camera so the render manager re-sorts it. Cull fills m_VisibleNodes, and
 * Render draws those nodes. Render first renders any requested depth textures, then sets up the
 * target, viewport and shader parameters, clears, and runs the normal or replacement loop. After
 * that come flares, image filters and the GUI layer, and finally the per-frame temporaries are
 * released. Both culling and rendering bracket their work with Culler::SetRenderingInProgress.
 */
#include "Runtime/Camera/Camera.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace Velto {

// InitializeClass runs as the class callback and routes transform-change messages to
// TransformChanged, which dirties the view matrices.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Camera, ClassKind::Concrete, &Camera::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(Camera)

namespace {

// Fields the editor hides from the inspector's debug view.
constexpr TransferMetaFlags kMetaFlagHidden = static_cast<TransferMetaFlags>(0x0800);
constexpr float kPi = 3.14159265358979f;
// Depth plus stencil without color, used for depth-only clears and for skybox clears where the
// skybox paints the color afterwards.
constexpr uint32_t kDeviceClearDepthStencil = kGfxClearDepth | kGfxClearStencil;

// True only on a created OpenGL ES 2.0 device; GetRenderingPath and RenderDepthTextures use it to
// choose forward rendering and to allow depth textures.
bool DeviceRunsForward()
{
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20;
}

// A camera with no game object gets no message; otherwise the message goes out with empty data to
// the camera's game object.
void SendToCamera(Camera& camera, const MessageIdentifier& message)
{
    if (camera.GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    SendMessageToGameObjectOfComponent(camera, message, data);
}

// Removes and adds the camera again, so that the manager sorts it anew.
void ReRegister(Camera& camera)
{
    if (RenderManager* manager = GetRenderManager()) {
        manager->RemoveCamera(camera);
        manager->AddCamera(camera);
    }
}

// Falls back to a 128 by 128 rectangle when no render manager exists, so the aspect and viewport
// math still gets a nonzero size.
Rectf WindowRect()
{
    const RenderManager* manager = GetRenderManager();
    return manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 128.0f, 128.0f);
}

} // namespace

Camera::Camera(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_RenderLoop(std::make_unique<RenderLoop>())
{
    // Reserving room up front avoids regrowth of the visible list during the first culls.
    m_VisibleNodes.reserve(200);
}

// Undoes what Render, RegisterWithManagers and Cull set up: held depth textures, the manager's
// camera entry, intermediate renderers and the registered cull results.
Camera::~Camera()
{
    ReleaseDepthTextures();
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCamera(*this);
    ClearIntermediateRendererList(m_IntermediateRenderers, 0);
    if (m_CullResults != nullptr)
        Culler::UnregisterResults(*m_CullResults);
}

void Camera::InitializeClass()
{
    RegisterMessageHandler<&Camera::TransformChanged>(kOnTransformChanged);
}

// Fields are written in this order, so reordering them changes the stream layout. Align follows
// the m_Orthographic flag so that the float after it starts on a boundary.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kMetaFlagHidden);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kMetaFlagHidden);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kMetaFlagHidden);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
}

// ---- Component life ----

void Camera::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_ClearFlags = kCameraClearSkybox;
    // Color channels are given as byte values over 255.
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 100.0f;
    m_Depth = 0.0f;
    // All bits set, so every layer is rendered by default.
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_TargetTexture = PPtr<RenderTexture>();
    m_Aspect = 1.0f;
    // Every matrix input changed, so all three caches are rebuilt on the next read.
    MarkMatricesDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // Pulls an out-of-range serialized path back into the valid enum range.
    m_RenderingPath = std::clamp<int32_t>(m_RenderingPath, kRenderPathUsePlayerSettings, kRenderPathPrePass);
    // Only a perspective camera needs a positive near plane; an orthographic one may keep a near
    // plane of zero or below.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Keeps the far plane at least 0.01 beyond the near plane; for example, near 0.3 and far 0.2
    // gives far 0.31.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Re-sorts after a depth or target change.
    if ((loadMode & 1) == 0 && IsAddedToManager())
        ReRegister(*this);
    // A load may change any matrix input; the aspect is recomputed and the clear flags are mapped
    // only after the base class has finished activating.
    MarkMatricesDirty();
    UpdateImplicitAspect();
    ConvertLegacyClearFlags();
}

// Values already in the Skybox to Nothing range stay as they are. The listed older values map to
// depth-only, solid color or nothing, and any other value falls back to skybox.
void Camera::ConvertLegacyClearFlags()
{
    if (m_ClearFlags >= kCameraClearSkybox && m_ClearFlags <= kCameraClearNothing)
        return;
    // An enabled Skybox component with the render settings' skybox on a
    // perspective camera would make it 1, but that class is not registered.
    switch (m_ClearFlags) {
    case 256: m_ClearFlags = kCameraClearDepthOnly; break;
    case 16384:
    case 16640: m_ClearFlags = kCameraClearSolidColor; break;
    case 0: m_ClearFlags = kCameraClearNothing; break;
    default: m_ClearFlags = kCameraClearSkybox; break;
    }
}

void Camera::RegisterWithManagers()
{
    if (RenderManager* manager = GetRenderManager())
        manager->AddCamera(*this);
    // Each time the camera joins the manager, an implicit aspect is recomputed from the current
    // viewport.
    UpdateImplicitAspect();
}

void Camera::UnregisterFromManagers()
{
    // Cull results are only cleared here; they stay registered until the destructor unregisters
    // them.
    if (m_CullResults != nullptr)
        Culler::ClearResults(*m_CullResults);
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCamera(*this);
}

// Moving the transform changes only the view, so the cached projection stays valid.
void Camera::TransformChanged(int32_t)
{
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

void Camera::MarkMatricesDirty()
{
    m_DirtyWorldToCamera = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

// ---- Fields ----

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

void Camera::SetNear(float zNear)
{
    m_NearClip = zNear;
    MarkMatricesDirty();
}

void Camera::SetFar(float zFar)
{
    m_FarClip = zFar;
    MarkMatricesDirty();
}

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    MarkMatricesDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkMatricesDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkMatricesDirty();
}

// An explicit aspect stops later viewport and target changes from overwriting it until ResetAspect
// is called; the view matrix stays valid.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

void Camera::SetDepth(float depth)
{
    // The manager orders cameras by depth, so a registered camera is removed and added again to
    // re-sort it.
    m_Depth = depth;
    if (IsAddedToManager())
        ReRegister(*this);
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    // The target takes part in manager ordering and supplies the viewport base size, so the camera
    // is re-sorted and its implicit aspect recomputed.
    m_TargetTexture = texture;
    if (IsAddedToManager())
        ReRegister(*this);
    UpdateImplicitAspect();
}

void Camera::SetLayerCullDistances(const float distances[kCullingLayerCount])
{
    // The caller must supply kCullingLayerCount values.
    std::copy(distances, distances + kCullingLayerCount, m_LayerCullDistances);
}

void Camera::GetLayerCullOffsets(float outOffsets[kCullingLayerCount]) const
{
    for (int layer = 0; layer < kCullingLayerCount; ++layer) {
        const float distance = m_LayerCullDistances[layer];
        // A distance of 0 gives offset 0, which leaves that layer at the far plane. Otherwise the
        // offset is measured from the far plane; for example, distance 200 with far 1000 gives
        // -800.
        outOffsets[layer] = distance == 0.0f ? 0.0f : distance - m_FarClip;
    }
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    // The stored shader is used by Render only when no shader is passed in explicitly.
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

RenderTexture* Camera::ResolveTargetTexture() const
{
    return m_TargetTexture.Get();
}

// ---- Matrices and viewport ----

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // Rebuilt only when dirty and still implicit; an overridden view is returned as stored. Built
    // from the transform's world-to-local without scale, with Z negated so the transform's forward
    // axis becomes view-space -Z. Without a game object only the Z flip remains.
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera) {
        Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
        const Matrix4x4f worldToLocal = transform != nullptr ? transform->ComputeWorldToLocalNoScale()
                                                             : Matrix4x4f::identity;
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        MultiplyMatrices4x4(flipZ, worldToLocal, m_WorldToCamera);
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCamera;
}

void Camera::GetProjectionMatrixWithNear(float zNear, Matrix4x4f& outMatrix) const
{
    // The orthographic half-height is m_OrthographicSize and the half-width is that times the
    // aspect; for example, size 5 and aspect 1.6 spans x from -8 to 8.
    if (m_Orthographic)
        outMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                           m_OrthographicSize, zNear, m_FarClip);
    else
        outMatrix.SetPerspective(m_FieldOfView, m_Aspect, zNear, m_FarClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // Once SetProjectionMatrix has made the projection explicit, the stored matrix is returned
    // untouched whatever the dirty flag says.
    if (m_DirtyProjection && m_ImplicitProjection) {
        GetProjectionMatrixWithNear(m_NearClip, m_Projection);
        m_DirtyProjection = false;
    }
    return m_Projection;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    // m_DirtyProjection is left as it is; the implicit flag alone keeps GetProjectionMatrix from
    // overwriting this matrix.
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetProjectionMatrix()
{
    // Back to implicit mode, and every cache is marked dirty so the next read rebuilds the
    // projection from the fields.
    m_ImplicitProjection = true;
    MarkMatricesDirty();
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Rebuilds when this matrix or either input is dirty. Each input getter clears its own flag
    // while computing.
    if (m_DirtyWorldToClip || m_DirtyProjection || m_DirtyWorldToCamera) {
        MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrix(), m_WorldToClip);
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClip;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f inverse;
    // Inverted on every call; the result is not cached.
    InvertMatrix4x4(GetWorldToClipMatrix(), inverse);
    return inverse;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    InvertMatrix4x4(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect();
    // A viewport of zero height falls back to aspect 1; for example, a 1920 by 1080 viewport gives
    // about 1.778.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
    m_ImplicitAspect = true;
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

Rectf Camera::GetScreenViewportRect() const
{
    // The base is the window moved to the origin, or the full size of the target texture when one
    // is assigned.
    Rectf base = WindowRect();
    base.x = 0.0f;
    base.y = 0.0f;
    if (const RenderTexture* target = ResolveTargetTexture())
        base = Rectf(0.0f, 0.0f, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    const Rectf& n = m_NormalizedViewPortRect;
    // Scales the normalized rectangle to the base and clips it to the base. For example, x 0.5 and
    // width 0.75 on an 800-wide base gives left 400 and right min(1000, 800) = 800, so width 400.
    // Negative extents clamp to 0.
    const float left = std::max(n.x * base.width, base.x);
    const float bottom = std::max(n.y * base.height, base.y);
    const float right = std::min((n.x + n.width) * base.width, base.x + base.width);
    const float top = std::min((n.y + n.height) * base.height, base.y + base.height);
    return Rectf(left, bottom, std::max(right - left, 0.0f), std::max(top - bottom, 0.0f));
}

Rectf Camera::GetRenderTargetRect() const
{
    // While rendering into a texture other than the assigned target, such as the image-filter
    // texture, the whole texture is the target rectangle; otherwise the screen viewport is.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != ResolveTargetTexture())
        return Rectf(0.0f, 0.0f, static_cast<float>(m_CurrentTargetTexture->GetWidth()),
                     static_cast<float>(m_CurrentTargetTexture->GetHeight()));
    return GetScreenViewportRect();
}

Vector3f Camera::GetWorldPosition() const
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->ComputeWorldPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

bool Camera::IsValidToRender() const
{
    const Rectf& n = m_NormalizedViewPortRect;
    // Rejects viewports thinner than 1e-5, viewports lying wholly outside 0 to 1, a near plane not
    // below the far plane, a zero orthographic size, and for perspective a non-positive near plane
    // or zero field of view.
    if (n.width <= 1e-5f || n.height <= 1e-5f)
        return false;
    if (n.x > 1.0f || n.x + n.width < 0.0f || n.y > 1.0f || n.y + n.height < 0.0f)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Rectf GetCameraOrWindowPixelRect(const Camera* camera)
{
    // With no camera, the window at the origin is used, or 128 by 128 when there is no render
    // manager.
    if (camera != nullptr)
        return camera->GetScreenViewportRect();
    const RenderManager* manager = GetRenderManager();
    return manager != nullptr ? manager->GetWindowRectAtOrigin() : Rectf(0.0f, 0.0f, 128.0f, 128.0f);
}

Camera* FindMainCamera()
{
    std::vector<GameObject*> candidates;
    FindActiveGameObjectsByTag(kMainCameraTag, candidates);
    // Returns the first enabled Camera among active objects carrying the main-camera tag, in the
    // order the tag search yields them; returns null if there is none.
    for (GameObject* const gameObject : candidates) {
        Camera* const camera = gameObject->QueryComponent<Camera>();
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

// ---- Conversions ----

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* outOk) const
{
    Vector3f result;
    const bool ok = ProjectWorldPoint(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(),
                                      RectfToRectInt(GetScreenViewportRect()), result);
    // outOk may be null; the result is returned whether or not the projection succeeded.
    if (outOk != nullptr)
        *outOk = ok;
    return result;
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect();
    // z passes through unchanged; for example, screen x 600 in a viewport at x 400 that is 400
    // wide gives 0.5.
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    Vector3f result;
    UnprojectScreenPoint(point, GetCameraToWorldMatrix(), GetClipToWorldMatrix(),
                         RectfToRectInt(GetScreenViewportRect()), result);
    return result;
}

Ray Camera::ScreenPointToRay(const Vector3f& point) const
{
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    const RectInt viewport = RectfToRectInt(GetScreenViewportRect());
    Vector3f nearPoint;
    Vector3f farPoint;
    // Unprojects the point at depths near and near+1 and normalizes the difference. If either step
    // fails, the ray starts at the camera position and points along world +Z.
    if (!UnprojectScreenPoint(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld, viewport,
                              nearPoint) ||
        !UnprojectScreenPoint(Vector3f(point.x, point.y, m_NearClip + 1.0f), cameraToWorld, clipToWorld, viewport,
                              farPoint))
        return Ray(GetWorldPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    return Ray(nearPoint, NormalizeVector3f(farPoint - nearPoint));
}

float Camera::GetFarPlaneWidth() const
{
    const Rectf rect = GetScreenViewportRect();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    const RectInt viewport = RectfToRectInt(rect);
    Vector3f left;
    Vector3f right;
    // Unprojects the bottom-left and bottom-right viewport corners at the far distance and returns
    // the distance between them.
    UnprojectScreenPoint(Vector3f(rect.x, rect.y, m_FarClip), cameraToWorld, clipToWorld, viewport, left);
    UnprojectScreenPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip), cameraToWorld, clipToWorld, viewport,
                         right);
    return Magnitude(right - left);
}

// ---- Culling ----

void Camera::Cull(const Vector3f& position, const Matrix4x4f* worldToClip, bool usePVS, bool force)
{
    // Clearing first means an invalid camera keeps no nodes from an earlier cull.
    m_VisibleNodes.clear();
    if (!IsValidToRender())
        return;
    Culler::SetRenderingInProgress(true);
    SendToCamera(*this, kOnPreCull);
    // Read after OnPreCull, so a handler that moves the camera affects this cull; an explicit
    // matrix overrides the camera's own.
    const Matrix4x4f matrix = worldToClip != nullptr ? *worldToClip : GetWorldToClipMatrix();
    // No terrain in this engine: the managed terrain-culling hook has nothing to call.
    if ((IsGameObjectActive() && GetEnabled()) || force) {
        // Reached only for active, enabled cameras or when forced. Results are created and
        // registered on first use and kept until destruction.
        if (m_CullResults == nullptr) {
            m_CullResults = std::make_unique<CullResults>();
            Culler::RegisterResults(*m_CullResults);
        }
        float offsets[kCullingLayerCount];
        GetLayerCullOffsets(offsets);
        const TimeManager* time = GetTimeManager();
        // The frame count is truncated to 16 bits.
        const int16_t frame = static_cast<int16_t>(time != nullptr ? time->GetFrameCount() : 0);
        Culler::Cull(*m_CullResults, position, matrix, m_CullingMask.m_Bits, offsets, &m_IntermediateRenderers,
                     m_VisibleNodes, usePVS, frame);
    }
    Culler::SetRenderingInProgress(false);
}

// ---- Rendering ----

int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    // UsePlayerSettings defers to the environment's default path. Forward and prepass both become
    // forward on OpenGL ES 2.0 and vertex-lit elsewhere.
    if (path == kRenderPathUsePlayerSettings)
        path = GetCameraEnvironment().GetDefaultRenderingPath();
    if (path == kRenderPathForward || path == kRenderPathPrePass)
        return DeviceRunsForward() ? kRenderPathForward : kRenderPathVertexLit;
    return path;
}

void Camera::Render(int flags, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    // A shader passed in overrides the stored replacement and marks the render as explicit. An
    // explicit render skips the pre- and post-render messages, filter preparation, image filters
    // and the GUI layer.
    const bool explicitReplacement = replacementShader != nullptr;
    Shader* const shader = explicitReplacement ? replacementShader : m_ReplacementShader.Get();
    const std::string& tag = explicitReplacement ? replacementTag : m_ReplacementTag;
    Culler::SetRenderingInProgress(true);

    const Vector3f position = GetWorldPosition();
    const TimeManager* time = GetTimeManager();
    // Displacement since the previous Render times the inverse frame time; for example, 0.5 units
    // at 60 fps gives 30 units per second. It is zero without a time manager.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;
    RenderManager* manager = GetRenderManager();
    if (manager != nullptr)
        manager->SetCurrentCamera(this);

    // Depth textures go first because they call SetupRender and activate their own texture; the
    // main SetupRender after them restores this pass's target and state.
    RenderDepthTextures();
    SetupRender(flags | (explicitReplacement ? 0 : kRenderFlagPrepareImageFilters));
    DoRender(explicitReplacement, shader, tag);

    // Extras run for an enabled camera, or for a disabled one when the caller sets
    // kRenderFlagExtrasWhenDisabled.
    const bool extras = (flags & kRenderFlagExtrasWhenDisabled) != 0 || GetEnabled();
    const bool deferred = GetRenderingPath() == kRenderPathPrePass;
    if (extras) {
        // Flares and OnRenderObject run only when no replacement shader is in effect, whether
        // explicit or stored.
        if (shader == nullptr) {
            if (FlareLayer* const layer = QueryComponent<FlareLayer>(); layer != nullptr && layer->GetEnabled())
                GetFlareManager().RenderFlares();
            if (manager != nullptr)
                manager->InvokeOnRenderObject();
        }
        if (!explicitReplacement) {
            GrabScreenForImageFilters(deferred);
            m_ImageFilters.DoRender(ResolveTargetTexture(), deferred);
        }
    }
    // After the filters have run, the current target returns to the assigned texture.
    m_CurrentTargetTexture = ResolveTargetTexture();
    if (extras && !explicitReplacement)
        RenderCameraGUILayer(*this);

    Culler::SetRenderingInProgress(false);
    // Intermediate renderers are gathered per cull and dropped after each render; the loop's
    // temporary textures and the depth textures are released too.
    ClearIntermediateRendererList(m_IntermediateRenderers, 0);
    m_RenderLoop->ReleaseTempTextures();
    ReleaseDepthTextures();
}

void Camera::SetupRender(int flags)
{
    const bool deferred = GetRenderingPath() == kRenderPathPrePass;
    // The pixel rectangle first: the filter texture takes this camera's size
    // from it, not the previous camera's.
    RenderManager* manager = GetRenderManager();
    const RectInt pixels = RectfToRectInt(GetScreenViewportRect());
    if (manager != nullptr)
        manager->SetCurrentViewport(pixels);
    if ((flags & kRenderFlagPrepareImageFilters) != 0)
        m_ImageFilters.Prepare(deferred);
    // Target choice: none (the screen) when the filters will grab the screen, else the filter
    // texture if one exists, else the assigned target.
    if (NeedsScreenGrab(deferred))
        m_CurrentTargetTexture = nullptr;
    else if (RenderTexture* filterTexture = m_ImageFilters.GetTargetTexture())
        m_CurrentTargetTexture = filterTexture;
    else
        m_CurrentTargetTexture = ResolveTargetTexture();

    GfxDevice& device = GetGfxDevice();
    if ((flags & kRenderFlagSetRenderTarget) != 0) {
        RectInt rect;
        if (m_CurrentTargetTexture != nullptr) {
            // A cubemap target renders into m_TargetCubeFace; other targets pass -1.
            RenderTexture::SetActive(m_CurrentTargetTexture, m_CurrentTargetTexture->IsCubemap() ? m_TargetCubeFace : -1,
                                     0);
            rect = RectfToRectInt(GetRenderTargetRect());
        } else {
            RenderTexture::SetActive(nullptr, -1, 0);
            rect = pixels;
        }
        // The rectangle is converted for the device's screen orientation before it becomes the
        // viewport.
        FlipRectForScreenTarget(device, rect);
        device.SetViewport(rect.x, rect.y, rect.width, rect.height);
    }
    // Matrices and shader parameters are set even without kRenderFlagSetRenderTarget, which
    // RenderDepthTexture relies on after activating its own texture.
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetupShaderParameters();
}

bool Camera::NeedsScreenGrab(bool forced) const
{
    // An assigned target or the forced flag means no grab. Otherwise a grab is needed when
    // antialiasing is above 1 on a multisampling device, or when the clear mode is neither skybox
    // nor solid color.
    if (forced || ResolveTargetTexture() != nullptr)
        return false;
    if (GetCameraEnvironment().GetAntiAliasing() > 1 && GetGraphicsCaps().hasMultiSample)
        return true;
    return m_ClearFlags != kCameraClearSkybox && m_ClearFlags != kCameraClearSolidColor;
}

void Camera::GrabScreenForImageFilters(bool forced)
{
    RenderTexture* texture = m_ImageFilters.GetTargetTexture();
    // Copies the viewport from the screen into the filter texture only when filters exist, a
    // texture is present and a grab is needed.
    if (m_ImageFilters.GetRecords().empty() || texture == nullptr || !NeedsScreenGrab(forced))
        return;
    // The GL devices keep render textures the right way up, so the grabbed
    // picture needs no flipped texel height.
    const RectInt rect = RectfToRectInt(GetScreenViewportRect());
    texture->GrabScreenRect(rect.x, rect.y, rect.width, rect.height);
}

void Camera::DoRender(bool skipMessages, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    if (!skipMessages)
        SendToCamera(*this, kOnPreRender);
    // A replacement render gets no skybox, so a skybox clear then clears color as well.
    const bool hasSkybox = replacementShader == nullptr && GetSkyboxMaterial() != nullptr;
    ClearTarget(m_ClearFlags, GetRenderTargetRect(), m_BackGroundColor, hasSkybox, 1.0f, 0);
    if (replacementShader != nullptr)
        ReplacementRenderLoop::Run(m_VisibleNodes, *replacementShader, replacementTag);
    else
        RenderLoop::Run(*this, *m_RenderLoop, GetRenderingPath(), m_VisibleNodes, false);
    // Normalization is switched off after each pass so that later drawing does not inherit the
    // loop's setting.
    GetGfxDevice().SetNormalizationMode(0, false);
    if (!skipMessages)
        SendToCamera(*this, kOnPostRender);
}

void Camera::ClearTarget(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox, float depth,
                         int stencil)
{
    uint32_t deviceFlags = kGfxClearAll;
    // Skybox mode clears only depth and stencil when a skybox will paint the color, otherwise
    // everything. Depth-only clears depth and stencil, and any other mode clears everything.
    if (clearFlags == kCameraClearNothing)
        return;
    if (clearFlags == kCameraClearSkybox)
        deviceFlags = hasSkybox ? kDeviceClearDepthStencil : kGfxClearAll;
    else if (clearFlags == kCameraClearDepthOnly)
        deviceFlags = kDeviceClearDepthStencil;
    GfxDevice& device = GetGfxDevice();
    RectInt pixels = RectfToRectInt(rect);
    FlipRectForScreenTarget(device, pixels);
    // The scissor limits the clear to this camera's rectangle and is turned off again right after.
    device.SetScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    device.Clear(deviceFlags, color, depth, stencil);
    device.DisableScissor();
}

void Camera::SetupShaderParameters()
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    const Vector3f position = GetWorldPosition();
    // w is 0.
    params.SetVectorParam(kShaderVecWorldSpaceCameraPos, Vector4f(position.x, position.y, position.z, 0.0f));

    // Unlike GetWorldToCameraMatrix, these come straight from the transform: no Z flip, and an
    // explicit view matrix is ignored.
    Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    const Matrix4x4f worldToCamera = transform != nullptr ? transform->ComputeWorldToLocalNoScale()
                                                          : Matrix4x4f::identity;
    const Matrix4x4f cameraToWorld = transform != nullptr ? transform->ComputeLocalToWorldNoScale()
                                                          : Matrix4x4f::identity;
    params.SetMatrixParam(kShaderMatWorldToCamera, worldToCamera);
    params.SetMatrixParam(kShaderMatCameraToWorld, cameraToWorld);
    // _Reflection is camera-to-world with Y negated, and it is set only when the global property
    // sheet exists.
    if (ShaderText::g_GlobalProperties != nullptr) {
        Matrix4x4f flipY;
        flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        Matrix4x4f reflection;
        MultiplyMatrices4x4(cameraToWorld, flipY, reflection);
        // Looked up each time: the name registry starts again with the shader system.
        ShaderText::g_GlobalProperties->SetMatrix(FastPropertyName::LookupOrRegister("_Reflection"), reflection);
    }

    const TimeManager* time = GetTimeManager();
    const float t = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    // The time vector is (t/20, t, 2t, 3t); for example, t 10 gives (0.5, 10, 20, 30).
    params.SetVectorParam(kShaderVecTime, Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t));
    params.SetVectorParam(kShaderVecSinTime,
                          Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    params.SetVectorParam(kShaderVecCosTime,
                          Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // For non-negative t, each component wraps into the range 0 to pi.
    params.SetVectorParam(kShaderVecPiTime, Vector4f(std::fmod(t, kPi), std::fmod(2.0f * t, kPi),
                                                     std::fmod(3.0f * t, kPi), std::fmod(4.0f * t, kPi)));

    params.SetVectorParam(kShaderVecProjectionParams,
                          Vector4f(device.QueryFlag6() ? -1.0f : 1.0f, m_NearClip, m_FarClip, 1.0f / m_FarClip));
    const Rectf screen = GetScreenViewportRect();
    // z and w are 1 plus the reciprocal size; for example, 800 wide gives 1.00125.
    params.SetVectorParam(kShaderVecScreenParams,
                          Vector4f(screen.width, screen.height, 1.0f + 1.0f / screen.width, 1.0f + 1.0f / screen.height));
    // Computed in double: x = 1 - far/near, y = far/near, and z and w are those two over far. For
    // example, near 0.3 and far 1000 give a ratio of about 3333.33 and x of about -3332.33.
    const double ratio = static_cast<double>(m_FarClip) / static_cast<double>(m_NearClip);
    const double zc0 = 1.0 - ratio;
    params.SetVectorParam(kShaderVecZBufferParams,
                          Vector4f(static_cast<float>(zc0), static_cast<float>(ratio),
                                   static_cast<float>(zc0 / m_FarClip), static_cast<float>(ratio / m_FarClip)));
}

Material* Camera::GetSkyboxMaterial()
{
    // The Skybox component class is not registered, so no game object has
    // one: the render settings' skybox is every camera's.
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::RenderSkybox()
{
    // Drawn only in skybox clear mode and only when a skybox material exists.
    if (m_ClearFlags != kCameraClearSkybox)
        return;
    if (Material* skybox = GetSkyboxMaterial())
        Velto::RenderSkybox(skybox, *this);
}

void Camera::ClearWithSkybox(bool clearDepth)
{
    Material* skybox = GetSkyboxMaterial();
    if (skybox == nullptr)
        return;
    // Sets its own matrices so it works outside SetupRender; the optional clear leaves the color
    // untouched.
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    if (clearDepth)
        device.Clear(kDeviceClearDepthStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    Velto::RenderSkybox(skybox, *this);
}

// ---- Depth textures ----

void Camera::RenderDepthTextures()
{
    // The keyword index is looked up once. The soft-particle bit is cleared on every render and
    // set again only when a depth texture is wanted with soft particles enabled.
    static const int kSoftParticles = GetShaderKeyword("SOFTPARTICLES_ON");
    g_ShaderKeywords &= ~(1u << kSoftParticles);
    if (m_DepthTextureMode == 0 || !RenderTexturesAvailable() || !DeviceRunsForward() ||
        !GetGraphicsCaps().hasNativeDepthTexture)
        return;
    if (GetCameraEnvironment().GetSoftParticles() && (m_DepthTextureMode & kDepthTextureModeDepth) != 0)
        g_ShaderKeywords |= 1u << kSoftParticles;
    // The keyword may stay set even when the camera is invalid; only the drawing is skipped.
    if (!IsValidToRender())
        return;
    CameraEnvironment& environment = GetCameraEnvironment();
    // Each mode renders into its own slot with its own shader and clear color, and is published
    // under its own global texture name.
    if ((m_DepthTextureMode & kDepthTextureModeDepth) != 0)
        RenderDepthTexture(m_DepthTexture, 1, environment.FindShader("Hidden/Camera-DepthTexture"),
                           ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), "_CameraDepthTexture");
    if ((m_DepthTextureMode & kDepthTextureModeDepthNormals) != 0)
        RenderDepthTexture(m_DepthNormalsTexture, 0, environment.FindShader("Hidden/Camera-DepthNormalTexture"),
                           ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), "_CameraDepthNormalsTexture");
}

void Camera::RenderDepthTexture(RenderTexture*& slot, int format, Shader* shader, const ColorRGBAf& clearColor,
                                const char* property)
{
    // Returns quietly when the shader is missing or unsupported, or when there is no buffer
    // manager; the slot then keeps whatever it held.
    if (shader == nullptr || !shader->IsSupported() || !IsRenderBufferManagerCreated())
        return;
    RenderBufferManager& buffers = GetRenderBufferManager();
    // A texture still held from earlier is released before a new temporary buffer is taken.
    if (slot != nullptr)
        buffers.ReleaseTempBuffer(slot);
    slot = buffers.GetTempBuffer(-1, -1, 1, format, false, false);
    if (slot == nullptr)
        return;
    RenderTexture::SetActive(slot, -1, 0);
    GfxDevice& device = GetGfxDevice();
    device.Clear(kGfxClearAll, clearColor, 1.0f, 0);
    // SetupRender(0) sets matrices and shader parameters but keeps the slot that was just
    // activated, since the render-target flag is absent.
    SetupRender(0);
    Culler::SetRenderingInProgress(true);
    // Draws the nodes from the last Cull with the shader substituted by the RenderType tag.
    ReplacementRenderLoop::Run(m_VisibleNodes, *shader, "RenderType");
    Culler::SetRenderingInProgress(false);
    device.SetNormalizationMode(0, false);
    if (ShaderText::g_GlobalProperties != nullptr)
        ShaderText::g_GlobalProperties->SetTexture(FastPropertyName::LookupOrRegister(property), slot);
}

void Camera::ReleaseDepthTextures()
{
    // Each slot is handed to ReleaseTempBufferIfManaged and then nulled, so a second call finds
    // nothing left to release.
    for (RenderTexture** slot : {&m_DepthTexture, &m_DepthNormalsTexture}) {
        ReleaseTempBufferIfManaged(*slot);
        *slot = nullptr;
    }
}

} // namespace Velto
