#pragma once
#include "Runtime/Utilities/AABB.h"

#include <cstddef>
#include <cstdint>

// Records shared by the mesh, its serialized and compressed forms, the
// combiner and the skinning code.
namespace Velto {

// One submesh: a range of the mesh's index buffer drawn as a triangle list
// or as one triangle strip.
struct SubMesh {
    uint32_t firstByte = 0;       // byte offset of its first index in the index buffer
    uint32_t indexCount = 0;
    uint32_t isTriStrip = 0;      // 0 list; non-zero one strip (the setters store 2)
    uint32_t triangleCount = 0;   // non-degenerate triangles
    uint32_t firstVertex = 0;     // smallest index used; 0 without indices
    uint32_t vertexCount = 0;     // largest minus smallest plus one; 0 without indices
    AABB localAABB {};            // bounds of the vertices it references

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

// Four bone weights and indices of one vertex.
struct BoneInfluence {
    float weight[4] = {};
    int32_t boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static constexpr const char* kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndices[i]);
    }
};

// The two strongest influences, renormalised to add up to 1 (two-bone skinning).
struct BoneInfluence2 {
    float weight[2] = {};
    int32_t boneIndex[2] = {};
};

// The size of one vertex's influence record for skinning with 1, 2 or 4
// bones (a bone index alone, BoneInfluence2, BoneInfluence).
constexpr size_t InfluenceSize(int bones)
{
    return bones == 1 ? sizeof(int32_t) : bones == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence);
}

// A one-frame renderer drawing a mesh (the camera layer's intermediate
// renderers): told when the mesh changes or goes away.
class MeshIntermediateUser {
public:
    virtual void OnMeshDeleted() = 0;
    virtual void OnMeshChanged() = 0;

protected:
    ~MeshIntermediateUser() = default;
};

// Mesh vertex channel bits: 1 vertex, 2 normal, 4 colour, 8 uv0, 16 uv1, 32 tangent.
using VertexChannelMask = uint32_t;

} // namespace Velto
