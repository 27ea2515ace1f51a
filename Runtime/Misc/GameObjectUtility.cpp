/*
 * Adds, checks the removal of, and destroys components and game objects under the engine's rules.
 * AddComponent refuses a class that is not a component or is already present, adds each required
 * class first by recursion, then for script behaviours checks the script and adds the classes its
 * script class asks for, before ProduceAndAttachComponent creates, attaches and activates the
 * instance. Every step that can run script code looks the component up again by instance ID, since
 * scripts may destroy it meanwhile. CanRemoveComponent scans the other components for built-in and
 * script requirements on the one being removed. Immediate destruction dispatches by type:
 * components are deactivated, prepared and detached; game objects notify their whole hierarchy,
 * leave their parent and are deleted children first.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptCallScope.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <vector>

namespace Velto {

namespace {

// A null error pointer discards the message, so callers may skip collecting it.
void SetError(std::string* error, std::string message)
{
    if (error != nullptr)
        *error = std::move(message);
}

// Reports that the adding rules wrote into a local error text.
void LogError(const std::string& message, const char* file, int line, InstanceID instanceID = 0)
{
    LogMessageString(message, 0, file, line, kLogModeError, instanceID);
}

bool IsScriptBehaviourClass(ClassID classID)
{
    // True for MonoBehaviour and every class derived from it.
    return IsDerivedFromClassID(classID, ClassIDs::MonoBehaviour);
}

// The script checks of a script behaviour about to be added.
bool CheckScriptCanBeAdded(MonoScript* script, std::string* error)
{
    if (script == nullptr) {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    const char* const name = script->GetName();
    const ScriptKind kind = GetScriptKind(*script);
    // A missing class is reported before the class is fetched, since no class exists to inspect.
    if (kind == kScriptKindMissingClass) {
        SetError(error, FormatString("Can't add script behaviour %s. The scripts file name does not match the name of "
                                     "the class defined in the script!",
                                     name));
        return false;
    }
    MonoClass* const scriptClass = GetScriptClass(script);
    if (kind != kScriptKindBehaviour) {
        // Messages are tried in a fixed order: editor script, not yet compiled, abstract
        // interface, abstract class, and otherwise the derive-from-MonoBehaviour message.
        if (IsEditorScript(*script))
            SetError(error, FormatString("Can't add script behaviour %s because it is an editor script. To attach a "
                                         "script it needs to be outside the 'Editor' folder.",
                                         name));
        else if (kind == kScriptKindNotCompiled)
            SetError(error, FormatString("Script %s has not finished compilation yet. Please wait until compilation "
                                         "of the script has finished and try again.",
                                         name));
        else if (kind == kScriptKindAbstract && IsManagedClassInterface(scriptClass))
            SetError(error, FormatString("Can't add script behaviour %s. The script can't be an interface!", name));
        else if (kind == kScriptKindAbstract)
            SetError(error, FormatString("Can't add script behaviour %s. The script class can't be abstract!", name));
        else
            SetError(error,
                     FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name));
        return false;
    }
    // Even a script whose kind says behaviour is refused when no class is found for it.
    if (scriptClass == nullptr) {
        SetError(error,
                 FormatString("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!", name));
        return false;
    }
    if (IsManagedClassGeneric(scriptClass)) {
        SetError(error, FormatString("Can't add script behaviour '%s'. Generic MonoBehaviours are not supported.", name));
        return false;
    }
    return true;
}

bool HasComponentOfManagedClass(GameObject& gameObject, MonoClass* managedClass)
{
    // Empty component slots are skipped.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        Component* const component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsComponentOfManagedClass(*component, managedClass))
            return true;
    }
    return false;
}

// Adds the components a script class asks for that the game object lacks.
// Failures are logged and do not stop the adding of the script itself.
void AddComponentsRequiredByScript(GameObject& gameObject, MonoClass* scriptClass)
{
    std::vector<MonoClass*> requiredClasses;
    GetRequiredComponentClasses(scriptClass, requiredClasses);
    for (MonoClass* const required : requiredClasses) {
        // A class already satisfied by any component, including one of a subclass, is skipped.
        if (required == nullptr || HasComponentOfManagedClass(gameObject, required))
            continue;
        ClassID classID = -1;
        MonoScript* script = nullptr;
        // Classes of the engine's namespace, compared without case, map to native component class
        // IDs; everything else, or an engine name that is not a component, is looked up as a
        // script.
        if (CompareNoCase(GetManagedClassNamespace(required).c_str(), "VeltoEngine") == 0) {
            const ClassID engineClass = ClassNameStringToID(GetManagedClassName(required));
            if (engineClass != -1 && IsDerivedFromClassID(engineClass, ClassIDs::Component))
                classID = engineClass;
        }
        if (classID == -1) {
            script = FindScriptByManagedClass(required);
            // A required class with neither a native ID nor a script asset is skipped without a
            // message.
            if (script == nullptr)
                continue;
            classID = ClassIDs::MonoBehaviour;
        }
        std::string localError;
        // A failure is logged and the loop goes on with the next required class.
        if (!CheckRequiredComponentIsProducible(gameObject, classID, &localError) ||
            AddComponent(gameObject, classID, script, &localError) == nullptr)
            LogError(localError, __FILE__, __LINE__);
    }
}

} // namespace

// ---- Adding ----

Component* AddComponent(GameObject& gameObject, ClassID classID, MonoScript* script, std::string* error)
{
    const ClassRecord* const record = GetClassRecord(classID);
    // Unknown class IDs and non-component classes are refused with the same message.
    if (record == nullptr || !IsDerivedFromClassID(classID, ClassIDs::Component)) {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.",
                                     ClassIDToName(classID).c_str()));
        return nullptr;
    }
    // Counts components of the class and its subclasses, while the multiple rule is looked up by
    // exact class ID.
    if (gameObject.CountDerivedComponents(classID) > 0 && !DoesComponentAllowMultiple(classID)) {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                     "the game object!",
                                     record->name.c_str(), gameObject.GetName()));
        return nullptr;
    }

    // Each missing requirement is added recursively, so its own requirements come first; a failing
    // requirement is logged and aborts this add, leaving the caller's error text as it was.
    for (const ClassID required : GetRequiredComponents(classID)) {
        if (gameObject.CountDerivedComponents(required) > 0)
            continue;
        std::string localError;
        if (!CheckRequiredComponentIsProducible(gameObject, required, &localError) ||
            AddComponent(gameObject, required, nullptr, &localError) == nullptr) {
            LogError(localError, __FILE__, __LINE__);
            return nullptr;
        }
    }

    // The script checks run after the required native components were added, so those stay on the
    // game object even when the script is refused.
    if (classID == ClassIDs::MonoBehaviour) {
        if (!CheckScriptCanBeAdded(script, error))
            return nullptr;
        AddComponentsRequiredByScript(gameObject, GetScriptClass(script));
    }

    // Abstract classes are refused only at this point, after their requirements have already been
    // added.
    if (record->isAbstract) {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                     "that is derived from '%s' instead.",
                                     record->name.c_str(), record->name.c_str()));
        return nullptr;
    }
    return ProduceAndAttachComponent(gameObject, classID, script, error);
}

bool CheckRequiredComponentIsProducible(GameObject& gameObject, ClassID classID, std::string* error)
{
    const ClassRecord* const record = GetClassRecord(classID);
    // Unknown classes and concrete classes count as producible; only abstract ones fail.
    if (record == nullptr || !record->isAbstract)
        return true;
    std::vector<ClassID> concrete;
    FindDerivedClasses(classID, concrete, true);
    std::string candidates;
    // Concrete subclasses are joined into one hint, so two candidates A and B give "'A' or 'B'".
    for (const ClassID candidate : concrete) {
        if (!candidates.empty())
            candidates += " or ";
        candidates += "'" + ClassIDToName(candidate) + "'";
    }
    SetError(error, FormatString("Adding component failed. Add required component of type %s to the game object '%s' "
                                 "first.",
                                 candidates.c_str(), gameObject.GetName()));
    return false;
}

Component* ProduceAndAttachComponent(GameObject& gameObject, ClassID classID, MonoScript* script, std::string* error)
{
    Object* const object = CreateObjectOfClass(classID);
    Component* const component = DynamicObjectCast<Component>(object);
    // An object that is not a component is deleted again and the add fails.
    if (component == nullptr) {
        DeleteObjectInstance(object);
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.",
                                     ClassIDToName(classID).c_str()));
        return nullptr;
    }
    // Defaults are set before the component is attached.
    component->ResetToDefaults();
    // A script's Awake or OnEnable may destroy the new component (or its game
    // object): the script call scope keeps its memory until the end, and the
    // steps stop once it is no longer registered.
    ScriptCallScope scope;
    // The instance ID is captured before any script runs; destroyed() is true once the registry no
    // longer maps that ID to this component.
    const InstanceID instanceID = component->GetInstanceID();
    const auto destroyed = [component, instanceID] { return FindObjectInRegistry(instanceID) != component; };
    gameObject.AddComponentInternal(component);
    // The script is assigned only to a component still alive after attaching.
    if (IsScriptBehaviourClass(classID) && !destroyed())
        SetBehaviourScript(static_cast<MonoBehaviour&>(*component), script);
    if (destroyed())
        return nullptr;
    // Defaults run again now that the component is attached and, for a script behaviour, has its
    // script, followed by fitting to the game object.
    component->ResetToDefaults();
    component->ResetToFitObject();
    // Activation can run script code, so the registry is checked once more before the component is
    // returned.
    component->ActivateAfterLoad(kActivateInstantiated);
    return destroyed() ? nullptr : component;
}

Component* AddComponentByClassName(GameObject& gameObject, const std::string& className, std::string* error)
{
    static constexpr char kEnginePrefix[] = "VeltoEngine.";
    // sizeof counts the terminating zero, hence the -1: "VeltoEngine.Light" becomes "Light".
    const std::string name =
        StringStartsWith(className, kEnginePrefix) ? className.substr(sizeof(kEnginePrefix) - 1) : className;
    const ClassID classID = ClassNameStringToID(name);
    // Names resolve in order: a native component class, then an existing script by class name,
    // then a new script for a game behaviour class.
    if (classID != -1 && IsDerivedFromClassID(classID, ClassIDs::Component))
        return AddComponent(gameObject, classID, nullptr, error);
    if (MonoScript* const script = FindScriptByClassName(name.c_str()))
        return AddComponent(gameObject, ClassIDs::MonoBehaviour, script, error);
    // A behaviour class of the game's assemblies that no scene uses has no
    // script asset yet: it gets one, as when it is added by its type.
    if (classID == -1) {
        // Only tried when the name is no native class.
        if (MonoScript* const script = CreateScriptForManagedClass(FindBehaviourClassByName(name.c_str())))
            return AddComponent(gameObject, ClassIDs::MonoBehaviour, script, error);
    }
    // Unknown names and native classes that are not components get different messages.
    if (classID == -1)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", name.c_str()));
    else
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", name.c_str()));
    return nullptr;
}

// ---- New game objects ----

void InitializeNewGameObject(GameObject& gameObject, const char* name)
{
    // Defaults, name, load activation and then activation, in that order.
    gameObject.ResetToDefaults();
    gameObject.SetName(name);
    gameObject.ActivateAfterLoad(kActivateInstantiated);
    gameObject.Activate();
}

void AddComponentsByClassNames(GameObject& gameObject, std::initializer_list<const char*> componentClassNames)
{
    for (const char* const className : componentClassNames) {
        std::string localError;
        // A null class name is passed as empty, which fails the lookup and is logged like any
        // other failure.
        if (AddComponentByClassName(gameObject, className != nullptr ? className : "", &localError) == nullptr)
            LogError(localError, __FILE__, __LINE__);
    }
}

GameObject& CreateGameObjectWithComponents(const char* name, std::initializer_list<const char*> componentClassNames)
{
    // The new game object gets its name and activation before any component is added.
    GameObject& gameObject = *CreateObjectOfClass<GameObject>();
    InitializeNewGameObject(gameObject, name);
    AddComponentsByClassNames(gameObject, componentClassNames);
    return gameObject;
}

// ---- Removal ----

std::string DescribeComponentForRemoval(Component& component)
{
    // Script behaviours are described by their script's name, such as "Player (Script)"; without a
    // script the class name is used.
    if (IsScriptBehaviourClass(component.GetClassID())) {
        if (MonoScript* const script = GetBehaviourScript(static_cast<MonoBehaviour&>(component)))
            return std::string(script->GetName()) + " (Script)";
    }
    return component.GetClassName();
}

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* const gameObject = component.GetGameObjectPtr();
    // A component not attached to a game object is refused without setting the error text.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    const ClassID classID = component.GetClassID();
    // Transform can never be removed on its own.
    if (classID == ClassIDs::Transform) {
        SetError(error, "Can't destroy Transform component. If you want to destroy the game object please call "
                        "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }

    const bool isScript = classID == ClassIDs::MonoBehaviour;
    MonoClass* const scriptClass = isScript ? GetBehaviourScriptClass(static_cast<MonoBehaviour&>(component)) : nullptr;
    std::string dependants;
    // Stays true while no other component depends on this one.
    bool free = true;
    int sameKindCount = 0;
    const auto appendDependant = [&dependants](const std::string& name) {
        if (!dependants.empty())
            dependants += ", ";
        dependants += name;
    };

    for (int i = 0; i < gameObject->GetComponentCount(); ++i) {
        const ClassID otherClass = gameObject->GetComponentClassIDAtIndex(i);
        const std::vector<ClassID>& required = GetRequiredComponents(otherClass);
        // binary_search relies on the required lists being kept ascending.
        if (std::binary_search(required.begin(), required.end(), classID)) {
            appendDependant(ClassIDToName(otherClass));
            free = false;
        }
        // Script behaviours may also require components through their script class; a match
        // against this component counts as a dependant.
        if (otherClass == ClassIDs::MonoBehaviour) {
            Component* const other = gameObject->GetComponentPtrAtIndex(i);
            MonoClass* const otherScriptClass =
                other != nullptr ? GetBehaviourScriptClass(static_cast<MonoBehaviour&>(*other)) : nullptr;
            std::vector<MonoClass*> requiredClasses;
            GetRequiredComponentClasses(otherScriptClass, requiredClasses);
            for (MonoClass* const requiredClass : requiredClasses) {
                if (requiredClass != nullptr && IsComponentOfManagedClass(component, requiredClass)) {
                    appendDependant(GetManagedClassName(otherScriptClass) + " (Script)");
                    free = false;
                }
            }
            // Only another script behaviour of the same script class can stand
            // in for a script behaviour.
            if (isScript && otherScriptClass == scriptClass)
                ++sameKindCount;
        } else if (otherClass == classID) {
            // Non-script components of the exact same class count, this one included.
            ++sameKindCount;
        }
    }

    // sameKindCount includes the component itself, so above 1 means another of its kind still
    // meets the dependants: with two audio sources and a script requiring one, the count is 2 and
    // removal is allowed.
    if (free || sameKindCount > 1) {
        // Success clears the error text.
        SetError(error, std::string());
        return true;
    }
    SetError(error, FormatString("Can't remove %s because %s depends on it",
                                 DescribeComponentForRemoval(component).c_str(), dependants.c_str()));
    return false;
}

// ---- Destruction ----

namespace {

// Destroys one component at once unless it is already being destroyed, its game object is, or a
// dependant forbids it; handlers run during deactivation and preparation may destroy it
// themselves, after which it is left alone.
void DestroyComponentImmediately(Component& component, bool skipRemovalCheck)
{
    if (IsScriptBehaviourClass(component.GetClassID()) &&
        IsBehaviourBeingDestroyed(static_cast<MonoBehaviour&>(component))) {
        VELTO_ERROR("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
                    "OnDestroy.");
        return;
    }
    GameObject* const gameObject = component.GetGameObjectPtr();
    // A component without a game object is prepared and deleted directly, with no removal check.
    if (gameObject == nullptr) {
        component.PrepareDestroy();
        DeleteObjectInstance(&component);
        return;
    }
    if (gameObject->IsDestroying()) {
        VELTO_ERROR("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
                    "OnDestroy.");
        return;
    }
    // Scheduled destruction leaves the check on; callers pass true to skip the dependency test.
    if (!skipRemovalCheck) {
        std::string localError;
        if (!CanRemoveComponent(component, &localError)) {
            LogError(localError, __FILE__, __LINE__, component.GetInstanceID());
            return;
        }
    }

    // Handlers may destroy the component themselves; it is then left alone.
    const InstanceID instanceID = component.GetInstanceID();
    const auto stillExists = [&component, instanceID] { return FindObjectInRegistry(instanceID) == &component; };
    // Deactivation runs only while the game object is active.
    if (gameObject->IsActive()) {
        component.Deactivate(kComponentRemoval);
        if (!stillExists())
            return;
    }
    component.PrepareDestroy();
    if (!stillExists())
        return;

    // The owner is read again after the handlers ran instead of reusing gameObject.
    GameObject* const owner = component.GetGameObjectPtr();
    const int index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
    // A component its owner no longer lists is logged and still deleted below.
    if (index == -1)
        VELTO_ERROR("Component Removing internal failure");
    else
        owner->RemoveComponentAtIndex(index);
    DeleteObjectInstance(&component);
}

} // namespace

void DestroyObjectImmediately(Object* object, bool skipRemovalCheck)
{
    // Tested before the null check, so a null object during the forbidden period is still logged,
    // with instance ID 0.
    if (GetDisallowImmediateDestroy()) {
        VELTO_ERROR_OBJECT(object != nullptr ? object->GetInstanceID() : 0,
                           "Destroying object immediately is not permitted during physics trigger and contact "
                           "callbacks. You must use Destroy instead.");
        return;
    }
    if (object == nullptr)
        return;
    // Components, game objects and any other objects each take their own path.
    if (Component* const component = DynamicObjectCast<Component>(object)) {
        DestroyComponentImmediately(*component, skipRemovalCheck);
    } else if (GameObject* const gameObject = DynamicObjectCast<GameObject>(object)) {
        if (gameObject->IsDestroying())
            VELTO_ERROR("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable "
                        "or OnDestroy.");
        else
            DestroyGameObjectHierarchy(*gameObject);
    } else {
        // Objects that are neither components nor game objects are deleted directly.
        DeleteObjectInstance(object);
    }
}

namespace {

void DestroyScheduledObject(Object* object, void*)
{
    // The removal check stays on, so delayed destruction still respects dependants.
    DestroyObjectImmediately(object, false);
}

} // namespace

void ScheduleDestroyObject(Object* object, float seconds)
{
    DelayedCallManager* const manager = GetDelayedCallManager();
    // Without a delayed-call manager the object is left alive and an error is logged.
    if (manager == nullptr) {
        VELTO_ERROR_OBJECT(object != nullptr ? object->GetInstanceID() : 0,
                           "No delayed-call manager: the object's destruction is not scheduled");
        return;
    }
    // Runs after the given delay, after a fixed step or after the update.
    manager->QueueDelayedCall(&DestroyScheduledObject, object, seconds, nullptr, 0.0f, nullptr,
                              kRunAfterFixedStep | kRunAfterUpdate);
}

namespace {

// The game object of a child transform when that transform is the game
// object's own. A child whose game object names another transform (a corrupt
// file) is not entered: that transform's children could lead back up here,
// or to a game object visited already.
GameObject* GameObjectOfChild(Transform* child)
{
    GameObject* const gameObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
    // Null when the child is null, has no game object, or its game object's transform is a
    // different one.
    return gameObject != nullptr && gameObject->GetTransformPtr() == child ? gameObject : nullptr;
}

} // namespace

// Notifies the game object first and then each of its children's hierarchies, depth first, before
// anything is unlinked or deleted.
void WillDestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.WillDestroyGameObject();
    Transform* const transform = gameObject.GetTransformPtr();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i) {
        if (GameObject* const childObject = GameObjectOfChild(transform->GetChild(i)))
            WillDestroyGameObjectHierarchy(*childObject);
    }
}

// Deletes children's hierarchies first, then this game object's components, then the game object
// itself.
void DeleteGameObjectHierarchy(GameObject& gameObject)
{
    if (Transform* const transform = gameObject.GetTransformPtr()) {
        for (int i = 0; i < transform->GetChildrenCount(); ++i) {
            if (GameObject* const childObject = GameObjectOfChild(transform->GetChild(i)))
                DeleteGameObjectHierarchy(*childObject);
        }
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        DeleteObjectInstance(gameObject.GetComponentPtrAtIndex(i));
    DeleteObjectInstance(&gameObject);
}

// Notify, unlink, delete: the parent no longer lists this transform once its hierarchy is deleted.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    WillDestroyGameObjectHierarchy(gameObject);
    if (Transform* const transform = gameObject.GetTransformPtr())
        transform->RemoveFromFatherChildren();
    DeleteGameObjectHierarchy(gameObject);
}

// Deletes the components and the game object with their allocator, without notifications or a walk
// of the children.
void DestroyComponentsOfGameObject(GameObject& gameObject)
{
    // The registry lock is held for the whole loop, hence the locked lookup.
    ObjectRegistryAutoLock lock;
    for (const GameObject::ComponentPair& pair : gameObject.GetComponentContainer()) {
        Object* object = nullptr;
        // A resolved pointer is taken from the stored word; otherwise the instance ID is looked
        // up, and components not in the registry are skipped.
        if (pair.component.IsResolved())
            object = reinterpret_cast<Object*>(pair.component.GetWord());
        else
            object = FindObjectInRegistryLocked(pair.component.GetInstanceID());
        if (object != nullptr)
            DeleteObjectWithAllocator(object);
    }
    DeleteObjectWithAllocator(&gameObject);
}

namespace {

// Disables the behaviours of one game object. Their disable methods may
// destroy anything, so components are found again by instance ID.
void DisableBehavioursOf(GameObject& gameObject)
{
    // Instance IDs are collected first because disabling may change the component list.
    std::vector<InstanceID> behaviours;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        if (IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassIDs::Behaviour))
            behaviours.push_back(gameObject.GetComponentContainer()[static_cast<size_t>(i)].component.GetInstanceID());
    }
    for (const InstanceID instanceID : behaviours) {
        // Behaviours destroyed by earlier disables are no longer found and are skipped.
        if (Behaviour* const behaviour = DynamicObjectCast<Behaviour>(PPtrToObject(instanceID)))
            behaviour->SetEnabled(false);
    }
}

} // namespace

void DisableBehavioursOfGameObject(GameObject& gameObject)
{
    // Direct children's IDs are gathered before the parent's behaviours are disabled;
    // grandchildren are not visited.
    std::vector<InstanceID> children;
    if (Transform* const transform = gameObject.GetTransformPtr()) {
        for (int i = 0; i < transform->GetChildrenCount(); ++i) {
            Transform* const child = transform->GetChild(i);
            if (GameObject* const childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
                children.push_back(childObject->GetInstanceID());
        }
    }
    DisableBehavioursOf(gameObject);
    for (const InstanceID child : children) {
        if (GameObject* const childObject = DynamicObjectCast<GameObject>(PPtrToObject(child)))
            DisableBehavioursOf(*childObject);
    }
}

bool IsComponentOfManagedClass(Component& component, MonoClass* managedClass)
{
    const ClassID classID = component.GetClassID();
    // Script behaviours are matched by their script class, other components by the managed class
    // of their native class.
    MonoClass* const componentClass = IsScriptBehaviourClass(classID)
                                          ? GetBehaviourScriptClass(static_cast<MonoBehaviour&>(component))
                                          : GetManagedClassForClassID(classID);
    // A subclass test, so a requirement on a base class is met by a component of a derived class.
    return IsManagedSubclassOf(componentClass, managedClass);
}

} // namespace Velto
