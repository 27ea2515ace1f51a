/*
 * Holds the single installed ShaderRuntime behind GetShaderRuntime, SetShaderRuntime and
 * IsNullShaderRuntimeInstalled. constinit makes the slot usable before any dynamic initializer
 * runs.
 */
#include "Runtime/GfxDevice/ShaderRuntime.h"

#include "Runtime/GfxDevice/NullShaderRuntime.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<ShaderRuntime, NullShaderRuntime> g_ShaderRuntime;

} // namespace

ShaderRuntime& GetShaderRuntime()
{
    return g_ShaderRuntime.Get();
}

void SetShaderRuntime(ShaderRuntime* runtime)
{
    g_ShaderRuntime.Install(runtime);
}

bool IsNullShaderRuntimeInstalled()
{
    return g_ShaderRuntime.IsNull();
}

} // namespace Velto
