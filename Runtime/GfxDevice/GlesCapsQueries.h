#pragma once
#include <cstdint>

namespace Velto {

struct GraphicsCaps;

// What the capability detection asks of the GL context. The real context
// answers through GlesContextCapsQueries; tests stand in a context of other
// hardware. The enums are GL's values (spelled as 32-bit integers so that this
// header needs no GL header).
class GlesCapsQueries {
public:
    virtual ~GlesCapsQueries() = default;
    // glGetString; null when the context gives none.
    virtual const char* GetString(uint32_t name) = 0;
    // glGetIntegerv; the fallback when the query leaves the value unchanged.
    virtual int32_t GetInteger(uint32_t name, int32_t fallback) = 0;
    // Whether an 8 x 8 texture of that GL format and type makes a complete
    // framebuffer (the render-texture format test).
    virtual bool TestRenderTextureFormat(uint32_t format, uint32_t type) = 0;
    // Called around the render-texture format tests.
    virtual void BeginRenderTextureFormatTests() = 0;
    virtual void EndRenderTextureFormatTests() = 0;
    // Whether the context takes a 4 x 4 compressed texture of that GL
    // internal format (blockBytes of data). A context may list a compressed
    // format and still refuse it; the default trusts the list.
    virtual bool AcceptsCompressedTexture(uint32_t internalFormat, int32_t blockBytes) { return true; }
    // Whether the listed vertex-array-object extension's entry points work
    // on this context; the default trusts the list.
    virtual bool AcceptsVertexArrayObjects() { return true; }
};

// Reads GL_RENDERER, GL_VENDOR, GL_VERSION and GL_EXTENSIONS into the caps
// (the fallbacks stand in for strings the context does not give), keeps the
// extension string for QueryGLExtension and prints all four.
void ReadGlesIdentification(GraphicsCaps& caps, GlesCapsQueries& queries, const char* fallbackRenderer,
    const char* fallbackVendor, const char* fallbackVersion);
// Texture format support of an OpenGL ES context from its extensions:
// ARGB32, RGB24Alt and Alpha16 never; DXT, PVRTC, ETC1 and ATC by extension.
// A listed S3TC format that the context refuses to take is marked
// unsupported, so that it is decompressed in software.
void ReadGlesTextureFormatSupport(GraphicsCaps& caps, GlesCapsQueries& queries);

} // namespace Velto
