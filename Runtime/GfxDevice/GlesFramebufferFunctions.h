#pragma once
#include <cstdint>

namespace Velto {

// The framebuffer-object entry points the surface code calls, loaded for one
// context's API: OpenGL ES 2.0 has them in its core, OpenGL ES 1.1 only under
// the OES names, looked up at run time. The shared surface code calls through
// this table and so serves both APIs. The GL types are spelled out here so that
// this header needs neither the ES 1 nor the ES 2 headers (GLenum and GLuint are
// 32-bit unsigned, GLsizei and GLint 32-bit signed on every platform we build).
struct GlesFramebufferFunctions {
    using Enum = uint32_t;
    using Uint = uint32_t;
    using Int = int32_t;
    using Sizei = int32_t;

    void (*genFramebuffers)(Sizei count, Uint* names) = nullptr;
    void (*deleteFramebuffers)(Sizei count, const Uint* names) = nullptr;
    void (*bindFramebuffer)(Enum target, Uint framebuffer) = nullptr;
    void (*framebufferRenderbuffer)(Enum target, Enum attachment, Enum renderbufferTarget, Uint renderbuffer) = nullptr;
    void (*framebufferTexture2D)(Enum target, Enum attachment, Enum textureTarget, Uint texture, Int level) = nullptr;
    void (*genRenderbuffers)(Sizei count, Uint* names) = nullptr;
    void (*deleteRenderbuffers)(Sizei count, const Uint* names) = nullptr;
    void (*bindRenderbuffer)(Enum target, Uint renderbuffer) = nullptr;
    void (*renderbufferStorage)(Enum target, Enum format, Sizei width, Sizei height) = nullptr;

    // GL_APPLE_framebuffer_multisample; null when the context does not offer it.
    void (*renderbufferStorageMultisample)(Enum target, Sizei samples, Enum format, Sizei width,
                                           Sizei height) = nullptr;
    void (*resolveMultisampleFramebuffer)() = nullptr;
    // GL_EXT_discard_framebuffer; null when the context does not offer it.
    void (*discardFramebuffer)(Enum target, Sizei count, const Enum* attachments) = nullptr;

    // Completeness check, mipmap generation and renderbuffer queries (the OES
    // names on ES 1.1).
    Enum (*checkFramebufferStatus)(Enum target) = nullptr;
    void (*generateMipmap)(Enum target) = nullptr;
    void (*getRenderbufferParameteriv)(Enum target, Enum name, Int* value) = nullptr;

    // True when every entry point above the extension ones is there.
    bool HasFramebufferObjects() const
    {
        return genFramebuffers != nullptr && deleteFramebuffers != nullptr && bindFramebuffer != nullptr
            && framebufferRenderbuffer != nullptr && framebufferTexture2D != nullptr && genRenderbuffers != nullptr
            && deleteRenderbuffers != nullptr && bindRenderbuffer != nullptr && renderbufferStorage != nullptr;
    }
};

} // namespace Velto
