#pragma once
#include "Runtime/Filters/Mesh/PackedBitVector.h"

namespace Velto {

class Mesh;

// The lossy, bit-packed vertex and index data of a mesh written with a
// compression level: positions at 20 bits, texture coordinates at 16 bits
// plus growth with their range, normal and tangent x and y at 8 bits with
// the sign of z (and of tangent w) apart, bone weights in fifths of 31 with
// their bone indices, and the index buffer. Serialized as "CompressedMesh".
class CompressedMesh {
public:
    static constexpr int kPositionBits = 20;
    static constexpr int kTexCoordBits = 16;
    static constexpr int kNormalBits = 8;
    static constexpr int kTangentBits = 8;

    // Packs the mesh's data (levels 1 to 3 alike).
    void Compress(Mesh& mesh, int level);
    // Unpacks into the mesh. Counts that do not match their data or each
    // other drop that part with an error; false when the geometry was dropped.
    bool Decompress(Mesh& mesh) const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
    }

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;

private:
    void DecompressNormals(Mesh& mesh, size_t vertexCount) const;
    void DecompressTangents(Mesh& mesh, size_t vertexCount) const;
    void DecompressWeights(Mesh& mesh, size_t vertexCount) const;
};

} // namespace Velto
