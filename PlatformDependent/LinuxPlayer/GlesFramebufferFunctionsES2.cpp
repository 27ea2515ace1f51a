// OpenGL ES 2.0 side of the framebuffer entry points: the core functions.
#include "PlatformDependent/LinuxPlayer/GlesFramebufferFunctions.h"

#include "PlatformDependent/LinuxPlayer/GlesContext.h"

#include <type_traits>

#include <GLES2/gl2.h>

namespace Velto {

// The core functions are stored straight into the shared table's pointer fields. That only works
// when its integer typedefs match the GLES2 header's, so a mismatch stops compilation here instead
// of calling through a wrong signature.
static_assert(std::is_same_v<GLenum, GlesFramebufferFunctions::Enum> &&
              std::is_same_v<GLuint, GlesFramebufferFunctions::Uint> &&
              std::is_same_v<GLint, GlesFramebufferFunctions::Int> &&
              std::is_same_v<GLsizei, GlesFramebufferFunctions::Sizei>);

GlesFramebufferFunctions LoadGlesFramebufferFunctionsES2(const GlesContext& context)
{
    GlesFramebufferFunctions functions;
    // The core symbols are linked directly instead of looked up, so these twelve slots always hold
    // real addresses and need no extension test.
    functions.genFramebuffers = glGenFramebuffers;
    functions.deleteFramebuffers = glDeleteFramebuffers;
    functions.bindFramebuffer = glBindFramebuffer;
    functions.framebufferRenderbuffer = glFramebufferRenderbuffer;
    functions.framebufferTexture2D = glFramebufferTexture2D;
    functions.genRenderbuffers = glGenRenderbuffers;
    functions.deleteRenderbuffers = glDeleteRenderbuffers;
    functions.bindRenderbuffer = glBindRenderbuffer;
    functions.renderbufferStorage = glRenderbufferStorage;
    functions.checkFramebufferStatus = glCheckFramebufferStatus;
    functions.generateMipmap = glGenerateMipmap;
    functions.getRenderbufferParameteriv = glGetRenderbufferParameteriv;
    // Only the multisample and discard extensions need a runtime check.
    LoadGlesFramebufferExtensions(context, functions);
    return functions;
}

} // namespace Velto
