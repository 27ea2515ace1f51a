/*
 * Looks up the ES 2.0 extension entry points through eglGetProcAddress once, on the first call of
 * GetGlesExtensionsGLES20, and keeps them in one function-local static table. The Has checks need
 * both the caps flag and a non-null pointer for every entry the feature uses.
 */
#include "Runtime/GfxDevice/opengles20/GlesExtensionsGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <EGL/egl.h>

namespace Velto {

namespace {

template<class Function>
void Resolve(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
}

GlesExtensionsGLES20 ResolveExtensions()
{
    GlesExtensionsGLES20 extensions;
    Resolve(extensions.bindVertexArray, "glBindVertexArrayOES");
    Resolve(extensions.genVertexArrays, "glGenVertexArraysOES");
    Resolve(extensions.deleteVertexArrays, "glDeleteVertexArraysOES");
    Resolve(extensions.mapBuffer, "glMapBufferOES");
    Resolve(extensions.unmapBuffer, "glUnmapBufferOES");
    return extensions;
}

} // namespace

const GlesExtensionsGLES20& GetGlesExtensionsGLES20()
{
    // Initialised on the first call only, so later calls return this same table without any
    // further EGL lookups.
    static const GlesExtensionsGLES20 extensions = ResolveExtensions();
    return extensions;
}

bool HasVertexArrayObjectsGLES20()
{
    const GlesExtensionsGLES20& gl = GetGlesExtensionsGLES20();
    return GetGraphicsCaps().hasVertexArrayObject && gl.bindVertexArray != nullptr && gl.genVertexArrays != nullptr
        && gl.deleteVertexArrays != nullptr;
}

bool HasMapBufferGLES20()
{
    const GlesExtensionsGLES20& gl = GetGlesExtensionsGLES20();
    return GetGraphicsCaps().hasMapBuffer && gl.mapBuffer != nullptr && gl.unmapBuffer != nullptr;
}

} // namespace Velto
