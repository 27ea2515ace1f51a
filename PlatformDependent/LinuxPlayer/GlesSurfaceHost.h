#pragma once

namespace Velto {

// What the drawing surface (GlesSurface.h) asks of the shell that owns it:
// the extension test, the settings it is built with, the content scale it
// used, the pending screenshot, the device finish and whether presenting is
// suppressed. The shell (AppController) installs itself before it sets up the
// surface; until then NullGlesSurfaceHost answers. Main thread only.
class GlesSurfaceHost {
public:
    virtual ~GlesSurfaceHost() = default;

    // Extension test of the graphics capabilities.
    virtual bool HasGLExtension(const char* name) const = 0;
    // Multisample count the quality settings want (0 during start-up).
    virtual int GetMSAASampleCount() const = 0;
    // Whether the display buffer has 32 bits, given the colour format the
    // shell chose (true: RGBA8).
    virtual bool Use32BitDisplayBuffer(bool shellChose32Bit) const = 0;
    // The player settings' target resolution (0: native scale).
    virtual int GetTargetResolution() const = 0;
    // Records the content scale a surface rebuild used.
    virtual void SetScreenScale(float scale) = 0;
    // Pending screenshot: asked before every present; the capture runs with
    // the main framebuffer bound.
    virtual bool IsScreenshotPending() const = 0;
    virtual void CaptureScreenshotNow() = 0;
    // Waits until the graphics device has finished rendering.
    virtual void FinishRenderingOnDevice() = 0;
    // True while the shell renders the catch-up frames of a rotation; nothing
    // is presented then.
    virtual bool IsPresentationSuppressed() const = 0;
};

// Never null: the installed host or NullGlesSurfaceHost.
GlesSurfaceHost& GetGlesSurfaceHost();
// Installs the host (not owned; it outlives every surface call); null brings
// back NullGlesSurfaceHost.
void SetGlesSurfaceHost(GlesSurfaceHost* host);

} // namespace Velto
