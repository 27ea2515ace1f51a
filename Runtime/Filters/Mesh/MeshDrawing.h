#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>

// Drawing a mesh's submeshes through its vertex buffer with the current
// pass's channel assignment: the path of renderers, text meshes and the
// script call that draws a mesh at once. Main thread.
namespace Velto {

class ChannelAssigns;
class Mesh;
class VBO;

// Draws one submesh (the index clamped to the last one; nothing for a mesh
// without submeshes) from the VBO; topology -1 takes the submesh's own.
void DrawVBOSubMesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex,
    uint32_t missingChannels, int topology = -1);
// Brings the mesh's VBO up to date for the channels and draws the submesh;
// nothing when the mesh has no VBO.
void DrawMeshSubMesh(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex);

namespace Graphics {
// Draws the mesh at once with the matrix as world matrix (transform type
// uniform scale): submesh -1 draws every submesh. The device's view and
// world matrices are restored afterwards.
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
} // namespace Graphics

} // namespace Velto
