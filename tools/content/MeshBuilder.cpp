// Meshes: the scene's skinned cylinders and mesh files, and the built-in primitives.
#include "BundleBuildParts.h"

#include "MeshSource.h"
#include "PrimitiveMeshes.h"

#include "Runtime/Filters/Mesh/LodMesh.h"

namespace Velto {
namespace BundleBuild {

// One mesh per skinned-mesh line, in line order, built as a cylinder from the line's radius,
// height, segment count and bones.
std::vector<Mesh*> MakeSkinnedMeshes(const SceneSource& scene, BuiltObjects& built)
{
    std::vector<Mesh*> meshes;
    for (const SceneSkinnedMeshSource& source : scene.skinnedMeshes) {
        Mesh* const mesh = built.Create<Mesh>(ClassIDs::Mesh);
        mesh->SetName(source.name.c_str());
        BuildSkinnedCylinder(*mesh, source.radius, source.height, source.segments, source.bones);
        meshes.push_back(mesh);
    }
    return meshes;
}

// Each mesh file is resolved against the scene and loaded. Every loader error is prefixed with the
// scene location and the mesh name. A failed file is skipped while the rest are still built, so
// outMeshes then holds fewer entries than scene.meshFiles and the result is false.
bool MakeFileMeshes(const SceneSource& scene, BuiltObjects& built, std::vector<Mesh*>& outMeshes,
                    std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneMeshFileSource& source : scene.meshFiles) {
        MeshSource geometry;
        std::vector<std::string> errors;
        if (!LoadMeshSource(ResolveSceneFile(scene, source.line, source.file), geometry, errors)) {
            for (const std::string& error : errors)
                outErrors.push_back(SceneLocation(scene, source.line) + ": mesh " + QuotedWord(source.name) + ": " +
                                    error);
            ok = false;
            continue;
        }
        Mesh* const mesh = built.Create<Mesh>(ClassIDs::Mesh);
        mesh->SetName(source.name.c_str());
        BuildMeshFromSource(geometry, *mesh);
        outMeshes.push_back(mesh);
    }
    return ok;
}

// Builds the nine built-in primitives. outMeshes maps each name to its mesh, and outIDs pairs each
// mesh with its fixed local ID for writing. The "New-" entries reuse the shapes of the older ones
// but become separate meshes with their own IDs.
void MakeBuiltinMeshes(BuiltObjects& built, BuiltinMeshes& outMeshes, std::vector<std::pair<Mesh*, int32_t>>& outIDs)
{
    static constexpr struct {
        int32_t localID;
        const char* name;
        PrimitiveShape shape;
    } kMeshes[] = {
        {10200, "Sphere", PrimitiveShape::Sphere},
        {10202, "Cube", PrimitiveShape::Cube},
        {10203, "Cylinder", PrimitiveShape::Cylinder},
        {10204, "Plane", PrimitiveShape::Plane},
        {10205, "Capsule", PrimitiveShape::Capsule},
        {10206, "New-Cylinder", PrimitiveShape::Cylinder},
        {10207, "New-Sphere", PrimitiveShape::Sphere},
        {10208, "New-Capsule", PrimitiveShape::Capsule},
        {10209, "New-Plane", PrimitiveShape::Plane},
    };
    for (const auto& entry : kMeshes) {
        Mesh* mesh = built.Create<Mesh>(ClassIDs::Mesh);
        mesh->SetName(entry.name);
        BuildPrimitiveMesh(entry.shape, *mesh);
        // The names are all distinct, so emplace adds every mesh.
        outMeshes.emplace(entry.name, mesh);
        outIDs.emplace_back(mesh, entry.localID);
    }
}

} // namespace BundleBuild
} // namespace Velto
