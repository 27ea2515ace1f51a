#pragma once
#include "PlatformDependent/LinuxPlayer/GlesFramebufferFunctions.h"

namespace Velto {

// Which OpenGL ES API a context provider asks for. ES 2.0 is tried before
// ES 1.1 unless the data (or a test) forces ES 1.1.
enum class GlesApiChoice {
    kPreferES20,
    kForceES11,
};

// API numbers a context reports: the graphics device is chosen by them.
constexpr int kGlesApiNone = 0;
constexpr int kGlesApiES11 = 1;
constexpr int kGlesApiES20 = 2;

// One OpenGL ES rendering context: the Linux stand-in for the shell's EAGL
// context. The headless EGL provider and the SDL2 window derive from it. Main
// thread only.
class GlesContext {
public:
    virtual ~GlesContext() = default;
    GlesContext(const GlesContext&) = delete;
    GlesContext& operator=(const GlesContext&) = delete;

    // kGlesApiES20 for any context of major version 2 or more (Mesa answers a
    // request for 2.0 with 3.2), kGlesApiES11 for 1.x.
    int GetApi() const { return m_Api; }
    int GetMajorVersion() const { return m_MajorVersion; }
    const GlesFramebufferFunctions& GetFramebufferFunctions() const { return m_Functions; }
    // Whether the extension string of this context, which must be current,
    // holds the name as a whole word.
    bool HasExtension(const char* name) const;

    virtual bool IsCurrent() const = 0;
    virtual bool MakeCurrent() = 0;
    // Makes this context current when another one (or none) is, remembering
    // that one; RestorePreviousContext makes it current again. Not nested.
    virtual void MakeCurrentRememberingPrevious() = 0;
    virtual void RestorePreviousContext() = 0;
    // Shows what framebuffer 0 holds (a window swaps its buffers) or, without
    // a window, hands the frame's commands to the GL. False when the window
    // system refused.
    virtual bool PresentRenderbuffer() = 0;
    // An entry point of this context's API, or null.
    virtual void* GetProcAddress(const char* name) const = 0;

protected:
    GlesContext() = default;
    // Reads the version of the current context (which must be this one) and
    // loads the entry points of its API. False for a version we cannot use.
    bool ReadVersionAndLoadFunctions();
    // For wrappers that stand for another context with other entry points.
    void SetDescription(int api, int majorVersion, const GlesFramebufferFunctions& functions);

private:
    int m_Api = kGlesApiNone;
    int m_MajorVersion = 0;
    GlesFramebufferFunctions m_Functions;
};

// Major version in a GL_VERSION string of OpenGL ES ("OpenGL ES 3.2 Mesa ...",
// "OpenGL ES-CM 1.1 Mesa ..."); 0 for null or anything else.
int ParseGlesMajorVersion(const char* versionString);
// The API number for a major version: 2 and up give ES 2.0, 1 gives ES 1.1.
int GlesApiForMajorVersion(int majorVersion);

} // namespace Velto
