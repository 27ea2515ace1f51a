#pragma once
#include "Runtime/BaseClasses/SceneHierarchy.h"

namespace Velto {

// The scene hierarchy the player's object model stands on: every game object
// has one Transform component, whose children form the hierarchy.
class TransformSceneHierarchy final : public SceneHierarchy {
public:
    const char* GetName() const override { return "scene hierarchy"; }

    void AddTransform(GameObject& gameObject) override;
    Transform* GetTransform(GameObject& gameObject) override;
    bool CollectHierarchy(GameObject& root, std::vector<Object*>& outObjects) override;
    void PlaceInWorld(GameObject& gameObject, const Vector3f& position, const Quaternionf& rotation) override;
};

TransformSceneHierarchy& GetTransformSceneHierarchy();

} // namespace Velto
