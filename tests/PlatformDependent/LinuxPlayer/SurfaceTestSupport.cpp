/*
 * Backs the test surface host and InjectedCapsContext with state at file level. HookState holds
 * what the host answers and what it records. The discard log, the real discard entry point and the
 * resolve size are globals shared between the wrapper context and its replacement entry points,
 * which are plain function pointers and cannot reach an object. Constructing an
 * InjectedCapsContext clears the log, and destroying one clears the log and the saved entry point,
 * so two live instances would share and wipe the same records.
 */
#include "SurfaceTestSupport.h"

#include "TestDrawing.h"

#include <algorithm>
#include <cstring>

#include <GLES3/gl3.h>

namespace Velto::Testing {

namespace {

SurfaceHookState g_State;
std::vector<DiscardCall> g_Discards;
// The context's own discard entry point, saved so that RecordingDiscard can pass each call on; it
// is null when the context has none.
void (*g_RealDiscard)(GlesFramebufferFunctions::Enum, GlesFramebufferFunctions::Sizei,
                      const GlesFramebufferFunctions::Enum*) = nullptr;
// SetResolveSize sets this size and ResolveThroughBlit uses it, because the ES 3 blit needs
// explicit rectangles.
int g_ResolveWidth = 0;
int g_ResolveHeight = 0;

void RecordingDiscard(GlesFramebufferFunctions::Enum target, GlesFramebufferFunctions::Sizei count,
                      const GlesFramebufferFunctions::Enum* attachments)
{
    GLint bound = 0;
    // The read target records the read binding, and any other target records
    // GL_FRAMEBUFFER_BINDING, which is the draw binding on ES 3.
    glGetIntegerv(target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &bound);
    // The attachments are copied into the log before the real call, so the record does not depend
    // on the caller's array.
    g_Discards.push_back({target, static_cast<uint32_t>(bound), {attachments, attachments + count}});
    if (g_RealDiscard != nullptr)
        g_RealDiscard(target, count, attachments);
}

void RenderbufferStorageMultisampleES3(GlesFramebufferFunctions::Enum target, GlesFramebufferFunctions::Sizei samples,
                                       GlesFramebufferFunctions::Enum format, GlesFramebufferFunctions::Sizei width,
                                       GlesFramebufferFunctions::Sizei height)
{
    // This adapter gives the core ES 3 call the signature of the extension's entry point.
    glRenderbufferStorageMultisample(target, samples, format, width, height);
}

// The extension resolves the read framebuffer into the draw framebuffer.
void ResolveThroughBlit()
{
    // Source and destination are the same full rectangle, so nothing is scaled, and GL_NEAREST
    // copies the samples through unfiltered.
    glBlitFramebuffer(0, 0, g_ResolveWidth, g_ResolveHeight, 0, 0, g_ResolveWidth, g_ResolveHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

} // namespace

SurfaceHookState& HookState()
{
    return g_State;
}

void ResetSurfaceHookState()
{
    g_State = SurfaceHookState{};
}

bool TestSurfaceHost::HasGLExtension(const char* name) const
{
    const auto& injected = g_State.injectedExtensions;
    // Injected names match exactly and are checked first, so a test can add an extension the
    // context lacks.
    if (std::find(injected.begin(), injected.end(), name) != injected.end())
        return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // With no current context, glGetString can return null, and the answer is then false.
    return extensions != nullptr && std::strstr(extensions, name) != nullptr;
}

int TestSurfaceHost::GetMSAASampleCount() const
{
    return g_State.msaaSampleCount;
}

int TestSurfaceHost::GetTargetResolution() const
{
    return g_State.targetResolution;
}

void TestSurfaceHost::SetScreenScale(float scale)
{
    ++g_State.screenScaleCalls;
    g_State.lastScreenScale = scale;
}

bool TestSurfaceHost::IsScreenshotPending() const
{
    return g_State.screenshotPending;
}

void TestSurfaceHost::CaptureScreenshotNow()
{
    ++g_State.screenshotCalls;
    // The framebuffer bound at capture time is recorded so that tests can check what the
    // screenshot read from.
    g_State.screenshotFramebuffer = BoundFramebuffer();
    g_State.screenshotPixels = ReadPixels(g_State.screenshotWidth, g_State.screenshotHeight);
}

void TestSurfaceHost::FinishRenderingOnDevice()
{
    ++g_State.finishCalls;
    // glFinish blocks until the GL has finished all earlier commands, so the finish count matches
    // completed work.
    glFinish();
}

bool TestSurfaceHost::IsPresentationSuppressed() const
{
    return g_State.suppressPresentation;
}

InjectedCapsContext::InjectedCapsContext(GlesContext& real, bool offerMultisample) : m_Real(real)
{
    // A copy of the real functions is edited and then published through SetDescription, and the
    // real context is left as it is.
    GlesFramebufferFunctions functions = real.GetFramebufferFunctions();
    g_Discards.clear();
    g_RealDiscard = functions.discardFramebuffer;
    // Discard is wrapped only when the context has it, so a context without discard still reports
    // none.
    if (functions.discardFramebuffer != nullptr)
        functions.discardFramebuffer = &RecordingDiscard;
    // The multisample entry points map onto core ES 3 calls, which only an ES 3 context provides.
    if (offerMultisample) {
        functions.renderbufferStorageMultisample = &RenderbufferStorageMultisampleES3;
        functions.resolveMultisampleFramebuffer = &ResolveThroughBlit;
    }
    SetDescription(real.GetApi(), real.GetMajorVersion(), functions);
}

InjectedCapsContext::~InjectedCapsContext()
{
    g_Discards.clear();
    g_RealDiscard = nullptr;
}

bool InjectedCapsContext::PresentRenderbuffer()
{
    ++m_PresentCount;
    // The present is counted before it is forwarded, so the count includes presents that fail.
    return m_Real.PresentRenderbuffer();
}

const std::vector<DiscardCall>& InjectedCapsContext::Discards() const
{
    return g_Discards;
}

void InjectedCapsContext::SetResolveSize(int width, int height)
{
    g_ResolveWidth = width;
    g_ResolveHeight = height;
}

} // namespace Velto::Testing
