#pragma once
#include "Runtime/GfxDevice/GpuProgram.h"

#include <string_view>

namespace Velto {

// Stands for the ES 2.0 GLSL program until it compiles and links its text:
// an ES 2.0 program of the text after the "!!GLES" prefix, without GL objects,
// parameters or channel assignments.
class GlslGpuProgramStub final : public GpuProgramGL {
public:
    explicit GlslGpuProgramStub(std::string_view source)
        : GpuProgramGL(kGpuProgramGLES20, source)
    {
    }

    GpuProgram* GetProgramObject() override { return this; }
};

} // namespace Velto
