#include "Runtime/Misc/PlaceholderClasses.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Pipeline, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(GUILayer, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(FlareLayer, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(HaloManager, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(Font, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(GUIElement, ClassKind::Abstract)
VELTO_IMPLEMENT_OBJECT_CLASS(GUITexture, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(GUIText, ClassKind::Concrete)

HaloManager* GetHaloManager()
{
    return DynamicObjectCast<HaloManager>(GetManagerByIndex(kHaloManagerSlot));
}

Camera* FindMainCamera()
{
    std::vector<GameObject*> candidates;
    FindActiveGameObjectsByTag(kMainCameraTag, candidates);
    for (GameObject* const gameObject : candidates) {
        Camera* const camera = gameObject->QueryComponent<Camera>();
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}


void RegisterPlaceholderClasses()
{
    Pipeline::DeclareClass();
    GUILayer::DeclareClass();
    FlareLayer::DeclareClass();
    HaloManager::DeclareClass();
    Font::DeclareClass();
    GUIElement::DeclareClass();
    GUITexture::DeclareClass();
    GUIText::DeclareClass();
}

} // namespace Velto
