/*
 * Implements the scene hierarchy on top of Transform components: adding, finding and placing work
 * through each game object's Transform, and hierarchy collection starts from the root's Transform.
 */
#include "Runtime/Misc/TransformSceneHierarchy.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace Velto {

void TransformSceneHierarchy::AddTransform(GameObject& gameObject)
{
    ProduceAndAttachComponent(gameObject, ClassIDs::Transform, nullptr, nullptr);
}

Transform* TransformSceneHierarchy::GetTransform(GameObject& gameObject)
{
    // The component found for the Transform class ID is cast without a check; null when there is
    // none.
    return static_cast<Transform*>(gameObject.QueryComponentOfClass(ClassIDs::Transform));
}

bool TransformSceneHierarchy::CollectHierarchy(GameObject& root, std::vector<Object*>& outObjects)
{
    Transform* const transform = GetTransform(root);
    if (transform == nullptr)
        return false;
    // Qualified so the free function is called rather than this member of the same name.
    Velto::CollectHierarchy(*transform, outObjects);
    return true;
}

void TransformSceneHierarchy::PlaceInWorld(GameObject& gameObject, const Vector3f& position,
                                           const Quaternionf& rotation)
{
    // Objects without a Transform are left as they are.
    if (Transform* const transform = GetTransform(gameObject)) {
        transform->SetWorldPosition(position);
        transform->SetWorldRotation(rotation);
    }
}

TransformSceneHierarchy& GetTransformSceneHierarchy()
{
    // Never destroyed: objects torn down by static destructors at exit may still call it.
    static TransformSceneHierarchy* const hierarchy = new TransformSceneHierarchy();
    return *hierarchy;
}

} // namespace Velto
