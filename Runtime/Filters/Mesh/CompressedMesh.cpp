/*
 * Packs a Mesh's positions, indices, texture coordinates, normals, tangents and bone weights into
 * packed channels and unpacks them again. Compress quantizes each channel: normals and tangents
 * keep x and y plus sign bits, and weights are stored as 31sts. Decompress checks every count
 * before allocating for it. Positions and indices are all or nothing: any mismatch returns false
 * before the mesh is touched. Each later channel that does not match is logged and dropped on its
 * own, while the rest of the mesh is kept.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velto {

namespace {

// Stored weights of one vertex add up to this.
constexpr uint32_t kWeightSum = 31;
// Counts past these are damaged data, not a mesh (and would allocate on their word).
constexpr uint32_t kMaxCompressedVertices = 1u << 20;
constexpr uint32_t kMaxCompressedIndices = 1u << 22;

// x and y of unit vectors, z recovered from them and its sign.
Vector3f DecodeUnitXY(float x, float y, bool positiveZ)
{
    // t is z squared for a unit vector; quantized x and y can push it below zero (x 0.8, y 0.7
    // gives t = -0.13), and then (x, y, 0) goes through SafeNormalize instead.
    const float t = 1.0f - x * x - y * y;
    Vector3f v(x, y, 0.0f);
    if (t >= 0.0f)
        v.z = std::sqrt(t);
    else
        v = SafeNormalize(v);
    if (!positiveZ)
        v.z = -v.z;
    return v;
}

// A weight in 31sts, truncated. Weights outside 0..1 (and not-a-number, as
// 0) are clamped first: the product of a damaged weight need not fit the
// integer.
uint32_t QuantizeWeight(float weight)
{
    const float clamped = weight > 0.0f ? std::min(weight, 1.0f) : 0.0f;
    // NaN fails weight > 0 and becomes 0; 0.6 gives 18.6, truncated to 18.
    return static_cast<uint32_t>(clamped * kWeightSum);
}

void ReportDropped(const Mesh& mesh, const char* part)
{
    VELTO_ERROR_OBJECT(mesh.GetInstanceID(), "Compressed mesh '%s': %s do not match their data; they are dropped",
        mesh.GetName(), part);
}

} // namespace

// ---- Packing ----

void CompressedMesh::Compress(Mesh& mesh, int level)
{
    // Levels outside 1..3 leave this object as it was; inside that range the level changes nothing
    // below.
    if (level < 1 || level > 3)
        return;
    const size_t n = mesh.m_Vertices.size();
    m_Vertices.PackFloats(std::span<const float>(reinterpret_cast<const float*>(mesh.m_Vertices.data()), 3 * n), kPositionBits, false);

    // The count comes from the index buffer's bytes over the index width; GetIndex widens each
    // index to 32 bits.
    const size_t indexCount = mesh.m_IndexBuffer.size() / static_cast<size_t>(mesh.GetIndexSize());
    std::vector<uint32_t> indices(indexCount);
    for (size_t i = 0; i < indexCount; ++i)
        indices[i] = mesh.GetIndex(i);
    m_Triangles.PackInts(std::span<const uint32_t>(indices));

    if (!mesh.m_UV.empty()) {
        // UV1 is appended after UV0 in the same channel, so 4n items on unpacking mean both sets
        // and 2n only UV0.
        std::vector<float> uv(reinterpret_cast<const float*>(mesh.m_UV.data()), reinterpret_cast<const float*>(mesh.m_UV.data()) + 2 * n);
        if (!mesh.m_UV1.empty())
            uv.insert(uv.end(), reinterpret_cast<const float*>(mesh.m_UV1.data()), reinterpret_cast<const float*>(mesh.m_UV1.data()) + 2 * n);
        m_UV.PackFloats(uv, kTexCoordBits, true);
    } else if (!mesh.m_UV1.empty()) {
        VELTO_ERROR_OBJECT(mesh.GetInstanceID(), "Mesh compression doesn't work on Meshes wich only have a UV1 channel "
                                                 "but no UV0 channel. UVs will be dropped.");
    }

    if (!mesh.m_Normals.empty()) {
        std::vector<float> xy(2 * n);
        std::vector<uint32_t> signs(n);
        for (size_t i = 0; i < n; ++i) {
            xy[2 * i] = mesh.m_Normals[i].x;
            xy[2 * i + 1] = mesh.m_Normals[i].y;
            // Only z's sign is kept: z of 0 or below is stored as 0 and decodes as negative.
            signs[i] = mesh.m_Normals[i].z > 0.0f ? 1 : 0;
        }
        m_Normals.PackFloats(xy, kNormalBits, false);
        m_NormalSigns.PackInts(std::span<const uint32_t>(signs));
    }
    if (!mesh.m_Tangents.empty()) {
        std::vector<float> xy(2 * n);
        std::vector<uint32_t> signs(2 * n);
        for (size_t i = 0; i < n; ++i) {
            const Vector4f& t = mesh.m_Tangents[i];
            xy[2 * i] = t.x;
            xy[2 * i + 1] = t.y;
            // Two bits per tangent, interleaved: z's sign, then w's sign.
            signs[2 * i] = t.z > 0.0f ? 1 : 0;
            signs[2 * i + 1] = t.w > 0.0f ? 1 : 0;
        }
        m_Tangents.PackFloats(xy, kTangentBits, false);
        m_TangentSigns.PackInts(std::span<const uint32_t>(signs));
    }
    if (!mesh.m_Skin.empty()) {
        std::vector<uint32_t> weights, bones;
        for (const BoneInfluence& influence : mesh.m_Skin) {
            // The index of the last nonzero weight, 0 if all are zero.
            const int last = influence.weight[3] != 0.0f ? 3 : influence.weight[2] != 0.0f ? 2 : influence.weight[1] != 0.0f ? 1 : 0;
            uint32_t sum = 0;
            int j = 0;
            // At most three weights are stored per vertex, and storing stops once their sum
            // reaches 31. For example, one bone of weight 1 stores 31 and stops.
            for (; j <= 2 && j <= last && sum <= kWeightSum - 1; ++j) {
                const uint32_t w = QuantizeWeight(influence.weight[j]);
                weights.push_back(w);
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[j]));
                sum += w;
            }
            // If the sum is short after fewer than three weights, the shortfall goes onto the last
            // one. For 0.6 and 0.4: 18 + 12 = 30, so 12 becomes 13. After three weights, only the
            // fourth bone index is stored, and its weight is implied as 31 - sum.
            if (sum <= kWeightSum - 1) {
                if (j <= 2)
                    weights.back() += kWeightSum - sum;
                else
                    bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
            }
        }
        m_Weights.PackInts(std::span<const uint32_t>(weights));
        m_BoneIndices.PackInts(std::span<const uint32_t>(bones));
    }
}

// ---- Unpacking ----

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    const uint32_t vertexItems = m_Vertices.m_NumItems;
    // The counts are checked before anything is allocated for them.
    if (vertexItems % 3 != 0 || vertexItems / 3 > kMaxCompressedVertices || m_Triangles.m_NumItems > kMaxCompressedIndices) {
        ReportDropped(mesh, "vertex and index counts");
        return false;
    }
    const size_t n = vertexItems / 3;
    std::vector<Vector3f> vertices(n);
    if (n != 0 && !m_Vertices.UnpackFloats(&vertices.data()->x, 0, -1)) {
        ReportDropped(mesh, "positions");
        return false;
    }

    const size_t indexSize = static_cast<size_t>(mesh.GetIndexSize());
    std::vector<uint32_t> indices(m_Triangles.m_NumItems);
    if (!indices.empty() && !m_Triangles.UnpackInts(indices.data())) {
        ReportDropped(mesh, "indices");
        return false;
    }
    // An index past the vertex count fails the whole call. The mesh is written only after this
    // loop.
    for (const uint32_t index : indices) {
        if (index >= n) {
            ReportDropped(mesh, "indices");
            return false;
        }
    }
    mesh.m_Vertices = std::move(vertices);
    // The width is the mesh's current index size; with 2 bytes, each index is cast to uint16_t.
    mesh.m_IndexBuffer.assign(indices.size() * indexSize, 0);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indexSize == 2) {
            const uint16_t narrow = static_cast<uint16_t>(indices[i]);
            std::memcpy(mesh.m_IndexBuffer.data() + 2 * i, &narrow, 2);
        } else {
            std::memcpy(mesh.m_IndexBuffer.data() + 4 * i, &indices[i], 4);
        }
    }

    mesh.m_UV.clear();
    mesh.m_UV1.clear();
    if (m_UV.m_NumItems != 0) {
        if (m_UV.m_NumItems != 2 * n && m_UV.m_NumItems != 4 * n) {
            ReportDropped(mesh, "texture coordinates");
        } else {
            std::vector<Vector2f> uv(n);
            if (!m_UV.UnpackFloats(&uv.data()->x, 0, static_cast<int>(2 * n))) {
                ReportDropped(mesh, "texture coordinates");
            } else {
                mesh.m_UV = std::move(uv);
                // If UV1 fails to unpack, it is left empty without a report, while UV0 is kept.
                if (m_UV.m_NumItems == 4 * n) {
                    std::vector<Vector2f> uv1(n);
                    if (m_UV.UnpackFloats(&uv1.data()->x, static_cast<int>(2 * n), static_cast<int>(2 * n)))
                        mesh.m_UV1 = std::move(uv1);
                }
            }
        }
    }
    if (m_BindPoses.m_NumItems != 0) {
        // The count is checked before anything is allocated for it.
        const uint32_t poseCount = m_BindPoses.m_NumItems / 16;
        std::vector<Matrix4x4f> poses;
        // A count that is not a whole number of matrices, or is too large, leaves poses empty, and
        // the empty case is reported below.
        if (m_BindPoses.m_NumItems % 16 == 0 && poseCount <= kMaxCompressedVertices)
            poses.resize(poseCount);
        if (poses.empty() || !m_BindPoses.UnpackFloats(poses.data()->GetPtr(), 0, -1))
            ReportDropped(mesh, "bind poses");
        else
            mesh.m_BindPose = std::move(poses);
    }
    // Each of these clears its own field first, so a dropped channel leaves that field empty
    // rather than stale.
    DecompressNormals(mesh, n);
    DecompressTangents(mesh, n);
    DecompressWeights(mesh, n);
    return true;
}

void CompressedMesh::DecompressNormals(Mesh& mesh, size_t n) const
{
    mesh.m_Normals.clear();
    if (m_Normals.m_NumItems == 0)
        return;
    std::vector<float> xy(2 * n);
    std::vector<uint32_t> signs(n);
    // The counts are compared with n before unpacking, so buffers sized from n are large enough.
    if (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n || !m_Normals.UnpackFloats(xy.data(), 0, -1) ||
        !m_NormalSigns.UnpackInts(signs.data())) {
        ReportDropped(mesh, "normals");
        return;
    }
    mesh.m_Normals.resize(n);
    for (size_t i = 0; i < n; ++i)
        mesh.m_Normals[i] = DecodeUnitXY(xy[2 * i], xy[2 * i + 1], signs[i] != 0);
}

void CompressedMesh::DecompressTangents(Mesh& mesh, size_t n) const
{
    mesh.m_Tangents.clear();
    if (m_Tangents.m_NumItems == 0)
        return;
    std::vector<float> xy(2 * n);
    std::vector<uint32_t> signs(2 * n);
    if (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n ||
        !m_Tangents.UnpackFloats(xy.data(), 0, -1) || !m_TangentSigns.UnpackInts(signs.data())) {
        ReportDropped(mesh, "tangents");
        return;
    }
    mesh.m_Tangents.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Vector3f v = DecodeUnitXY(xy[2 * i], xy[2 * i + 1], signs[2 * i] != 0);
        // w is +1 or -1 from the second sign bit.
        mesh.m_Tangents[i] = Vector4f(v.x, v.y, v.z, signs[2 * i + 1] != 0 ? 1.0f : -1.0f);
    }
}

void CompressedMesh::DecompressWeights(Mesh& mesh, size_t n) const
{
    mesh.m_Skin.clear();
    if (m_Weights.m_NumItems == 0)
        return;
    // No vertex holds more than four entries, which bounds both counts before allocation.
    if (m_Weights.m_NumItems > 4 * n || m_BoneIndices.m_NumItems > 4 * n) {
        ReportDropped(mesh, "bone weights");
        return;
    }
    std::vector<uint32_t> weights(m_Weights.m_NumItems), bones(m_BoneIndices.m_NumItems);
    if (!m_Weights.UnpackInts(weights.data()) || (!bones.empty() && !m_BoneIndices.UnpackInts(bones.data()))) {
        ReportDropped(mesh, "bone weights");
        return;
    }
    std::vector<BoneInfluence> skin(n);
    size_t vertex = 0, bone = 0;
    int slot = 0;
    uint32_t sum = 0;
    // The walk mirrors Compress. Each weight takes a bone index. A vertex ends when its running
    // sum reaches 31, or after its third weight, when a fourth bone takes the remainder. Vertices
    // past the data keep default influences.
    for (size_t i = 0; i < weights.size() && vertex < n; ++i) {
        if (bone >= bones.size()) {
            ReportDropped(mesh, "bone weights");
            return;
        }
        BoneInfluence& influence = skin[vertex];
        // A stored 13 becomes 13 / 31, about 0.419.
        influence.weight[slot] = static_cast<float>(weights[i]) / kWeightSum;
        influence.boneIndex[slot] = static_cast<int32_t>(bones[bone++]);
        sum += weights[i];
        // A sum above 30 means the vertex's stored weights are complete (18 then 13 reach 31).
        if (sum > kWeightSum - 1) {
            ++vertex;
            slot = 0;
            sum = 0;
        } else if (slot == 2) {
            if (bone >= bones.size()) {
                ReportDropped(mesh, "bone weights");
                return;
            }
            // After three weights summing to 30, the fourth weight is 1/31.
            influence.weight[3] = static_cast<float>(kWeightSum - sum) / kWeightSum;
            influence.boneIndex[3] = static_cast<int32_t>(bones[bone++]);
            ++vertex;
            slot = 0;
            sum = 0;
        } else {
            ++slot;
        }
    }
    mesh.m_Skin = std::move(skin);
}

} // namespace Velto
