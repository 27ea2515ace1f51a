// Internal calls of VeltoEngine.Object, VeltoEngine.Component and
// VeltoEngine.Behaviour: handle equality, names and flags, cloning, destruction,
// keeping objects across level loads, finding objects of a type, the
// component getters and lookups, and by-name messages.
#include "Runtime/Export/ObjectBindings.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameObjectsForScripts.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/GameObjectScripting.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Serialize/CloneObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <string>

namespace Velto {

namespace {

// ---- Object ----

ScriptingBool Object_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    // Both handles go through as given, null ones included; equality is whatever
    // CompareBaseObjects decides.
    return CompareBaseObjects(lhs, rhs) ? 1 : 0;
}

// Position and rotation arrive by reference, in the layouts of the native records.
MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f& position,
                                                            const Quaternionf& rotation)
{
    // Null covers both a null handle and a handle whose native object is gone; either way
    // NullReferenceException is raised and nothing is instantiated.
    Object* original = ManagedObjectToObject(data);
    if (original == nullptr) {
        RaiseNullException();
        return nullptr;
    }
    // The new native clone is returned to the script through its managed twin.
    return GetManagedTwin(InstantiateObject(*original, position, rotation));
}

// Reads the instance ID straight from the managed record without resolving the object, so a handle
// to a destroyed object still yields its ID; a null handle gives 0, which DestroyObjectFromScript
// finds no object for and so ignores.
InstanceID StoredInstanceID(MonoObject* handle)
{
    return handle != nullptr ? reinterpret_cast<const ManagedEngineObject*>(handle)->instanceID : 0;
}

void Object_Destroy(MonoObject* object, float delay)
{
    // Registered for both Destroy and DestroyObject, so the two behave the same.
    DestroyObjectFromScript(StoredInstanceID(object), delay);
}

void Object_DestroyImmediate(MonoObject* object, ScriptingBool allowDestroyingAssets)
{
    // A missing object is skipped silently here, unlike the name and flag accessors, which raise.
    if (Object* resolved = ManagedObjectToObject(object))
        DestroyObjectImmediately(resolved, false);
}

void Object_DontDestroyOnLoad(MonoObject* object)
{
    if (Object* resolved = ManagedObjectToObject(object))
        RegisterDontDestroyOnLoad(resolved);
}

MonoArray* Object_FindObjectsOfType(MonoObject* type)
{
    return FindAllObjectsOfType(type, 1);
}

MonoString* Object_get_name(MonoObject* self)
{
    Object* object = ManagedObjectToObject(self);
    if (object == nullptr) {
        RaiseNullException();
        return nullptr;
    }
    // Each get copies the native name into a new managed string.
    return CreateManagedString(object->GetName());
}

void Object_set_name(MonoObject* self, MonoString* name)
{
    Object* object = ManagedObjectToObject(self);
    if (object == nullptr) {
        RaiseNullException();
        return;
    }
    // The managed string becomes a temporary std::string whose c_str stays valid only until
    // SetName returns.
    object->SetName(ManagedStringToString(name).c_str());
}

void Object_set_hideFlags(MonoObject* self, int32_t flags)
{
    Object* object = ManagedObjectToObject(self);
    if (object == nullptr) {
        RaiseNullException();
        return;
    }
    object->SetHideFlags(flags);
}

MonoString* Object_ToString(MonoObject* self)
{
    // ToString raises nothing for a missing object: the null pointer goes to
    // DescribeObjectForScript as it is.
    return CreateManagedString(DescribeObjectForScript(ManagedObjectToObject(self)));
}

// ---- Component ----

// Resolves the component and its game object; raises (and gives null) when
// either is missing.
GameObject* ComponentGameObject(MonoObject* self)
{
    Component* component = ResolveRequiredHandle<Component>(self);
    if (component == nullptr)
        return nullptr;
    // The component resolved, but a detached component still makes this function give null, after
    // raising the message below.
    GameObject* gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseVeltoException("The component is not attached to any game object!");
    return gameObject;
}

MonoObject* Component_get_gameObject(MonoObject* self)
{
    Component* component = ResolveRequiredHandle<Component>(self);
    if (component == nullptr)
        return nullptr;
    // Unlike ComponentGameObject, a detached component raises nothing here; the null game object
    // goes to GetManagedTwin.
    return GetManagedTwin(component->GetGameObjectPtr());
}

template<ClassID kClassID>
MonoObject* Component_GetComponentOfClass(MonoObject* self)
{
    // Each get_ property in the table (transform, rigidbody, camera and the rest) is one
    // instantiation of this template with a fixed ClassID, looked up on the component's game
    // object.
    GameObject* gameObject = ComponentGameObject(self);
    return gameObject != nullptr ? GetManagedTwin(FindComponentOfClass(*gameObject, kClassID)) : nullptr;
}

MonoObject* Component_GetComponent(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = ComponentGameObject(self);
    return gameObject != nullptr ? GetComponentOfManagedType(*gameObject, type) : nullptr;
}

MonoArray* Component_GetComponents(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = ComponentGameObject(self);
    return gameObject != nullptr ? GetComponentsOfManagedType(*gameObject, type, false) : nullptr;
}

