/*
 * Declares the engine's classes to the class registry, layer by layer, and runs the object model's
 * start-up in the order it needs. RegisterClassTypes only declares classes. InitializeObjectModel
 * calls it, lets extra classes be declared, and only then initialises the registry, so every
 * declaration has to come before InitializeClassRegistry.
 */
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
    // The class ID limit is set before any class is declared.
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

    // A joint component is destroyed at once when it breaks.
    AddJointBrokenListener([](Component& joint) { DestroyObjectImmediately(&joint); });
    // The caller receives OcclusionArea's class ID.
    return OcclusionArea::kClassID;
}

void InitializeObjectModel(void (*declareMore)())
{
    RegisterClassTypes();
    InstallObjectModelInterfaces();
    // Extra classes are declared after the engine's own and before the registry is initialised; a
    // null pointer skips them.
    if (declareMore != nullptr)
        declareMore();
    InitializeClassRegistry();
    InitializeMessageIdentifiers();
    // Manager slots get their class IDs only once the registry is initialised.
    InitManagerClassIDs(GetManagerTable());
    CallClassPostInitCallbacks();
    // Message handler tables are built last, after message identifiers are numbered and the
    // post-init callbacks have run.
    InitializeMessageHandlers();
}

} // namespace Velto
