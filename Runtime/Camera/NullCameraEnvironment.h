#pragma once
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The surroundings of cameras without a GUI, settings or resources above
// them: no text meshes to forget, the mobile default quality level (no
// anti-aliasing, no soft particles or vegetation, 2 blend weights, no pixel
// lights), dynamic batching on, rendering path 1 and no shader or texture
// found. Logs once, on its first call, that nothing is installed.
class NullCameraEnvironment final : public CameraEnvironment {
public:
    const char* GetName() const override { return "null camera environment"; }

    void ClearTextMeshCache() override;
    int GetAntiAliasing() override;
    bool GetSoftParticles() override;
    bool GetSoftVegetation() override;
    int GetBlendWeights() override;
    int GetPixelLightCount() override;
    bool GetDynamicBatching() override;
    int GetDefaultRenderingPath() override;
    Shader* FindShader(const char* name) override;
    Shader* FindBuiltinShader(const char* fileName) override;
    Texture2D* FindBuiltinTexture(const char* fileName) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
