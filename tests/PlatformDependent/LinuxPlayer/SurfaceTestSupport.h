#pragma once
#include "PlatformDependent/LinuxPlayer/GlesContext.h"
#include "PlatformDependent/LinuxPlayer/GlesSurface.h"
#include "PlatformDependent/LinuxPlayer/GlesSurfaceHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto::Testing {

// What the test surface host answers and what it saw, in one record that
// ResetSurfaceHookState clears.
struct SurfaceHookState {
    std::vector<std::string> injectedExtensions;   // reported on top of the context's own
    int msaaSampleCount = 0;
    int targetResolution = 0;
    bool suppressPresentation = false;
    bool screenshotPending = false;
    int screenScaleCalls = 0;
    float lastScreenScale = 0.0f;
    int finishCalls = 0;
    // Filled by the screenshot hook: the framebuffer bound during the capture
    // and its pixels at the surface size (bottom row first).
    int screenshotCalls = 0;
    uint32_t screenshotFramebuffer = 0;
    int screenshotWidth = 0;
    int screenshotHeight = 0;
    std::vector<uint8_t> screenshotPixels;
};

SurfaceHookState& HookState();
void ResetSurfaceHookState();
// The surface's host for tests: answers from HookState() and records its calls
// there; the extensions are the current context's plus the injected ones.
class TestSurfaceHost final : public GlesSurfaceHost {
public:
    bool HasGLExtension(const char* name) const override;
    int GetMSAASampleCount() const override;
    bool Use32BitDisplayBuffer(bool shellChose32Bit) const override { return shellChose32Bit; }
    int GetTargetResolution() const override;
    void SetScreenScale(float scale) override;
    bool IsScreenshotPending() const override;
    void CaptureScreenshotNow() override;
    void FinishRenderingOnDevice() override;
    bool IsPresentationSuppressed() const override;
};

// Installs a TestSurfaceHost for its lifetime, then puts back the host it found.
class ScopedTestSurfaceHost {
public:
    ScopedTestSurfaceHost() { SetGlesSurfaceHost(&m_Host); }
    ~ScopedTestSurfaceHost() { SetGlesSurfaceHost(m_Previous); }
    ScopedTestSurfaceHost(const ScopedTestSurfaceHost&) = delete;
    ScopedTestSurfaceHost& operator=(const ScopedTestSurfaceHost&) = delete;

private:
    GlesSurfaceHost* const m_Previous = &GetGlesSurfaceHost();
    TestSurfaceHost m_Host;
};

// One call of the discard entry point.
struct DiscardCall {
    uint32_t target;
    uint32_t boundFramebuffer;   // the framebuffer bound to that target at the call
    std::vector<uint32_t> attachments;
};

// Stands for a real context with other capabilities: counts presents, records
// discards (passing them on to the real entry point), and on an ES 3 context
// can offer the multisample extension's entry points through the core ES 3
// functions.
class InjectedCapsContext final : public GlesContext {
public:
    InjectedCapsContext(GlesContext& real, bool offerMultisample);
    ~InjectedCapsContext() override;

    bool IsCurrent() const override { return m_Real.IsCurrent(); }
    bool MakeCurrent() override { return m_Real.MakeCurrent(); }
    void MakeCurrentRememberingPrevious() override { m_Real.MakeCurrentRememberingPrevious(); }
    void RestorePreviousContext() override { m_Real.RestorePreviousContext(); }
    bool PresentRenderbuffer() override;
    void* GetProcAddress(const char* name) const override { return m_Real.GetProcAddress(name); }

    int PresentCount() const { return m_PresentCount; }
    const std::vector<DiscardCall>& Discards() const;
    // Size the stand-in resolve copies (the extension resolves the whole
    // framebuffer; the ES 3 copy needs it spelled out).
    static void SetResolveSize(int width, int height);

private:
    GlesContext& m_Real;
    int m_PresentCount = 0;
};

} // namespace Velto::Testing
