/*
 * Serves the internal calls of game objects and components. The message senders capture instance
 * IDs first and resolve each one again right before sending, because a receiving script may
 * destroy or reparent objects. Single and array component lookups share one visitor walk whose
 * callback returns false to stop. FindAllObjectsOfType filters the registry's instance IDs of a
 * class by the listing mode, then by managed class for scripts.
 */
#include "Runtime/Mono/GameObjectScripting.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptCallScope.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>
#include <vector>

namespace Velto {

namespace {

// The game objects of the transforms' children, by instance ID.
std::vector<InstanceID> ChildGameObjects(GameObject& gameObject)
{
    // IDs rather than pointers, so the broadcast can resolve each child again after earlier
    // children ran script code.
    std::vector<InstanceID> children;
    if (Transform* transform = gameObject.GetTransformPtr()) {
        for (int i = 0; i < transform->GetChildrenCount(); ++i) {
            Transform* child = transform->GetChild(i);
            if (GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
                children.push_back(childObject->GetInstanceID());
        }
    }
    return children;
}

GameObject* GameObjectOfID(InstanceID instanceID)
{
    // Null when the ID no longer resolves or names something other than a game object.
    return DynamicObjectCast<GameObject>(PPtrToObject(instanceID));
}

bool IsScriptOfClass(MonoBehaviour& behaviour, MonoClass* klass)
{
    // A behaviour without a script class matches no type.
    MonoClass* scriptClass = behaviour.GetClass();
    return scriptClass != nullptr && IsManagedSubclassOf(scriptClass, klass);
}

// The components of the type in list order: engine components of the class,
// or script behaviours of the class (their instances).
template<class Visit>
void VisitComponentsOfManagedType(GameObject& gameObject, MonoClass* klass, Visit visit)
{
    // Engine classes are found by mapping the managed class name to a class ID; -1 means no engine
    // class has that name, so nothing is visited.
    if (IsEngineClassNotScript(klass)) {
        const ClassID classID = ClassNameToID(GetClassNameString(klass).c_str());
        if (classID == -1)
            return;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
            if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
                continue;
            if (!visit(GetManagedTwin(gameObject.GetComponentPtrAtIndex(i))))
                return;
        }
        return;
    }
    // Script types match only components derived from MonoBehaviour whose script class is a
    // managed subclass of the type.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassIDs::MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour != nullptr && IsScriptOfClass(*behaviour, klass) && !visit(behaviour->GetInstance()))
            return;
    }
}

MonoObject* FirstComponentOfManagedClass(GameObject& gameObject, MonoClass* klass)
{
    MonoObject* found = nullptr;
    // Returning false stops the walk at the first match.
    VisitComponentsOfManagedType(gameObject, klass, [&found](MonoObject* component) {
        found = component;
        return false;
    });
    return found;
}

// Mode 1: the object is listed when it is not hidden-and-unsaved, not tied to
// a file, and an active game object, a component of one, a scriptable
// object, or neither a game object nor a component.
bool IsListedObject(Object& object)
{
    // Hidden-and-unsaved and persistent objects are rejected before any type test.
    if (object.IsMarkedDontSave() || object.IsPersistent())
        return false;
    if (const GameObject* gameObject = DynamicObjectCast<GameObject>(&object))
        return gameObject->IsActive();
    if (const Component* component = DynamicObjectCast<Component>(&object)) {
        if (component->IsGameObjectActive())
            return true;
        const MonoBehaviour* behaviour = DynamicObjectCast<MonoBehaviour>(&object);
        // A component of an inactive game object is listed only when it is a scriptable-object
        // script.
        return behaviour != nullptr && behaviour->GetScriptKind() == kScriptKindScriptableObject;
    }
    return true;
}

} // namespace

// ---- By-name messages ----

bool SendScriptMessageToGameObject(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    // An inactive game object returns false without calling anything.
    if (!gameObject.IsActive())
        return false;
    ScriptCallScope scope;
    // The watch ends the loop once a call destroyed the game object, whose component list can then
    // no longer be read.
    const GameObjectWatch watch(gameObject);
    bool called = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        // Only components whose class ID equals MonoBehaviour exactly are considered here.
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassIDs::MonoBehaviour)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        MonoMethod* method = behaviour != nullptr ? behaviour->FindScriptMethod(methodName) : nullptr;
        if (method == nullptr)
            continue;
        behaviour->InvokeMethodOrCoroutine(method, argument);
        called = true;
        if (watch.IsGone())
            break;
    }
    return called;
}

bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    // The chain as it stands now; a receiver may change or destroy it.
    std::vector<InstanceID> chain{gameObject.GetInstanceID()};
    if (Transform* transform = gameObject.GetTransformPtr()) {
        for (Transform* father = transform->GetParent(); father != nullptr; father = father->GetParent()) {
            if (GameObject* fatherObject = father->GetGameObjectPtr())
                chain.push_back(fatherObject->GetInstanceID());
        }
    }
    bool called = false;
    // An ancestor destroyed by an earlier receiver no longer resolves and is skipped.
    for (const InstanceID instanceID : chain) {
        if (GameObject* receiver = GameObjectOfID(instanceID))
            called |= SendScriptMessageToGameObject(*receiver, methodName, argument);
    }
    return called;
}

bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    const InstanceID instanceID = gameObject.GetInstanceID();
    bool called = SendScriptMessageToGameObject(gameObject, methodName, argument);
    // The receiver may have destroyed the object, so it is resolved again; its children are listed
    // only after the message, so children it added also receive it.
    GameObject* self = GameObjectOfID(instanceID);
    if (self == nullptr)
        return called;
    for (const InstanceID child : ChildGameObjects(*self)) {
        if (GameObject* childObject = GameObjectOfID(child))
            called |= BroadcastScriptMessage(*childObject, methodName, argument);
    }
    return called;
}

// ---- Components by managed type ----

MonoObject* GetComponentOfManagedType(GameObject& gameObject, MonoObject* systemType)
{
    // A type that gives no managed class yields null.
    MonoClass* klass = ManagedTypeToClass(systemType);
    return klass != nullptr ? FirstComponentOfManagedClass(gameObject, klass) : nullptr;
}

MonoArray* GetComponentsOfManagedType(GameObject& gameObject, MonoObject* systemType, bool typedResult)
{
    MonoClass* klass = ManagedTypeToClass(systemType);
    if (klass == nullptr)
        return nullptr;
    std::vector<MonoObject*> found;
    VisitComponentsOfManagedType(gameObject, klass, [&found](MonoObject* component) {
        found.push_back(component);
        return true;
    });
    // Without a typed result the array's element class is the managed Component class.
    MonoClass* elementClass = typedResult ? klass : GetManagedClassForClassID(ClassIDs::Component);
    MonoArray* array = CreateManagedObjectArray(elementClass, static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayElement(array, static_cast<int32_t>(i), found[i]);
    return array;
}

MonoObject* GetComponentByNameForScript(GameObject& gameObject, const char* name)
{
    // Engine components win: the script lookup by class name runs only when the name is not an
    // engine class derived from Component.
    const ClassID classID = ClassNameToID(name);
    if (classID != -1 && IsDerivedFromClassID(classID, ClassIDs::Component))
        return GetManagedTwin(FindComponentOfClass(gameObject, classID));
    MonoClass* scriptClass = GetScriptClass(FindScriptByClassName(name));
    return scriptClass != nullptr ? FirstComponentOfManagedClass(gameObject, scriptClass) : nullptr;
}

// ---- Queries ----

MonoArray* FindAllObjectsOfType(MonoObject* systemType, int mode)
{
    MonoClass* klass = ManagedTypeToClass(systemType);
    if (klass == nullptr) {
        VELTO_ERROR("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // -1 means the class is not one of the engine's object classes.
    const ClassID classID = ManagedClassToClassID(klass);
    if (classID == -1) {
        VELTO_ERROR("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is %s.",
                    GetClassNameString(klass).c_str());
        return nullptr;
    }
    std::vector<InstanceID> instanceIDs;
    FindInstanceIDsOfClass(classID, &instanceIDs, true);
    std::vector<MonoObject*> twins;
    for (const InstanceID instanceID : instanceIDs) {
        Object* object = PPtrToObject(instanceID);
        // Any mode other than 1 keeps every object that resolves.
        if (object == nullptr || (mode == 1 && !IsListedObject(*object)))
            continue;
        MonoObject* twin = GetManagedTwin(object);
        if (twin == nullptr)
            continue;
        // The class ID of a script behaviour only says MonoBehaviour, so its twin's managed class
        // is checked against the requested type.
        if (IsDerivedFromClassID(object->GetClassID(), ClassIDs::MonoBehaviour) &&
            !IsManagedSubclassOf(GetManagedObjectClass(twin), klass))
            continue;
        twins.push_back(twin);
    }
    MonoArray* array = CreateManagedObjectArray(klass, static_cast<int32_t>(twins.size()));
    for (size_t i = 0; i < twins.size(); ++i)
        SetManagedArrayElement(array, static_cast<int32_t>(i), twins[i]);
    return array;
}

bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    // A handle counts as dead when it is null or no longer resolves to an engine object.
    const bool lhsDead = lhs == nullptr || ResolveManagedHandle(lhs, ClassIDs::Object) == nullptr;
    const bool rhsDead = rhs == nullptr || ResolveManagedHandle(rhs, ClassIDs::Object) == nullptr;
    if (lhsDead || rhsDead)
        return lhsDead && rhsDead;
    // Two live handles are equal when their instance IDs match, even if they are different managed
    // objects.
    return reinterpret_cast<const ManagedEngineObject*>(lhs)->instanceID ==
           reinterpret_cast<const ManagedEngineObject*>(rhs)->instanceID;
}

int32_t ScriptStringToTag(MonoString* name)
{
    const std::string text = ManagedStringToString(name);
    const int32_t tag = StringToTag(text);
    if (tag == -1)
        RaiseVeltoException("Tag: %s is not defined!", text.c_str());
    return tag;
}

} // namespace Velto
