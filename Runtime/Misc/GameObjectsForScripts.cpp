/*
 * Builds the game objects and components that scripts ask for, turning the script-facing arguments
 * (managed classes, optional names, primitive type numbers) into calls to the game-object
 * utilities. Refusals from those utilities come back as error text and are logged here against the
 * game object's instance ID, so callers only see null. Primitives are assembled from a fixed table
 * of shapes: each gets a mesh filter, a collider and a renderer, then a built-in mesh and
 * material.
 */
#include "Runtime/Misc/GameObjectsForScripts.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

// One row of the primitive table: the game object's name, the collider class added for it and the
// built-in mesh file it shows.
struct PrimitiveShape {
    const char* name;
    const char* colliderClassName;
    const char* meshName;
};

// Indexed directly by PrimitiveType, so the rows must stay in the enum's order: type 3
// (kPrimitiveCube) picks the "Cube" row with a BoxCollider.
constexpr PrimitiveShape kPrimitiveShapes[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"},
    {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},
};

constexpr const char* kPrimitiveMaterialName = "Default-Diffuse.mat";

// An instance ID of 0 is logged when there is no game object to attach the message to.
void LogScriptRefusal(const std::string& message, GameObject* gameObject, const char* file, int line)
{
    LogMessageString(message, 0, file, line, kLogModeLog, gameObject != nullptr ? gameObject->GetInstanceID() : 0);
}

} // namespace

GameObject& CreateGameObjectForScript(const char* name)
{
    return CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", {"Transform"});
}

Component* AddComponentOfScriptType(GameObject* gameObject, MonoClass* managedClass)
{
    // Null input gives null without logging, since no error text has been written yet.
    if (managedClass == nullptr || gameObject == nullptr)
        return nullptr;
    std::string error;
    Component* component = nullptr;
    // Engine classes are mapped to a class ID through their managed name; every other class goes
    // through a script. A script is created only when no existing one matches, and a failed
    // creation adds nothing.
    if (IsNativeEngineClass(managedClass)) {
        component = AddComponent(*gameObject, ClassNameStringToID(GetManagedClassName(managedClass)), nullptr, &error);
    } else {
        MonoScript* script = FindScriptByManagedClass(managedClass);
        if (script == nullptr)
            script = CreateScriptForManagedClass(managedClass);
        if (script != nullptr)
            component = AddComponent(*gameObject, ClassIDs::MonoBehaviour, script, &error);
    }
    if (component == nullptr)
        LogScriptRefusal(error, gameObject, __FILE__, __LINE__);
    return component;
}

Component* AddComponentByClassNameForScript(GameObject* gameObject, const char* className)
{
    if (gameObject == nullptr)
        return nullptr;
    std::string error;
    // A null name is passed as an empty string, so the lookup refuses it and logs instead of
    // reading through a null pointer.
    Component* const component =
        AddComponentByClassName(*gameObject, className != nullptr ? className : "", &error);
    if (component == nullptr)
        LogScriptRefusal(error, gameObject, __FILE__, __LINE__);
    return component;
}

Material* LoadBuiltinResource(const char* name)
{
    return GetBuiltinResourceTable().GetResource<Material>(name);
}

Mesh* LoadBuiltinMesh(const char* name)
{
    return GetBuiltinResourceTable().GetResource<Mesh>(name);
}

void ResetComponent(Component& component)
{
    // Defaults first, then the fit to the game object's other components, and only then
    // activation, so it sees the final values.
    component.ResetToDefaults();
    component.ResetToFitObject();
    component.ActivateAfterLoad(kActivateDefault);
}

GameObject* CreatePrimitive(int32_t type)
{
    // The range check guards the table index below; anything outside 0..4 creates nothing.
    if (type < kPrimitiveSphere || type > kPrimitivePlane)
        return nullptr;
    const PrimitiveShape& shape = kPrimitiveShapes[type];
    GameObject& gameObject =
        CreateGameObjectWithComponents(shape.name, {"MeshFilter", shape.colliderClassName, "MeshRenderer"});

    if (MeshFilter* const filter = gameObject.QueryComponent<MeshFilter>())
        filter->SetSharedMesh(LoadBuiltinMesh(shape.meshName));
    // The collider is reset after the mesh is set, so that fitting the object can use the mesh
    // just assigned.
    if (Collider* const collider = gameObject.QueryComponent<Collider>())
        ResetComponent(*collider);
    if (Renderer* const renderer = gameObject.QueryComponent<Renderer>())
        renderer->SetMaterialAt(LoadBuiltinResource(kPrimitiveMaterialName), 0);
    return &gameObject;
}

Component* FindComponentOfClassOrScript(GameObject& gameObject, ClassID classID, MonoScript* script)
{
    // Only MonoBehaviour needs the script to tell one behaviour from another; other classes are
    // found by class ID alone and the script is ignored.
    if (classID != ClassIDs::MonoBehaviour)
        return FindComponentOfClass(gameObject, classID);
    return FindScriptBehaviourOfScript(gameObject, script);
}

std::string DescribeObjectForScript(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    // The derived-from check also covers subclasses of MonoBehaviour; an engine Transform named
    // "Player" gives "Player (VeltoEngine.Transform)".
    if (IsDerivedFromClassID(object->GetClassID(), ClassIDs::MonoBehaviour))
        type = GetScriptFullClassName(static_cast<MonoBehaviour&>(*object));
    else
        type = "VeltoEngine." + object->GetClassName();
    return std::string(object->GetName()) + " (" + type + ")";
}

} // namespace Velto
