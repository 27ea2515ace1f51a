/*
 * Keeps the one module record of the process and installs modules into it. Each install copies the
 * caller's module into the record, then replaces every null function entry of the stored copy with
 * the null implementation's entry, logging an error for each. DescribeNullEngineModules turns the
 * record into start-up lines, and LogNullEngineModulesOnce prints them on its first call only.
 */
#include "Runtime/BaseClasses/EngineModules.h"

#include "Runtime/Utilities/LogAssert.h"

#include <type_traits>

namespace Velto {

namespace {

EngineModules& Modules()
{
    // Built on first use, so before any install every entry holds the null implementation's lambda
    // from the default member initializers.
    static EngineModules modules;
    return modules;
}

// An entry installed as null keeps the null implementation's function.
template<class Function>
void KeepEntry(Function& entry, Function nullEntry, const char* moduleName, const char* entryName)
{
    if (entry != nullptr)
        return;
    VELTO_ERROR("The %s module was installed without %s; its null implementation stays", moduleName, entryName);
    entry = nullEntry;
}

// A fresh value-initialized module of the slot's type supplies the null entry; remove_reference_t
// is needed because decltype of the reference slot is a reference type, and #entry gives the field
// name for the log.
#define VELTO_KEEP_ENTRY(module, entry, name) KeepEntry(module.entry, std::remove_reference_t<decltype(module)>().entry, name, #entry)

struct ModuleLine {
    const char* implementation;
    const char* description;
    const char* notBuiltYet = nullptr;   // what an installed module still lacks
};

} // namespace

const EngineModules& GetEngineModules()
{
    return Modules();
}

void InstallGraphicsModule(const GraphicsModule& module)
{
    // slot names the stored copy, so the repairs below change the record and never the caller's
    // module.
    GraphicsModule& slot = Modules().graphics = module;
    VELTO_KEEP_ENTRY(slot, uploadPendingTextures, "graphics");
    VELTO_KEEP_ENTRY(slot, releaseUnusedTempBuffers, "graphics");
    VELTO_KEEP_ENTRY(slot, getLightmapCount, "graphics");
    VELTO_KEEP_ENTRY(slot, appendLightmaps, "graphics");
}

void InstallRenderingModule(const RenderingModule& module)
{
    RenderingModule& slot = Modules().rendering = module;
    VELTO_KEEP_ENTRY(slot, sceneBeginFrame, "rendering");
    VELTO_KEEP_ENTRY(slot, updateQueuedRenderers, "rendering");
    VELTO_KEEP_ENTRY(slot, renderOffscreenCameras, "rendering");
    VELTO_KEEP_ENTRY(slot, renderOnscreenCameras, "rendering");
    VELTO_KEEP_ENTRY(slot, sceneClearFrameObjects, "rendering");
    VELTO_KEEP_ENTRY(slot, getLightmapIndex, "rendering");
    VELTO_KEEP_ENTRY(slot, setLightmapIndex, "rendering");
}

void InstallParticlesModule(const ParticlesModule& module)
{
    ParticlesModule& slot = Modules().particles = module;
    VELTO_KEEP_ENTRY(slot, updateAllParticleEmitters, "particles");
}

void InstallSkinningModule(const SkinningModule& module)
{
    SkinningModule& slot = Modules().skinning = module;
    VELTO_KEEP_ENTRY(slot, updateAllSkinnedMeshes, "skinning");
}

void InstallGUIModule(const GUIModule& module)
{
    GUIModule& slot = Modules().gui = module;
    VELTO_KEEP_ENTRY(slot, processQueuedGUIEvents, "GUI");
    VELTO_KEEP_ENTRY(slot, sendRepaintEvent, "GUI");
    VELTO_KEEP_ENTRY(slot, collectUnusedTextMeshes, "GUI");
}

#undef VELTO_KEEP_ENTRY

void InstallEngineModules(const EngineModules& modules)
{
    InstallGraphicsModule(modules.graphics);
    InstallRenderingModule(modules.rendering);
    InstallParticlesModule(modules.particles);
    InstallSkinningModule(modules.skinning);
    InstallGUIModule(modules.gui);
}

void ResetEngineModules()
{
    Modules() = EngineModules();
}

std::vector<std::string> DescribeNullEngineModules()
{
    const EngineModules& modules = Modules();
    const ModuleLine lines[] = {
        {modules.graphics.implementation,
         "texture uploads, temporary render textures and lightmaps (null graphics module)"},
        {modules.rendering.implementation, "drawing the scene: cameras, renderers, culling (null rendering module)",
         modules.rendering.notBuiltYet},
        {modules.particles.implementation, "particles (null particles module)"},
        {modules.skinning.implementation, "skinned meshes (null skinning module)"},
        {modules.gui.implementation, "the GUI and text meshes (null GUI module)", modules.gui.notBuiltYet},
    };
    std::vector<std::string> result;
    for (const ModuleLine& line : lines) {
        // A module without an implementation name counts as null whatever functions it holds; a
        // named one is listed only through its notBuiltYet note. Example: a named rendering module
        // with notBuiltYet "shadows" yields "Not built yet: shadows".
        if (line.implementation == nullptr)
            result.push_back(std::string("Not built yet: ") + line.description);
        else if (line.notBuiltYet != nullptr)
            result.push_back(std::string("Not built yet: ") + line.notBuiltYet);
    }
    return result;
}

void LogNullEngineModulesOnce()
{
    static bool logged = false;
    if (logged)
        return;
    // Set before printing; later calls print nothing even if modules were installed since.
    logged = true;
    for (const std::string& line : DescribeNullEngineModules())
        ConsolePrintf("%s\n", line.c_str());
}

} // namespace Velto
