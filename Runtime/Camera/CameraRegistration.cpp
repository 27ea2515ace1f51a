#include "Runtime/Camera/CameraRegistration.h"

#include "External/shadertext/Library/pass.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/ParticleRenderer.h"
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
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Graphics/RenderViewQueries.h"

namespace Velto {

namespace {

bool GetCurrentCameraView(Matrix4x4f& outWorldToCamera)
{
    const RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    outWorldToCamera = camera->GetWorldToCameraMatrix();
    return true;
}

// What a grab pass needs of the camera being rendered.
bool CurrentGrabCamera(ShaderText::GrabCamera& out)
{
    const RenderManager* manager = GetRenderManager();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    out.screenViewport = camera->GetScreenViewportRect();
    out.renderTargetRect = camera->GetRenderTargetRect();
    out.projection = camera->GetProjectionMatrix();
    return true;
}

// The render manager's answers: the viewport of the camera it renders, and
// the window rectangle for the back buffer (not flipped: the GL devices use
// GL texture coordinates).
class RenderManagerViewQueries final : public RenderViewQueries {
public:
    const char* GetName() const override { return "render manager view queries"; }

    bool GetCurrentCameraViewport(Rectf& outRect) override
    {
        const RenderManager* manager = GetRenderManager();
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
        outRect = manager->GetWindowRect();
        return true;
    }
};

} // namespace

void InstallCameraViewQueries()
{
    SetCurrentCameraViewQuery(&GetCurrentCameraView);
    ShaderText::SetCurrentCameraQuery(&CurrentGrabCamera);
    static RenderManagerViewQueries queries;
    SetRenderViewQueries(&queries);
}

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
}

} // namespace Velto
