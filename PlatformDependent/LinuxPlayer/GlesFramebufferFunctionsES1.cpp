// OpenGL ES 1.1 side of the framebuffer entry points: the OES extension
// functions, which exist only behind the context's procedure lookup.
#include "PlatformDependent/LinuxPlayer/GlesFramebufferFunctions.h"

#include "PlatformDependent/LinuxPlayer/GlesContext.h"

namespace Velto {

// Without GL_OES_framebuffer_object the default-constructed set is returned as it is, with none of
// its slots filled here.
GlesFramebufferFunctions LoadGlesFramebufferFunctionsES1(const GlesContext& context)
{
    GlesFramebufferFunctions functions;
    if (!context.HasExtension("GL_OES_framebuffer_object"))
        return functions;
    // Each core slot gets its OES-suffixed name. A lookup may answer even for a name the driver
    // lacks, so the extension test above is what stands behind these twelve pointers.
    LoadGlesEntryPoint(context, "glGenFramebuffersOES", functions.genFramebuffers);
    LoadGlesEntryPoint(context, "glDeleteFramebuffersOES", functions.deleteFramebuffers);
    LoadGlesEntryPoint(context, "glBindFramebufferOES", functions.bindFramebuffer);
    LoadGlesEntryPoint(context, "glFramebufferRenderbufferOES", functions.framebufferRenderbuffer);
    LoadGlesEntryPoint(context, "glFramebufferTexture2DOES", functions.framebufferTexture2D);
    LoadGlesEntryPoint(context, "glGenRenderbuffersOES", functions.genRenderbuffers);
    LoadGlesEntryPoint(context, "glDeleteRenderbuffersOES", functions.deleteRenderbuffers);
    LoadGlesEntryPoint(context, "glBindRenderbufferOES", functions.bindRenderbuffer);
    LoadGlesEntryPoint(context, "glRenderbufferStorageOES", functions.renderbufferStorage);
    LoadGlesEntryPoint(context, "glCheckFramebufferStatusOES", functions.checkFramebufferStatus);
    LoadGlesEntryPoint(context, "glGenerateMipmapOES", functions.generateMipmap);
    LoadGlesEntryPoint(context, "glGetRenderbufferParameterivOES", functions.getRenderbufferParameteriv);
    // The multisample and discard slots are filled last, in the same way as for ES 2.0.
    LoadGlesFramebufferExtensions(context, functions);
    return functions;
}

} // namespace Velto
