#pragma once

namespace Velto {

// What the devices ask of the layers above them when their GL objects were
// lost (RecreateGraphicsResources): textures upload again, shaders reload and
// render textures are released to be made again on their next use. The
// composition root installs the implementation at start-up; until then
// NullGraphicsResources answers. Main thread only.
class GraphicsResources {
public:
    virtual ~GraphicsResources() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    virtual void ReloadAllTextures() = 0;
    virtual void ReloadAllShaders() = 0;
    virtual void ReleaseAllRenderTextures() = 0;
};

// Never null: the installed implementation or NullGraphicsResources.
GraphicsResources& GetGraphicsResources();
// Installs the implementation (not owned; it outlives the device); null
// brings back the null implementation.
void SetGraphicsResources(GraphicsResources* resources);
// True while NullGraphicsResources answers.
bool IsNullGraphicsResourcesInstalled();

} // namespace Velto
