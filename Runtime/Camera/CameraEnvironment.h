#pragma once

namespace Velto {

class Shader;
class Texture2D;

// What cameras and their render layers ask of the layers above them: the
// GUI's text mesh cache, the current quality level, the player and build
// settings, and shaders and built-in textures found by name or file. The
// player installs its implementation at start-up (InstallEngineInterfaces);
// until then NullCameraEnvironment answers as though there were no GUI, no
// settings and no shaders. Main thread only.
class CameraEnvironment {
public:
    virtual ~CameraEnvironment() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // Forgets every cached text mesh (a font's texture was rebuilt, so the
    // meshes' texture coordinates no longer hold).
    virtual void ClearTextMeshCache() = 0;

    // ---- The current quality level ----
    // Its multisample count.
    virtual int GetAntiAliasing() = 0;
    // Its "softParticles" and "softVegetation" flags.
    virtual bool GetSoftParticles() = 0;
    virtual bool GetSoftVegetation() = 0;
    // Its "blendWeights": bones per vertex of skinned meshes.
    virtual int GetBlendWeights() = 0;
    // Its "pixelLightCount".
    virtual int GetPixelLightCount() = 0;

    // ---- Player and build settings ----
    // The build settings' "enableDynamicBatching".
    virtual bool GetDynamicBatching() = 0;
    // The player settings' default rendering path (for cameras whose own is -1).
    virtual int GetDefaultRenderingPath() = 0;

    // ---- Shaders and built-in resources ----
    // A shader by its name, or null.
    virtual Shader* FindShader(const char* name) = 0;
    // A built-in shader by its file name ("Internal-BlitCopy.shader"), or null.
    virtual Shader* FindBuiltinShader(const char* fileName) = 0;
    // A built-in texture by its file name ("Soft.psd"), or null.
    virtual Texture2D* FindBuiltinTexture(const char* fileName) = 0;
};

// Never null: the installed implementation or NullCameraEnvironment.
CameraEnvironment& GetCameraEnvironment();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetCameraEnvironment(CameraEnvironment* environment);
// True while NullCameraEnvironment answers.
bool IsNullCameraEnvironmentInstalled();

} // namespace Velto
