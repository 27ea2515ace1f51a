#pragma once
#include "Runtime/Utilities/Rect.h"

namespace Velto {

// What render textures ask of the rendering above them (the render manager
// and its cameras). Class registration installs the cameras' answers
// (InstallCameraViewQueries); until then NullRenderViewQueries answers as
// though no camera rendered and the back buffer's viewport were unknown.
// Main thread only.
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
};

// Never null: the installed implementation or NullRenderViewQueries.
RenderViewQueries& GetRenderViewQueries();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetRenderViewQueries(RenderViewQueries* queries);
// True while NullRenderViewQueries answers.
bool IsNullRenderViewQueriesInstalled();

// The answers without rendering above: no camera renders and the back
// buffer's viewport is unknown. Logs once, on its first question, that no
// render view queries are installed.
class NullRenderViewQueries final : public RenderViewQueries {
public:
    const char* GetName() const override { return "null render view queries"; }

    bool GetCurrentCameraViewport(Rectf& outRect) override;
    bool GetBackBufferViewport(Rectf& outRect) override;

private:
    void LogOnce();

    bool m_Logged = false;
};

} // namespace Velto
