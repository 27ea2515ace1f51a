// Internal calls of VeltoEngine.Mesh: creating meshes, copying vertex
// channels, triangle lists, bounds, skinning data and bind poses between
// managed arrays and the engine's mesh, and the mesh operations. Range and
// size errors are the mesh's own: logged, the mesh unchanged.
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Color.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Velto {

namespace {

// Every Mesh call resolves its handle here; a null result makes setters do nothing and getters
// return null or 0.
Mesh* ResolveMesh(MonoObject* self)
{
    return ResolveRequiredHandle<Mesh>(self);
}

// Element classes of the channel arrays.
MonoClass* Vector2Class() { return CommonClasses()->vector2; }
// These are passed as template arguments to GetChannel so that each created array gets its element
// class.
MonoClass* Vector3Class() { return CommonClasses()->vector3; }
MonoClass* Vector4Class() { return CommonClasses()->vector4; }
MonoClass* BoneWeightClass() { return CommonClasses()->boneWeight; }
MonoClass* Matrix4x4Class() { return CommonClasses()->matrix4x4; }

// A managed array of a channel: as long as the vertex count (the bind poses
// have their own count), empty when the mesh lacks the channel.
template<class T, const std::vector<T>& (Mesh::*kGet)() const, MonoClass* (*kElementClass)()>
MonoArray* GetChannel(MonoObject* self)
{
    // An unresolved mesh yields a null array, not an empty one.
    Mesh* const mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return nullptr;
    const std::vector<T>& channel = (mesh->*kGet)();
    // An empty channel passes a null pointer rather than data() of an empty vector; the array then
    // has length 0.
    return CreateManagedArrayFromBuffer(channel.empty() ? nullptr : channel.data(),
                                        static_cast<int32_t>(channel.size()), kElementClass());
}

// A channel from a managed array; a null array counts as empty (which
// clears an optional channel) unless kNullRaises.
template<class T, bool (Mesh::*kSet)(const T*, int), bool kNullRaises = false>
void SetChannel(MonoObject* self, MonoArray* values)
{
    // kNullRaises is tested before the mesh is resolved, so a null array raises even when the mesh
    // handle does not resolve; only vertices and tangents set it.
    if (kNullRaises && values == nullptr) {
        RaiseNullException();
        return;
    }
    Mesh* const mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return;
    // A null array gives count 0, and first stays null.
    const int32_t count = GetManagedArrayLengthOrZero(values);
    // The array start is read with sizeof(T) as the element size, so the managed element layout
    // must match T.
    const T* const first = count > 0 ? static_cast<const T*>(GetManagedArrayStart(values, sizeof(T))) : nullptr;
    (mesh->*kSet)(first, count);
}

// Indices go out as a System.Int32 array built from the uint32 buffer, with null data when empty.
MonoArray* IndicesToManaged(const std::vector<uint32_t>& indices)
{
    return CreateManagedArrayFromBuffer(indices.empty() ? nullptr : indices.data(),
                                        static_cast<int32_t>(indices.size()), CommonClasses()->systemInt32);
}

// outCount is always written, including 0 for a null array, in which case the pointer is null.
const int32_t* ManagedIndices(MonoArray* indices, int32_t& outCount)
{
    outCount = GetManagedArrayLengthOrZero(indices);
    return outCount > 0 ? static_cast<const int32_t*>(GetManagedArrayStart(indices, sizeof(int32_t))) : nullptr;
}

// ---- Creation and operations ----

void Mesh_Internal_Create(MonoObject* managed)
{
    // Order matters here: defaults are set, then the managed object is bound, then the mesh is
    // activated as instantiated.
    Mesh* const mesh = CreateObjectOfClass<Mesh>();
    mesh->ResetToDefaults();
    BindManagedTwin(managed, mesh);
    mesh->ActivateAfterLoad(kActivateInstantiated);
}

template<void (Mesh::*kOperation)()>
void MeshOperation(MonoObject* self)
{
    // Shared by Clear, RecalculateBounds, RecalculateNormals and Optimize; nothing runs on an
    // unresolved mesh.
    if (Mesh* const mesh = ResolveMesh(self))
        (mesh->*kOperation)();
}

// ---- Bounds and colours ----

void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* bounds)
{
    // The caller's AABB is written only when the mesh resolves; otherwise it keeps its prior
    // contents.
    if (Mesh* const mesh = ResolveMesh(self))
        *bounds = mesh->GetBounds();
}

void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* bounds)
{
    if (Mesh* const mesh = ResolveMesh(self))
        mesh->SetBounds(*bounds);
}

MonoArray* Mesh_get_colors(MonoObject* self)
{
    Mesh* const mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return nullptr;
    // The mesh stores 32-bit colours; each is widened to a float colour one at a time, sized from
    // the mesh's own count.
    std::vector<ColorRGBAf> colors;
    colors.reserve(mesh->GetColors().size());
    for (const ColorRGBA32& color : mesh->GetColors())
        colors.push_back(ConvertColor32ToColor(color));
    return CreateManagedArrayFromBuffer(colors.empty() ? nullptr : colors.data(), static_cast<int32_t>(colors.size()),
                                        CommonClasses()->color);
}

