/*
 * Connects rendering to the graphics layer in two ways. One RenderManagerViewQueries object
 * answers viewport, view, grab-camera and fog questions from the render manager's current state,
 * and RegisterCameraClasses declares the camera, renderer, light, GUI and scene classes with the
 * class registry. Each query that returns bool returns false and leaves its output untouched when
 * there is no render manager or, where a camera is needed, no current camera, so callers must
 * check the result. The queries keep no state of their own, and every call reads the manager
 * afresh.
 */
#include "Runtime/Camera/CameraRegistration.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Camera/Pipeline.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Graphics/RenderViewQueries.h"

namespace Velto {

namespace {

// The render manager's answers: the viewport, view and projection of the
// camera it renders, the window rectangle for the back buffer (not flipped:
// the GL devices use GL texture coordinates) and the render settings' fog.
class RenderManagerViewQueries final : public RenderViewQueries {
public:
    const char* GetName() const override { return "render manager view queries"; }

    bool GetCurrentCameraViewport(Rectf& outRect) override
    {
        const RenderManager* manager = GetRenderManager();
        // The viewport is only reported while the manager has a current camera; outside a camera's
        // render this returns false even though a manager exists.
        if (manager == nullptr || manager->GetCurrentCamera() == nullptr)
            return false;
        const RectInt& viewport = manager->GetCurrentViewport();
        outRect = Rectf(static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                        static_cast<float>(viewport.width), static_cast<float>(viewport.height));
        return true;
    }

    bool GetBackBufferViewport(Rectf& outRect) override
    {
        const RenderManager* manager = GetRenderManager();
        if (manager == nullptr)
            return false;
        // Needs only the manager, not a current camera; the window rectangle is handed over as it
        // stands, without a flip.
        outRect = manager->GetWindowRect();
        return true;
    }

    bool GetCurrentCameraView(Matrix4x4f& outWorldToCamera) override
    {
        Camera* camera = CurrentCamera();
        if (camera == nullptr)
            return false;
        outWorldToCamera = camera->GetWorldToCameraMatrix();
        return true;
    }

    bool GetCurrentGrabCamera(GrabCamera& outCamera) override
    {
        const Camera* camera = CurrentCamera();
        if (camera == nullptr)
            return false;
        // The grab pass gets the camera's clipped screen viewport, its render target rectangle and
        // whichever projection the camera currently returns, explicit or computed.
        outCamera.screenViewport = camera->GetScreenViewportRect();
        outCamera.renderTargetRect = camera->GetRenderTargetRect();
        outCamera.projection = camera->GetProjectionMatrix();
        return true;
    }

    // Answers even without a render manager, because the fog mode comes from the render settings'
    // static accessor.
    int GetGlobalFogMode() override { return RenderSettings::GetGlobalFogMode(); }

private:
    // Shared by the view and grab queries: null when there is no manager, else the manager's
    // current camera, which may itself be null.
    static Camera* CurrentCamera()
    {
        const RenderManager* manager = GetRenderManager();
        return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    }
};

} // namespace

RenderViewQueries& GetRenderManagerViewQueries()
{
    // A function-local static, built on the first call; every later call returns the same object,
    // so an installer may keep the reference.
    static RenderManagerViewQueries queries;
    return queries;
}

// Declares these nineteen classes with the class registry, one DeclareClass call each, in the
// order listed.
void RegisterCameraClasses()
{
    Camera::DeclareClass();
    Light::DeclareClass();
    Renderer::DeclareClass();
    MeshRenderer::DeclareClass();
    ParticleRenderer::DeclareClass();
    Scene::DeclareClass();
    RenderManager::DeclareClass();
    TrailRenderer::DeclareClass();
    FlareLayer::DeclareClass();
    HaloManager::DeclareClass();
    SkinnedMeshRenderer::DeclareClass();
    OcclusionArea::DeclareClass();
    RenderSettings::DeclareClass();
    Font::DeclareClass();
    GUILayer::DeclareClass();
    GUIElement::DeclareClass();
    GUITexture::DeclareClass();
    GUIText::DeclareClass();
    Pipeline::DeclareClass();
}

} // namespace Velto