ScriptingBool Component_CompareTag(MonoObject* self, MonoString* tag)
{
    // The tag is resolved before the component: -1 means the name is no known tag, and false is
    // returned at once, so an unknown tag on a destroyed component gives false without an
    // exception.
    const int32_t number = ScriptStringToTag(tag);
    if (number == -1)
        return 0;
    GameObject* gameObject = ComponentGameObject(self);
    return gameObject != nullptr && gameObject->GetTag() == number ? 1 : 0;
}

void Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    // The method name is converted to a std::string that lives only for the call; the value object
    // is passed on unchanged.
    if (GameObject* gameObject = ComponentGameObject(self))
        SendScriptMessageToGameObject(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

void Component_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t options)
{
    if (GameObject* gameObject = ComponentGameObject(self))
        SendScriptMessageUpwards(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

// ---- Behaviour ----

void Behaviour_set_enabled(MonoObject* self, ScriptingBool enabled)
{
    Behaviour* behaviour = ResolveRequiredHandle<Behaviour>(self);
    if (behaviour == nullptr)
        return;
    // Any nonzero ScriptingBool counts as enabled.
    behaviour->SetEnabled(enabled != 0);
}

} // namespace

// Object.Destroy: refused (logged) while the world is not playing; nothing
// for an object that does not exist. A delay of 0 or less disables the
// behaviour (or the behaviours of a game object and its direct children) at
// once; the destruction itself runs in a later delayed-call run.
void DestroyObjectFromScript(InstanceID instanceID, float delay)
{
    // Checked before the lookup, so in edit mode the error is logged even for an object that does
    // not exist.
    if (!IsWorldPlaying()) {
        VELTO_ERROR("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = PPtrToObject(instanceID);
    if (object == nullptr)
        return;
    // Only a delay of zero or less disables first; a positive delay schedules the object while its
    // behaviours stay enabled until then.
    if (delay <= 0.0f) {
        // Disable methods run now; the objects stay until the delayed call.
        if (Behaviour* behaviour = DynamicObjectCast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = DynamicObjectCast<GameObject>(object))
            DisableBehavioursOfGameObject(*gameObject);
        // The disable calls can run script code that destroys this object, so it is looked up
        // again by ID instead of trusting the earlier pointer, and nothing is scheduled if it is
        // gone.
        object = PPtrToObject(instanceID);
        if (object == nullptr)
            return;
    }
    // Both paths end here, with an object that resolved after any script code had run.
    ScheduleDestroyObject(object, delay);
}

void RegisterObjectBindings()
{
    // Two managed names, Destroy and DestroyObject, share one native function.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Object::CompareBaseObjects", &Object_CompareBaseObjects},
        {"VeltoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
         &Object_INTERNAL_CALL_Internal_InstantiateSingle},
        {"VeltoEngine.Object::Destroy", &Object_Destroy},
        {"VeltoEngine.Object::DestroyObject", &Object_Destroy},
        {"VeltoEngine.Object::DestroyImmediate", &Object_DestroyImmediate},
        {"VeltoEngine.Object::DontDestroyOnLoad", &Object_DontDestroyOnLoad},
        {"VeltoEngine.Object::FindObjectsOfType", &Object_FindObjectsOfType},
        {"VeltoEngine.Object::get_name", &Object_get_name},
        {"VeltoEngine.Object::set_name", &Object_set_name},
        {"VeltoEngine.Object::set_hideFlags", &Object_set_hideFlags},
        {"VeltoEngine.Object::ToString", &Object_ToString},
        {"VeltoEngine.Component::get_gameObject", &Component_get_gameObject},
        {"VeltoEngine.Component::get_transform", &Component_GetComponentOfClass<ClassIDs::Transform>},
        {"VeltoEngine.Component::get_rigidbody", &Component_GetComponentOfClass<ClassIDs::Rigidbody>},
        {"VeltoEngine.Component::get_camera", &Component_GetComponentOfClass<ClassIDs::Camera>},
        {"VeltoEngine.Component::get_animation", &Component_GetComponentOfClass<ClassIDs::Animation>},
        {"VeltoEngine.Component::get_renderer", &Component_GetComponentOfClass<ClassIDs::Renderer>},
        {"VeltoEngine.Component::get_audio", &Component_GetComponentOfClass<ClassIDs::AudioSource>},
        {"VeltoEngine.Component::get_guiText", &Component_GetComponentOfClass<ClassIDs::GUIText>},
        {"VeltoEngine.Component::get_guiTexture", &Component_GetComponentOfClass<ClassIDs::GUITexture>},
        {"VeltoEngine.Component::get_collider", &Component_GetComponentOfClass<ClassIDs::Collider>},
        {"VeltoEngine.Component::get_particleEmitter", &Component_GetComponentOfClass<ClassIDs::ParticleEmitter>},
        {"VeltoEngine.Component::GetComponent", &Component_GetComponent},
        {"VeltoEngine.Component::GetComponents", &Component_GetComponents},
        {"VeltoEngine.Component::CompareTag", &Component_CompareTag},
        {"VeltoEngine.Component::SendMessage", &Component_SendMessage},
        {"VeltoEngine.Component::SendMessageUpwards", &Component_SendMessageUpwards},
        {"VeltoEngine.Behaviour::set_enabled", &Behaviour_set_enabled},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
