#include "Runtime/Misc/EngineInterfaces.h"

#include "External/shadertext/Library/KeywordQueries.h"
#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/Audio/AudioSourceEnvironment.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/BaseClasses/SceneHierarchy.h"
#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Dynamics/RigidbodyNetworkState.h"
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/GfxDevice/GpuProgramParams.h"
#include "Runtime/GfxDevice/GraphicsResources.h"
#include "Runtime/GfxDevice/ShaderRuntime.h"
#include "Runtime/Graphics/RenderViewQueries.h"
#include "Runtime/Graphics/TextureResources.h"
#include "Runtime/GUI/GUIScreen.h"
#include "Runtime/Misc/PlayerCameraEnvironment.h"
#include "Runtime/Misc/PlayerParticleSystemServices.h"
#include "Runtime/Misc/PreloadBackgroundLoading.h"
#include "Runtime/Misc/TransformSceneHierarchy.h"
#include "Runtime/Mono/MonoScriptHost.h"
#include "Runtime/Mono/ScriptBindingCalls.h"
#include "Runtime/Network/ObservedBodyState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/BackgroundLoading.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void InstallEngineInterfaces()
{
    ShaderText::InstallDeviceServices();
    SetGraphicsResources(&GetTextureResources());
    SetScriptHost(&GetMonoScriptHost());
    SetObservedBodyState(&GetRigidbodyNetworkState());
    // Particle systems and trails: renderer queueing and delayed destruction.
    SetParticleSystemServices(&GetPlayerParticleSystemServices());
    InstallObjectModelInterfaces();
    // Cameras and render layers: the GUI's text meshes, settings, shaders and built-in resources.
    SetCameraEnvironment(&GetPlayerCameraEnvironment());
}

// ---- Object model -> scene, script runtime -> loading ----

void InstallObjectModelInterfaces()
{
    SetSceneHierarchy(&GetTransformSceneHierarchy());
    SetBackgroundLoading(&GetPreloadBackgroundLoading());
}

std::vector<std::string> DescribeNullEngineInterfaces()
{
    std::vector<std::string> lines;
    if (IsNullGraphicsResourcesInstalled())
        lines.push_back(std::string("Not installed: recreating textures after a lost device (") +
                        GetGraphicsResources().GetName() + ")");
    if (IsNullShaderRuntimeInstalled())
        lines.push_back(std::string("Not installed: shader properties and texture environments for the devices (") +
                        GetShaderRuntime().GetName() + ")");
    if (IsNullScriptHostInstalled())
        lines.push_back(std::string("Not installed: scripts (") + GetScriptHost().GetName() + ")");
    // The persistent manager installs itself while it lives (the player's from before start-up).
    if (IsNullPersistentObjectServicesInstalled())
        lines.push_back(std::string("Not installed: serialized files (") + GetPersistentObjectServices().GetName() + ")");
    if (IsNullObservedBodyStateInstalled())
        lines.push_back(std::string("Not installed: rigidbodies observed by network views (") +
                        GetObservedBodyState().GetName() + ")");
    if (IsNullParticleSystemServicesInstalled())
        lines.push_back(std::string("Not installed: particle renderer updates and spent particle systems (") +
                        GetParticleSystemServices().GetName() + ")");
    if (IsNullPlatformFactsInstalled())
        lines.push_back(std::string("Not installed: touches, sensors, the on-screen keyboard and URL opening (") +
                        GetPlatformFacts().GetName() + ")");
    if (IsNullSceneHierarchyInstalled())
        lines.push_back(std::string("Not installed: transforms for game objects (") + GetSceneHierarchy().GetName() + ")");
    if (IsNullBackgroundLoadingInstalled())
        lines.push_back(std::string("Not installed: the loading thread (") + GetBackgroundLoading().GetName() + ")");
    if (IsNullRenderViewQueriesInstalled())
        lines.push_back(std::string("Not installed: the camera and back-buffer viewports render textures ask for (") +
                        GetRenderViewQueries().GetName() + ")");
    if (IsNullCameraEnvironmentInstalled())
        lines.push_back(std::string("Not installed: the GUI, settings and built-in resources above the cameras (") +
                        GetCameraEnvironment().GetName() + ")");
    if (ShaderText::IsNullKeywordQueriesInstalled())
        lines.push_back(std::string("Not installed: the shader keywords the shader text parses and chooses by (") +
                        ShaderText::GetKeywordQueries().GetName() + ")");
    if (IsNullGUIScreenInstalled())
        lines.push_back(std::string("Not installed: the screen size the GUI draws onto (") + GetGUIScreen().GetName() +
                        ")");
    if (IsNullAudioSourceEnvironmentInstalled())
        lines.push_back(std::string("Not installed: rigidbody velocities and play on awake for audio sources (") +
                        GetAudioSourceEnvironment().GetName() + ")");
    if (IsNullBuiltinFontsInstalled())
        lines.push_back(std::string("Not installed: the built-in fonts text falls back to (") +
                        GetBuiltinFonts().GetName() + ")");
    if (IsNullBuiltinMaterialsInstalled())
        lines.push_back(std::string("Not installed: the built-in default material of renderers without one (") +
                        GetBuiltinMaterials().GetName() + ")");
    if (IsNullScriptBindingCallsInstalled())
        lines.push_back(std::string("Not installed: script collision arguments and Object.Destroy from below (") +
                        GetScriptBindingCalls().GetName() + ")");
    if (ShaderText::IsNullParsedShaderLookupInstalled())
        lines.push_back(std::string("Not installed: the shaders fallbacks, UsePass and dependencies name (") +
                        ShaderText::GetParsedShaderLookup().GetName() + ")");
    if (IsNullShaderPropertyNamesInstalled())
        lines.push_back(std::string("Not installed: the property IDs of GPU programs' uniform names (") +
                        GetShaderPropertyNames().GetName() + ")");
    return lines;
}

void LogNullEngineInterfacesOnce()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    for (const std::string& line : DescribeNullEngineInterfaces())
        ConsolePrintf("%s\n", line.c_str());
}

} // namespace Velto
