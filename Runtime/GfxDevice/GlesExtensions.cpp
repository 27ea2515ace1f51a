/*
 * Looks up the OES vertex-array, buffer-mapping and program-binary entry points through EGL once,
 * on the first call to GetGlesExtensions, and keeps them in one process-wide table. Each Has query
 * requires a caps flag and every entry point that feature calls, so a caller should call through
 * the table only after such a query answered true.
 */
#include "Runtime/GfxDevice/GlesExtensions.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <EGL/egl.h>

namespace Velto {

namespace {

template<class Function>
void Resolve(Function& function, const char* name)
{
    // eglGetProcAddress returns an untyped function pointer, and the cast gives it the field's
    // signature. A name the EGL implementation does not resolve leaves the field null.
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
}

GlesExtensions ResolveExtensions()
{
    GlesExtensions extensions;
    Resolve(extensions.bindVertexArray, "glBindVertexArrayOES");
    Resolve(extensions.genVertexArrays, "glGenVertexArraysOES");
    Resolve(extensions.deleteVertexArrays, "glDeleteVertexArraysOES");
    Resolve(extensions.mapBuffer, "glMapBufferOES");
    Resolve(extensions.unmapBuffer, "glUnmapBufferOES");
    Resolve(extensions.getProgramBinary, "glGetProgramBinaryOES");
    Resolve(extensions.programBinary, "glProgramBinaryOES");
    return extensions;
}

} // namespace

const GlesExtensions& GetGlesExtensions()
{
    // Initialised on the first call only; every later call returns the same table without asking
    // EGL again.
    static const GlesExtensions extensions = ResolveExtensions();
    return extensions;
}

bool HasVertexArrayObjectsGLES20()
{
    const GlesExtensions& gl = GetGlesExtensions();
    return GetGraphicsCaps().hasVertexArrayObject && gl.bindVertexArray != nullptr && gl.genVertexArrays != nullptr
        && gl.deleteVertexArrays != nullptr;
}

bool HasVertexArrayObjectsGLES()
{
    const GlesExtensions& gl = GetGlesExtensions();
    return GetGraphicsCaps().gles11.hasVertexArrayObject && gl.bindVertexArray != nullptr
        && gl.genVertexArrays != nullptr && gl.deleteVertexArrays != nullptr;
}

bool HasMapBufferGLES20()
{
    const GlesExtensions& gl = GetGlesExtensions();
    return GetGraphicsCaps().hasMapBuffer && gl.mapBuffer != nullptr && gl.unmapBuffer != nullptr;
}

bool HasProgramBinaryGLES20()
{
    const GlesExtensions& gl = GetGlesExtensions();
    return GetGraphicsCaps().hasProgramBinary && gl.getProgramBinary != nullptr && gl.programBinary != nullptr;
}

} // namespace Velto
