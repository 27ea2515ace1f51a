#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"


#include <EGL/egl.h>
#include <EGL/eglext.h>
// Only entry points that OpenGL ES 1.1 shares with 2.0 are called here.
#include <GLES2/gl2.h>

namespace Velto {

namespace {

// The surfaceless display is shared by every headless context of the process:
// initialised by the first, terminated when the last one goes. Main thread only.
EGLDisplay g_Display = EGL_NO_DISPLAY;
int g_DisplayUsers = 0;

EGLDisplay AcquireSurfacelessDisplay()
{
    if (g_DisplayUsers > 0) {
        ++g_DisplayUsers;
        return g_Display;
    }
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        VELTO_ERROR("EGL: eglGetPlatformDisplayEXT is missing; no headless OpenGL ES context");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        VELTO_ERROR("EGL: the surfaceless platform is not available (EGL error 0x%04X); no headless OpenGL ES context",
                    eglGetError());
        return EGL_NO_DISPLAY;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // EGL extension strings are space-separated names like GL's: whole words only.
    if (!FindGLExtension(extensions, "EGL_KHR_surfaceless_context")) {
        VELTO_ERROR("EGL: the display has no EGL_KHR_surfaceless_context; no headless OpenGL ES context");
        eglTerminate(display);
        return EGL_NO_DISPLAY;
    }
    g_Display = display;
    g_DisplayUsers = 1;
    return display;
}

void ReleaseSurfacelessDisplay()
{
    if (g_DisplayUsers == 0 || --g_DisplayUsers > 0)
        return;
    eglTerminate(g_Display);
    eglReleaseThread();
    g_Display = EGL_NO_DISPLAY;
}

class EglHeadlessContext final : public GlesContext {
public:
    // Each context holds one reference to the shared display.
    EglHeadlessContext() : m_Display(AcquireSurfacelessDisplay()) {}
    ~EglHeadlessContext() override;

    // Creates the context for one client API version and makes it current.
    bool Create(EGLint renderableType, EGLint clientVersion);

    bool IsCurrent() const override { return m_Context != EGL_NO_CONTEXT && eglGetCurrentContext() == m_Context; }
    bool MakeCurrent() override;
    void MakeCurrentRememberingPrevious() override;
    void RestorePreviousContext() override;
    bool PresentRenderbuffer() override;
    void* GetProcAddress(const char* name) const override;

private:
    void Destroy();

    EGLDisplay m_Display;
    EGLContext m_Context = EGL_NO_CONTEXT;
    // What was current before MakeCurrentRememberingPrevious switched.
    bool m_HasPrevious = false;
    EGLDisplay m_PreviousDisplay = EGL_NO_DISPLAY;
    EGLSurface m_PreviousDraw = EGL_NO_SURFACE;
    EGLSurface m_PreviousRead = EGL_NO_SURFACE;
    EGLContext m_PreviousContext = EGL_NO_CONTEXT;
};

EglHeadlessContext::~EglHeadlessContext()
{
    Destroy();
    if (m_Display != EGL_NO_DISPLAY)
        ReleaseSurfacelessDisplay();
}

bool EglHeadlessContext::Create(EGLint renderableType, EGLint clientVersion)
{
    if (m_Display == EGL_NO_DISPLAY)
        return false;
    // The context never gets a surface; any configuration of the API will do.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderableType, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(m_Display, configAttributes, &config, 1, &configCount) ||
        configCount == 0)
        return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
    m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_Context == EGL_NO_CONTEXT)
        return false;
    if (!MakeCurrent() || !ReadVersionAndLoadFunctions()) {
        Destroy();
        return false;
    }
    return true;
}

void EglHeadlessContext::Destroy()
{
    if (m_Context == EGL_NO_CONTEXT)
        return;
    if (IsCurrent())
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_Display, m_Context);
    m_Context = EGL_NO_CONTEXT;
}

bool EglHeadlessContext::MakeCurrent()
{
    return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context) == EGL_TRUE;
}

void EglHeadlessContext::MakeCurrentRememberingPrevious()
{
    m_HasPrevious = false;
    if (IsCurrent())
        return;
    m_PreviousDisplay = eglGetCurrentDisplay();
    m_PreviousDraw = eglGetCurrentSurface(EGL_DRAW);
    m_PreviousRead = eglGetCurrentSurface(EGL_READ);
    m_PreviousContext = eglGetCurrentContext();
    m_HasPrevious = true;
    MakeCurrent();
}

void EglHeadlessContext::RestorePreviousContext()
{
    if (!m_HasPrevious)
        return;
    m_HasPrevious = false;
    if (m_PreviousContext == EGL_NO_CONTEXT)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    else
        eglMakeCurrent(m_PreviousDisplay, m_PreviousDraw, m_PreviousRead, m_PreviousContext);
}

bool EglHeadlessContext::PresentRenderbuffer()
{
    // Nothing shows the frame; it stays in the surface's colour renderbuffer.
    glFlush();
    return true;
}

void* EglHeadlessContext::GetProcAddress(const char* name) const
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

} // namespace

std::unique_ptr<GlesContext> CreateHeadlessGlesContext(GlesApiChoice choice)
{
    // Held across both attempts so that a failed ES 2.0 attempt does not
    // terminate the display under the ES 1.1 one.
    if (AcquireSurfacelessDisplay() == EGL_NO_DISPLAY)
        return nullptr;
    std::unique_ptr<EglHeadlessContext> context;
    if (choice == GlesApiChoice::kPreferES20) {
        context = std::make_unique<EglHeadlessContext>();
        if (!context->Create(EGL_OPENGL_ES2_BIT, 2))
            context.reset();
    }
    if (context == nullptr) {
        context = std::make_unique<EglHeadlessContext>();
        if (!context->Create(EGL_OPENGL_ES_BIT, 1)) {
            VELTO_ERROR("EGL: no OpenGL ES context on the surfaceless display (EGL error 0x%04X)", eglGetError());
            context.reset();
        }
    }
    ReleaseSurfacelessDisplay();
    return context;
}

} // namespace Velto
