/*
 * Makes every ES 2.0 GLSL program a stub that holds only its text.
 */
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramStub.h"

namespace Velto {

GpuProgram* CreateGlslGpuProgramGLES20(std::string_view source)
{
    return new GlslGpuProgramStub(source);
}

} // namespace Velto
