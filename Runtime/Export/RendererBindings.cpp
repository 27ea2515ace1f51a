// Internal calls of VeltoEngine.Renderer (enabling, the renderer's own
// material copies, assigning the first material), VeltoEngine.MeshFilter
// (its shared mesh) and VeltoEngine.SkinnedMeshRenderer (bones, mesh,
// quality, off-screen updates, local bounds).
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

// Returns null when the handle has no engine object; every caller below then returns a default
// value or does nothing.
Renderer* ResolveRenderer(MonoObject* self)
{
    return ResolveRequiredHandle<Renderer>(self);
}

ScriptingBool Renderer_get_enabled(MonoObject* self)
{
    Renderer* const renderer = ResolveRenderer(self);
    // A missing renderer reads as disabled, so a script sees false rather than a stale value.
    return renderer != nullptr && renderer->GetEnabled() ? 1 : 0;
}

void Renderer_set_enabled(MonoObject* self, ScriptingBool enabled)
{
    // Any nonzero managed bool counts as true.
    if (Renderer* const renderer = ResolveRenderer(self))
        renderer->SetEnabled(enabled != 0);
}

MonoObject* Renderer_get_material(MonoObject* self)
{
    Renderer* const renderer = ResolveRenderer(self);
    // The twin of slot 0's instantiated material is returned, not the shared one; a missing
    // renderer gives null.
    return renderer != nullptr ? GetManagedTwin(renderer->GetInstantiatedMaterial(0)) : nullptr;
}

// The handle's instance ID is stored as it is: the material is not resolved.
void Renderer_set_material(MonoObject* self, MonoObject* material)
{
    Renderer* const renderer = ResolveRenderer(self);
    if (renderer == nullptr)
        return;
    // Makes sure slot 0 exists: a count of 0 becomes 1, while a count of 3 stays 3, so only slot 0
    // is replaced and slots 1 and 2 are kept.
    renderer->SetMaterialCount(std::max(1, renderer->GetMaterialCount()));
    PPtr<Material> reference;
    reference.SetInstanceID(InstanceIDOfManagedObject(material));
    renderer->SetMaterialAt(reference, 0);
}

// The array has one element per material slot, each the twin of that slot's instantiated material;
// a count of 0 gives an empty array. With no MonoManager or no Material class, null is returned
// without raising.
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
    // The mesh reference is resolved with Get() before its twin is looked up.
    return filter != nullptr ? GetManagedTwin(filter->GetMeshReference().Get()) : nullptr;
}

void MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    if (MeshFilter* const filter = ResolveRequiredHandle<MeshFilter>(self))
        filter->SetSharedMesh(ResolveManagedHandle<Mesh>(mesh));
}

// ---- SkinnedMeshRenderer ----

SkinnedMeshRenderer* ResolveSkinned(MonoObject* self)
{
    return ResolveRequiredHandle<SkinnedMeshRenderer>(self);
}

MonoArray* SkinnedMeshRenderer_get_bones(MonoObject* self)
{
    SkinnedMeshRenderer* const renderer = ResolveSkinned(self);
    MonoClass* const transformClass = GetManagedClassForClassID(ClassIDs::Transform);
    // If the Transform class is missing, this returns null, the same result as a missing renderer.
    if (renderer == nullptr || transformClass == nullptr)
        return nullptr;
    // Copied first: twins made below may run managed code.
    const std::vector<PPtr<Transform>> bones = renderer->GetBones();
    // The length comes from the copied vector and is cast to int32_t, the managed array's index
    // type.
    MonoArray* const array = CreateManagedObjectArray(transformClass, static_cast<int32_t>(bones.size()));
    for (size_t i = 0; i < bones.size(); ++i)
        SetManagedArrayElement(array, static_cast<int32_t>(i), GetManagedTwin(bones[i].Get()));
    return array;
}

void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* bones)
{
    SkinnedMeshRenderer* const renderer = ResolveSkinned(self);
    if (renderer == nullptr)
        return;
    // A null array is logged and refused, keeping the current bones; an empty array is different
    // and sets zero bones.
    if (bones == nullptr) {
        VELTO_ERROR_OBJECT(renderer->GetInstanceID(), "SkinnedMeshRenderer.bones: the array is null; bones unchanged");
        return;
    }
    const int32_t count = GetManagedArrayLength(bones);
    // The elements are read straight from the array's storage, one object pointer each.
    MonoObject* const* const elements = static_cast<MonoObject* const*>(GetManagedArrayStart(bones, sizeof(MonoObject*)));
    std::vector<PPtr<Transform>> references(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        references[static_cast<size_t>(i)].SetInstanceID(InstanceIDOfManagedObject(elements[i]));
    renderer->SetBones(references);
}

MonoObject* SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
{
    SkinnedMeshRenderer* const renderer = ResolveSkinned(self);
    return renderer != nullptr ? GetManagedTwin(renderer->GetSharedMesh().Get()) : nullptr;
}

void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    if (SkinnedMeshRenderer* const renderer = ResolveSkinned(self))
        renderer->SetSharedMesh(ResolveManagedHandle<Mesh>(mesh));
}

