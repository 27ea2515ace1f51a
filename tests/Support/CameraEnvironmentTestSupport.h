#pragma once
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Misc/PlayerCameraEnvironment.h"

#include <functional>

namespace Velto::Testing {

// Installs a camera environment while it lives (by default the player's,
// which the test programs do not install otherwise), then brings back the
// one installed before.
class ScopedCameraEnvironment {
public:
    explicit ScopedCameraEnvironment(CameraEnvironment& environment = GetPlayerCameraEnvironment())
        : m_Previous(IsNullCameraEnvironmentInstalled() ? nullptr : &GetCameraEnvironment())
    {
        SetCameraEnvironment(&environment);
    }
    ~ScopedCameraEnvironment() { SetCameraEnvironment(m_Previous); }
    ScopedCameraEnvironment(const ScopedCameraEnvironment&) = delete;
    ScopedCameraEnvironment& operator=(const ScopedCameraEnvironment&) = delete;

private:
    CameraEnvironment* m_Previous;
};

// A camera environment a test sets up answer by answer: what it leaves alone
// answers as NullCameraEnvironment does (without its log line), and the text
// mesh cache has nothing to forget.
class TestCameraEnvironment final : public CameraEnvironment {
public:
    using ShaderLookup = std::function<Shader*(const char* name)>;
    using TextureLookup = std::function<Texture2D*(const char* fileName)>;

    const char* GetName() const override { return "test camera environment"; }
    void ClearTextMeshCache() override {}
    int GetAntiAliasing() override { return antiAliasing; }
    bool GetSoftParticles() override { return softParticles; }
    bool GetSoftVegetation() override { return softVegetation; }
    int GetBlendWeights() override { return blendWeights; }
    int GetPixelLightCount() override { return pixelLightCount; }
    bool GetDynamicBatching() override { return dynamicBatching; }
    int GetDefaultRenderingPath() override { return defaultRenderingPath; }
    Shader* FindShader(const char* name) override { return findShader ? findShader(name) : nullptr; }
    Shader* FindBuiltinShader(const char* fileName) override
    {
        return findBuiltinShader ? findBuiltinShader(fileName) : nullptr;
    }
    Texture2D* FindBuiltinTexture(const char* fileName) override
    {
        return findBuiltinTexture ? findBuiltinTexture(fileName) : nullptr;
    }

    int antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    int blendWeights = 2;
    int pixelLightCount = 0;
    bool dynamicBatching = true;
    int defaultRenderingPath = 1;
    ShaderLookup findShader;
    ShaderLookup findBuiltinShader;
    TextureLookup findBuiltinTexture;
};

} // namespace Velto::Testing
