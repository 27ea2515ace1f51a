#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

#include <memory>
#include <string>
#include <vector>

namespace Velto {

class Material;
class RenderLoop;
class RenderTexture;
class Shader;

// Clear flags: what a camera does to its target before drawing.
enum CameraClearFlags : uint32_t {
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

// Rendering paths; -1 asks the player settings.
enum RenderingPath : int32_t {
    kRenderPathUsePlayerSettings = -1,
    kRenderPathVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
};

// Depth texture mode bits.
enum DepthTextureMode : int32_t {
    kDepthTextureModeDepth = 1,
    kDepthTextureModeDepthNormals = 2,
};

// Render flags of Camera::Render.
enum CameraRenderFlags : int {
    kRenderFlagExtrasWhenDisabled = 1,   // flares, image filters, GUI even for a disabled camera
    kRenderFlagSetRenderTarget = 2,      // activate the target and viewport
    kRenderFlagPrepareImageFilters = 4,
};

// Draws the scene as seen from its game object's transform into the screen
// or a render texture. The render manager culls and renders every enabled
// camera once per frame in depth order. The camera owns its view and
// projection matrices (cached; a script may set the projection explicitly),
// its viewport, per-layer cull distances, depth textures for image filters
// and its image filters, and publishes the view's built-in shader values.
// Main thread.
class Camera final : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    VELTO_DECLARE_TRANSFER()
public:
    Camera(AllocatorLabel label, ObjectCreationMode mode);
    // Registers the transform-change handler.
    static void InitializeClass();

    // ---- Component life ----
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void ActivateAfterLoad(int loadMode) override;
    void TransformChanged(int32_t mask);

    // ---- Matrices and viewport ----
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    // Explicit: later field-of-view or clip changes no longer touch it.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    void GetProjectionMatrixWithNear(float zNear, Matrix4x4f& outMatrix) const;
    void ResetAspect();
    void UpdateImplicitAspect();
    // The normalised viewport in pixels of the target (or window), clipped to it.
    Rectf GetScreenViewportRect() const;
    Rectf GetRenderTargetRect() const;
    Vector3f GetWorldPosition() const;
    bool IsValidToRender() const;

    // ---- Conversions ----
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* outOk = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(const Vector3f& point) const;
    float GetFarPlaneWidth() const;

    // ---- Rendering ----
    // worldToClip null: the camera's own.
    void Cull(const Vector3f& position, const Matrix4x4f* worldToClip, bool usePVS, bool force);
    void Render(int flags, Shader* replacementShader, const std::string& replacementTag);
    void SetupRender(int flags);
    void DoRender(bool skipMessages, Shader* replacementShader, const std::string& replacementTag);
    void ClearTarget(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox, float depth,
                     int stencil);
    void SetupShaderParameters();
    // Called by the render loops between the opaque and transparent groups.
    void RenderSkybox();
    Material* GetSkyboxMaterial();
    void ClearWithSkybox(bool clearDepth);
    int GetRenderingPath() const;
    bool NeedsScreenGrab(bool forced) const;
    void GrabScreenForImageFilters(bool forced);
    void RenderDepthTextures();
    void ReleaseDepthTextures();

    // ---- Fields ----
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    float GetNear() const { return m_NearClip; }
    void SetNear(float zNear);
    float GetFar() const { return m_FarClip; }
    void SetFar(float zFar);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fov);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera in the render manager.
    void SetDepth(float depth);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetStoredRenderingPath() const { return m_RenderingPath; }
    void SetStoredRenderingPath(int path) { m_RenderingPath = path; }
    PPtr<RenderTexture> GetTargetTexture() const { return m_TargetTexture; }
    void SetTargetTexture(RenderTexture* texture);
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kCullingLayerCount]);
    // 0 for a layer distance of 0, else distance - far plane.
    void GetLayerCullOffsets(float outOffsets[kCullingLayerCount]) const;
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetReplacementShader(Shader* shader, const std::string& tag);

    // ---- Frame state ----
    const std::vector<VisibleNode*>& GetVisibleNodes() const { return m_VisibleNodes; }
    // The target being drawn into (null: the screen).
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    ~Camera() override;

private:
    void MarkMatricesDirty();
    void RenderDepthTexture(RenderTexture*& slot, int format, Shader* shader, const ColorRGBAf& clearColor,
                            const char* property);
    void ConvertLegacyClearFlags();
    RenderTexture* ResolveTargetTexture() const;

    // Serialized.
    uint32_t m_ClearFlags = kCameraClearSkybox;               // "m_ClearFlags"
    ColorRGBAf m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};   // "m_BackGroundColor"
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 1.0f, 1.0f};   // "m_NormalizedViewPortRect"
    float m_NearClip = 0.3f;                                  // "near clip plane"
    float m_FarClip = 1000.0f;                                // "far clip plane"
    float m_FieldOfView = 60.0f;                              // "field of view", vertical degrees
    bool m_Orthographic = false;                              // "orthographic"
    float m_OrthographicSize = 100.0f;                        // "orthographic size", half height
    float m_Depth = 0.0f;                                     // "m_Depth"
    BitField m_CullingMask{0xFFFFFFFFu};                      // "m_CullingMask"
    int32_t m_RenderingPath = kRenderPathUsePlayerSettings;   // "m_RenderingPath"
    PPtr<RenderTexture> m_TargetTexture;                      // "m_TargetTexture"

    ImageFilters m_ImageFilters;
    std::vector<VisibleNode*> m_VisibleNodes;
    IntermediateRendererList m_IntermediateRenderers;
    float m_LayerCullDistances[kCullingLayerCount] = {};
    float m_Aspect = 1.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    std::unique_ptr<CullResults> m_CullResults;   // made and registered on the first cull
    std::unique_ptr<RenderLoop> m_RenderLoop;

    // Caches: recomputed on request when dirty.
    mutable Matrix4x4f m_WorldToCamera;
    mutable Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldToClip;
    mutable bool m_DirtyWorldToCamera = true;
    mutable bool m_DirtyProjection = true;
    mutable bool m_DirtyWorldToClip = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitAspect = true;

    RenderTexture* m_CurrentTargetTexture = nullptr;
    int m_TargetCubeFace = 0;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    int32_t m_DepthTextureMode = 0;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
};

// A camera's or the window's pixel rectangle: the camera's screen viewport, or
// without a camera the window rectangle at the origin.
Rectf GetCameraOrWindowPixelRect(const Camera* camera);

// The camera of the first active game object tagged "MainCamera" whose camera
// exists and is enabled; null when none.
Camera* FindMainCamera();

} // namespace Velto
