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

// What the render manager does with a camera: reads its depth and whether
// it draws into a texture, culls and renders it for the frame and updates
// its implicit aspect. The manager uses the cameras' own steps unless a test
// gives it steps that record the loop instead.
class CameraRenderSteps {
public:
    virtual float GetDepth(Camera& camera) = 0;
    virtual bool HasTargetTexture(Camera& camera) = 0;
    virtual void Cull(Camera& camera) = 0;
    virtual void Render(Camera& camera) = 0;
    virtual void UpdateImplicitAspect(Camera& camera) = 0;

protected:
    ~CameraRenderSteps() = default;
};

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
    // Not owned; null brings back the cameras' own steps.
    void SetCameraRenderSteps(CameraRenderSteps* steps);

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

    CameraRenderSteps* m_Steps;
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
