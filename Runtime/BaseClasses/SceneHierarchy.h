#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <vector>

namespace Velto {

class GameObject;
class Object;
class Transform;
struct Quaternionf;

// What the object model asks of the scene hierarchy above it: the transforms
// of game objects. The player installs its implementation with the object
// model's interfaces (InstallObjectModelInterfaces); until then NullSceneHierarchy answers
// as though no game object had a transform. Main thread only.
class SceneHierarchy {
public:
    virtual ~SceneHierarchy() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // Adds a transform to a game object that has none (a read game object
    // missing its own).
    virtual void AddTransform(GameObject& gameObject) = 0;
    // The game object's transform, or null.
    virtual Transform* GetTransform(GameObject& gameObject) = 0;
    // Appends the game object, its components in order, then the same for
    // each child of its transform, depth first; false (nothing appended) when
    // it has no transform.
    virtual bool CollectHierarchy(GameObject& root, std::vector<Object*>& outObjects) = 0;
    // Places the game object's transform at a world position and rotation.
    virtual void PlaceInWorld(GameObject& gameObject, const Vector3f& position, const Quaternionf& rotation) = 0;
};

// Never null: the installed implementation or NullSceneHierarchy.
SceneHierarchy& GetSceneHierarchy();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetSceneHierarchy(SceneHierarchy* hierarchy);
// True while NullSceneHierarchy answers.
bool IsNullSceneHierarchyInstalled();

} // namespace Velto
