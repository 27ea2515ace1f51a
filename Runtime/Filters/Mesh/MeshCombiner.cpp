/*
 * Joins one chosen submesh from each non-null input into the output mesh in two passes. Survey
 * checks the inputs, notes which vertex channels any of them has, totals vertices, collision
 * indices and bind poses, and picks the index form: strips stitched into one strip when every
 * chosen submesh is a strip, lists otherwise. CombineMeshes then clears and sizes the output,
 * copies each input's channels at a running vertex offset, rebases its indices, bone indices and
 * collision indices by that offset, and stores the indices as 16-bit values.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Velto {

namespace {

// 16-bit indices reach vertex 65535 at most, so 65536 vertices is the largest total that every
// index can address.
constexpr size_t kMaxCombinedVertices = 65536;

// What the survey of the inputs found.
struct CombineSurvey {
    // Each flag is set when any input has the channel; skinned needs both bone weights and bind
    // poses in the same input.
    bool normals = false, tangents = false, uv = false, uv1 = false, colors = false, skinned = false;
    size_t vertexTotal = 0, collisionTotal = 0, bindPoseTotal = 0;
    bool allStrips = true;
    // stripTotal includes the joining indices: strips of 5 and 4 indices give 5 + 3 + 4 = 12, the
    // 3 because 5 is odd.
    size_t stripTotal = 0, listTotal = 0;
    std::vector<std::vector<uint32_t>> convertedStrips;   // per valid input, strips turned into lists
};

// The submesh's indices at the mesh's own width.
std::vector<uint32_t> SubMeshIndices(const Mesh& mesh, const SubMesh& subMesh)
{
    // firstByte becomes an element index: firstByte 12 with 2-byte indices starts at index 6.
    std::vector<uint32_t> indices(subMesh.indexCount);
    const size_t first = subMesh.firstByte / static_cast<size_t>(mesh.GetIndexSize());
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        indices[i] = mesh.GetIndex(first + i);
    return indices;
}

// The upper-left 3x3 with each column divided by its length (scale removed).
Matrix3x3f ColumnNormalized(const Matrix4x4f& matrix)
{
    // Lets normals and tangents be turned without being scaled: a column (2, 0, 0) becomes (1, 0,
    // 0), and a zero-length column is left as it is rather than divided by zero.
    Matrix3x3f m = Matrix3x3f::FromMatrix4x4(matrix);
    for (int c = 0; c < 3; ++c) {
        const float length = std::sqrt(m.Get(0, c) * m.Get(0, c) + m.Get(1, c) * m.Get(1, c) + m.Get(2, c) * m.Get(2, c));
        if (length > 0.0f) {
            for (int r = 0; r < 3; ++r)
                m.Get(r, c) /= length;
        }
    }
    return m;
}

// Logs an error and answers false when the output is one of the inputs (the later Clear would wipe
// it while it is read) or a chosen submesh index is out of range. Each non-null input's index is
// checked in one loop or the other: the first checks them while every submesh seen is a strip, the
// second checks all of them once a list has turned up.
bool Survey(std::span<const CombineInstance> instances, const Mesh& output, CombineSurvey& s)
{
    for (const CombineInstance& in : instances) {
        if (in.mesh == nullptr)
            continue;
        const Mesh& mesh = *in.mesh;
        if (&mesh == &output) {
            VELTO_ERROR("Output mesh can't be the same as one of the input meshes!");
            return false;
        }
        s.normals |= !mesh.GetNormals().empty();
        s.tangents |= !mesh.GetTangents().empty();
        s.uv |= !mesh.GetUv().empty();
        s.uv1 |= !mesh.GetUv1().empty();
        s.colors |= !mesh.GetColors().empty();
        if (!mesh.GetBoneWeights().empty() && !mesh.GetBindPoses().empty()) {
            s.skinned = true;
            s.bindPoseTotal += mesh.GetBindPoses().size();
        }
        s.vertexTotal += mesh.GetVertices().size();
        s.collisionTotal += mesh.GetCollisionTriangles().size();
        if (s.allStrips) {
            if (in.subMeshIndex < 0 || in.subMeshIndex >= mesh.GetSubMeshCount()) {
                VELTO_ERROR("Submesh index out of range: %d!", in.subMeshIndex);
                return false;
            }
            const SubMesh& subMesh = mesh.GetSubMesh(in.subMeshIndex);
            if (!subMesh.isTriStrip) {
                s.allStrips = false;
            } else if (subMesh.indexCount > 0) {
                // Before appending to strips already counted, 2 joining indices are reserved, or 3
                // when the count so far is odd, matching the stitching in CombineMeshes.
                if (s.stripTotal > 0)
                    s.stripTotal += (s.stripTotal & 1) ? 3 : 2;
                s.stripTotal += subMesh.indexCount;
            }
        }
    }
    // With all strips nothing is converted and convertedStrips stays empty; CombineMeshes reads it
    // only in the list case.
    if (s.allStrips)
        return true;
    for (const CombineInstance& in : instances) {
        if (in.mesh == nullptr)
            continue;
        if (in.subMeshIndex < 0 || in.subMeshIndex >= in.mesh->GetSubMeshCount()) {
            VELTO_ERROR("Submesh index out of range!");
            return false;
        }
        const SubMesh& subMesh = in.mesh->GetSubMesh(in.subMeshIndex);
        std::vector<uint32_t> list;
        // A strip becomes a triangle list through GetTriangles; a list submesh keeps an empty
        // entry so entries stay aligned with the non-null inputs.
        if (subMesh.isTriStrip) {
            in.mesh->GetTriangles(list, in.subMeshIndex);
            s.listTotal += list.size();
        } else {
            s.listTotal += subMesh.indexCount;
        }
        s.convertedStrips.push_back(std::move(list));
    }
    return true;
}

// An empty out means no input has the channel, so nothing is written; a source with exactly count
// entries is copied, any other size (an input lacking the channel) gets count copies of fill.
template<class T>
void CopyOrFill(std::vector<T>& out, size_t offset, const std::vector<T>& source, size_t count, const T& fill)
{
    if (out.empty())
        return;
    if (source.size() == count)
        std::copy(source.begin(), source.end(), out.begin() + static_cast<ptrdiff_t>(offset));
    else
        std::fill_n(out.begin() + static_cast<ptrdiff_t>(offset), count, fill);
}

} // namespace

// When the survey fails or the total passes kMaxCombinedVertices it logs and returns before Clear,
// so the output keeps its contents and only its skin cache is cleared.
void CombineMeshes(std::span<const CombineInstance> instances, Mesh& output, bool mergeSubMeshes, bool useMatrices)
{
    output.ClearSkinCache();
    CombineSurvey s;
    if (!Survey(instances, output, s))
        return;
    if (s.vertexTotal > kMaxCombinedVertices) {
        VELTO_ERROR("Combined mesh would have %zu vertices, more than the %zu that 16-bit indices address; nothing "
                    "was combined",
            s.vertexTotal, kMaxCombinedVertices);
        return;
    }
    size_t validCount = 0;
    for (const CombineInstance& in : instances)
        validCount += in.mesh != nullptr ? 1 : 0;

    output.Clear();
    output.m_Use16BitIndices = 1;
    output.m_SubMeshes.assign(mergeSubMeshes ? 1 : validCount, SubMesh {});
    output.m_Vertices.resize(s.vertexTotal);
    output.m_CollisionTriangles.clear();
    output.m_CollisionTriangles.reserve(s.collisionTotal);
    const size_t indexTotal = s.allStrips ? s.stripTotal : s.listTotal;
    std::vector<uint16_t> indices;
    indices.reserve(indexTotal);
    if (s.normals)
        output.m_Normals.resize(s.vertexTotal);
    if (s.tangents)
        output.m_Tangents.resize(s.vertexTotal);
    if (s.uv)
        output.m_UV.resize(s.vertexTotal);
    if (s.uv1)
        output.m_UV1.resize(s.vertexTotal);
    if (s.colors)
        output.m_Colors.resize(s.vertexTotal);
    if (s.skinned)
        output.m_Skin.resize(s.vertexTotal);
    // Resized even when nothing is skinned; bindPoseTotal is then 0 and the bind poses end up
    // empty.
    output.m_BindPose.resize(s.bindPoseTotal);

    size_t vertexOffset = 0, bindPoseOffset = 0, inputIndex = 0;
    uint32_t collisionVertexCount = 0;
    for (const CombineInstance& in : instances) {
        if (in.mesh == nullptr)
            continue;
        const Mesh& mesh = *in.mesh;
        const size_t n = mesh.GetVertices().size();
        const uint32_t base = static_cast<uint32_t>(vertexOffset);

        // Vertex channels.
        if (useMatrices && n != 0)
            TransformPointArray(in.transform, mesh.GetVertices().data(), output.m_Vertices.data() + vertexOffset, static_cast<int>(n));
        else
            std::copy(mesh.GetVertices().begin(), mesh.GetVertices().end(), output.m_Vertices.begin() + static_cast<ptrdiff_t>(vertexOffset));
        const Matrix3x3f rotation = ColumnNormalized(in.transform);
        // Defaults are written first; with useMatrices, inputs whose normals or tangents match the
        // vertex count then have them overwritten with their rotated values.
        CopyOrFill(output.m_Normals, vertexOffset, mesh.GetNormals(), n, Vector3f(0.0f, 1.0f, 0.0f));
        CopyOrFill(output.m_Tangents, vertexOffset, mesh.GetTangents(), n, Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
        if (useMatrices) {
            if (mesh.GetNormals().size() == n) {
                for (size_t i = 0; i < n && !output.m_Normals.empty(); ++i)
                    output.m_Normals[vertexOffset + i] = rotation.MultiplyVector3(mesh.GetNormals()[i]);
            }
            if (mesh.GetTangents().size() == n) {
                for (size_t i = 0; i < n && !output.m_Tangents.empty(); ++i) {
                    const Vector4f& t = mesh.GetTangents()[i];
                    const Vector3f xyz = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    output.m_Tangents[vertexOffset + i] = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
                }
            }
        }
        CopyOrFill(output.m_UV, vertexOffset, mesh.GetUv(), n, Vector2f(0.0f, 0.0f));
        CopyOrFill(output.m_UV1, vertexOffset, mesh.GetUv1(), n, Vector2f(0.0f, 0.0f));
        CopyOrFill(output.m_Colors, vertexOffset, mesh.GetColors(), n, kOpaqueWhite32);
        if (s.skinned) {
            const bool hasSkin = mesh.GetBoneWeights().size() == n && !mesh.GetBindPoses().empty();
            for (size_t i = 0; i < n; ++i) {
                BoneInfluence influence {};
                if (hasSkin) {
                    influence = mesh.GetBoneWeights()[i];
                    // Bone indices are shifted past the bind poses of earlier skinned inputs:
                    // after one input with 3 bind poses, bone 1 of the next becomes 4.
                    for (int32_t& bone : influence.boneIndex)
                        bone += static_cast<int32_t>(bindPoseOffset);
                }
                output.m_Skin[vertexOffset + i] = influence;
            }
            if (hasSkin) {
                std::copy(mesh.GetBindPoses().begin(), mesh.GetBindPoses().end(),
                    output.m_BindPose.begin() + static_cast<ptrdiff_t>(bindPoseOffset));
                bindPoseOffset += mesh.GetBindPoses().size();
            }
        }

        // Indices.
        const SubMesh& source = mesh.GetSubMesh(in.subMeshIndex);
        const std::vector<uint32_t> own = SubMeshIndices(mesh, source);
        // In list form a strip submesh takes its converted list; otherwise the submesh's own
        // indices are used as they are.
        const std::vector<uint32_t>& added = (!s.allStrips && source.isTriStrip) ? s.convertedStrips[inputIndex] : own;
        // Joins strips through degenerate triangles: with 5 indices so far (odd), last, first,
        // first are pushed to reach 8, so the next strip starts at an even position and keeps its
        // winding; with 4, only last and first are pushed.
        if (s.allStrips && !indices.empty() && !added.empty()) {
            const uint16_t last = indices.back();
            const uint16_t first = static_cast<uint16_t>(added.front() + base);
            const bool odd = (indices.size() & 1) != 0;
            indices.push_back(last);
            indices.push_back(first);
            if (odd)
                indices.push_back(first);
        }
        if (!mergeSubMeshes) {
            SubMesh& record = output.m_SubMeshes[inputIndex];
            // Taken after the joining indices, so these fall outside every input's range; 2 bytes
            // per 16-bit index.
            record.firstByte = static_cast<uint32_t>(2 * indices.size());
            record.indexCount = static_cast<uint32_t>(added.size());
            record.isTriStrip = s.allStrips ? 1 : 0;
            // Strip triangles are counted on the indices before rebasing, which only shifts them
            // and keeps equal indices equal.
            record.triangleCount = s.allStrips ? static_cast<uint32_t>(CountStripTriangles32(added.data(), static_cast<int>(added.size())))
                                               : static_cast<uint32_t>(added.size() / 3);
            record.firstVertex = base;
            record.vertexCount = static_cast<uint32_t>(n);
        }
        for (const uint32_t index : added)
            indices.push_back(static_cast<uint16_t>(index + base));
        for (const uint32_t index : mesh.GetCollisionTriangles()) {
            output.m_CollisionTriangles.push_back(index + base);
            collisionVertexCount = std::max(collisionVertexCount, index + base + 1);
        }
        vertexOffset += n;
        ++inputIndex;
    }
    output.m_CollisionVertexCount = static_cast<int32_t>(collisionVertexCount);

    output.m_IndexBuffer.resize(2 * indices.size());
    if (!indices.empty())
        std::memcpy(output.m_IndexBuffer.data(), indices.data(), 2 * indices.size());
    if (mergeSubMeshes) {
        SubMesh& merged = output.m_SubMeshes[0];
        merged.firstByte = 0;
        merged.indexCount = static_cast<uint32_t>(indices.size());
        merged.isTriStrip = s.allStrips ? 1 : 0;
        merged.triangleCount = s.allStrips ? static_cast<uint32_t>(CountStripTriangles16(indices.data(), static_cast<int>(indices.size())))
                                           : static_cast<uint32_t>(indices.size() / 3);
        merged.firstVertex = 0;
        merged.vertexCount = static_cast<uint32_t>(s.vertexTotal);
    }
    // The contents changed, so the skin cache is cleared again, the channels marked dirty and the
    // bounds recomputed from the new vertices.
    output.ClearSkinCache();
    output.SetChannelsDirty(true, true);
    output.RecalculateBounds();
}

} // namespace Velto
