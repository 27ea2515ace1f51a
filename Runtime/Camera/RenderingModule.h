#pragma once

namespace Velto {

// Installs rendering's module (scene bookkeeping of each pass, the renderer
// update queue, the camera passes, the culler flush of a level switch and
// the renderers' lightmap index) and rendering's answers to the graphics and
// mesh code (the current camera's view and viewport, the back buffer's
// viewport), and the skinning module (the skinned meshes' per-frame
// update). Start-up, main thread.
void InstallSceneRenderingModule();

// Registers the renderer, scene, render-manager and occlusion-area classes
// with the class registry.
void RegisterCameraClasses();

} // namespace Velto
