#pragma once

namespace Velto {

// Entry points of the ES 2.0 extensions the device uses, which the GL library
// does not export: looked up once through EGL. A null entry means the
// extension cannot be used even when the context lists it.
struct GlesExtensionsGLES20 {
    void (*bindVertexArray)(unsigned int array) = nullptr;
    void (*genVertexArrays)(int count, unsigned int* arrays) = nullptr;
    void (*deleteVertexArrays)(int count, const unsigned int* arrays) = nullptr;
    void* (*mapBuffer)(unsigned int target, unsigned int access) = nullptr;
    unsigned char (*unmapBuffer)(unsigned int target) = nullptr;
};
const GlesExtensionsGLES20& GetGlesExtensionsGLES20();

// The caps report the extension and its entry points were found.
bool HasVertexArrayObjectsGLES20();
bool HasMapBufferGLES20();

} // namespace Velto
