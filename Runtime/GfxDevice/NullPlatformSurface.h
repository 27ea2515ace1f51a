#pragma once
#include "Runtime/GfxDevice/PlatformSurface.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The surface of devices without a platform shell: frames are presented
// nowhere and no surface is multisampled. Logs once, when a frame is first
// presented or resolved, that no platform surface is installed.
class NullPlatformSurface final : public PlatformSurface {
public:
    const char* GetName() const override { return "null platform surface"; }

    void PresentFrame() override;
    bool NeedsMSAAResolve(uint32_t framebuffer) override;
    bool ResolveMSAA(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer, uint32_t depthTexture,
                     uint32_t depthRenderbuffer) override;
    void GetScreenSize(int& outWidth, int& outHeight) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
