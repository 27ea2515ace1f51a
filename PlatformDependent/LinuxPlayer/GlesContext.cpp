/*
 * Fills a GlesContext's description from whichever GL context is current. ParseGlesMajorVersion
 * reads the major number from GL_VERSION, and GlesApiForMajorVersion maps it to an API number. The
 * ES1 or ES2 loader then supplies the framebuffer entry points, which are kept only when they
 * include framebuffer objects.
 */
#include "PlatformDependent/LinuxPlayer/GlesContext.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstdlib>
#include <cstring>

// Only entry points that OpenGL ES 1.1 shares with 2.0 are called here.
#include <GLES2/gl2.h>

namespace Velto {

bool GlesContext::HasExtension(const char* name) const
{
    // Reads the extension string of whatever context is current, not of this object's, so the
    // caller must make this one current first.
    return FindGLExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

bool GlesContext::ReadVersionAndLoadFunctions()
{
    const int majorVersion = ParseGlesMajorVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    const int api = GlesApiForMajorVersion(majorVersion);
    if (api == kGlesApiNone)
        return false;
    const GlesFramebufferFunctions functions =
        api == kGlesApiES20 ? LoadGlesFramebufferFunctionsES2(*this) : LoadGlesFramebufferFunctionsES1(*this);
    // A rejected set leaves the description untouched, so GetApi keeps answering kGlesApiNone.
    if (!functions.HasFramebufferObjects())
        return false;
    SetDescription(api, majorVersion, functions);
    return true;
}

void GlesContext::SetDescription(int api, int majorVersion, const GlesFramebufferFunctions& functions)
{
    m_Api = api;
    m_MajorVersion = majorVersion;
    m_Functions = functions;
}

// Example: "OpenGL ES-CM 1.1 Mesa" skips the nine prefix characters and the three of "-CM", finds
// " 1" and gives 1, while "OpenGL ES 3.2" gives 3.
int ParseGlesMajorVersion(const char* versionString)
{
    static const char kPrefix[] = "OpenGL ES";
    if (versionString == nullptr || std::strncmp(versionString, kPrefix, sizeof(kPrefix) - 1) != 0)
        return 0;
    const char* cursor = versionString + sizeof(kPrefix) - 1;
    // Profile suffix of ES 1.x ("-CM" common, "-CL" common-lite).
    if (cursor[0] == '-') {
        // A string that ends inside the suffix gives 0 rather than reading past its end.
        if (cursor[1] == '\0' || cursor[2] == '\0')
            return 0;
        cursor += 3;
    }
    if (cursor[0] != ' ' || cursor[1] < '0' || cursor[1] > '9')
        return 0;
    return static_cast<int>(std::strtol(cursor + 1, nullptr, 10));
}

int GlesApiForMajorVersion(int majorVersion)
{
    if (majorVersion >= 2)
        return kGlesApiES20;
    return majorVersion == 1 ? kGlesApiES11 : kGlesApiNone;
}

} // namespace Velto
