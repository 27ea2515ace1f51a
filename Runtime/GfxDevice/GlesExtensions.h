#pragma once

namespace Velto {

// Entry points of the OES extensions the GL devices use, which the GL
// libraries do not export: looked up once through EGL (the same names on
// OpenGL ES 1.1 and 2.0). A null entry means the
// extension cannot be used even when the context lists it.
struct GlesExtensions {
    void (*bindVertexArray)(unsigned int array) = nullptr;
    void (*genVertexArrays)(int count, unsigned int* arrays) = nullptr;
    void (*deleteVertexArrays)(int count, const unsigned int* arrays) = nullptr;
    void* (*mapBuffer)(unsigned int target, unsigned int access) = nullptr;
    unsigned char (*unmapBuffer)(unsigned int target) = nullptr;
    void (*getProgramBinary)(unsigned int program, int bufferSize, int* length, unsigned int* format,
                             void* binary) = nullptr;
    void (*programBinary)(unsigned int program, unsigned int format, const void* binary, int length) = nullptr;
};
const GlesExtensions& GetGlesExtensions();

// The caps report the extension and its entry points were found (ES 2.0
// caps, resp. the ES 1.1 section of the caps).
bool HasVertexArrayObjectsGLES20();
bool HasVertexArrayObjectsGLES();
bool HasMapBufferGLES20();
bool HasProgramBinaryGLES20();

} // namespace Velto
