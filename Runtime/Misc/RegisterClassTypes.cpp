#include "Runtime/Misc/RegisterClassTypes.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineModules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/PlaceholderRenderers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderingModule.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"

namespace Velto {

namespace {

// Play on awake: due at once (a time well before now), after the script
// update or at the start of the next frame.
void QueueAudioPlayOnAwake(AudioSource& source, void (*callback)(Object*, void*))
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->QueueDelayedCall(callback, &source, -10.0f, nullptr, 0.0f, nullptr, kRunAfterUpdate | kRunStartOfFrame);
}

// Animations hear of their bound targets' destruction through the
// notification manager.
void WatchBoundTarget(Object& target, BoundTargetDestroyedCallback callback, void* userData)
{
    if (NotificationManager* notifications = GetNotificationManager())
        notifications->AddReceiver(kOnDestroyedComponent, callback, userData, &target);
}

void UnwatchBoundTargets(void* userData)
{
    if (NotificationManager* notifications = GetNotificationManager())
        notifications->RemoveReceiverForMessage(kOnDestroyedComponent, userData);
}

// The velocity of the game object's own rigidbody, for the audio sources'
// Doppler velocity.
bool RigidbodyVelocity(GameObject& gameObject, Vector3f& outVelocity)
{
    const auto* body = dynamic_cast<Rigidbody*>(FindComponentOfClass(gameObject, ClassIDs::Rigidbody));
    if (body == nullptr)
        return false;
    outVelocity = body->GetVelocity();
    return true;
}

void AddTransformToGameObject(GameObject& gameObject)
{
    ProduceAndAttachComponent(gameObject, ClassIDs::Transform, nullptr, nullptr);
}

} // namespace

ClassID RegisterClassTypes()
{
    SetMaxClassID(ClassIDs::MaxClassCount);
    // Game objects and components first, then every other class by ID.
    GameObject::DeclareClass();
    Component::DeclareClass();
    LevelGameManager::DeclareClass();
    Transform::DeclareClass();
    TimeManager::DeclareClass();
    Behaviour::DeclareClass();
    GameManager::DeclareClass();
    RegisterAudioClasses();
    SetAudioPlayOnAwakeQueue(&QueueAudioPlayOnAwake);
    SetRigidbodyVelocityQuery(&RigidbodyVelocity);
    SetNetworkMessageDelivery(&SendMessageToAllActiveGameObjects);
    SceneModule scene;
    scene.implementation = "scene hierarchy";
    scene.addTransform = &AddTransformToGameObject;
    InstallSceneModule(scene);
    PersistenceModule persistence = GetEngineModules().persistence;
    persistence.stopLoadingThread = &WaitForLoadingAndStopThread;
    InstallPersistenceModule(persistence);
    InstallSceneRenderingModule();
    ParticleAnimator::DeclareClass();
    InputManager::DeclareClass();
    EllipsoidParticleEmitter::DeclareClass();
    Pipeline::DeclareClass();
    EditorExtension::DeclareClass();
    Camera::DeclareClass();
    Material::DeclareClass();
    MeshRenderer::DeclareClass();
    Renderer::DeclareClass();
    ParticleRenderer::DeclareClass();
    Texture::DeclareClass();
    Texture2D::DeclareClass();
    Scene::DeclareClass();
    RenderManager::DeclareClass();
    MeshFilter::DeclareClass();
    Mesh::DeclareClass();
    QualitySettings::DeclareClass();
    Shader::DeclareClass();
    TextAsset::DeclareClass();
    NotificationManager::DeclareClass();
    Rigidbody::DeclareClass();
    PhysicsManager::DeclareClass();
    Collider::DeclareClass();
    Joint::DeclareClass();
    HingeJoint::DeclareClass();
    SetBrokenJointDestroyer([](Component& joint) { DestroyObjectImmediately(&joint); });
    MeshCollider::DeclareClass();
    BoxCollider::DeclareClass();
    RegisterAnimationClasses();
    SetBoundTargetWatch({&WatchBoundTarget, &UnwatchBoundTargets});
    AnimationClip::DeclareClass();
    ConstantForce::DeclareClass();
    TagManager::DeclareClass();
    RenderTexture::DeclareClass();
    ParticleEmitter::DeclareClass();
    Cubemap::DeclareClass();
    GUILayer::DeclareClass();
    ScriptMapper::DeclareClass();
    TrailRenderer::DeclareClass();
    DelayedCallManager::DeclareClass();
    RenderSettings::DeclareClass();
    Light::DeclareClass();
    MonoBehaviour::DeclareClass();
    MonoScript::DeclareClass();
    MonoManager::DeclareClass();
    FlareLayer::DeclareClass();
    HaloManager::DeclareClass();
    Font::DeclareClass();
    PlayerSettings::DeclareClass();
    NamedObject::DeclareClass();
    GUITexture::DeclareClass();
    GUIText::DeclareClass();
    GUIElement::DeclareClass();
    SphereCollider::DeclareClass();
    CapsuleCollider::DeclareClass();
    SkinnedMeshRenderer::DeclareClass();
    BuildSettings::DeclareClass();
    AssetBundle::DeclareClass();
    CharacterController::DeclareClass();
    ResourceManager::DeclareClass();
    NetworkView::DeclareClass();
    NetworkManager::DeclareClass();
    PreloadData::DeclareClass();
    MasterServerInterface::DeclareClass();
    LightmapSettings::DeclareClass();
    OcclusionArea::DeclareClass();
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
