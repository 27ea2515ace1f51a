/*
 * Keeps one global table of shader-runtime function pointers. SetShaderRuntimeServices builds a
 * fresh default record and copies each non-null entry over it, so the table never holds a null
 * function and omitted entries answer with the null defaults.
 */
#include "Runtime/GfxDevice/ShaderRuntimeServices.h"

namespace Velto {

namespace {

ShaderRuntimeServices g_Services;

template <typename Function>
void KeepOrReplace(Function& current, Function installed)
{
    // A null entry leaves the default lambda in place.
    if (installed != nullptr)
        current = installed;
}

} // namespace

const ShaderRuntimeServices& GetShaderRuntimeServices()
{
    return g_Services;
}

void SetShaderRuntimeServices(const ShaderRuntimeServices& services)
{
    // Starting from a default record rather than g_Services drops every entry of an earlier
    // install that the new record leaves null.
    ShaderRuntimeServices merged;
    merged.implementation = services.implementation;
    KeepOrReplace(merged.getFloat, services.getFloat);
    KeepOrReplace(merged.getVector, services.getVector);
    KeepOrReplace(merged.getMatrix, services.getMatrix);
    KeepOrReplace(merged.resolveVector, services.resolveVector);
    KeepOrReplace(merged.prepareTexturePropertyBinding, services.prepareTexturePropertyBinding);
    KeepOrReplace(merged.prepareStageBinding, services.prepareStageBinding);
    KeepOrReplace(merged.getStageTextureDimension, services.getStageTextureDimension);
    KeepOrReplace(merged.isTextureDimensionSupported, services.isTextureDimensionSupported);
    KeepOrReplace(merged.setGlobalTexture, services.setGlobalTexture);
    KeepOrReplace(merged.setBuiltinTexture, services.setBuiltinTexture);
    g_Services = merged;
}

} // namespace Velto
