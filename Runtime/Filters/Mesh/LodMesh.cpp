/*
 * Implements Mesh: serialized and compressed arrays, per-vertex channel setters, an index buffer
 * of 16- or 32-bit indices split into submeshes by byte offset, bounds, skinning caches, collision
 * cooking and the device vertex buffer. The channel setters keep each channel empty or the length
 * of the vertex array. Edits end in SetChannelsDirty, which ORs in vertex or index dirtiness and
 * messages every object user. GetUpdatedVBO later re-uploads only the dirty sides and any channels
 * the VBO lacks. After a read, ValidateAfterRead drops inconsistent parts with an error, so later
 * code sees indices within the vertices and submeshes within the index buffer.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/MeshCollisionCooking.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Filters/Mesh/VertexUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Mesh, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Mesh)

namespace {

// Min/max box of the points, as centre and extent; the zero box for none.
template<class IndexFunction>
AABB BoundsOf(const std::vector<Vector3f>& vertices, size_t count, IndexFunction indexAt)
{
    if (count == 0)
        return AABB {};
    // Starting at +infinity and -infinity lets the first valid point set both corners.
    Vector3f minimum(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::infinity());
    Vector3f maximum = -minimum;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = indexAt(i);
        // Indices past the vertex array are skipped, not clamped.
        if (index >= vertices.size())
            continue;
        const Vector3f& v = vertices[index];
        minimum = Vector3f(std::min(minimum.x, v.x), std::min(minimum.y, v.y), std::min(minimum.z, v.z));
        maximum = Vector3f(std::max(maximum.x, v.x), std::max(maximum.y, v.y), std::max(maximum.z, v.z));
    }
    // The box is still inverted only when every index was skipped, which also gives the default
    // box.
    if (minimum.x > maximum.x)
        return AABB {};
    // The centre is the midpoint and the extent is the half size. E.g. min (0,0,0) and max (2,4,6)
    // give centre (1,2,3) and extent (1,2,3).
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// Resizes a non-empty channel to count, filling with value.
template<class T>
void ResizeChannel(std::vector<T>& channel, size_t count, const T& fill)
{
    // Resizing never creates an absent channel; an empty one stays empty.
    if (!channel.empty())
        channel.resize(count, fill);
}

template<class T>
void ResizeChannelWithLast(std::vector<T>& channel, size_t count)
{
    // Growing repeats the last element; shrinking drops the tail. The fill value is a temporary
    // copy, so it does not refer into the storage that resize may reallocate.
    if (!channel.empty())
        channel.resize(count, T(channel.back()));
}

} // namespace

// The VBO is made by the first GetUpdatedVBO, on the main thread: meshes
// read from files are constructed on the loading thread.
Mesh::Mesh(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // A new mesh has one empty submesh.
    m_SubMeshes.resize(1);
}

Mesh::~Mesh()
{
    SendToUsers(kOnDidModifyMeshDelete);
    m_ObjectUsers.clear();
    // Users are messaged while the mesh is still whole. The intermediate list is moved out before
    // OnMeshDeleted runs, so a user removing itself during the call does not alter the vector
    // being looped.
    const std::vector<MeshIntermediateUser*> intermediate = std::move(m_IntermediateUsers);
    m_IntermediateUsers.clear();
    for (MeshIntermediateUser* user : intermediate)
        user->OnMeshDeleted();
    ReleasePhysicsMeshes();
    // The VBO is deleted only through a created device; the pointer is cleared either way.
    if (m_VBO != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
}

// ---- Serialization ----

// One array of the mesh. While the reader is in resource-image mode the
// array is given by "ri_size" and "ri_offset" instead: the image's bytes are
// looked up, the mode is cleared and the array is left as it was.
template<class TransferFunction, class T>
void TransferMeshArray(TransferFunction& transfer, std::vector<T>& array, const char* name)
{
    // Only a reader checks for a resource image; a writer always writes the array itself.
    if constexpr (TransferFunction::kIsReading) {
        if (transfer.HasSelectedResourceImage()) {
            uint32_t size = 0;
            transfer.ReadResourceImageArray(size);
            return;
        }
    }
    transfer.Transfer(array, name);
}

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Use16BitIndices, "m_Use16BitIndices");
    TransferMeshArray(transfer, m_SubMeshes, "m_SubMeshes");
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Align();

    // A compressed mesh writes empty arrays (except the bind poses) and
    // ignores the arrays of a file; its data is in "m_CompressedMesh".
    const bool compressed = m_MeshCompression != 0;
    // The local arrays keep the same field names and order as the uncompressed branch, so the
    // stream layout does not depend on compression. What a reader puts into them is discarded with
    // them.
    if (compressed) {
        std::vector<uint8_t> indexBuffer;
        std::vector<Vector3f> vertices, normals;
        std::vector<BoneInfluence> skin;
        std::vector<Vector2f> uv, uv1;
        std::vector<Vector4f> tangents;
        TransferMeshArray(transfer, indexBuffer, "m_IndexBuffer");
        TransferMeshArray(transfer, vertices, "m_Vertices");
        TransferMeshArray(transfer, skin, "m_Skin");
        TransferMeshArray(transfer, m_BindPose, "m_BindPose");
        TransferMeshArray(transfer, uv, "m_UV");
        TransferMeshArray(transfer, uv1, "m_UV1");
        TransferMeshArray(transfer, tangents, "m_Tangents");
        TransferMeshArray(transfer, normals, "m_Normals");
    } else {
        TransferMeshArray(transfer, m_IndexBuffer, "m_IndexBuffer");
        TransferMeshArray(transfer, m_Vertices, "m_Vertices");
        TransferMeshArray(transfer, m_Skin, "m_Skin");
        TransferMeshArray(transfer, m_BindPose, "m_BindPose");
        TransferMeshArray(transfer, m_UV, "m_UV");
        TransferMeshArray(transfer, m_UV1, "m_UV1");
        TransferMeshArray(transfer, m_Tangents, "m_Tangents");
        TransferMeshArray(transfer, m_Normals, "m_Normals");
    }
    transfer.Align();

    // Order matters. When writing, Compress packs the live arrays before the transfer. When
    // reading, Decompress runs after it and fills the arrays the compressed branch skipped.
    CompressedMesh compressedMesh;
    if constexpr (TransferFunction::kIsWriting) {
        if (compressed)
            compressedMesh.Compress(*this, m_MeshCompression);
    }
    transfer.Transfer(compressedMesh, "m_CompressedMesh");
    if constexpr (TransferFunction::kIsReading) {
        if (compressed)
            compressedMesh.Decompress(*this);
    }

    // Every field from here on is transferred the same way for both forms.
    transfer.Transfer(m_LocalAABB, "m_LocalAABB");
    TransferMeshArray(transfer, m_Colors, "m_Colors");
    TransferMeshArray(transfer, m_CollisionTriangles, "m_CollisionTriangles");
    transfer.Transfer(m_CollisionVertexCount, "m_CollisionVertexCount");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
    // Validation runs after every field, including decompressed data, so it checks both forms.
    if constexpr (TransferFunction::kIsReading)
        ValidateAfterRead();
}

void Mesh::ValidateAfterRead()
{
    const int id = GetInstanceID();
    const size_t vertexCount = m_Vertices.size();
    // A channel must be empty or hold exactly one entry per vertex. Any other length clears it
    // rather than trimming it, e.g. 10 normals for 12 vertices leave no normals.
    auto checkChannel = [&](auto& channel, const char* name) {
        if (!channel.empty() && channel.size() != vertexCount) {
            VELTO_ERROR_OBJECT(id, "Mesh '%s': %s has %zu entries for %zu vertices; the channel is dropped", GetName(),
                name, channel.size(), vertexCount);
            channel.clear();
        }
    };
    checkChannel(m_Normals, "m_Normals");
    checkChannel(m_Tangents, "m_Tangents");
    checkChannel(m_UV, "m_UV");
    checkChannel(m_UV1, "m_UV1");
    checkChannel(m_Colors, "m_Colors");
    checkChannel(m_Skin, "m_Skin");

    const size_t indexSize = static_cast<size_t>(GetIndexSize());
    // A byte count that is not a multiple of the index size cannot be split into indices, e.g. 7
    // bytes of 16-bit indices. Clearing the buffer makes every submesh fail the range check below.
    if (m_IndexBuffer.size() % indexSize != 0) {
        VELTO_ERROR_OBJECT(id, "Mesh '%s': index buffer of %zu bytes is not whole indices; the geometry is dropped",
            GetName(), m_IndexBuffer.size());
        m_IndexBuffer.clear();
    }
    bool indicesBad = false;
    // The loop stops at the first index at or past the vertex count; a single such index drops the
    // whole buffer.
    for (size_t i = 0, n = m_IndexBuffer.size() / indexSize; i < n && !indicesBad; ++i)
        indicesBad = GetIndex(i) >= vertexCount;
    if (indicesBad) {
        VELTO_ERROR_OBJECT(id, "Mesh '%s': indices reference vertices past the %zu it has; the indices are dropped",
            GetName(), vertexCount);
        m_IndexBuffer.clear();
    }
    for (size_t s = 0; s < m_SubMeshes.size(); ++s) {
        SubMesh& subMesh = m_SubMeshes[s];
        // The end is computed in 64 bits so that firstByte + indexCount * size cannot wrap past
        // the size check.
        const uint64_t end = uint64_t {subMesh.firstByte} + uint64_t {subMesh.indexCount} * indexSize;
        if (subMesh.firstByte % indexSize != 0 || end > m_IndexBuffer.size()) {
            VELTO_ERROR_OBJECT(id, "Mesh '%s': submesh %zu lies outside the index buffer; it is emptied", GetName(), s);
            // The submesh is reset to an empty one placed at the buffer's end, so its range is
            // valid and zero-length.
            subMesh = SubMesh {};
            subMesh.firstByte = static_cast<uint32_t>(m_IndexBuffer.size());
        }
    }
    bool skinBad = false;
    // Every bone index of every vertex must name an existing bind pose; one bad index drops all
    // weights.
    for (size_t i = 0; i < m_Skin.size() && !skinBad; ++i) {
        for (const int32_t bone : m_Skin[i].boneIndex)
            skinBad |= bone < 0 || static_cast<size_t>(bone) >= m_BindPose.size();
    }
    if (skinBad) {
        VELTO_ERROR_OBJECT(id, "Mesh '%s': bone indices do not match its %zu bind poses; the bone weights are dropped",
            GetName(), m_BindPose.size());
        m_Skin.clear();
    }
    // Bad collision data is rebuilt from the submeshes, whose indices were validated above,
    // instead of being left empty.
    bool collisionBad = m_CollisionVertexCount < 0 || static_cast<size_t>(m_CollisionVertexCount) > vertexCount;
    for (size_t i = 0; i < m_CollisionTriangles.size() && !collisionBad; ++i)
        collisionBad = m_CollisionTriangles[i] >= vertexCount;
    if (collisionBad) {
        VELTO_ERROR_OBJECT(id, "Mesh '%s': collision triangles out of range; they are rebuilt", GetName());
        m_CollisionTriangles.clear();
        m_CollisionVertexCount = 0;
        RebuildCollisionTriangles();
    }
    // Both sides are marked dirty so the next GetUpdatedVBO uploads everything that was read.
    m_VerticesDirty = m_IndicesDirty = true;
}

void Mesh::AfterDataRead()
{
    const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    // The precook flags cook with the identity matrix and options 1, so no scaling branch runs. An
    // early rejection in CookCollisionMesh leaves the stream untouched.
    if (m_MeshUsageFlags & kMeshUsagePrecookTriangles)
        CookCollisionMesh(false, identity, 1, m_CookedTriangles);
    if (m_MeshUsageFlags & kMeshUsagePrecookConvex)
        CookCollisionMesh(true, identity, 1, m_CookedConvex);
}

void Mesh::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    ClearSkinCache();
    const bool hasShared = m_SharedConvexMesh != nullptr || m_SharedTriangleMesh != nullptr ||
                           !m_CookedConvex.empty() || !m_CookedTriangles.empty();
    // Without bit 1 of loadMode, any existing shared or cooked collision data is marked dirty.
    if (hasShared && !(loadMode & 1))
        m_CollisionDirty = true;
    // With bit 2, each cooked stream becomes a shared physics mesh unless one already exists. Both
    // streams are then freed.
    if (loadMode & 2) {
        MeshCollisionCooking& cooking = GetMeshCollisionCooking();
        if (!m_CookedTriangles.empty() && m_SharedTriangleMesh == nullptr)
            m_SharedTriangleMesh = cooking.CreateMesh(m_CookedTriangles, false);
        if (!m_CookedConvex.empty() && m_SharedConvexMesh == nullptr)
            m_SharedConvexMesh = cooking.CreateMesh(m_CookedConvex, true);
        m_CookedTriangles.clear();
        m_CookedConvex.clear();
    }
    VertexChannelMask missing = 0;
    // Builds the VBO now for every channel the mesh has. It yields null when there are no indices
    // or no device; the missing mask is not used.
    GetUpdatedVBO(GetAvailableChannels(), missing);
}

// ---- Vertex channels ----

template<class T>
bool Mesh::SetChannel(std::vector<T>& channel, const T* data, int count, const char* name, bool verticesChanged)
{
    // Null data or a non-positive count removes the channel, and this always succeeds.
    if (data == nullptr || count <= 0) {
        channel.clear();
        return true;
    }
    // The length must equal the vertex count exactly; on a mismatch the channel keeps its old
    // contents.
    if (static_cast<size_t>(count) != m_Vertices.size()) {
        VELTO_ERROR_OBJECT(GetInstanceID(),
            "%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", name);
        return false;
    }
    channel.assign(data, data + count);
    // With verticesChanged false, as for bone weights, nothing new is marked dirty, but users are
    // still messaged.
    SetChannelsDirty(verticesChanged, false);
    return true;
}

bool Mesh::SetNormals(const Vector3f* normals, int count) { return SetChannel(m_Normals, normals, count, "Mesh.normals", true); }
bool Mesh::SetTangents(const Vector4f* tangents, int count) { return SetChannel(m_Tangents, tangents, count, "Mesh.tangents", true); }
bool Mesh::SetUv(const Vector2f* uv, int count) { return SetChannel(m_UV, uv, count, "Mesh.uv", true); }
bool Mesh::SetUv1(const Vector2f* uv, int count) { return SetChannel(m_UV1, uv, count, "Mesh.uv1", true); }
bool Mesh::SetColors(const ColorRGBA32* colors, int count) { return SetChannel(m_Colors, colors, count, "Mesh.colors", true); }

bool Mesh::SetBoneWeights(const BoneInfluence* weights, int count)
{
    // The skin caches are derived from m_Skin, so they are dropped before it changes.
    ClearSkinCache();
    return SetChannel(m_Skin, weights, count, "Mesh.boneWeights", false);
}

bool Mesh::SetBindPoses(const Matrix4x4f* poses, int count)
{
    // Bind poses have no length rule, unlike the per-vertex channels.
    if (poses == nullptr || count <= 0)
        m_BindPose.clear();
    else
        m_BindPose.assign(poses, poses + count);
    return true;
}

bool Mesh::SetVertices(const Vector3f* points, int count)
{
    // A negative count, or null points with a positive count, is treated as setting zero vertices.
    if (count < 0 || (points == nullptr && count > 0))
        count = 0;
    // The same count replaces positions only. The other channels and the indices stay valid, so
    // nothing is checked and the bounds are not recalculated.
    if (static_cast<size_t>(count) == m_Vertices.size()) {
        m_Vertices.assign(points, points + count);
        SetChannelsDirty(true, false);
        MarkCollisionDirtyIfShared();
        return true;
    }
    // Counts at or above kMaxVertexCount are refused before anything changes.
    if (count >= kMaxVertexCount) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    // Shrinking must not leave an index past the new end. The first such index refuses the call
    // with the mesh unchanged.
    for (size_t i = 0, n = m_IndexBuffer.size() / static_cast<size_t>(GetIndexSize()); i < n; ++i) {
        if (GetIndex(i) >= static_cast<uint32_t>(count)) {
            VELTO_ERROR_OBJECT(GetInstanceID(), "Mesh.vertices is too small. The supplied vertex array has less "
                                                "vertices than are referenced by the triangles array.");
            return false;
        }
    }
    const bool wasEmpty = m_Vertices.empty();
    const size_t n = static_cast<size_t>(count);
    // Existing channels follow the new length. Texture coordinates pad with zero and colours with
    // opaque white; skin, tangents and normals repeat their last entry. Absent channels stay
    // absent.
    ResizeChannel(m_UV, n, Vector2f(0.0f, 0.0f));
    ResizeChannel(m_UV1, n, Vector2f(0.0f, 0.0f));
    ResizeChannel(m_Colors, n, kOpaqueWhite32);
    ResizeChannelWithLast(m_Skin, n);
    ResizeChannelWithLast(m_Tangents, n);
    ResizeChannelWithLast(m_Normals, n);
    ClearSkinCache();
    m_Vertices.assign(points, points + count);
    // Bounds are computed automatically only when the mesh had no vertices before. Otherwise the
    // current bounds stay until RecalculateBounds.
    if (wasEmpty)
        RecalculateBounds();
    SetChannelsDirty(true, true);
    MarkCollisionDirtyIfShared();
    return true;
}

// ---- Indices and submeshes ----

uint32_t Mesh::GetIndex(size_t i) const
{
    // memcpy reads a 2- or 4-byte index with no aligned load. i counts indices, not bytes; callers
    // keep it below size / GetIndexSize().
    if (m_Use16BitIndices != 0) {
        uint16_t value;
        std::memcpy(&value, m_IndexBuffer.data() + 2 * i, sizeof(value));
        return value;
    }
    uint32_t value;
    std::memcpy(&value, m_IndexBuffer.data() + 4 * i, sizeof(value));
    return value;
}

// Returns null for the other index width or an out-of-range submesh. A caller can therefore try
// the 16-bit form and fall back to 32-bit, as AppendSubMeshTriangles does.
const uint16_t* Mesh::GetSubMeshIndices16(int subMesh) const
{
    if (m_Use16BitIndices == 0 || subMesh < 0 || subMesh >= GetSubMeshCount())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[static_cast<size_t>(subMesh)].firstByte);
}

const uint32_t* Mesh::GetSubMeshIndices32(int subMesh) const
{
    if (m_Use16BitIndices != 0 || subMesh < 0 || subMesh >= GetSubMeshCount())
        return nullptr;
    return reinterpret_cast<const uint32_t*>(m_IndexBuffer.data() + m_SubMeshes[static_cast<size_t>(subMesh)].firstByte);
}

bool Mesh::SetIndicesForSubMesh(const void* indices, int count, int subMesh, uint32_t flags)
{
    const int id = GetInstanceID();
    // kMeshIndicesInPlace means the indices already sit in the buffer at the submesh's place. Null
    // data is then allowed, and the range check, resize and copy are all skipped.
    if (indices == nullptr && count != 0 && !(flags & kMeshIndicesInPlace)) {
        VELTO_ERROR_OBJECT(id, "failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh < 0 || subMesh >= GetSubMeshCount()) {
        VELTO_ERROR_OBJECT(id, "Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // Triangle lists need a multiple of three; strips need only a non-negative count.
    if (count < 0 || (!(flags & kMeshIndicesStrip) && count % 3 != 0)) {
        VELTO_ERROR_OBJECT(id, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool from16 = (flags & kMeshIndicesFrom16) != 0;
    // Reads the caller's array at its declared width, 16 or 32 bits.
    auto sourceIndex = [&](int i) -> uint32_t {
        return from16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
    };
    if (!(flags & kMeshIndicesInPlace)) {
        // Every index is checked before anything changes, so a refusal leaves the mesh as it was.
        for (int i = 0; i < count; ++i) {
            if (sourceIndex(i) >= m_Vertices.size()) {
                VELTO_ERROR_OBJECT(id, "Failed setting triangles. Some indices are referencing out of bounds vertices.");
                return false;
            }
        }
    }

    const size_t indexSize = static_cast<size_t>(GetIndexSize());
    SubMesh& target = m_SubMeshes[static_cast<size_t>(subMesh)];
    if (!(flags & kMeshIndicesInPlace)) {
        // The submesh's byte range is resized in place. Growing inserts zero bytes at its end;
        // shrinking erases bytes from its start. The bytes are overwritten below either way, and
        // later submeshes' bytes shift with the buffer.
        const size_t oldBytes = size_t {target.indexCount} * indexSize;
        const size_t newBytes = static_cast<size_t>(count) * indexSize;
        const auto rangeBegin = m_IndexBuffer.begin() + target.firstByte;
        if (newBytes > oldBytes)
            m_IndexBuffer.insert(rangeBegin + static_cast<ptrdiff_t>(oldBytes), newBytes - oldBytes, 0);
        else if (newBytes < oldBytes)
            m_IndexBuffer.erase(rangeBegin, rangeBegin + static_cast<ptrdiff_t>(oldBytes - newBytes));
    }
    target.indexCount = static_cast<uint32_t>(count);
    target.isTriStrip = flags & kMeshIndicesStrip;
    // Later submeshes are repacked end to end. E.g. with 16-bit indices, submesh 0 at byte 0
    // growing from 6 to 9 indices moves submesh 1 from byte 12 to byte 18.
    for (size_t s = static_cast<size_t>(subMesh) + 1; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstByte = m_SubMeshes[s - 1].firstByte + m_SubMeshes[s - 1].indexCount * static_cast<uint32_t>(indexSize);

    // The destination is taken after the resize, because insert or erase may have moved the
    // buffer.
    uint8_t* destination = m_IndexBuffer.data() + target.firstByte;
    if (!(flags & kMeshIndicesInPlace)) {
        for (int i = 0; i < count; ++i) {
            const uint32_t value = sourceIndex(i);
            if (indexSize == 2) {
                // The range check above keeps each value below the vertex count before it is
                // narrowed to 16 bits.
                const uint16_t narrow = static_cast<uint16_t>(value);
                std::memcpy(destination + 2 * i, &narrow, 2);
            } else {
                std::memcpy(destination + 4 * i, &value, 4);
            }
        }
    }
    // A list has count / 3 triangles. A strip's count comes from the strip counters, which read
    // the indices just written.
    if (!target.isTriStrip)
        target.triangleCount = static_cast<uint32_t>(count / 3);
    else if (indexSize == 2)
        target.triangleCount = static_cast<uint32_t>(CountStripTriangles16(reinterpret_cast<const uint16_t*>(destination), count));
    else
        target.triangleCount = static_cast<uint32_t>(CountStripTriangles32(reinterpret_cast<const uint32_t*>(destination), count));

    // kMeshIndicesWholeRange makes submesh 0 span every vertex and take the mesh bounds, with no
    // index scan and no bounds message. Otherwise the edited submesh's range and box are computed
    // from its indices.
    if (flags & kMeshIndicesWholeRange) {
        m_SubMeshes[0].firstVertex = 0;
        m_SubMeshes[0].vertexCount = static_cast<uint32_t>(m_Vertices.size());
        m_SubMeshes[0].localAABB = m_LocalAABB;
    } else {
        RecalculateSubMeshVertexRange(subMesh);
        RecalculateSubMeshBounds(subMesh);
        NotifyBoundsChanged();
    }
    // Collision triangles are rebuilt from all submeshes only when this flag asks for it.
    if (flags & kMeshIndicesRebuildCollision)
        RebuildCollisionTriangles();
    SetChannelsDirty(false, true);
    return true;
}

bool Mesh::SetTrianglesOrStrip(const int32_t* indices, int count, int subMesh, bool strip)
{
    return SetIndicesForSubMesh(indices, count, subMesh, strip ? 6u : 4u);
}

bool Mesh::SetIndicesForSubMeshFrom16(const uint16_t* indices, int count, int subMesh, bool strip)
{
    return SetIndicesForSubMesh(indices, count, subMesh, strip ? 7u : 5u);
}

void Mesh::SetSubMeshCount(int count)
{
    if (count < 0) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Mesh.subMeshCount can't be negative (%d); the mesh is unchanged.", count);
        return;
    }
    // Zero submeshes also discard every index.
    if (count == 0) {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return;
    }
    const size_t n = static_cast<size_t>(count);
    // Shrinking cuts the buffer at the first removed submesh's start, so the kept submeshes'
    // indices survive. min guards against a start past the end.
    if (n < m_SubMeshes.size()) {
        m_IndexBuffer.resize(std::min<size_t>(m_IndexBuffer.size(), m_SubMeshes[n].firstByte));
        m_SubMeshes.resize(n);
        return;
    }
    // Added submeshes are empty and start at the buffer's end.
    SubMesh added;
    added.firstByte = static_cast<uint32_t>(m_IndexBuffer.size());
    m_SubMeshes.resize(n, added);
}

void Mesh::AppendSubMeshTriangles(std::vector<uint32_t>& out, int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& s = m_SubMeshes[static_cast<size_t>(subMesh)];
    const int count = static_cast<int>(s.indexCount);
    // Strips are expanded to a triangle list, while lists are copied index by index. out is
    // appended to, not cleared.
    if (s.isTriStrip) {
        if (const uint16_t* indices = GetSubMeshIndices16(subMesh))
            StripToTriangleList16(indices, count, out);
        else
            StripToTriangleList32(GetSubMeshIndices32(subMesh), count, out);
        return;
    }
    const size_t first = s.firstByte / static_cast<size_t>(GetIndexSize());
    // Reserves for the appended indices so a multi-submesh gather grows the vector once per
    // submesh.
    out.reserve(out.size() + s.indexCount);
    for (uint32_t i = 0; i < s.indexCount; ++i)
        out.push_back(GetIndex(first + i));
}

void Mesh::GetTriangles(std::vector<uint32_t>& out, int subMesh) const
{
    out.clear();
    AppendSubMeshTriangles(out, subMesh);
}

int Mesh::GetAllTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    for (int s = 0; s < GetSubMeshCount(); ++s)
        AppendSubMeshTriangles(out, s);
    // Returns the number of submeshes, not the number of triangles.
    return GetSubMeshCount();
}

void Mesh::GetTriangleStrip(std::vector<uint32_t>& out, int subMesh) const
{
    out.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& s = m_SubMeshes[static_cast<size_t>(subMesh)];
    // A triangle-list submesh yields an empty strip rather than an error.
    if (!s.isTriStrip)
        return;
    const size_t first = s.firstByte / static_cast<size_t>(GetIndexSize());
    for (uint32_t i = 0; i < s.indexCount; ++i)
        out.push_back(GetIndex(first + i));
}

void Mesh::SetUse16BitIndices(bool use16)
{
    // Nothing happens when the buffer already has the wanted width.
    if ((m_Use16BitIndices != 0) == use16)
        return;
    const size_t count = m_IndexBuffer.size() / static_cast<size_t>(GetIndexSize());
    // Values are read out at the old width before the flag flips, because GetIndex and
    // GetIndexSize follow the flag.
    std::vector<uint32_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = GetIndex(i);
    const uint32_t oldSize = static_cast<uint32_t>(GetIndexSize());
    m_Use16BitIndices = use16 ? 1 : 0;
    const uint32_t newSize = static_cast<uint32_t>(GetIndexSize());
    m_IndexBuffer.assign(count * newSize, 0);
    for (size_t i = 0; i < count; ++i) {
        if (use16) {
            const uint16_t narrow = static_cast<uint16_t>(values[i]);
            std::memcpy(m_IndexBuffer.data() + 2 * i, &narrow, 2);
        } else {
            std::memcpy(m_IndexBuffer.data() + 4 * i, &values[i], 4);
        }
    }
    // Byte offsets are rescaled by the width change. E.g. from 16 to 32 bits, firstByte 12 (index
    // 6) becomes 24.
    for (SubMesh& s : m_SubMeshes)
        s.firstByte = s.firstByte / oldSize * newSize;
    SetChannelsDirty(false, true);
}

// ---- Bounds and normals ----

void Mesh::RecalculateBoundsOnly()
{
    // Every vertex counts toward the mesh box, while a submesh box counts only the vertices its
    // indices reference.
    m_LocalAABB = BoundsOf(m_Vertices, m_Vertices.size(), [](size_t i) { return static_cast<uint32_t>(i); });
    for (int s = 0; s < GetSubMeshCount(); ++s)
        RecalculateSubMeshBounds(s);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsOnly();
    NotifyBoundsChanged();
    // Object users hear of the bounds first, then intermediate users are told the mesh changed.
    for (MeshIntermediateUser* user : m_IntermediateUsers)
        user->OnMeshChanged();
}

// Overrides the mesh box only; submesh boxes are left as they were.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(int subMesh)
{
    SubMesh& s = m_SubMeshes[static_cast<size_t>(subMesh)];
    const size_t first = s.firstByte / static_cast<size_t>(GetIndexSize());
    // A shared vertex is visited once per index that names it; min and max are unaffected.
    s.localAABB = BoundsOf(m_Vertices, s.indexCount, [&](size_t i) { return GetIndex(first + i); });
}

void Mesh::RecalculateSubMeshVertexRange(int subMesh)
{
    SubMesh& s = m_SubMeshes[static_cast<size_t>(subMesh)];
    // An empty submesh gets an empty range at vertex 0.
    if (s.indexCount == 0) {
        s.firstVertex = s.vertexCount = 0;
        return;
    }
    const size_t first = s.firstByte / static_cast<size_t>(GetIndexSize());
    uint32_t lowest = std::numeric_limits<uint32_t>::max(), highest = 0;
    for (uint32_t i = 0; i < s.indexCount; ++i) {
        const uint32_t index = GetIndex(first + i);
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    s.firstVertex = lowest;
    // E.g. indices 7, 3, 9 give firstVertex 3 and vertexCount 7; unreferenced vertices inside the
    // range count too.
    s.vertexCount = highest - lowest + 1;
}

void Mesh::RecalculateNormals()
{
    // Normals are sized to the vertices first, so a mesh without vertices ends with an empty
    // array. Strips are expanded through GetAllTriangles, so every submesh contributes.
    m_Normals.resize(m_Vertices.size());
    if (!m_Vertices.empty()) {
        std::vector<uint32_t> triangles;
        GetAllTriangles(triangles);
        ComputeSmoothNormals(m_Vertices.data(), triangles.data(), GetVertexCount(),
            static_cast<int>(triangles.size() / 3), m_Normals.data());
    }
    SetChannelsDirty(true, false);
}

void Mesh::Optimize()
{
    RecalculateBounds();
    // Only triangle-list submeshes with indices are converted. A failed stripify keeps the list,
    // and a success replaces it with one strip.
    for (int s = 0; s < GetSubMeshCount(); ++s) {
        const SubMesh& subMesh = m_SubMeshes[static_cast<size_t>(s)];
        if (subMesh.isTriStrip || subMesh.indexCount == 0)
            continue;
        std::vector<uint32_t> triangles, strip;
        GetTriangles(triangles, s);
        if (StripifyToSingleStrip(triangles.data(), static_cast<int>(triangles.size()), strip))
            SetIndicesForSubMesh(strip.data(), static_cast<int>(strip.size()), s, 6);
    }
    SetChannelsDirty(false, true);
}

void Mesh::Clear()
{
    // Returns the mesh to the constructed state of one empty submesh with 16-bit indices. Bind
    // poses and m_LocalAABB are kept.
    m_SubMeshes.assign(1, SubMesh {});
    m_IndexBuffer.clear();
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Tangents.clear();
    m_Normals.clear();
    m_Skin.clear();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    m_Use16BitIndices = 1;
    ClearSkinCache();
    SetChannelsDirty(true, true);
    MarkCollisionDirtyIfShared();
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    const size_t n = source.m_Vertices.size();
    m_Vertices.resize(n);
    if (n != 0)
        TransformPointArray(matrix, source.m_Vertices.data(), m_Vertices.data(), static_cast<int>(n));
    // Normals and tangents use the inverse transpose of the upper 3x3 and are renormalised, so
    // under non-uniform scale they stay perpendicular to the transformed surface.
    Matrix3x3f normalMatrix = Matrix3x3f::FromMatrix4x4(matrix);
    normalMatrix.InvertTranspose();
    m_Normals.resize(source.m_Normals.size());
    for (size_t i = 0; i < m_Normals.size(); ++i)
        m_Normals[i] = SafeNormalize(normalMatrix.MultiplyVector3(source.m_Normals[i]));
    m_Tangents.resize(source.m_Tangents.size());
    for (size_t i = 0; i < m_Tangents.size(); ++i) {
        const Vector4f& t = source.m_Tangents[i];
        const Vector3f xyz = SafeNormalize(normalMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
        m_Tangents[i] = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
    }
    m_Use16BitIndices = source.m_Use16BitIndices;
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    m_UV = source.m_UV;
    m_UV1 = source.m_UV1;
    m_Colors = source.m_Colors;
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionVertexCount = source.m_CollisionVertexCount;
    m_CollisionTriangles = source.m_CollisionTriangles;
    ClearSkinCache();
    SetChannelsDirty(true, true);
    MarkCollisionDirtyIfShared();
}

// ---- Notifications ----

void Mesh::SendToUsers(const MessageIdentifier& message)
{
    // A user may unlink itself while it handles the message.
    const std::vector<Object*> users = m_ObjectUsers;
    for (Object* user : users) {
        // The message carries the mesh class ID and this mesh's address.
        MessageData data(ClassIDs::Mesh, reinterpret_cast<uintptr_t>(this));
        DispatchMessageToObject(user, message, data);
    }
}

void Mesh::SetChannelsDirty(bool vertices, bool indices)
{
    // Dirty bits are ORed, so a later call cannot clear a pending upload; only GetUpdatedVBO
    // resets them.
    m_VerticesDirty |= vertices;
    m_IndicesDirty |= indices;
    SendToUsers(kOnDidModifyMesh);
}

void Mesh::NotifyBoundsChanged()
{
    SendToUsers(kOnDidModifyMeshBounds);
}

void Mesh::AddObjectUser(Object* user)
{
    // Null and duplicate users are ignored, and removal drops every entry of that user.
    if (user != nullptr && std::find(m_ObjectUsers.begin(), m_ObjectUsers.end(), user) == m_ObjectUsers.end())
        m_ObjectUsers.push_back(user);
}

void Mesh::RemoveObjectUser(Object* user)
{
    m_ObjectUsers.erase(std::remove(m_ObjectUsers.begin(), m_ObjectUsers.end(), user), m_ObjectUsers.end());
}

void Mesh::AddIntermediateUser(MeshIntermediateUser* user)
{
    if (user != nullptr && std::find(m_IntermediateUsers.begin(), m_IntermediateUsers.end(), user) == m_IntermediateUsers.end())
        m_IntermediateUsers.push_back(user);
}

void Mesh::RemoveIntermediateUser(MeshIntermediateUser* user)
{
    m_IntermediateUsers.erase(std::remove(m_IntermediateUsers.begin(), m_IntermediateUsers.end(), user),
                              m_IntermediateUsers.end());
}

void Mesh::MarkCollisionDirtyIfShared()
{
    // Only an existing shared physics mesh triggers this; cooked streams alone do not.
    if (m_SharedConvexMesh != nullptr || m_SharedTriangleMesh != nullptr)
        m_CollisionDirty = true;
}

// ---- Device vertex buffer ----

VertexChannelMask Mesh::GetAvailableChannels() const
{
    // Position is always reported, even for a mesh with no vertices.
    VertexChannelMask mask = 1u << kVertexChannelPosition;
    if (!m_Normals.empty())
        mask |= 1u << kVertexChannelNormal;
    if (!m_Tangents.empty())
        mask |= 1u << kVertexChannelTangent;
    if (!m_UV.empty())
        mask |= 1u << kVertexChannelTexCoord0;
    if (!m_UV1.empty())
        mask |= 1u << kVertexChannelTexCoord1;
    if (!m_Colors.empty())
        mask |= 1u << kVertexChannelColor;
    return mask;
}

void Mesh::BuildVertexBufferData(VertexBufferData& out, VertexChannelMask mask, VertexChannelMask& outMissing)
{
    out = VertexBufferData {};
    outMissing = 0;
    out.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    out.indexElementSize = GetIndexSize();
    out.vertexCount = GetVertexCount();
    out.indexCount = static_cast<int32_t>(m_IndexBuffer.size() / static_cast<size_t>(GetIndexSize()));
    out.meshWords[kVertexChannelColor] = 7;
    // Requesting colour on a mesh without it creates an opaque white colour channel in the mesh
    // itself. The channel then stays and appears in GetAvailableChannels.
    if ((mask & (1u << kVertexChannelColor)) && m_Colors.empty() && !m_Vertices.empty())
        m_Colors.assign(m_Vertices.size(), kOpaqueWhite32);
    // The second texture coordinate falls back to the first set, so it is not reported missing
    // while uv exists.
    const std::vector<Vector2f>& uv1 = m_UV1.empty() ? m_UV : m_UV1;
    // The entries are indexed by channel number below, so their order follows the channel
    // numbering.
    void* sources[kVertexChannelCount] = {
        m_Vertices.empty() ? nullptr : m_Vertices.data(),
        m_Normals.empty() ? nullptr : m_Normals.data(),
        m_Colors.empty() ? nullptr : m_Colors.data(),
        m_UV.empty() ? nullptr : m_UV.data(),
        uv1.empty() ? nullptr : const_cast<Vector2f*>(uv1.data()),
        m_Tangents.empty() ? nullptr : m_Tangents.data(),
    };
    for (int c = 0; c < kVertexChannelCount; ++c) {
        if (!(mask & (1u << c)))
            continue;
        out.channels[c] = sources[c];
        // A channel counts as missing when it is requested but has no data; position is never
        // reported missing.
        if (c != kVertexChannelPosition && sources[c] == nullptr)
            outMissing |= 1u << c;
    }
}

bool Mesh::UploadToVBO(VertexChannelMask mask, VertexChannelMask& outMissing, VBO& vbo)
{
    // A mesh without indices is not uploaded, and the call returns false.
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData data;
    BuildVertexBufferData(data, mask, outMissing);
    vbo.UpdateVertexData(data);
    vbo.UpdateIndexData(data);
    return true;
}

VBO* Mesh::GetUpdatedVBO(VertexChannelMask requested, VertexChannelMask& outMissing)
{
    outMissing = 0;
    // Returns null without indices, or while no device exists to create the VBO.
    if (m_IndexBuffer.empty())
        return nullptr;
    if (m_VBO == nullptr && IsGfxDeviceCreated())
        m_VBO = GetGfxDevice().CreateVBO();
    if (m_VBO == nullptr)
        return nullptr;
    // Channels accumulate: one uploaded for any request stays in later requests, so passes that
    // alternate channels do not force re-uploads.
    const VertexChannelMask wanted = requested | m_ChannelsInVBO;
    // Fast path: nothing is dirty, no new channel is wanted and the buffer is not lost. The stored
    // missing mask is filtered to this request.
    if (!m_VerticesDirty && !m_IndicesDirty && wanted == m_ChannelsInVBO && !m_VBO->IsVertexBufferLost()) {
        outMissing = m_MissingInVBO & requested;
        return m_VBO;
    }
    VertexBufferData data;
    VertexChannelMask missing = 0;
    BuildVertexBufferData(data, wanted, missing);
    // Vertices re-upload on vertex edits, new channels or a lost buffer; indices re-upload only on
    // index edits.
    if (m_VerticesDirty || wanted != m_ChannelsInVBO || m_VBO->IsVertexBufferLost())
        m_VBO->UpdateVertexData(data);
    if (m_IndicesDirty)
        m_VBO->UpdateIndexData(data);
    m_ChannelsInVBO = wanted;
    m_VerticesDirty = m_IndicesDirty = false;
    m_MissingInVBO = missing;
    outMissing = missing & requested;
    return m_VBO;
}

// ---- Skinning ----

void Mesh::ClearSkinCache()
{
    m_SkinCache1.clear();
    m_SkinCache2.clear();
    m_MaxBoneIndex = -1;
}

const void* Mesh::GetSkinCache(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex) {
    case 1:
        // The cache is built on first request and kept until ClearSkinCache. The 4-bone case hands
        // out m_Skin itself.
        if (m_SkinCache1.empty()) {
            m_SkinCache1.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_SkinCache1[i] = m_Skin[i].boneIndex[0];
        }
        return m_SkinCache1.data();
    case 2:
        if (m_SkinCache2.empty()) {
            m_SkinCache2.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i) {
                const BoneInfluence& in = m_Skin[i];
                BoneInfluence2& out = m_SkinCache2[i];
                // The first two influences are renormalised to sum to one, e.g. weights 0.3 and
                // 0.1 become 0.75 and 0.25.
                const float sum = in.weight[0] + in.weight[1];
                // Both weights zero: all on the first bone, never a division by zero.
                out.weight[0] = sum != 0.0f ? in.weight[0] / sum : 1.0f;
                out.weight[1] = sum != 0.0f ? in.weight[1] / sum : 0.0f;
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_SkinCache2.data();
    case 4:
        return m_Skin.data();
    default:
        // Any other bone count gives null.
        return nullptr;
    }
}

int Mesh::GetMaxBoneIndex()
{
    // -1 marks an empty cache, which ClearSkinCache resets. No skin gives 0. The negative-index
    // result is never cached, so such a mesh rescans on every call.
    if (m_MaxBoneIndex != -1)
        return m_MaxBoneIndex;
    int largest = 0;
    for (const BoneInfluence& influence : m_Skin) {
        for (const int32_t index : influence.boneIndex) {
            // A negative index would read before the bone palette: report it
            // as a count no renderer's bones can match.
            if (index < 0)
                return std::numeric_limits<int>::max();
            largest = std::max(largest, static_cast<int>(index));
        }
    }
    m_MaxBoneIndex = largest;
    return largest;
}

// ---- Collision ----

void Mesh::RebuildCollisionTriangles()
{
    std::vector<uint32_t> triangles;
    GetAllTriangles(triangles);
    m_CollisionTriangles = std::move(triangles);
    uint32_t largest = 0;
    for (const uint32_t index : m_CollisionTriangles)
        largest = std::max(largest, index);
    // The vertex count is one past the highest index used, e.g. indices up to 41 give 42. No
    // triangles give 0.
    m_CollisionVertexCount = m_CollisionTriangles.empty() ? 0 : static_cast<int32_t>(largest + 1);
    MarkCollisionDirtyIfShared();
}

bool Mesh::CookCollisionMesh(bool convex, const Matrix4x4f& matrix, int options, std::vector<uint8_t>& outStream) const
{
    // Cooking needs at least three indices and a collision vertex count within the mesh's
    // vertices.
    if (m_CollisionTriangles.size() < 3 || m_CollisionVertexCount <= 0 ||
        static_cast<size_t>(m_CollisionVertexCount) > m_Vertices.size())
        return false;
    const size_t vertexCount = static_cast<size_t>(m_CollisionVertexCount);
    std::vector<Vector3f> scaled;
    const Vector3f* points = m_Vertices.data();
    // Scale kinds are bits: a mirrored scale is non-uniform (4) and odd-negative (8).
    if (options & (2 | 4)) {
        scaled.resize(vertexCount);
        // With scaling bits set, the points are the mesh vertices transformed as directions by the
        // matrix.
        TransformDirectionArray(matrix, m_Vertices.data(), scaled.data(), static_cast<int>(vertexCount));
        points = scaled.data();
    }
    // A single triangle is described twice.
    std::vector<uint32_t> single;
    const uint32_t* triangles = m_CollisionTriangles.data();
    uint32_t triangleCount = static_cast<uint32_t>(m_CollisionTriangles.size() / 3);
    if (triangleCount == 1) {
        single = {triangles[0], triangles[1], triangles[2], triangles[0], triangles[1], triangles[2]};
        triangles = single.data();
        triangleCount = 2;
    }
    CollisionMeshDescription description;
    description.vertexCount = static_cast<uint32_t>(vertexCount);
    description.triangleCount = triangleCount;
    description.points = &points[0].x;
    description.triangles = triangles;
    description.flags = (convex ? 4u : 0u) | ((options & 8) != 0 ? 1u : 0u);
    return GetMeshCollisionCooking().Cook(description, convex, outStream);
}

void* Mesh::CreateCollisionMesh(bool convex, const Matrix4x4f& matrix, int options) const
{
    std::vector<uint8_t> stream;
    if (!CookCollisionMesh(convex, matrix, options, stream))
        return nullptr;
    return GetMeshCollisionCooking().CreateMesh(stream, convex);
}

void* Mesh::GetSharedPhysicsMesh(bool convex)
{
    void*& shared = convex ? m_SharedConvexMesh : m_SharedTriangleMesh;
    // Created on first use with the identity matrix and options 1, then cached until
    // ReleasePhysicsMeshes. A failed cook returns null and is retried on the next call.
    if (shared == nullptr)
        shared = CreateCollisionMesh(convex, Matrix4x4f().SetIdentity(), 1);
    return shared;
}

void* Mesh::GetSharedConvexMesh() { return GetSharedPhysicsMesh(true); }
void* Mesh::GetSharedTriangleMesh() { return GetSharedPhysicsMesh(false); }

void Mesh::ReleasePhysicsMeshes()
{
    MeshCollisionCooking& cooking = GetMeshCollisionCooking();
    if (m_SharedTriangleMesh != nullptr)
        cooking.ReleaseMesh(m_SharedTriangleMesh, false);
    if (m_SharedConvexMesh != nullptr)
        cooking.ReleaseMesh(m_SharedConvexMesh, true);
    // Both are cleared so a later GetSharedPhysicsMesh creates them again.
    m_SharedTriangleMesh = m_SharedConvexMesh = nullptr;
}


void RegisterMeshClasses()
{
    MeshFilter::DeclareClass();
    Mesh::DeclareClass();
}

} // namespace Velto
