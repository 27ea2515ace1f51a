#pragma once

namespace Velto {

class LightmapSettings;
class Renderer;

// What background loading and level switching ask of subsystems that are
// not built yet or live in the platform layer: texture uploads (graphics
// device), the culler (rendering), lightmaps, particle
// random seeds, cached text meshes and the on-screen keyboard. (Render
// textures are released through the device's resource handlers and its
// render state is invalidated on the device itself; particles
// and queued renderers are updated through the player loop's table.) Each
// subsystem, or the player, installs its entries; a null entry does nothing
// (and the lightmap queries answer "no lightmaps").
struct LevelSwitchHooks {
    // ---- Graphics device ----
    // Uploads the textures the loading thread prepared (each preload step
    // and each level integration).
    void (*uploadPendingTextures)() = nullptr;

    // ---- Rendering ----
    // Flushes the culler's per-scene results before scene objects are destroyed.
    void (*flushCuller)() = nullptr;

    // ---- Lightmaps ----
    // The number of lightmaps the settings hold (0 without the hook).
    int (*getLightmapCount)(LightmapSettings& settings) = nullptr;
    // Appends the lightmaps of an additively loaded level to the current ones.
    void (*appendLightmaps)(LightmapSettings& current, LightmapSettings& loaded) = nullptr;
    // A renderer's lightmap index byte: 255 none (the answer without the
    // hook), 254 reserved, below 254 an index.
    int (*getLightmapIndex)(Renderer& renderer) = nullptr;
    void (*setLightmapIndex)(Renderer& renderer, int index) = nullptr;

    // ---- Particles ----
    // Seeds the particle system's four random generators with 2, 3, 4 and 5.
    void (*reseedParticleRandom)() = nullptr;

    // ---- Text ----
    // Destroys every cached text mesh generator.
    void (*clearTextMeshCache)() = nullptr;

    // ---- Keyboard ----
    void (*hideKeyboardIfOpen)() = nullptr;
};

// Installs the hooks (copied); a default-constructed record removes them all.
void SetLevelSwitchHooks(const LevelSwitchHooks& hooks);
const LevelSwitchHooks& GetLevelSwitchHooks();

// Calls a hook when it is installed.
template<class Function, class... Arguments>
void CallLevelSwitchHook(Function* hook, Arguments&&... arguments)
{
    if (hook != nullptr)
        hook(static_cast<Arguments&&>(arguments)...);
}

} // namespace Velto
