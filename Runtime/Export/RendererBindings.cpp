// Internal calls of VeltoEngine.Renderer (enabling, the renderer's own
// material copies, assigning the first material) and VeltoEngine.MeshFilter
// (its shared mesh).
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>

namespace Velto {

namespace {

Renderer* ResolveRenderer(MonoObject* self)
{
    return ResolveRequiredHandle<Renderer>(self);
}

void Renderer_set_enabled(MonoObject* self, ScriptingBool enabled)
{
    if (Renderer* const renderer = ResolveRenderer(self))
        renderer->SetEnabled(enabled != 0);
}

MonoObject* Renderer_get_material(MonoObject* self)
{
    Renderer* const renderer = ResolveRenderer(self);
    return renderer != nullptr ? GetManagedTwin(renderer->GetInstantiatedMaterial(0)) : nullptr;
}

// The handle's instance ID is stored as it is: the material is not resolved.
void Renderer_set_material(MonoObject* self, MonoObject* material)
{
    Renderer* const renderer = ResolveRenderer(self);
    if (renderer == nullptr)
        return;
    renderer->SetMaterialCount(std::max(1, renderer->GetMaterialCount()));
    PPtr<Material> reference;
    reference.SetInstanceID(InstanceIDOfManagedObject(material));
    renderer->SetMaterialAt(reference, 0);
}

MonoArray* Renderer_get_materials(MonoObject* self)
{
    Renderer* const renderer = ResolveRenderer(self);
    if (renderer == nullptr)
        return nullptr;
    const int32_t count = renderer->GetMaterialCount();
    MonoManager* const manager = GetMonoManager();
    MonoClass* const materialClass =
        manager != nullptr ? manager->GetScriptingClassForClassID(ClassIDs::Material) : nullptr;
    if (materialClass == nullptr)
        return nullptr;
    MonoArray* const array = CreateManagedObjectArray(materialClass, count);
    for (int32_t i = 0; i < count; ++i)
        SetManagedArrayElement(array, i, GetManagedTwin(renderer->GetInstantiatedMaterial(i)));
    return array;
}

// ---- MeshFilter ----

MonoObject* MeshFilter_get_sharedMesh(MonoObject* self)
{
    MeshFilter* const filter = ResolveRequiredHandle<MeshFilter>(self);
    return filter != nullptr ? GetManagedTwin(filter->GetMeshReference().Get()) : nullptr;
}

void MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    if (MeshFilter* const filter = ResolveRequiredHandle<MeshFilter>(self))
        filter->SetSharedMesh(ResolveManagedHandle<Mesh>(mesh));
}

} // namespace

void RegisterRendererBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Renderer::set_enabled", &Renderer_set_enabled},
        {"VeltoEngine.Renderer::get_material", &Renderer_get_material},
        {"VeltoEngine.Renderer::set_material", &Renderer_set_material},
        {"VeltoEngine.Renderer::get_materials", &Renderer_get_materials},
        {"VeltoEngine.MeshFilter::get_sharedMesh", &MeshFilter_get_sharedMesh},
        {"VeltoEngine.MeshFilter::set_sharedMesh", &MeshFilter_set_sharedMesh},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
