#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/MeshTypes.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Velto {

class MessageIdentifier;
class VBO;
struct VertexBufferData;

// Flags of Mesh::SetIndicesForSubMesh.
enum MeshIndexFlags : uint32_t {
    kMeshIndicesFrom16 = 1,           // the source holds UInt16 (else int32)
    kMeshIndicesStrip = 2,            // one triangle strip (no multiple-of-3 test)
    kMeshIndicesRebuildCollision = 4, // rebuild the collision triangles afterwards
    kMeshIndicesInPlace = 8,          // already in the buffer: bookkeeping only
    kMeshIndicesWholeRange = 16,      // first submesh takes every vertex and the mesh's bounds
};

// Mesh usage flags ("m_MeshUsageFlags"): precook physics meshes when read.
enum MeshUsageFlags : int32_t {
    kMeshUsagePrecookConvex = 2,
    kMeshUsagePrecookTriangles = 4,
};

// Indexed triangle geometry: one array per vertex channel, an index buffer
// shared by all submeshes (16- or 32-bit), bone weights and bind poses for
// skinning, bounds, the triangles for physics, and a device vertex buffer
// filled lazily for the channels the draws ask for. Setters check their input
// and log an error, leaving the mesh unchanged, when it does not fit. Main
// thread, except AfterDataRead (loading thread).
class Mesh : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    // Setting this many vertices or more fails.
    static constexpr int kMaxVertexCount = 65536;

    Mesh(AllocatorLabel label, ObjectCreationMode mode);

    void AfterDataRead() override;
    void ActivateAfterLoad(int loadMode) override;
    // A mesh holds no object references.
    bool SkipsReferenceScan() const override { return true; }

    // ---- Vertex channels ----
    // A null array or count 0 empties an optional channel; a count that is
    // not the vertex count fails with an error.
    bool SetVertices(const Vector3f* points, int count);
    bool SetNormals(const Vector3f* normals, int count);
    bool SetTangents(const Vector4f* tangents, int count);
    bool SetUv(const Vector2f* uv, int count);
    bool SetUv1(const Vector2f* uv, int count);
    bool SetColors(const ColorRGBA32* colors, int count);
    bool SetBoneWeights(const BoneInfluence* weights, int count);
    bool SetBindPoses(const Matrix4x4f* poses, int count);

    int GetVertexCount() const { return static_cast<int>(m_Vertices.size()); }
    const std::vector<Vector3f>& GetVertices() const { return m_Vertices; }
    const std::vector<Vector3f>& GetNormals() const { return m_Normals; }
    const std::vector<Vector4f>& GetTangents() const { return m_Tangents; }
    const std::vector<Vector2f>& GetUv() const { return m_UV; }
    const std::vector<Vector2f>& GetUv1() const { return m_UV1; }
    const std::vector<ColorRGBA32>& GetColors() const { return m_Colors; }
    const std::vector<BoneInfluence>& GetBoneWeights() const { return m_Skin; }
    const std::vector<Matrix4x4f>& GetBindPoses() const { return m_BindPose; }

    // ---- Indices and submeshes ----
    bool SetIndicesForSubMesh(const void* indices, int count, int subMesh, uint32_t flags);
    bool SetTrianglesOrStrip(const int32_t* indices, int count, int subMesh, bool strip);
    bool SetIndicesForSubMeshFrom16(const uint16_t* indices, int count, int subMesh, bool strip);
    // Triangle lists (strips expanded); out is emptied first except by Append.
    void GetTriangles(std::vector<uint32_t>& out, int subMesh) const;
    int GetAllTriangles(std::vector<uint32_t>& out) const;
    void GetTriangleStrip(std::vector<uint32_t>& out, int subMesh) const;
    void AppendSubMeshTriangles(std::vector<uint32_t>& out, int subMesh) const;
    int GetSubMeshCount() const { return static_cast<int>(m_SubMeshes.size()); }
    void SetSubMeshCount(int count);
    const SubMesh& GetSubMesh(int index) const { return m_SubMeshes[static_cast<size_t>(index)]; }
    const std::vector<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    int GetIndexCount() const { return static_cast<int>(m_IndexBuffer.size() / GetIndexSize()); }
    bool Uses16BitIndices() const { return m_Use16BitIndices != 0; }
    int GetIndexSize() const { return m_Use16BitIndices != 0 ? 2 : 4; }
    const std::vector<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    // Index i of the buffer at its own width.
    uint32_t GetIndex(size_t i) const;
    // The submesh's first index, or null when the mesh holds the other width.
    const uint16_t* GetSubMeshIndices16(int subMesh) const;
    const uint32_t* GetSubMeshIndices32(int subMesh) const;

    // ---- Bounds and normals ----
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& bounds);
    void RecalculateBounds();
    void RecalculateBoundsOnly();
    void RecalculateSubMeshBounds(int subMesh);
    void RecalculateSubMeshVertexRange(int subMesh);
    void RecalculateNormals();
    // Turns every list submesh into one strip where the stripifier can.
    void Optimize();
    // Empties the geometry; keeps the bind poses, bounds, compression and usage.
    void Clear();
    // Geometry of source transformed by matrix (normals by its inverse transpose).
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // Marks the device copy stale and tells the users ("OnDidModifyMesh").
    void SetChannelsDirty(bool vertices, bool indices);

    // ---- Users ----
    // Objects that draw or use the mesh get its messages; they unlink themselves.
    void AddObjectUser(Object* user);
    void RemoveObjectUser(Object* user);
    // Intermediate renderers hear of recalculated bounds and of the mesh's end.
    void AddIntermediateUser(MeshIntermediateUser* user);
    void RemoveIntermediateUser(MeshIntermediateUser* user);

    // ---- Device vertex buffer ----
    // The VBO filled at least with the requested channels, or null without
    // index data or without a device; outMissing gets the requested channels
    // the mesh lacks.
    VBO* GetUpdatedVBO(VertexChannelMask requested, VertexChannelMask& outMissing);
    VertexChannelMask GetAvailableChannels() const;
    // Asking for colours gives a mesh without colours an opaque white channel.
    void BuildVertexBufferData(VertexBufferData& out, VertexChannelMask mask, VertexChannelMask& outMissing);
    bool UploadToVBO(VertexChannelMask mask, VertexChannelMask& outMissing, VBO& vbo);

    // ---- Skinning ----
    // 1: int32 bone indices; 2: BoneInfluence2; 4: the influences; else null.
    const void* GetSkinCache(int bonesPerVertex);
    // Largest bone index used; INT_MAX when some index is negative, so that
    // no bone count passes a "largest index below the count" test.
    int GetMaxBoneIndex();
    void ClearSkinCache();

    // ---- Collision ----
    void RebuildCollisionTriangles();
    const std::vector<uint32_t>& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    // options: 2 or 4 the matrix scales, 8 it mirrors.
    bool CookCollisionMesh(bool convex, const Matrix4x4f& matrix, int options, std::vector<uint8_t>& outStream) const;
    void* CreateCollisionMesh(bool convex, const Matrix4x4f& matrix, int options) const;
    void* GetSharedConvexMesh();
    void* GetSharedTriangleMesh();
    bool IsCollisionDirty() const { return m_CollisionDirty; }

    // ---- Serialized settings ----
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = static_cast<uint8_t>(level); }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    // Switches the index width (content tools); the buffer is converted.
    void SetUse16BitIndices(bool use16);

