#pragma once
#include "Runtime/GfxDevice/GraphicsResources.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The graphics resources of a device without textures above it: nothing is
// reloaded or released. Logs once, on its first call, that no graphics
// resources are installed.
class NullGraphicsResources final : public GraphicsResources {
public:
    const char* GetName() const override { return "null graphics resources"; }

    void ReloadAllTextures() override;
    void ReloadAllShaders() override;
    void ReleaseAllRenderTextures() override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
