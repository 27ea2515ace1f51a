/*
 * Draws a mesh's submeshes through its VBO: DrawMeshNow sets the device matrices and loops over
 * the submeshes, DrawMeshSubMesh brings the VBO up to date for the pass's channels, and
 * DrawVBOSubMesh draws one submesh's index range.
 */
#include "Runtime/Filters/Mesh/MeshDrawing.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/RenderViewQueries.h"

#include <algorithm>

namespace Velto {

void DrawVBOSubMesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex,
    uint32_t missingChannels, int topology)
{
    if (mesh.GetSubMeshCount() == 0)
        return;
    // Out-of-range indices are clamped: 5 on a mesh of 3 submeshes draws submesh 2, -1 draws
    // submesh 0.
    const SubMesh& subMesh = mesh.GetSubMesh(std::clamp(subMeshIndex, 0, mesh.GetSubMeshCount() - 1));
    // Taken from the submesh, topology 1 draws a strip and 0 a list.
    const int drawTopology = topology != -1 ? topology : (subMesh.isTriStrip ? 1 : 0);
    vbo.DrawVBO(channels, subMesh.firstByte, subMesh.indexCount, drawTopology, subMesh.triangleCount,
        subMesh.firstVertex, subMesh.vertexCount, missingChannels);
}

void DrawMeshSubMesh(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex)
{
    VertexChannelMask missing = 0;
    // missing receives the requested channels the VBO lacks and is passed on to the draw.
    VBO* vbo = mesh.GetUpdatedVBO(channels.GetUsedChannelMask() & kVertexChannelMaskAll, missing);
    if (vbo != nullptr)
        DrawVBOSubMesh(*vbo, mesh, channels, subMeshIndex, missing, -1);
}

void Graphics::DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f cameraView;
    // Without a current camera view the device keeps its own view matrix.
    if (GetRenderViewQueries().GetCurrentCameraView(cameraView))
        device.SetViewMatrix(cameraView);
    device.SetWorldMatrix(matrix);
    if (subMeshIndex == -1) {
        for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
            DrawMeshSubMesh(channels, mesh, s);
    } else {
        DrawMeshSubMesh(channels, mesh, subMeshIndex);
    }
    // Setting the view resets the device's world matrix: view first.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

} // namespace Velto