protected:
    ~Mesh() override;

private:
    friend class CompressedMesh;
    friend void CombineMeshes(std::span<const struct CombineInstance>, Mesh&, bool, bool);

    // Replaces an optional channel (emptied by null or count 0, with no
    // change notice); a count other than the vertex count fails with an error.
    template<class T>
    bool SetChannel(std::vector<T>& channel, const T* data, int count, const char* name, bool verticesChanged);
    void SendToUsers(const MessageIdentifier& message);
    void NotifyBoundsChanged();
    void MarkCollisionDirtyIfShared();
    // Drops data read from a file that does not hold together (logged).
    void ValidateAfterRead();
    void ReleasePhysicsMeshes();
    void* GetSharedPhysicsMesh(bool convex);

    uint8_t m_MeshCompression = 0;
    int32_t m_Use16BitIndices = 1;
    int32_t m_MeshUsageFlags = 0;
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    std::vector<Matrix4x4f> m_BindPose;
    std::vector<Vector3f> m_Vertices;
    std::vector<BoneInfluence> m_Skin;
    std::vector<BoneInfluence2> m_SkinCache2;
    std::vector<int32_t> m_SkinCache1;
    int32_t m_MaxBoneIndex = -1;   // -1: not computed
    std::vector<Vector2f> m_UV;
    std::vector<Vector2f> m_UV1;
    std::vector<ColorRGBA32> m_Colors;
    std::vector<Vector3f> m_Normals;
    std::vector<Vector4f> m_Tangents;
    AABB m_LocalAABB {};
    int32_t m_CollisionVertexCount = 0;
    std::vector<uint32_t> m_CollisionTriangles;

    std::vector<Object*> m_ObjectUsers;
    std::vector<MeshIntermediateUser*> m_IntermediateUsers;
    VBO* m_VBO = nullptr;
    // Physics meshes, or their cooked streams between reading and activation.
    void* m_SharedConvexMesh = nullptr;
    void* m_SharedTriangleMesh = nullptr;
    std::vector<uint8_t> m_CookedConvex;
    std::vector<uint8_t> m_CookedTriangles;
    VertexChannelMask m_ChannelsInVBO = 0;
    VertexChannelMask m_MissingInVBO = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_CollisionDirty = false;
};

// Registers the mesh class with the class registry.
void RegisterMeshClasses();

} // namespace Velto
