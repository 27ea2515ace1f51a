#pragma once
#include "Runtime/Utilities/Rect.h"

namespace Velto {

// What render textures ask of the rendering above them (the render manager
// and its cameras), installed by that code at start-up. Until then the null
// answers hold: no camera renders and the back buffer's viewport is unknown.
struct RenderViewQueries {
    // Pixel rectangle of the current camera's screen viewport; false when no
    // camera renders.
    bool (*getCurrentCameraViewport)(Rectf& outRect) = nullptr;
    // Viewport of the back buffer (the window rectangle as the screen target
    // wants it); false when unknown, which keeps the current viewport.
    bool (*getBackBufferViewport)(Rectf& outRect) = nullptr;
};
void SetRenderViewQueries(const RenderViewQueries& queries);

bool GetCurrentCameraViewport(Rectf& outRect);
bool GetBackBufferViewport(Rectf& outRect);

} // namespace Velto
