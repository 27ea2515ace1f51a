/*
 * Answers each camera environment query with a fixed default or a null resource, and every entry
 * point calls LogOnce first, so the first query of any kind reports that no environment is
 * installed.
 */
#include "Runtime/Camera/NullCameraEnvironment.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullCameraEnvironment::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Camera: no camera environment is installed; cameras use the default quality, player and build "
                      "settings, find no shaders or built-in textures and have no GUI text meshes to clear");
}

void NullCameraEnvironment::ClearTextMeshCache()
{
    LogOnce();
}

int NullCameraEnvironment::GetAntiAliasing()
{
    LogOnce();
    return 0;
}

bool NullCameraEnvironment::GetSoftParticles()
{
    LogOnce();
    return false;
}

bool NullCameraEnvironment::GetSoftVegetation()
{
    LogOnce();
    return false;
}

int NullCameraEnvironment::GetBlendWeights()
{
    LogOnce();
    return 2;
}

int NullCameraEnvironment::GetPixelLightCount()
{
    LogOnce();
    return 0;
}

bool NullCameraEnvironment::GetDynamicBatching()
{
    LogOnce();
    // Dynamic batching stays on, so the missing settings do not turn batched draws off.
    return true;
}

int NullCameraEnvironment::GetDefaultRenderingPath()
{
    LogOnce();
    return 1;
}

Shader* NullCameraEnvironment::FindShader(const char*)
{
    LogOnce();
    // Every shader and texture lookup gives null, and callers must cope without the resource.
    return nullptr;
}

Shader* NullCameraEnvironment::FindBuiltinShader(const char*)
{
    LogOnce();
    return nullptr;
}

Texture2D* NullCameraEnvironment::FindBuiltinTexture(const char*)
{
    LogOnce();
    return nullptr;
}

} // namespace Velto
