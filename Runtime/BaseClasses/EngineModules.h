#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class LightmapSettings;
class Renderer;

// The engine's modules: which implementation serves each call one subsystem
// makes into another. The record lives here, below every subsystem, and each
// subsystem (or the player's start-up) installs its module from above. Every
// entry always holds a function: a module that nobody installed is the named
// null implementation of its subsystem, whose calls do nothing and whose
// queries answer "nothing there". Start-up logs one line for each module
// still served by its null implementation. Main thread only.

// Graphics resources: texture uploads, the temporary render-texture pool and
// the lightmaps of the scene.
struct GraphicsModule {
    const char* implementation = nullptr;
    // Uploads the textures the loading thread prepared (each preload step
    // and each level integration).
    void (*uploadPendingTextures)() = [] {};
    // Once per frame: frees the temporary render textures unused for a while.
    void (*releaseUnusedTempBuffers)() = [] {};
    // The number of lightmaps the settings hold.
    int (*getLightmapCount)(LightmapSettings& settings) = [](LightmapSettings&) { return 0; };
    // Appends the lightmaps of an additively loaded level to the current ones.
    void (*appendLightmaps)(LightmapSettings& current, LightmapSettings& loaded) = [](LightmapSettings&,
                                                                                      LightmapSettings&) {};
};

// Drawing the scene: cameras, renderers and the culler.
struct RenderingModule {
    const char* implementation = nullptr;
    // What an installed module still lacks, for its start-up line; null when
    // it is complete.
    const char* notBuiltYet = nullptr;
    void (*sceneBeginFrame)(int16_t passCounter) = [](int16_t) {};
    void (*updateQueuedRenderers)() = [] {};
    void (*renderOffscreenCameras)() = [] {};
    void (*renderOnscreenCameras)() = [] {};
    void (*sceneClearFrameObjects)() = [] {};
    // A renderer's lightmap index byte: 255 none (the null answer), 254
    // reserved, below 254 an index.
    int (*getLightmapIndex)(Renderer& renderer) = [](Renderer&) { return 255; };
    void (*setLightmapIndex)(Renderer& renderer, int index) = [](Renderer&, int) {};
};

// Particles: emitters, animators and their random generators.
struct ParticlesModule {
    const char* implementation = nullptr;
    void (*updateAllParticleEmitters)() = [] {};
};

// Skinned meshes.
struct SkinningModule {
    const char* implementation = nullptr;
    void (*updateAllSkinnedMeshes)() = [] {};
};

// The immediate-mode GUI and text meshes.
struct GUIModule {
    const char* implementation = nullptr;
    // What an installed module still lacks, for its start-up line; null when
    // it is complete.
    const char* notBuiltYet = nullptr;
    void (*processQueuedGUIEvents)() = [] {};
    void (*sendRepaintEvent)() = [] {};
    // Once per frame: frees the text meshes unused for a while.
    void (*collectUnusedTextMeshes)() = [] {};
};

struct EngineModules {
    GraphicsModule graphics;
    RenderingModule rendering;
    ParticlesModule particles;
    SkinningModule skinning;
    GUIModule gui;
};

const EngineModules& GetEngineModules();

// Installs one module (copied); a default-constructed module brings back the
// null implementation. An entry left null is refused (logged) and keeps the
// null implementation's function.
void InstallGraphicsModule(const GraphicsModule& module);
void InstallRenderingModule(const RenderingModule& module);
void InstallParticlesModule(const ParticlesModule& module);
void InstallSkinningModule(const SkinningModule& module);
void InstallGUIModule(const GUIModule& module);

// Every module at once (each checked as by its own installation).
void InstallEngineModules(const EngineModules& modules);
// Every module back to its null implementation.
void ResetEngineModules();

// One line for each module still served by its null implementation, in the
// record's order, for example "Not built yet: particles (null implementation)".
std::vector<std::string> DescribeNullEngineModules();
// Logs those lines, once per process.
void LogNullEngineModulesOnce();

} // namespace Velto
