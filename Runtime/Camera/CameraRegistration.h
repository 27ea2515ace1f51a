#pragma once

namespace Velto {

class RenderViewQueries;

// Rendering's answers to the graphics, mesh and shader code (the current
// camera's view and viewport, the grab pass's camera, the back buffer's
// viewport, the global fog mode), which start-up installs.
RenderViewQueries& GetRenderManagerViewQueries();

// Registers the renderer, scene, render-manager and occlusion-area classes
// with the class registry.
void RegisterCameraClasses();

} // namespace Velto
