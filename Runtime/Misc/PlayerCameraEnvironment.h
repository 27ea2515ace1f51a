#pragma once
#include "Runtime/Camera/CameraEnvironment.h"

namespace Velto {

// What the player's cameras and render layers find above them: the GUI's
// text mesh cache, the quality settings' current level, the player and build
// settings, the script mapper's shaders and the built-in resources. Without
// the settings managers it answers as their defaults do.
class PlayerCameraEnvironment final : public CameraEnvironment {
public:
    const char* GetName() const override { return "player camera environment"; }

    // TextMeshGenerator2::ClearCache.
    void ClearTextMeshCache() override;
    int GetAntiAliasing() override;
    bool GetSoftParticles() override;
    bool GetSoftVegetation() override;
    // 2 without quality settings (the mobile default level's).
    int GetBlendWeights() override;
    int GetPixelLightCount() override;
    // On without build settings.
    bool GetDynamicBatching() override;
    // 1 (forward) without player settings.
    int GetDefaultRenderingPath() override;
    // ScriptMapper::LookupShaderByName.
    Shader* FindShader(const char* name) override;
    // The built-in resource table's shader or texture of that file name.
    Shader* FindBuiltinShader(const char* fileName) override;
    Texture2D* FindBuiltinTexture(const char* fileName) override;
};

PlayerCameraEnvironment& GetPlayerCameraEnvironment();

} // namespace Velto
