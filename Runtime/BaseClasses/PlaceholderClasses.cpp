/*
 * Gives the listed engine classes their class implementation through VELTO_IMPLEMENT_OBJECT_CLASS,
 * each with a class kind. It also offers typed getters for three managers kept in the manager
 * context's slots. Each getter reads its fixed slot with GetManagerByIndex and casts the result to
 * the manager's class.
 */
#include "Runtime/BaseClasses/PlaceholderClasses.h"

#include "Runtime/BaseClasses/ManagerContext.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleAnimator, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(ParticleEmitter, ClassKind::Abstract)
VELTO_IMPLEMENT_OBJECT_CLASS(EllipsoidParticleEmitter, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(Pipeline, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(Camera, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(Material, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(MeshFilter, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(Shader, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(GUILayer, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(RenderSettings, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(Light, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(FlareLayer, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(HaloManager, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(Font, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(GUIElement, ClassKind::Abstract)
VELTO_IMPLEMENT_OBJECT_CLASS(GUITexture, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(GUIText, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(MasterServerInterface, ClassKind::Concrete)

RenderSettings* GetRenderSettings()
{
    // DynamicObjectCast, as in PPtr::Get, gives null for an object of another class, so a slot
    // holding a different object reads as a missing manager rather than a wrong pointer.
    return DynamicObjectCast<RenderSettings>(GetManagerByIndex(kRenderSettingsSlot));
}

HaloManager* GetHaloManager()
{
    return DynamicObjectCast<HaloManager>(GetManagerByIndex(kHaloManagerSlot));
}

MasterServerInterface* GetMasterServerInterface()
{
    return DynamicObjectCast<MasterServerInterface>(GetManagerByIndex(kMasterServerInterfaceSlot));
}

} // namespace Velto
