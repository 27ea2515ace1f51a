#pragma once
#include <cstdint>

namespace Velto {

// The platform's main surface as the devices reach it: every device's
// PresentFrame ends in PresentFrame here, so that the shell shows (or,
// headless, hands over) the frame, and grabs of the screen into render
// textures resolve a multisampled screen through it first (the devices cannot
// reach the surface). The composition root installs the platform's
// implementation at start-up; until then NullPlatformSurface answers. Main
// thread only.
class PlatformSurface {
public:
    virtual ~PlatformSurface() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    virtual void PresentFrame() = 0;
    // Whether drawing into the framebuffer goes to a multisampled surface
    // that must be resolved before its pixels are read.
    virtual bool NeedsMSAAResolve(uint32_t framebuffer) = 0;
    // Resolves the multisampled screen into the given framebuffer with the
    // colour texture (else renderbuffer) and the depth texture (else
    // renderbuffer) attached; the bound framebuffer is kept. False when
    // nothing was resolved.
    virtual bool ResolveMSAA(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer,
                             uint32_t depthTexture, uint32_t depthRenderbuffer) = 0;
    // The screen's current resolution in pixels.
    virtual void GetScreenSize(int& outWidth, int& outHeight) = 0;
};

// Never null: the installed implementation or NullPlatformSurface.
PlatformSurface& GetPlatformSurface();
// Installs the implementation (not owned; it outlives every device); null
// brings back the null implementation.
void SetPlatformSurface(PlatformSurface* surface);
// True while NullPlatformSurface answers.
bool IsNullPlatformSurfaceInstalled();

} // namespace Velto