void Mesh_set_colors(MonoObject* self, MonoArray* values)
{
    Mesh* const mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return;
    const int32_t count = GetManagedArrayLengthOrZero(values);
    // Each float colour is narrowed to 32 bits before SetColors; a null or empty array passes null
    // with count 0.
    std::vector<ColorRGBA32> colors;
    colors.reserve(static_cast<size_t>(count));
    const auto* first = count > 0 ? static_cast<const ColorRGBAf*>(GetManagedArrayStart(values, sizeof(ColorRGBAf)))
                                   : nullptr;
    for (int32_t i = 0; i < count; ++i)
        colors.push_back(ConvertColorToColor32(first[i]));
    mesh->SetColors(colors.empty() ? nullptr : colors.data(), count);
}

// ---- Indices ----

MonoArray* Mesh_get_triangles(MonoObject* self)
{
    Mesh* const mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return nullptr;
    std::vector<uint32_t> indices;
    // GetAllTriangles gathers the indices of every submesh into one list.
    mesh->GetAllTriangles(indices);
    return IndicesToManaged(indices);
}

template<void (Mesh::*kGet)(std::vector<uint32_t>&, int) const>
MonoArray* GetSubMeshIndices(MonoObject* self, int32_t subMesh)
{
    // kGet selects GetTriangles or GetTriangleStrip for the given submesh; the index range is left
    // to the mesh.
    Mesh* const mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return nullptr;
    std::vector<uint32_t> indices;
    (mesh->*kGet)(indices, subMesh);
    return IndicesToManaged(indices);
}

void Mesh_set_triangles(MonoObject* self, MonoArray* triangles)
{
    Mesh* mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return;
    // The mesh is first cut to one submesh, then resolved again, so the indices are set only if
    // the handle still resolves after SetSubMeshCount.
    mesh->SetSubMeshCount(1);
    if ((mesh = ResolveMesh(self)) == nullptr)
        return;
    int32_t count = 0;
    const int32_t* const indices = ManagedIndices(triangles, count);
    // All indices go into submesh 0 as a triangle list, since the strip flag is false.
    mesh->SetTrianglesOrStrip(indices, count, 0, false);
}

template<bool kStrip>
void SetSubMeshIndices(MonoObject* self, MonoArray* triangles, int32_t subMesh)
{
    Mesh* const mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return;
    int32_t count = 0;
    const int32_t* const indices = ManagedIndices(triangles, count);
    // kStrip is false for SetTriangles and true for SetTriangleStrip.
    mesh->SetTrianglesOrStrip(indices, count, subMesh, kStrip);
}

void Mesh_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* triangles, ScriptingBool strip,
                                                    int32_t subMesh)
{
    Mesh* const mesh = ResolveMesh(self);
    if (mesh == nullptr)
        return;
    int32_t count = 0;
    const int32_t* const indices = ManagedIndices(triangles, count);
    // Unlike the other index setters, this one calls SetIndicesForSubMesh, with kMeshIndicesStrip
    // or 0 as the flag.
    mesh->SetIndicesForSubMesh(indices, count, subMesh, strip != 0 ? kMeshIndicesStrip : 0u);
}

int32_t Mesh_get_vertexCount(MonoObject* self)
{
    Mesh* const mesh = ResolveMesh(self);
    // An unresolved mesh reports 0 vertices.
    return mesh != nullptr ? mesh->GetVertexCount() : 0;
}

int32_t Mesh_get_subMeshCount(MonoObject* self)
{
    Mesh* const mesh = ResolveMesh(self);
    // An unresolved mesh reports 0 submeshes.
    return mesh != nullptr ? mesh->GetSubMeshCount() : 0;
}

// A negative count is refused by the mesh (logged, unchanged).
void Mesh_set_subMeshCount(MonoObject* self, int32_t count)
{
    if (Mesh* const mesh = ResolveMesh(self))
        mesh->SetSubMeshCount(count);
}

// ---- Combining ----

// VeltoEngine.CombineInstance as it lies in a managed array.
struct ManagedCombineInstance {
    // A handle that is resolved separately for each element.
    MonoObject* mesh;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
// The matrix must start straight after the pointer and the int; on a 64-bit build that is byte 12
// (8 + 4), with no padding.
static_assert(offsetof(ManagedCombineInstance, transform) == sizeof(void*) + sizeof(int32_t),
              "the managed struct lays its fields out one after the other");

void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, ScriptingBool mergeSubMeshes, ScriptingBool useMatrices)
{
    // The array is converted before self is resolved, so an unresolved self still walks every
    // element before nothing is combined.
    const int32_t count = GetManagedArrayLengthOrZero(combine);
    std::vector<CombineInstance> instances(static_cast<size_t>(count));
    const auto* first = count > 0 ? static_cast<const ManagedCombineInstance*>(
                                        GetManagedArrayStart(combine, sizeof(ManagedCombineInstance)))
                                  : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // Source mesh handles go through ResolveManagedHandle, so an unresolved one does not raise
        // here.
        instances[static_cast<size_t>(i)].mesh = ResolveManagedHandle<Mesh>(first[i].mesh);
        instances[static_cast<size_t>(i)].subMeshIndex = first[i].subMeshIndex;
        instances[static_cast<size_t>(i)].transform = first[i].transform;
    }
    // The combined result is written into self only when it resolves.
    if (Mesh* const mesh = ResolveMesh(self))
        CombineMeshes(instances, *mesh, mergeSubMeshes != 0, useMatrices != 0);
}

} // namespace

