#include "Runtime/GfxDevice/ShaderRuntime.h"

#include "Runtime/GfxDevice/NullShaderRuntime.h"

namespace Velto {

namespace {

NullShaderRuntime g_NullShaderRuntime;
ShaderRuntime* g_ShaderRuntime = &g_NullShaderRuntime;

} // namespace

ShaderRuntime& GetShaderRuntime()
{
    return *g_ShaderRuntime;
}

void SetShaderRuntime(ShaderRuntime* runtime)
{
    g_ShaderRuntime = runtime != nullptr ? runtime : &g_NullShaderRuntime;
}

} // namespace Velto
