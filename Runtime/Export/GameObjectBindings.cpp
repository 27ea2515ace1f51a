// Internal calls of VeltoEngine.GameObject: creating game objects and
// primitives, adding and looking up components, activation, layer and tag,
// finding game objects by name, path or tag, and by-name messages.
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Mono/GameObjectScripting.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectsForScripts.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>
#include <vector>

namespace Velto {

namespace {

// Every entry point below resolves self here. On a null result it returns its default (0, false or
// null) or does nothing.
GameObject* ResolveGameObject(MonoObject* self)
{
    return ResolveRequiredHandle<GameObject>(self);
}

// Goes from a transform to the managed twin of its game object; a null transform gives null.
MonoObject* TwinOfGameObject(Transform* transform)
{
    return transform != nullptr ? GetManagedTwin(transform->GetGameObjectPtr()) : nullptr;
}

// ---- Creation and searches ----

void GameObject_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    // A null name gives the default name; an empty one stays empty.
    const std::string text = ManagedStringToString(name);
    GameObject& gameObject = CreateGameObjectForScript(name != nullptr ? text.c_str() : nullptr);
    // Ties the managed object that asked for creation to the new game object.
    BindManagedTwin(self, &gameObject);
}

MonoObject* GameObject_CreatePrimitive(int32_t type)
{
    // The type number is passed to CreatePrimitive unchecked.
    return GetManagedTwin(CreatePrimitive(type));
}

MonoObject* GameObject_Find(MonoString* name)
{
    // The name is used as a path for FindRootTransformByPath; when nothing is found, the result is
    // null.
    return TwinOfGameObject(FindRootTransformByPath(ManagedStringToString(name).c_str()));
}

MonoObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    const int32_t number = ScriptStringToTag(tag);
    // ScriptStringToTag returns -1 for a name it does not know, and that gives null without
    // searching.
    return number != -1 ? GetManagedTwin(FindActiveGameObjectByTag(number)) : nullptr;
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    const int32_t number = ScriptStringToTag(tag);
    if (number == -1)
        return nullptr;
    // Each call collects into its own vector: twins created below may run
    // managed code that searches again.
    std::vector<GameObject*> found;
    FindActiveGameObjectsByTag(number, found);
    std::vector<InstanceID> instanceIDs;
    instanceIDs.reserve(found.size());
    for (GameObject* gameObject : found)
        instanceIDs.push_back(gameObject->GetInstanceID());
    // The array has exactly one slot per game object found. Each slot is filled from the saved
    // instance IDs, not from the pointers in found.
    MonoArray* array = CreateManagedObjectArray(GetManagedClassForClassID(ClassIDs::GameObject),
                                                static_cast<int32_t>(instanceIDs.size()));
    for (size_t i = 0; i < instanceIDs.size(); ++i)
        SetManagedArrayElement(array, static_cast<int32_t>(i), InstanceIDToManagedTwin(instanceIDs[i]));
    return array;
}

// ---- State ----

ScriptingBool GameObject_get_active(MonoObject* self)
{
    GameObject* gameObject = ResolveGameObject(self);
    // A handle that does not resolve reads as inactive.
    return gameObject != nullptr && gameObject->IsActive() ? 1 : 0;
}

void GameObject_set_active(MonoObject* self, ScriptingBool active)
{
    GameObject* gameObject = ResolveGameObject(self);
    if (gameObject == nullptr)
        return;
    // Any nonzero value activates. Zero deactivates with kSetInactive.
    if (active != 0)
        gameObject->Activate();
    else
        gameObject->Deactivate(kSetInactive);
}

int32_t GameObject_get_layer(MonoObject* self)
{
    GameObject* gameObject = ResolveGameObject(self);
    // A handle that does not resolve reads as layer 0.
    return gameObject != nullptr ? static_cast<int32_t>(gameObject->GetLayer()) : 0;
}

void GameObject_set_layer(MonoObject* self, int32_t layer)
{
    if (GameObject* gameObject = ResolveGameObject(self))
        gameObject->SetLayer(static_cast<uint32_t>(layer));
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    GameObject* gameObject = ResolveGameObject(self);
    if (gameObject == nullptr)
        return nullptr;
    const std::string& name = TagToString(gameObject->GetTag());
    // A tag number with no name raises an exception instead of returning an empty string.
    if (name.empty()) {
        RaiseVeltoException("GameObject has undefined tag!");
        return nullptr;
    }
    return CreateManagedString(name);
}

void GameObject_set_tag(MonoObject* self, MonoString* tag)
{
    GameObject* gameObject = ResolveGameObject(self);
    if (gameObject == nullptr)
        return;
    const int32_t number = ScriptStringToTag(tag);
    // An unknown tag name is ignored and the current tag stays. A known one is narrowed to 16 bits
    // for SetTag.
    if (number != -1)
        gameObject->SetTag(static_cast<uint16_t>(number));
}

