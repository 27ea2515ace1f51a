#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <string>

typedef struct _MonoClass MonoClass;

namespace Velto {

class Component;
class GameObject;
class Material;
class Mesh;
class MonoScript;
class Object;

// The game-object operations that scripts reach (through the internal calls
// of the script host, which convert the managed arguments and results):
// creating game objects and primitives and adding components. Refusals are
// logged (log mode 4, with the game object's instance ID) and give null;
// nothing here raises or crashes on bad script input.

// The shapes CreatePrimitive builds.
enum PrimitiveType : int32_t {
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
};

// An active game object with one Transform, named "New Game Object" when
// name is null.
GameObject& CreateGameObjectForScript(const char* name);
// Adds a component of a managed class: an engine class by its name, else a
// script behaviour of the class's script (made for the class when it has
// none). The caller hands the scripts the component's managed twin.
Component* AddComponentOfScriptType(GameObject* gameObject, MonoClass* managedClass);
// AddComponentByClassName with the refusal logged.
Component* AddComponentByClassNameForScript(GameObject* gameObject, const char* className);
// A new game object with a Transform, a MeshFilter, the shape's collider and
// a MeshRenderer; null (and nothing created) for an unknown type.
GameObject* CreatePrimitive(int32_t type);
// A built-in material / mesh by name from the built-in resource table; null
// when there is none or it cannot be loaded.
Material* LoadBuiltinResource(const char* name);
Mesh* LoadBuiltinMesh(const char* name);
// Reset to defaults, reset to fit the object, after-load activation with mode 0.
void ResetComponent(Component& component);
// FindComponentOfClass; for MonoBehaviour the first script behaviour whose
// managed twin is of the script's class (or a subclass).
Component* FindComponentOfClassOrScript(GameObject& gameObject, ClassID classID, MonoScript* script);
// "name (type)": the type is the script's full class name for a script
// behaviour, else "VeltoEngine." and the class name; "null" for null.
std::string DescribeObjectForScript(Object* object);

} // namespace Velto
