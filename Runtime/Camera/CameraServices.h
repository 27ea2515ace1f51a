#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>

// What cameras ask of the layers above them: the quality level, the player
// and build settings, the skybox, the GUI layer and shaders and built-in
// textures found by name or file. Every answer has a named null default (no
// anti-aliasing, no soft particles, dynamic batching on, forward rendering,
// no skybox, no GUI layer, no shader), so cameras render before those layers
// exist; the player installs the real answers at start-up. Main thread.
namespace Velto {

class Camera;
class Material;
class Shader;
class Texture2D;

struct CameraServices {
    // The current quality level's multisample count, "softParticles" and
    // "softVegetation" flags.
    int (*getAntiAliasing)() = [] { return 0; };
    bool (*getSoftParticles)() = [] { return false; };
    bool (*getSoftVegetation)() = [] { return false; };
    // The current quality level's "blendWeights" (bones per vertex of
    // skinned meshes); the null answer is the mobile default level's 2.
    int (*getBlendWeights)() = [] { return 2; };
    // The current quality level's "pixelLightCount".
    int (*getPixelLightCount)() = [] { return 0; };
    // The build settings' "enableDynamicBatching" (its default, on, without them).
    bool (*getDynamicBatching)() = [] { return true; };
    // The player settings' default rendering path (cameras whose own is -1).
    int (*getDefaultRenderingPath)() = [] { return 1; };
    // The render settings' skybox material, or null.
    Material* (*getRenderSettingsSkybox)() = []() -> Material* { return nullptr; };
    // An enabled skybox component's material on the camera's game object, or null.
    Material* (*getCameraSkybox)(Camera& camera) = [](Camera&) -> Material* { return nullptr; };
    // Draws the skybox material for the camera.
    void (*renderSkybox)(Material& skybox, Camera& camera) = [](Material&, Camera&) {};
    // The game object's enabled GUI layer draws its elements.
    void (*renderGUILayer)(Camera& camera) = [](Camera&) {};
    // A shader by its name, or null.
    Shader* (*findShader)(const char* name) = [](const char*) -> Shader* { return nullptr; };
    // A built-in shader by its file name ("Internal-BlitCopy.shader"), or null.
    Shader* (*findBuiltinShader)(const char* fileName) = [](const char*) -> Shader* { return nullptr; };
    // A built-in texture by its file name ("Soft.psd"), or null.
    Texture2D* (*findBuiltinTexture)(const char* fileName) = [](const char*) -> Texture2D* { return nullptr; };
};

// The material a built-in shader file draws with (flares, halos, blits): the
// one `cache` names, else made from the shader (`findBuiltinShader`) with the
// hide flags and remembered in `cache`; null when the shader is missing.
Material* GetBuiltinShaderMaterial(InstanceID& cache, const char* shaderFile, int hideFlags);
// Destroys the material `cache` names and forgets it.
void DestroyBuiltinShaderMaterial(InstanceID& cache);

// A default-constructed record brings the null answers back.
void SetCameraServices(const CameraServices& services);
const CameraServices& GetCameraServices();

} // namespace Velto