int32_t SkinnedMeshRenderer_get_quality(MonoObject* self)
{
    SkinnedMeshRenderer* const renderer = ResolveSkinned(self);
    // A missing renderer reads as quality 0.
    return renderer != nullptr ? renderer->GetQuality() : 0;
}

void SkinnedMeshRenderer_set_quality(MonoObject* self, int32_t quality)
{
    SkinnedMeshRenderer* const renderer = ResolveSkinned(self);
    if (renderer == nullptr)
        return;
    // Only 0, 1, 2 and 4 are accepted; for example, 3 logs an error and leaves the current quality
    // in place.
    if (quality != 0 && quality != 1 && quality != 2 && quality != 4) {
        VELTO_ERROR_OBJECT(renderer->GetInstanceID(),
                           "SkinnedMeshRenderer.quality: %d is not 0, 1, 2 or 4; quality unchanged", quality);
        return;
    }
    renderer->SetQuality(quality);
}

ScriptingBool SkinnedMeshRenderer_get_updateWhenOffscreen(MonoObject* self)
{
    SkinnedMeshRenderer* const renderer = ResolveSkinned(self);
    // Same rule as get_enabled: a missing renderer reads as false.
    return renderer != nullptr && renderer->GetUpdateWhenOffscreen() ? 1 : 0;
}

void SkinnedMeshRenderer_set_updateWhenOffscreen(MonoObject* self, ScriptingBool update)
{
    if (SkinnedMeshRenderer* const renderer = ResolveSkinned(self))
        renderer->SetUpdateWhenOffscreen(update != 0);
}

// The managed side passes bounds by pointer, and the result is written into it in place; a missing
// renderer leaves *bounds as it was.
void SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, AABB* bounds)
{
    if (SkinnedMeshRenderer* const renderer = ResolveSkinned(self))
        renderer->GetLocalAABB(*bounds);
}

// bounds is dereferenced without a check, so the managed caller must always pass a valid struct.
void SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, const AABB* bounds)
{
    if (SkinnedMeshRenderer* const renderer = ResolveSkinned(self))
        renderer->SetLocalBounds(*bounds);
}

} // namespace

void RegisterRendererBindings()
{
    // A function-local static keeps the table alive for the program's lifetime; the MeshFilter and
    // SkinnedMeshRenderer calls share this one registration.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Renderer::get_enabled", &Renderer_get_enabled},
        {"VeltoEngine.Renderer::set_enabled", &Renderer_set_enabled},
        {"VeltoEngine.Renderer::get_material", &Renderer_get_material},
        {"VeltoEngine.Renderer::set_material", &Renderer_set_material},
        {"VeltoEngine.Renderer::get_materials", &Renderer_get_materials},
        {"VeltoEngine.MeshFilter::get_sharedMesh", &MeshFilter_get_sharedMesh},
        {"VeltoEngine.MeshFilter::set_sharedMesh", &MeshFilter_set_sharedMesh},
        {"VeltoEngine.SkinnedMeshRenderer::get_bones", &SkinnedMeshRenderer_get_bones},
        {"VeltoEngine.SkinnedMeshRenderer::set_bones", &SkinnedMeshRenderer_set_bones},
        {"VeltoEngine.SkinnedMeshRenderer::get_sharedMesh", &SkinnedMeshRenderer_get_sharedMesh},
        {"VeltoEngine.SkinnedMeshRenderer::set_sharedMesh", &SkinnedMeshRenderer_set_sharedMesh},
        {"VeltoEngine.SkinnedMeshRenderer::get_quality", &SkinnedMeshRenderer_get_quality},
        {"VeltoEngine.SkinnedMeshRenderer::set_quality", &SkinnedMeshRenderer_set_quality},
        {"VeltoEngine.SkinnedMeshRenderer::get_updateWhenOffscreen", &SkinnedMeshRenderer_get_updateWhenOffscreen},
        {"VeltoEngine.SkinnedMeshRenderer::set_updateWhenOffscreen", &SkinnedMeshRenderer_set_updateWhenOffscreen},
        {"VeltoEngine.SkinnedMeshRenderer::INTERNAL_get_localBounds", &SkinnedMeshRenderer_INTERNAL_get_localBounds},
        {"VeltoEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds", &SkinnedMeshRenderer_INTERNAL_set_localBounds},
    };
    // Registers the whole table in one call; RegisterStaticModules invokes this once at start-up.
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
