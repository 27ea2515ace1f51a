#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <initializer_list>
#include <string>

typedef struct _MonoClass MonoClass;

namespace Velto {

class Component;
class GameObject;
class MessageIdentifier;
class MonoScript;
class Object;
struct MessageData;

// The rules that keep a game object's component set valid while scripts and
// engine code change it, and the destroy paths of components and game-object
// hierarchies. Main thread only.
//
// Refusals are reported as text: an operation that takes an error text writes
// its message there (replacing what was there) and returns null or false; a
// null error text keeps it silent. Nested failures (a required component that
// cannot be added) are logged where they happen.

// Adds one component of the class (for MonoBehaviour, a script behaviour
// running the script) after the components it requires, which are added
// first (recursively) and stay even when the class itself is then refused.
Component* AddComponent(GameObject& gameObject, ClassID classID, MonoScript* script = nullptr,
                        std::string* error = nullptr);
// By registered class name (a leading "VeltoEngine." is dropped), else by the
// name of a script class.
Component* AddComponentByClassName(GameObject& gameObject, const std::string& className,
                                   std::string* error = nullptr);
// Creates the component, resets it and attaches it, with no rule checks.
Component* ProduceAndAttachComponent(GameObject& gameObject, ClassID classID, MonoScript* script,
                                     std::string* error);
// False, naming the concrete classes derived from it, when the class is abstract.
bool CheckRequiredComponentIsProducible(GameObject& gameObject, ClassID classID, std::string* error);

// A new active game object with a runtime instance ID and the named
// components (each with what it requires); names that fail are logged and
// skipped.
GameObject& CreateGameObjectWithComponents(const char* name, std::initializer_list<const char*> componentClassNames);
// Reset, name, after-load activation (mode 4), activation.
void InitializeNewGameObject(GameObject& gameObject, const char* name);
void AddComponentsByClassNames(GameObject& gameObject, std::initializer_list<const char*> componentClassNames);

// Whether the component may be taken off its game object: not a Transform,
// and nothing on the game object depends on it unless another component of
// the same kind can serve the dependants.
bool CanRemoveComponent(Component& component, std::string* error);
// The script's name and " (Script)" for a script behaviour, else the class name.
std::string DescribeComponentForRemoval(Component& component);

// Destroys an object now: a component is deactivated, prepared, detached and
// deleted (refused when the removal check fails, unless skipped); a game
// object goes with its whole hierarchy. Repeated destruction is reported and
// ignored, and nothing is destroyed while physics delivers contacts.
void DestroyObjectImmediately(Object* object, bool skipRemovalCheck = false);
// Destroys the object `seconds` from now (0 or less: at the next run) in the
// first run after a fixed step or after an update pass once it is due, through
// DestroyObjectImmediately with the removal check. A null object, or one gone
// by then, queues a call that is dropped when due.
void ScheduleDestroyObject(Object* object, float seconds);
// Prepares the hierarchy (parents first), detaches it from its father and
// deletes it (children first, each game object's components before it).
void DestroyGameObjectHierarchy(GameObject& gameObject);
void WillDestroyGameObjectHierarchy(GameObject& gameObject);
void DeleteGameObjectHierarchy(GameObject& gameObject);
// Deletes the game object and its loaded components under the registry lock,
// without deactivating or preparing anything (unloading assets).
void DestroyComponentsOfGameObject(GameObject& gameObject);

// Disables every behaviour of the game object and of its direct children's
// game objects (grandchildren are left alone).
void DisableBehavioursOfGameObject(GameObject& gameObject);

// True when the component's managed class (its script's class for a script
// behaviour) is the managed class or derives from it.
bool IsComponentOfManagedClass(Component& component, MonoClass* managedClass);

} // namespace Velto
