#pragma once
#include "Runtime/BaseClasses/SceneHierarchy.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The scene hierarchy of an object model without one: no game object has a
// transform, none is added, nothing is collected beyond what the caller adds
// itself and nothing is placed. Logs once, on its first call, that no scene
// hierarchy is installed.
class NullSceneHierarchy final : public SceneHierarchy {
public:
    const char* GetName() const override { return "null scene hierarchy"; }

    void AddTransform(GameObject& gameObject) override;
    Transform* GetTransform(GameObject& gameObject) override;
    bool CollectHierarchy(GameObject& root, std::vector<Object*>& outObjects) override;
    void PlaceInWorld(GameObject& gameObject, const Vector3f& position, const Quaternionf& rotation) override;

private:
    void LogOnce();

    WarningOnce m_Warning;
};

} // namespace Velto
