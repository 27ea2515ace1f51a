#pragma once
#include "Runtime/GfxDevice/GraphicsResources.h"

namespace Velto {

// The graphics layer's answer to a lost device: every texture uploads again
// (ReloadAllTextures) and every render texture is released
// (ReleaseAllRenderTextures). Shaders live above this layer and keep their
// programs: the headless and windowed contexts here are never lost, and a
// restore after external rendering finds the programs intact.
class TextureResources final : public GraphicsResources {
public:
    const char* GetName() const override { return "texture resources"; }

    void ReloadAllTextures() override;
    // Shaders keep their programs (see above).
    void ReloadAllShaders() override {}
    void ReleaseAllRenderTextures() override;
};

// The process's one texture resources (the composition root installs them).
TextureResources& GetTextureResources();

} // namespace Velto
