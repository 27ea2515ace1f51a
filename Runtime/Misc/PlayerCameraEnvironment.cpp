/*
 * Answers the camera code's questions about the player. Quality values come from the current level
 * of the quality settings, the batching and rendering-path switches from the build and player
 * settings, and shaders and textures are looked up by name in the script mapper or the built-in
 * resource table. Each settings getter answers a fixed default while its manager is null, so it
 * can be called before the managers are loaded. One heap instance is handed out through a
 * function-local static.
 */
#include "Runtime/Misc/PlayerCameraEnvironment.h"

#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace Velto {

namespace {

// Null while no quality settings manager exists; each caller below picks its own fallback from
// there.
const QualityLevel* CurrentQualityLevel()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? &settings->GetCurrent() : nullptr;
}

} // namespace

void PlayerCameraEnvironment::ClearTextMeshCache()
{
    TextMeshGenerator2::ClearCache();
}

// ---- The current quality level ----

int PlayerCameraEnvironment::GetAntiAliasing()
{
    const QualityLevel* level = CurrentQualityLevel();
    return level != nullptr ? static_cast<int>(level->antiAliasing) : 0;
}

bool PlayerCameraEnvironment::GetSoftParticles()
{
    const QualityLevel* level = CurrentQualityLevel();
    return level != nullptr && level->softParticles;
}

bool PlayerCameraEnvironment::GetSoftVegetation()
{
    const QualityLevel* level = CurrentQualityLevel();
    return level != nullptr && level->softVegetation;
}

int PlayerCameraEnvironment::GetBlendWeights()
{
    const QualityLevel* level = CurrentQualityLevel();
    // Without quality settings the blend weights fall back to 2, unlike the other quality getters,
    // which fall back to 0 or false.
    return level != nullptr ? static_cast<int>(level->blendWeights) : 2;
}

int PlayerCameraEnvironment::GetPixelLightCount()
{
    const QualityLevel* level = CurrentQualityLevel();
    return level != nullptr ? static_cast<int>(level->pixelLightCount) : 0;
}

// ---- Player and build settings ----

bool PlayerCameraEnvironment::GetDynamicBatching()
{
    const BuildSettings* settings = GetBuildSettings();
    // Dynamic batching counts as enabled when build settings are missing.
    return settings == nullptr || settings->enableDynamicBatching;
}

int PlayerCameraEnvironment::GetDefaultRenderingPath()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // The rendering path falls back to 1 when player settings are missing.
    return settings != nullptr ? static_cast<int>(settings->m_RenderingPath) : 1;
}

// ---- Shaders and built-in resources ----

Shader* PlayerCameraEnvironment::FindShader(const char* name)
{
    // Null without a script mapper; otherwise whatever the mapper's name lookup returns.
    ScriptMapper* mapper = GetScriptMapperNoCheck();
    return mapper != nullptr ? mapper->LookupShaderByName(name) : nullptr;
}

Shader* PlayerCameraEnvironment::FindBuiltinShader(const char* fileName)
{
    return GetBuiltinResourceTable().GetResource<Shader>(fileName);
}

Texture2D* PlayerCameraEnvironment::FindBuiltinTexture(const char* fileName)
{
    return GetBuiltinResourceTable().GetResource<Texture2D>(fileName);
}

PlayerCameraEnvironment& GetPlayerCameraEnvironment()
{
    // Never destroyed: objects torn down by static destructors at exit may still call it.
    static PlayerCameraEnvironment* const environment = new PlayerCameraEnvironment();
    return *environment;
}

} // namespace Velto
