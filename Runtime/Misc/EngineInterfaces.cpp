/*
 * Connects the interfaces through which lower layers call up to the player's implementations, and
 * reports which ones still hold their null implementation. InstallEngineInterfaces first takes the
 * shell's and the bindings' objects from UpperLayerImplementations, then installs the object-model
 * set through InstallObjectModelInterfaces, then the engine's own services. The small adapters
 * defined here are installed as function-local statics, so the pointers handed out stay valid
 * until the process ends. DescribeNullEngineInterfaces asks each interface whether its null
 * implementation is installed and builds one line per such interface, and
 * LogNullEngineInterfacesOnce prints those lines the first time it is called.
 */
#include "Runtime/Misc/EngineInterfaces.h"

#include "External/shadertext/Library/KeywordQueries.h"
#include "External/shadertext/Library/intshader.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioSourceEnvironment.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/BaseClasses/SceneHierarchy.h"
#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/RigidbodyNetworkState.h"
#include "Runtime/Filters/Particles/ParticleSystemServices.h"
#include "Runtime/GfxDevice/GpuProgramParams.h"
#include "Runtime/GfxDevice/GraphicsResources.h"
#include "Runtime/GfxDevice/PlatformSurface.h"
#include "Runtime/GfxDevice/ShaderRuntime.h"
#include "Runtime/Graphics/RenderViewQueries.h"
#include "Runtime/Graphics/TextureResources.h"
#include "Runtime/GUI/GUIScreen.h"
#include "Runtime/Misc/PlayerCameraEnvironment.h"
#include "Runtime/Misc/PlayerParticleSystemServices.h"
#include "Runtime/Misc/PreloadBackgroundLoading.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Misc/TransformSceneHierarchy.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/MonoScriptHost.h"
#include "Runtime/Mono/ScriptBindingCalls.h"
#include "Runtime/Network/ObservedBodyState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/BackgroundLoading.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformServices.h"

namespace Velto {

namespace {

// The player's answers to the audio sources: a rigidbody's velocity for their
// Doppler velocity, and play on awake through the delayed calls.
class PlayerAudioSourceEnvironment final : public AudioSourceEnvironment {
public:
    const char* GetName() const override { return "player audio source environment"; }

    // Any component that is not a Rigidbody answers false and leaves outVelocity untouched.
    bool GetRigidbodyVelocity(Component& component, Vector3f& outVelocity) override
    {
        const auto* body = dynamic_cast<Rigidbody*>(&component);
        if (body == nullptr)
            return false;
        outVelocity = body->GetVelocity();
        return true;
    }

    // Due at once (a time well before now), after the script update or at the
    // start of the next frame.
    void QueuePlayOnAwake(AudioSource& source, void (*callback)(Object*, void*)) override
    {
        // With no delayed-call manager nothing is queued, so the source is not played on awake.
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->QueueDelayedCall(callback, &source, -10.0f, nullptr, 0.0f, nullptr,
                                    kRunAfterUpdate | kRunStartOfFrame);
    }
};

// The built-in fonts come from the built-in resource table.
class PlayerBuiltinFonts final : public BuiltinFonts {
public:
    const char* GetName() const override { return "player built-in fonts"; }

    Font* FindBuiltinFont(const char* name) override { return GetBuiltinResourceTable().GetResource<Font>(name); }
};

// The built-in default material comes from the built-in resource table.
class PlayerBuiltinMaterials final : public BuiltinMaterials {
public:
    const char* GetName() const override { return "player built-in materials"; }

    Material* FindDefaultMaterial() override
    {
        // The default material is looked up by this fixed resource name on every call.
        return GetBuiltinResourceTable().GetResource<Material>("Default-Diffuse.mat");
    }
};

// The screen manager's size for the GUI's repaint (0 x 0 without one).
class ScreenManagerGUIScreen final : public GUIScreen {
public:
    const char* GetName() const override { return "screen manager GUI screen"; }

