// The floor of the player's start-up: what any program showing a bundle's
// first frame with scripts must do, and nothing of the engine. It opens the
// headless OpenGL ES 2.0 context (the surfaceless EGL display), starts the
// script runtime as the engine does (its folders, configuration, symbols and
// optimisations), opens every assembly of the bundle's Data/Managed, reads the
// bundle's data files whole, and draws and reads back one cleared frame of
// the player's size.
//   velto_startup_floor <bundle folder>
#include "Runtime/Mono/MonoIncludes.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The player's frame size; DrawOneFrame reads back 480 × 320 × 4 = 614,400 bytes.
constexpr int kWidth = 480;
constexpr int kHeight = 320;

bool OpenHeadlessContext()
{
    // This extension entry point is only reachable through eglGetProcAddress; without it the
    // surfaceless platform cannot be asked for, and start-up fails.
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
    // No surface is ever created: the context is made current with EGL_NO_SURFACE, so all drawing
    // goes to the framebuffer object of DrawOneFrame.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // eglBindAPI must precede eglCreateContext so the context is an OpenGL ES one; a zero count
    // means no config matched even though the call succeeded.
    if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display, configAttributes, &config, 1, &configCount) ||
        configCount == 0)
        return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // The display and context are never released; they last until the process exits.
    return context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
}

bool DrawOneFrame()
{
    // Without a window surface, a renderbuffer-backed framebuffer is the only place to draw;
    // GL_RGBA4 is a colour format every OpenGL ES 2.0 implementation must render to.
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The read waits for the clear to finish, so the frame's real cost falls inside the process's
    // timed life.
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Any error recorded since the context was made current, from creating the framebuffer to the
    // read-back, makes the frame count as missing.
    return glGetError() == GL_NO_ERROR;
}

bool StartScriptRuntime(const std::filesystem::path& managed)
{
    mono_set_dirs(VELTO_MONO_LIBDIR, VELTO_MONO_SYSCONFDIR);
    mono_set_assemblies_path(managed.c_str());
    mono_config_parse(nullptr);
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    mono_set_defaults(0, mono_parse_default_optimizations("-float32"));
    // The root domain is created here; the assemblies below open into it through mono_domain_get.
    if (mono_jit_init_version("Startup Floor", "v4.0.30319") == nullptr)
        return false;
    // Only .dll files are opened, in directory order; one that fails to open or has no image makes
    // main exit with 1.
    for (const auto& entry : std::filesystem::directory_iterator(managed)) {
        if (entry.path().extension() != ".dll")
            continue;
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), entry.path().c_str());
        if (assembly == nullptr || mono_assembly_get_image(assembly) == nullptr)
            return false;
    }
    return true;
}

size_t ReadDataFiles(const std::filesystem::path& data)
{
    size_t bytes = 0;
    // Only the top level is read: folders such as Managed are not regular files and are skipped.
    // The contents are discarded; only their sizes are summed.
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        bytes += contents.size();
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit codes are 2 for usage, 1 for a failure and 0 for success; the benchmark's RunToExit
    // counts any non-zero status as a failed run.
    if (argc != 2) {
        std::fprintf(stderr, "usage: velto_startup_floor <bundle folder>\n");
        return 2;
    }
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "Data";
    if (!OpenHeadlessContext()) {
        std::fprintf(stderr, "velto_startup_floor: no headless OpenGL ES 2.0 context\n");
        return 1;
    }
    if (!StartScriptRuntime(data / "Managed")) {
        std::fprintf(stderr, "velto_startup_floor: the script runtime or an assembly did not open\n");
        return 1;
    }
    // The data is read before the draw; when no bytes were read, the frame is not drawn at all.
    if (ReadDataFiles(data) == 0 || !DrawOneFrame()) {
        std::fprintf(stderr, "velto_startup_floor: no data or no frame\n");
        return 1;
    }
    std::printf("velto_startup_floor: first frame read back\n");
    return 0;
}
