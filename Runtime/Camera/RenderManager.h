#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Rect.h"

#include <utility>
#include <vector>

namespace Velto {

class Behaviour;
class Camera;

// Something that draws itself for the current camera at a render-queue
// position (the halo manager at 3000).
class Renderable {
public:
    virtual void RenderRenderable(int queue) = 0;

protected:
    ~Renderable() = default;
};

// The camera's answers to the render manager (Camera.cpp): its depth,
// whether it draws into a texture, its cull and render of one frame, its
// implicit aspect and its view.
float GetCameraDepthForManager(Camera& camera);
bool CameraHasTargetTexture(Camera& camera);
void CullCameraForManager(Camera& camera);
void RenderCameraForManager(Camera& camera);
void UpdateCameraImplicitAspect(Camera& camera);
bool GetCameraWorldToCamera(Camera& camera, Matrix4x4f& outMatrix);

// What the render manager asks of a camera; tests replace the answers.
struct CameraRenderHooks {
    float (*getDepth)(Camera& camera) = &GetCameraDepthForManager;
    bool (*hasTargetTexture)(Camera& camera) = &CameraHasTargetTexture;
    void (*cull)(Camera& camera) = &CullCameraForManager;
    void (*render)(Camera& camera) = &RenderCameraForManager;
    void (*updateImplicitAspect)(Camera& camera) = &UpdateCameraImplicitAspect;
    // The camera's world-to-camera matrix; false without one.
    bool (*getWorldToCamera)(Camera& camera, Matrix4x4f& outMatrix) = &GetCameraWorldToCamera;
};
// A default-constructed record brings the defaults back.
void SetCameraRenderHooks(const CameraRenderHooks& hooks);
const CameraRenderHooks& GetCameraRenderHooks();

// Keeps the cameras that take part in rendering in depth order, split into
// on-screen cameras and cameras with a target texture, and renders them
// once per frame: every off-screen camera, then every on-screen one. Changes
// to the lists made while cameras render (from script callbacks) wait until
// the loop ends. Also holds the window rectangle cameras lay out in, the
// camera being rendered, the "OnRenderObject" behaviours and the
// queue-positioned renderables. Global manager in slot 6; main thread.
class RenderManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager)
public:
    RenderManager(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Cameras ----
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void ApplyPendingCameraChanges();
    void RenderCameras(bool offscreen);
    const std::vector<InstanceID>& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const std::vector<InstanceID>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    bool IsRendering() const { return m_Rendering; }

    // ---- Window ----
    // The display rectangle is the window rectangle unless given; on-screen
    // cameras update their implicit aspect.
    void SetWindowRect(const Rectf& window, const Rectf* display = nullptr);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const Rectf& GetDisplayRect() const { return m_DisplayRect; }
    Rectf GetWindowRectAtOrigin() const { return Rectf(0.0f, 0.0f, m_WindowRect.width, m_WindowRect.height); }
    const RectInt& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const RectInt& viewport) { m_CurrentViewport = viewport; }

    // ---- Renderables and "OnRenderObject" ----
    // Entries of equal queue keep the order they were added in.
    void AddCameraRenderable(Renderable& renderable, int queue);
    void RemoveCameraRenderable(Renderable& renderable);
    const std::vector<std::pair<int, Renderable*>>& GetRenderables() const { return m_Renderables; }
    List<Behaviour>& GetOnRenderObjectList() { return m_OnRenderObjects; }
    // Every listed behaviour's "OnRenderObject"; behaviours may leave or
    // join during the calls.
    void InvokeOnRenderObject();

protected:
    ~RenderManager() override;

private:
    static void RemoveID(std::vector<InstanceID>& list, InstanceID id);

    Camera* m_CurrentCamera = nullptr;
    std::vector<InstanceID> m_OnscreenCameras;
    std::vector<InstanceID> m_OffscreenCameras;
    std::vector<InstanceID> m_PendingAdditions;
    std::vector<InstanceID> m_PendingRemovals;
    bool m_Rendering = false;
    Rectf m_WindowRect{0.0f, 0.0f, 128.0f, 128.0f};
    Rectf m_DisplayRect{0.0f, 0.0f, 128.0f, 128.0f};
    RectInt m_CurrentViewport{0, 0, 128, 128};
    std::vector<std::pair<int, Renderable*>> m_Renderables;
    List<Behaviour> m_OnRenderObjects;
};

// The render manager, or null before the global managers exist.
RenderManager* GetRenderManager();

// The player loop's two camera passes.
void RenderOffscreenCameras();
void RenderOnscreenCameras();

} // namespace Velto