    void GetScreenSize(int& outWidth, int& outHeight) override
    {
        const ScreenManager* screen = GetScreenManager();
        // Both sizes fall back to 0 when no screen manager exists.
        outWidth = screen != nullptr ? screen->GetWidth() : 0;
        outHeight = screen != nullptr ? screen->GetHeight() : 0;
    }
};

} // namespace

// Each upper-layer member is installed only when set, so a call with the default argument keeps
// whatever was installed for those four interfaces.
void InstallEngineInterfaces(const UpperLayerImplementations& upper)
{
    // The platform shell's: its services, touches and sensors, and the
    // surface the devices present to.
    if (upper.platformServices != nullptr)
        SetPlatformServices(upper.platformServices);
    if (upper.platformFacts != nullptr)
        SetPlatformFacts(upper.platformFacts);
    if (upper.platformSurface != nullptr)
        SetPlatformSurface(upper.platformSurface);
    // The bindings': collision arguments and Object.Destroy from below.
    if (upper.scriptBindingCalls != nullptr)
        SetScriptBindingCalls(upper.scriptBindingCalls);

    // The object-model set is installed here as well, so player start-up needs no separate call
    // for it.
    InstallObjectModelInterfaces();
    // Texture resources serve the graphics-resource interface, which the describe line names as
    // recreating textures after a lost device.
    SetGraphicsResources(&GetTextureResources());
    // Scripts run through the Mono script host.
    SetScriptHost(&GetMonoScriptHost());
    // Rigidbodies watched by network views report their state through the rigidbody network state.
    SetObservedBodyState(&GetRigidbodyNetworkState());
    // Particle systems and trails: renderer queueing and delayed destruction.
    SetParticleSystemServices(&GetPlayerParticleSystemServices());
    // Cameras and render layers: the GUI's text meshes, settings, shaders and built-in resources.
    SetCameraEnvironment(&GetPlayerCameraEnvironment());
    // The shaders that fallbacks, UsePass and dependencies name, through the script mapper.
    ShaderText::SetParsedShaderLookup(&GetScriptMapperShaderLookup());
    // Static so the pointer given to SetGUIScreen outlives this call; the same holds for the
    // adapters in InstallObjectModelInterfaces.
    static ScreenManagerGUIScreen screen;
    SetGUIScreen(&screen);
}

// ---- What the object model needs without the engine ----

void InstallObjectModelInterfaces()
{
    // Game objects get their transforms through the transform scene hierarchy.
    SetSceneHierarchy(&GetTransformSceneHierarchy());
    SetBackgroundLoading(&GetPreloadBackgroundLoading());
    // The audio, font and material adapters are the file-local classes above, each a single static
    // instance.
    static PlayerAudioSourceEnvironment audioSources;
    SetAudioSourceEnvironment(&audioSources);
    static PlayerBuiltinFonts builtinFonts;
    SetBuiltinFonts(&builtinFonts);
    static PlayerBuiltinMaterials builtinMaterials;
    SetBuiltinMaterials(&builtinMaterials);
    SetRenderViewQueries(&GetRenderManagerViewQueries());
    // The shader text library asks the shader keyword registry for keywords.
    ShaderText::SetKeywordQueries(&GetShaderKeywordRegistryQueries());
}

std::vector<std::string> DescribeNullEngineInterfaces()
{
    std::vector<std::string> lines;
    // Each check calls the interface's getter only to put the installed null implementation's name
    // in brackets at the end of its line.
    if (IsNullGraphicsResourcesInstalled())
        lines.push_back(std::string("Not installed: recreating textures after a lost device (") +
                        GetGraphicsResources().GetName() + ")");
    // The shader runtime is never installed in this file, so its line appears until some other
    // part of the program installs it.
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
    if (IsNullPlatformSurfaceInstalled())
        lines.push_back(std::string("Not installed: the surface frames are presented to (") +
                        GetPlatformSurface().GetName() + ")");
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
    // The keyword queries and the parsed shader lookup belong to the shader text library, hence
    // its namespace for both the test and the getter.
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
    // Property names are installed by the shader text library only from graphics start-up to
    // shutdown, so outside that span this line appears.
    if (IsNullShaderPropertyNamesInstalled())
        lines.push_back(std::string("Not installed: the property IDs of GPU programs' uniform names (") +
                        GetShaderPropertyNames().GetName() + ")");
    // Lines follow the order of the checks; an empty vector means every listed interface has a
    // real implementation.
    return lines;
}

void LogNullEngineInterfacesOnce()
{
    // Process-wide flag: later calls print nothing even if the installed set has changed since.
    static bool logged = false;
    if (logged)
        return;
    // Set before printing, so the lines are printed at most once.
    logged = true;
    for (const std::string& line : DescribeNullEngineInterfaces())
        ConsolePrintf("%s\n", line.c_str());
}

} // namespace Velto
