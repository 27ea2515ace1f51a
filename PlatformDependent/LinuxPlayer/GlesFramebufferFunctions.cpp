/*
 * Holds the shared half of the framebuffer loaders. It routes the header template's lookups
 * through the context and adds the optional extension entry points on top of either API's core
 * set.
 */
#include "PlatformDependent/LinuxPlayer/GlesFramebufferFunctions.h"

#include "PlatformDependent/LinuxPlayer/GlesContext.h"

namespace Velto {

void* GetGlesProcAddress(const GlesContext& context, const char* name)
{
    return context.GetProcAddress(name);
}

void LoadGlesFramebufferExtensions(const GlesContext& context, GlesFramebufferFunctions& functions)
{
    // Both entries of the multisample pair are looked up together, and only when the extension is
    // advertised.
    if (context.HasExtension("GL_APPLE_framebuffer_multisample")) {
        LoadGlesEntryPoint(context, "glRenderbufferStorageMultisampleAPPLE", functions.renderbufferStorageMultisample);
        LoadGlesEntryPoint(context, "glResolveMultisampleFramebufferAPPLE", functions.resolveMultisampleFramebuffer);
    }
    if (context.HasExtension("GL_EXT_discard_framebuffer"))
        LoadGlesEntryPoint(context, "glDiscardFramebufferEXT", functions.discardFramebuffer);
}

} // namespace Velto
