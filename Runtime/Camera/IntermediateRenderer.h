#pragma once
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Filters/Mesh/MeshTypes.h"

#include <cstddef>
#include <vector>

namespace Velto {

class Mesh;

// A renderer that lives for one frame: a mesh drawn with a material and a
// matrix, without a game object. It holds its visible node from the start,
// so the culler only has to test its bounds. Taken from the
// "IntermediateRenderer" pool and destroyed only by
// ClearIntermediateRendererList. Main thread.
class IntermediateRenderer final : public BaseRenderer, public MeshIntermediateUser {
public:
    // A new record from the pool with its visible node; the mesh's bounds
    // moved by the matrix are its world bounds.
    static IntermediateRenderer* Create(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer);
    // Returns the visible node and the record to their pools.
    static void Destroy(IntermediateRenderer* renderer);

    // The mesh went away: nothing is drawn any more. A change needs nothing.
    void OnMeshDeleted() override { m_Mesh = nullptr; }
    void OnMeshChanged() override {}
    Mesh* GetMesh() const { return m_Mesh; }

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetWorldPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) override;
    void GetWorldMatrixAndInverseTR(Matrix4x4f& outWorld, Matrix4x4f& outInverse) override;
    void GetWorldMatrix(Matrix4x4f& outMatrix) override { outMatrix = m_Matrix; }
    void GetWorldAABB(AABB& outBounds) override;
    void GetLocalAABB(AABB& outBounds) override;
    void UpdateTransformInfo(VisibleNode& node, int flags) override;
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    Mesh* GetBatchMesh() const override { return m_Mesh; }

private:
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer);
    ~IntermediateRenderer() override;

    Matrix4x4f m_Matrix;
    Mesh* m_Mesh;
    PPtr<Material> m_Material;
    int m_Layer;
};

// The one-frame renderers of the scene or of one camera; null entries allowed.
using IntermediateRendererList = std::vector<IntermediateRenderer*>;

// Destroys every renderer from firstIndex on and shortens the list to
// firstIndex (a list shorter than that is padded with null entries).
void ClearIntermediateRendererList(IntermediateRendererList& list, size_t firstIndex);

} // namespace Velto