void RegisterMeshBindings()
{
    // The uv2 entries map to GetUv1 and SetUv1; Clear and the recalculation entries share
    // MeshOperation, and the strip entries share the submesh templates.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Mesh::Internal_Create", &Mesh_Internal_Create},
        {"VeltoEngine.Mesh::INTERNAL_CALL_Clear", &MeshOperation<&Mesh::Clear>},
        {"VeltoEngine.Mesh::get_vertices", &GetChannel<Vector3f, &Mesh::GetVertices, &Vector3Class>},
        {"VeltoEngine.Mesh::set_vertices", &SetChannel<Vector3f, &Mesh::SetVertices, true>},
        {"VeltoEngine.Mesh::get_normals", &GetChannel<Vector3f, &Mesh::GetNormals, &Vector3Class>},
        {"VeltoEngine.Mesh::set_normals", &SetChannel<Vector3f, &Mesh::SetNormals>},
        {"VeltoEngine.Mesh::get_tangents", &GetChannel<Vector4f, &Mesh::GetTangents, &Vector4Class>},
        {"VeltoEngine.Mesh::set_tangents", &SetChannel<Vector4f, &Mesh::SetTangents, true>},
        {"VeltoEngine.Mesh::get_uv", &GetChannel<Vector2f, &Mesh::GetUv, &Vector2Class>},
        {"VeltoEngine.Mesh::set_uv", &SetChannel<Vector2f, &Mesh::SetUv>},
        {"VeltoEngine.Mesh::get_uv2", &GetChannel<Vector2f, &Mesh::GetUv1, &Vector2Class>},
        {"VeltoEngine.Mesh::set_uv2", &SetChannel<Vector2f, &Mesh::SetUv1>},
        {"VeltoEngine.Mesh::INTERNAL_get_bounds", &Mesh_INTERNAL_get_bounds},
        {"VeltoEngine.Mesh::INTERNAL_set_bounds", &Mesh_INTERNAL_set_bounds},
        {"VeltoEngine.Mesh::get_colors", &Mesh_get_colors},
        {"VeltoEngine.Mesh::set_colors", &Mesh_set_colors},
        {"VeltoEngine.Mesh::INTERNAL_CALL_RecalculateBounds", &MeshOperation<&Mesh::RecalculateBounds>},
        {"VeltoEngine.Mesh::INTERNAL_CALL_RecalculateNormals", &MeshOperation<&Mesh::RecalculateNormals>},
        {"VeltoEngine.Mesh::INTERNAL_CALL_Optimize", &MeshOperation<&Mesh::Optimize>},
        {"VeltoEngine.Mesh::get_triangles", &Mesh_get_triangles},
        {"VeltoEngine.Mesh::set_triangles", &Mesh_set_triangles},
        {"VeltoEngine.Mesh::GetTriangles", &GetSubMeshIndices<&Mesh::GetTriangles>},
        {"VeltoEngine.Mesh::SetTriangles", &SetSubMeshIndices<false>},
        {"VeltoEngine.Mesh::SetTrianglesDontRebuildCollisionTriangles", &Mesh_SetTrianglesDontRebuildCollisionTriangles},
        {"VeltoEngine.Mesh::get_vertexCount", &Mesh_get_vertexCount},
        {"VeltoEngine.Mesh::get_subMeshCount", &Mesh_get_subMeshCount},
        {"VeltoEngine.Mesh::set_subMeshCount", &Mesh_set_subMeshCount},
        {"VeltoEngine.Mesh::SetTriangleStrip", &SetSubMeshIndices<true>},
        {"VeltoEngine.Mesh::GetTriangleStrip", &GetSubMeshIndices<&Mesh::GetTriangleStrip>},
        {"VeltoEngine.Mesh::CombineMeshes", &Mesh_CombineMeshes},
        {"VeltoEngine.Mesh::get_boneWeights", &GetChannel<BoneInfluence, &Mesh::GetBoneWeights, &BoneWeightClass>},
        {"VeltoEngine.Mesh::set_boneWeights", &SetChannel<BoneInfluence, &Mesh::SetBoneWeights>},
        {"VeltoEngine.Mesh::get_bindposes", &GetChannel<Matrix4x4f, &Mesh::GetBindPoses, &Matrix4x4Class>},
        {"VeltoEngine.Mesh::set_bindposes", &SetChannel<Matrix4x4f, &Mesh::SetBindPoses>},
    };
    // All 34 Mesh entries are registered in one call.
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