// The tag name is checked before the handle.
ScriptingBool GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    const int32_t number = ScriptStringToTag(tag);
    // An unknown tag gives false without resolving self, so a bad handle paired with an unknown
    // tag returns false.
    if (number == -1)
        return 0;
    GameObject* gameObject = ResolveGameObject(self);
    // Compares the stored tag number with the number found for the name.
    return gameObject != nullptr && gameObject->GetTag() == number ? 1 : 0;
}

ScriptingBool GameObject_get_isStatic(MonoObject* self)
{
    GameObject* gameObject = ResolveGameObject(self);
    // A handle that does not resolve reads as not static.
    return gameObject != nullptr && gameObject->GetIsStatic() ? 1 : 0;
}

void GameObject_set_isStatic(MonoObject* self, ScriptingBool isStatic)
{
    if (GameObject* gameObject = ResolveGameObject(self))
        gameObject->SetIsStatic(isStatic != 0);
}

// ---- Components ----

template<ClassID kClassID>
MonoObject* GameObject_GetComponentOfClass(MonoObject* self)
{
    // Instantiated once for each class ID in the registration table. Each get_ property returns
    // the twin of the first component of that class that FindComponentOfClass finds.
    GameObject* gameObject = ResolveGameObject(self);
    return gameObject != nullptr ? GetManagedTwin(FindComponentOfClass(*gameObject, kClassID)) : nullptr;
}

MonoObject* GameObject_GetComponent(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = ResolveGameObject(self);
    // The managed type is passed on as is; the lookup and the twin both come from
    // GetComponentOfManagedType.
    return gameObject != nullptr ? GetComponentOfManagedType(*gameObject, type) : nullptr;
}

MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* name)
{
    GameObject* gameObject = ResolveGameObject(self);
    // The name is converted to a C string and looked up by GetComponentByNameForScript.
    return gameObject != nullptr ? GetComponentByNameForScript(*gameObject, ManagedStringToString(name).c_str())
                                 : nullptr;
}

MonoArray* GameObject_GetComponents(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = ResolveGameObject(self);
    // Passes false as the last argument of GetComponentsOfManagedType.
    return gameObject != nullptr ? GetComponentsOfManagedType(*gameObject, type, false) : nullptr;
}

MonoArray* GameObject_GetComponentsWithCorrectReturnType(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = ResolveGameObject(self);
    // Identical to GetComponents except that it passes true as the last argument.
    return gameObject != nullptr ? GetComponentsOfManagedType(*gameObject, type, true) : nullptr;
}

MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = ResolveGameObject(self);
    if (gameObject == nullptr)
        return nullptr;
    // A type that does not map to a class gives null, and no component is added.
    MonoClass* klass = ManagedTypeToClass(type);
    return klass != nullptr ? GetManagedTwin(AddComponentOfScriptType(gameObject, klass)) : nullptr;
}

MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    GameObject* gameObject = ResolveGameObject(self);
    if (gameObject == nullptr)
        return nullptr;
    // The class name is converted and handed to AddComponentByClassNameForScript; the result is
    // that component's managed twin.
    return GetManagedTwin(AddComponentByClassNameForScript(gameObject, ManagedStringToString(className).c_str()));
}

// ---- Messages (the options are accepted and not acted on) ----

void GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    if (GameObject* gameObject = ResolveGameObject(self))
        SendScriptMessageToGameObject(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

void GameObject_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    if (GameObject* gameObject = ResolveGameObject(self))
        SendScriptMessageUpwards(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

void GameObject_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    if (GameObject* gameObject = ResolveGameObject(self))
        BroadcastScriptMessage(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

// ---- Animation ----

void GameObject_SampleAnimation(MonoObject* self, MonoObject* clipHandle, float time)
{
    GameObject* gameObject = ResolveGameObject(self);
    if (gameObject == nullptr)
        return;
    // Both handles must resolve, or nothing is sampled.
    AnimationClip* clip = ResolveRequiredHandle<AnimationClip>(clipHandle);
    if (clip == nullptr)
        return;
    // Samples with the clip's own wrap mode; the caller cannot supply one.
    SampleAnimationClip(*gameObject, *clip, time, clip->GetWrapMode());
}

// Calls that are no longer supported.

void GameObject_PlayAnimation(MonoObject* self, MonoObject* clip)
{
    // Only logs an error: no exception is raised, and the arguments are ignored.
    VELTO_ERROR("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

void GameObject_StopAnimation(MonoObject* self)
{
    // Only logs an error, as PlayAnimation does.
    VELTO_ERROR("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

} // namespace

void RegisterGameObjectBindings()
{
    // The get_ entries all share one template and differ only in class ID. Adding a property of
    // this kind means adding one line here.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.GameObject::Internal_CreateGameObject", &GameObject_Internal_CreateGameObject},
        {"VeltoEngine.GameObject::CreatePrimitive", &GameObject_CreatePrimitive},
        {"VeltoEngine.GameObject::Find", &GameObject_Find},
        {"VeltoEngine.GameObject::FindGameObjectWithTag", &GameObject_FindGameObjectWithTag},
        {"VeltoEngine.GameObject::FindGameObjectsWithTag", &GameObject_FindGameObjectsWithTag},
        {"VeltoEngine.GameObject::get_active", &GameObject_get_active},
        {"VeltoEngine.GameObject::set_active", &GameObject_set_active},
        {"VeltoEngine.GameObject::get_layer", &GameObject_get_layer},
        {"VeltoEngine.GameObject::set_layer", &GameObject_set_layer},
        {"VeltoEngine.GameObject::get_tag", &GameObject_get_tag},
        {"VeltoEngine.GameObject::set_tag", &GameObject_set_tag},
        {"VeltoEngine.GameObject::CompareTag", &GameObject_CompareTag},
        {"VeltoEngine.GameObject::get_isStatic", &GameObject_get_isStatic},
        {"VeltoEngine.GameObject::set_isStatic", &GameObject_set_isStatic},
        {"VeltoEngine.GameObject::GetComponent", &GameObject_GetComponent},
        {"VeltoEngine.GameObject::GetComponentByName", &GameObject_GetComponentByName},
        {"VeltoEngine.GameObject::GetComponents", &GameObject_GetComponents},
        {"VeltoEngine.GameObject::GetComponentsWithCorrectReturnType", &GameObject_GetComponentsWithCorrectReturnType},
        {"VeltoEngine.GameObject::Internal_AddComponentWithType", &GameObject_Internal_AddComponentWithType},
        {"VeltoEngine.GameObject::AddComponent", &GameObject_AddComponent},
        {"VeltoEngine.GameObject::SendMessage", &GameObject_SendMessage},
        {"VeltoEngine.GameObject::SendMessageUpwards", &GameObject_SendMessageUpwards},
        {"VeltoEngine.GameObject::BroadcastMessage", &GameObject_BroadcastMessage},
        {"VeltoEngine.GameObject::SampleAnimation", &GameObject_SampleAnimation},
        {"VeltoEngine.GameObject::PlayAnimation", &GameObject_PlayAnimation},
        {"VeltoEngine.GameObject::StopAnimation", &GameObject_StopAnimation},
        {"VeltoEngine.GameObject::get_transform", &GameObject_GetComponentOfClass<ClassIDs::Transform>},
        {"VeltoEngine.GameObject::get_rigidbody", &GameObject_GetComponentOfClass<ClassIDs::Rigidbody>},
        {"VeltoEngine.GameObject::get_camera", &GameObject_GetComponentOfClass<ClassIDs::Camera>},
        {"VeltoEngine.GameObject::get_light", &GameObject_GetComponentOfClass<ClassIDs::Light>},
        {"VeltoEngine.GameObject::get_animation", &GameObject_GetComponentOfClass<ClassIDs::Animation>},
        {"VeltoEngine.GameObject::get_constantForce", &GameObject_GetComponentOfClass<ClassIDs::ConstantForce>},
        {"VeltoEngine.GameObject::get_renderer", &GameObject_GetComponentOfClass<ClassIDs::Renderer>},
        {"VeltoEngine.GameObject::get_audio", &GameObject_GetComponentOfClass<ClassIDs::AudioSource>},
        {"VeltoEngine.GameObject::get_guiText", &GameObject_GetComponentOfClass<ClassIDs::GUIText>},
        {"VeltoEngine.GameObject::get_networkView", &GameObject_GetComponentOfClass<ClassIDs::NetworkView>},
        {"VeltoEngine.GameObject::get_guiElement", &GameObject_GetComponentOfClass<ClassIDs::GUIElement>},
        {"VeltoEngine.GameObject::get_guiTexture", &GameObject_GetComponentOfClass<ClassIDs::GUITexture>},
        {"VeltoEngine.GameObject::get_collider", &GameObject_GetComponentOfClass<ClassIDs::Collider>},
        {"VeltoEngine.GameObject::get_hingeJoint", &GameObject_GetComponentOfClass<ClassIDs::HingeJoint>},
        {"VeltoEngine.GameObject::get_particleEmitter", &GameObject_GetComponentOfClass<ClassIDs::ParticleEmitter>},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
