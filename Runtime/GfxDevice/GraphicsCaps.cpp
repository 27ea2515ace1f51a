/*
 * Holds the process-wide capability record and the extension string that the OpenGL ES detections
 * share, and fills the identification strings and texture-format flags through a GlesCapsQueries.
 * ReadGlesIdentification has to run before ReadGlesTextureFormatSupport, because it stores the
 * context's extension string and QueryGLExtension searches that string with whole-word matching.
 * The format flags start from the constructor's defaults. They are then switched on or off by
 * extension, and each enabled S3TC format is also checked with an upload probe. A separate switch
 * can turn render textures off even when the device renders to textures.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/GfxDevice/GlesCapsQueries.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace Velto {

namespace {

// Texture formats 0-12 are the uncompressed and DXT codes every device was
// first assumed to take; the fill routines correct them.
constexpr int kFirstFormatNotAssumed = 13;

// Copy of the last string given to SetGLExtensionString; g_HasExtensionString tells a context that
// gave none (null) apart from one that gave an empty string.
std::string g_ExtensionString;
bool g_HasExtensionString = false;

} // namespace

GraphicsCaps::GraphicsCaps()
{
    // Only codes below kFirstFormatNotAssumed start supported (code 12 true, code 13 false);
    // ReadGlesTextureFormatSupport then switches single codes off or on.
    for (int format = 0; format < kTextureFormatSlotCount; ++format)
        supportsTextureFormat[format] = format < kFirstFormatNotAssumed;
    for (int format = 0; format < kRenderTextureFormatSlotCount; ++format)
        // The default format stands for whatever the back buffer is: always usable.
        supportsRenderTextureFormat[format] = format == RTFormatDefault;
}

GraphicsCaps& GetGraphicsCaps()
{
    // A function-local static: one record for the process, built with the constructor's defaults
    // on the first call.
    static GraphicsCaps caps;
    return caps;
}

namespace {
// Starts on, so RenderTexturesAvailable follows the device flag alone until
// SetRenderTexturesEnabled(false) is called.
bool g_RenderTexturesEnabled = true;
}

bool RenderTexturesAvailable()
{
    return GetGraphicsCaps().hasRenderToTexture && g_RenderTexturesEnabled;
}

void SetRenderTexturesEnabled(bool enabled)
{
    g_RenderTexturesEnabled = enabled;
}

bool IsRenderTextureFormatSupported(int32_t format)
{
    // The range check comes first, so a code such as -1 or 8 reads no flag and gives false.
    return format >= 0 && format < kRenderTextureFormatSlotCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
}

bool FindGLExtension(const char* extensions, const char* name)
{
    // A name containing a space could match across two neighbouring entries, so it is refused
    // instead of searched.
    if (extensions == nullptr || name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr)
        return false;
    const size_t length = std::strlen(name);
    const char* search = extensions;
    // strstr also finds substrings, so each hit is tested for word edges: searching "GL_OES_foo"
    // in "GL_OES_foo_bar GL_OES_foo" first hits a prefix followed by '_', resumes after it, then
    // accepts the second hit, which follows a space and ends the string.
    while (const char* hit = std::strstr(search, name)) {
        const bool startsWord = hit == extensions || hit[-1] == ' ';
        const bool endsWord = hit[length] == '\0' || hit[length] == ' ';
        if (startsWord && endsWord)
            return true;
        search = hit + length;
    }
    return false;
}

void SetGLExtensionString(const char* extensions)
{
    g_HasExtensionString = extensions != nullptr;
    // The text is copied into the std::string, so the caller's buffer need not outlive this call.
    g_ExtensionString = extensions != nullptr ? extensions : "";
}

const char* GetGLExtensionString()
{
    // The pointer stays valid only until the next SetGLExtensionString.
    return g_HasExtensionString ? g_ExtensionString.c_str() : nullptr;
}

bool QueryGLExtension(const char* name)
{
    return FindGLExtension(GetGLExtensionString(), name);
}

// ---- Shared by the OpenGL ES capability detections ----

namespace {

// GL's values, the same in both OpenGL ES APIs.
constexpr uint32_t kGLVendor = 0x1F00;
constexpr uint32_t kGLRenderer = 0x1F01;
constexpr uint32_t kGLVersion = 0x1F02;
constexpr uint32_t kGLExtensions = 0x1F03;
constexpr uint32_t kGLCompressedRGBS3TCDXT1 = 0x83F0;
constexpr uint32_t kGLCompressedRGBAS3TCDXT3 = 0x83F2;
constexpr uint32_t kGLCompressedRGBAS3TCDXT5 = 0x83F3;

std::string StringOr(const char* value, const char* fallback)
{
    // A null from the query means the context gave no value, so the caller's fallback is used.
    return value != nullptr ? value : fallback;
}

} // namespace

void ReadGlesIdentification(GraphicsCaps& caps, GlesCapsQueries& queries, const char* fallbackRenderer,
    const char* fallbackVendor, const char* fallbackVersion)
{
    caps.rendererString = StringOr(queries.GetString(kGLRenderer), fallbackRenderer);
    caps.vendorString = StringOr(queries.GetString(kGLVendor), fallbackVendor);
    caps.versionString = StringOr(queries.GetString(kGLVersion), fallbackVersion);
    // There is no separate driver query: the driver version is the GL version string.
    caps.driverVersionString = caps.versionString;
    const char* extensions = queries.GetString(kGLExtensions);
    // Stored before any extension is looked up, because ReadGlesTextureFormatSupport reads this
    // kept string through QueryGLExtension.
    SetGLExtensionString(extensions);

    ConsolePrintf("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionString.c_str());
    ConsolePrintf("%s\n", extensions != nullptr ? extensions : "glGetString(GL_EXTENSIONS) - failure");
}

void ReadGlesTextureFormatSupport(GraphicsCaps& caps, GlesCapsQueries& queries)
{
    bool* supported = caps.supportsTextureFormat;
    // These three codes are among those the constructor assumes supported; ES contexts switch them
    // off here.
    supported[kTexFormatARGB32] = false;
    supported[kTexFormatRGB24Alt] = false;
    supported[kTexFormatAlpha16] = false;
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    // DXT1 alone may come from its own extension; DXT3 and DXT5 need full S3TC.
    supported[kTexFormatDXT1] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    supported[kTexFormatDXT3] = s3tc;
    supported[kTexFormatDXT5] = s3tc;
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    // Relies on the PVRTC codes forming one unbroken range from kTexFormatPVRTCRGB2 to
    // kTexFormatPVRTCRGBA4.
    for (int format = kTexFormatPVRTCRGB2; format <= kTexFormatPVRTCRGBA4; ++format)
        supported[format] = pvrtc;
    supported[kTexFormatETC1RGB] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc
        = QueryGLExtension("GL_AMD_compressed_ATC_texture") || QueryGLExtension("GL_ATI_texture_compression_atitc");
    supported[kTexFormatATCRGB] = atc;
    supported[kTexFormatATCRGBA] = atc;

    // One 4 x 4 block of each listed S3TC format: a refused one would leave
    // its textures missing, so it goes through the software decoder instead.
    const struct {
        int format;
        uint32_t internalFormat;
        int32_t blockBytes;
    } probes[] = {
        {kTexFormatDXT1, kGLCompressedRGBS3TCDXT1, 8},
        {kTexFormatDXT3, kGLCompressedRGBAS3TCDXT3, 16},
        {kTexFormatDXT5, kGLCompressedRGBAS3TCDXT5, 16},
    };
    for (const auto& probe : probes) {
        // The probe can only clear flags: a format the extensions left off is never tested or
        // switched on.
        if (supported[probe.format] && !queries.AcceptsCompressedTexture(probe.internalFormat, probe.blockBytes))
            supported[probe.format] = false;
    }
}

} // namespace Velto
