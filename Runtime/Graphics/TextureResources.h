#pragma once
#include "Runtime/GfxDevice/GraphicsResources.h"

namespace Velto {

// The graphics layer's answer to a lost device: every texture uploads again
// (ReloadAllTextures) and every render texture is released
// (ReleaseAllRenderTextures). Shaders live above this layer; nothing reloads
// them yet.
class TextureResources final : public GraphicsResources {
public:
    const char* GetName() const override { return "texture resources"; }

    void ReloadAllTextures() override;
    // TODO: no shader reload is built; shaders keep what they had.
    void ReloadAllShaders() override {}
    void ReleaseAllRenderTextures() override;
};

// The process's one texture resources (the composition root installs them).
TextureResources& GetTextureResources();

} // namespace Velto
