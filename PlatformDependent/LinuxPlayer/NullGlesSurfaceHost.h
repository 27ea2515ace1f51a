#pragma once
#include "PlatformDependent/LinuxPlayer/GlesSurfaceHost.h"

namespace Velto {

// The surface's host while no shell owns it: what the current context itself
// knows (its extension string, glFinish), no multisampling, the colour format
// the caller chose, native scale (recorded nowhere), no screenshot and
// presenting never suppressed.
class NullGlesSurfaceHost final : public GlesSurfaceHost {
public:
    bool HasGLExtension(const char* name) const override;
    int GetMSAASampleCount() const override { return 0; }
    bool Use32BitDisplayBuffer(bool shellChose32Bit) const override { return shellChose32Bit; }
    int GetTargetResolution() const override { return 0; }
    void SetScreenScale(float) override {}
    bool IsScreenshotPending() const override { return false; }
    void CaptureScreenshotNow() override {}
    void FinishRenderingOnDevice() override;
    bool IsPresentationSuppressed() const override { return false; }
};

} // namespace Velto
