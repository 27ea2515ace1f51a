#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstring>

namespace Velto {

namespace {

// Texture formats 0-12 are the uncompressed and DXT codes every device was
// first assumed to take; the fill routines correct them.
constexpr int kFirstFormatNotAssumed = 13;

std::string g_ExtensionString;
bool g_HasExtensionString = false;

} // namespace

GraphicsCaps::GraphicsCaps()
{
    for (int format = 0; format < kTextureFormatSlotCount; ++format)
        supportsTextureFormat[format] = format < kFirstFormatNotAssumed;
    for (int format = 0; format < kRenderTextureFormatSlotCount; ++format)
        // The default format stands for whatever the back buffer is: always usable.
        supportsRenderTextureFormat[format] = format == RTFormatDefault;
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

namespace {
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
    return format >= 0 && format < kRenderTextureFormatSlotCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
}

bool FindGLExtension(const char* extensions, const char* name)
{
    if (extensions == nullptr || name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr)
        return false;
    const size_t length = std::strlen(name);
    const char* search = extensions;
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
    g_ExtensionString = extensions != nullptr ? extensions : "";
}

const char* GetGLExtensionString()
{
    return g_HasExtensionString ? g_ExtensionString.c_str() : nullptr;
}

bool QueryGLExtension(const char* name)
{
    return FindGLExtension(GetGLExtensionString(), name);
}

} // namespace Velto
