#include "Runtime/Misc/RegisterClassTypes.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioSourceEnvironment.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/ParticleClasses.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlaceholderClasses.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/NetworkManager.h"

namespace Velto {

namespace {

// The player's answers to the audio sources: a rigidbody's velocity for their
// Doppler velocity, and play on awake through the delayed calls.
class PlayerAudioSourceEnvironment final : public AudioSourceEnvironment {
public:
    const char* GetName() const override { return "player audio source environment"; }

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
        return GetBuiltinResourceTable().GetResource<Material>("Default-Diffuse.mat");
    }
};

// The player's settings and asset classes.
void RegisterPlayerClasses()
{
    QualitySettings::DeclareClass();
    ScriptMapper::DeclareClass();
    PlayerSettings::DeclareClass();
    BuildSettings::DeclareClass();
    AssetBundle::DeclareClass();
    ResourceManager::DeclareClass();
    PreloadData::DeclareClass();
}

} // namespace

ClassID RegisterClassTypes()
{
    SetMaxClassID(ClassIDs::MaxClassCount);
    // Each layer's classes, from the bottom up.
    RegisterObjectModelClasses();
    RegisterInputClasses();
    RegisterGraphicsClasses();
    RegisterMeshClasses();
    RegisterParticleClasses();
    RegisterShaderClasses();
    RegisterCameraClasses();
    RegisterAnimationClasses();
    RegisterAudioClasses();
    RegisterScriptClasses();
    RegisterNetworkClasses();
    RegisterPhysicsClasses();
    RegisterPlayerClasses();
    RegisterPlaceholderClasses();

    static PlayerAudioSourceEnvironment audioSources;
    SetAudioSourceEnvironment(&audioSources);
    AddJointBrokenListener([](Component& joint) { DestroyObjectImmediately(&joint); });
    static PlayerBuiltinFonts builtinFonts;
    SetBuiltinFonts(&builtinFonts);
    static PlayerBuiltinMaterials builtinMaterials;
    SetBuiltinMaterials(&builtinMaterials);
    InstallObjectModelInterfaces();
    InstallCameraViewQueries();
    return OcclusionArea::kClassID;
}

void InitializeObjectModel(void (*declareMore)())
{
    RegisterClassTypes();
    if (declareMore != nullptr)
        declareMore();
    InitializeClassRegistry();
    InitializeMessageIdentifiers();
    InitManagerClassIDs(GetManagerTable());
    CallClassPostInitCallbacks();
    InitializeMessageHandlers();
}

} // namespace Velto
