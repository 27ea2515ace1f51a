/*
 * Registers the placeholder Pipeline class and finds the main camera among active game objects
 * carrying the main-camera tag.
 */
#include "Runtime/Misc/PlaceholderClasses.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Pipeline, ClassKind::Concrete)

Camera* FindMainCamera()
{
    std::vector<GameObject*> candidates;
    FindActiveGameObjectsByTag(kMainCameraTag, candidates);
    for (GameObject* const gameObject : candidates) {
        Camera* const camera = gameObject->QueryComponent<Camera>();
        // A candidate without a camera, or with a disabled one, is skipped, so a later tagged
        // object can still be returned.
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}


void RegisterPlaceholderClasses()
{
    Pipeline::DeclareClass();
}

} // namespace Velto
