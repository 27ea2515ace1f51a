#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>
#include <span>

namespace Velto {

class Mesh;

// One input of CombineMeshes: a mesh (null: ignored), the submesh taken from
// it and its placement.
struct CombineInstance {
    Mesh* mesh = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f().SetIdentity();
};

// Joins the chosen submeshes of the inputs into output: vertices and every
// channel concatenated (channels an input lacks get defaults), indices
// rebased, bind poses appended; one submesh per input or, merging, one in
// all. The output keeps 16-bit indices: inputs whose vertices add up to more
// than 65536 are refused with an error, the output untouched.
void CombineMeshes(std::span<const CombineInstance> instances, Mesh& output, bool mergeSubMeshes, bool useMatrices);

} // namespace Velto
