#pragma once
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The camera being rendered, as a grab pass needs it.
struct GrabCamera {
    Rectf screenViewport;   // pixels
    Rectf renderTargetRect;   // pixels
    Matrix4x4f projection;
};

// What render textures, meshes drawn at once and shader passes ask of the
// rendering above them (the render manager, its cameras and the render
// settings). Start-up installs the cameras' answers
// (GetRenderManagerViewQueries); until then NullRenderViewQueries answers as
// though no camera rendered, the back buffer's viewport were unknown and fog
// were off. Main thread only.
class RenderViewQueries {
public:
    virtual ~RenderViewQueries() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // Pixel rectangle of the current camera's screen viewport; false when no
    // camera renders.
    virtual bool GetCurrentCameraViewport(Rectf& outRect) = 0;
    // Viewport of the back buffer (the window rectangle as the screen target
    // wants it); false when unknown, which keeps the current viewport.
    virtual bool GetBackBufferViewport(Rectf& outRect) = 0;
    // World-to-camera matrix of the current camera; false when no camera
    // renders (a mesh drawn at once then keeps the device's view).
    virtual bool GetCurrentCameraView(Matrix4x4f& outWorldToCamera) = 0;
    // The current camera for a grab pass; false when no camera renders (the
    // grab then does nothing).
    virtual bool GetCurrentGrabCamera(GrabCamera& outCamera) = 0;
    // The render settings' fog mode for passes with global fog (0: off).
    virtual int GetGlobalFogMode() = 0;
};

// Never null: the installed implementation or NullRenderViewQueries.
RenderViewQueries& GetRenderViewQueries();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetRenderViewQueries(RenderViewQueries* queries);
// True while NullRenderViewQueries answers.
bool IsNullRenderViewQueriesInstalled();

// The answers without rendering above: no camera renders, the back buffer's
// viewport is unknown and fog is off. Logs once, on its first question, that
// no render view queries are installed.
class NullRenderViewQueries final : public RenderViewQueries {
public:
    const char* GetName() const override { return "null render view queries"; }

    bool GetCurrentCameraViewport(Rectf& outRect) override;
    bool GetBackBufferViewport(Rectf& outRect) override;
    bool GetCurrentCameraView(Matrix4x4f& outWorldToCamera) override;
    bool GetCurrentGrabCamera(GrabCamera& outCamera) override;
    int GetGlobalFogMode() override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
