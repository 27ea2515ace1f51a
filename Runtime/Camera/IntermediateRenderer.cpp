/*
 * Manages renderers that live for a single frame and draw a mesh with a material at a given
 * matrix. Create takes one block from a fixed-size renderer pool and one from the scene slot pool,
 * builds the renderer in place, and fills in its visible node. The destructor unregisters from the
 * mesh and returns the visible node, so Destroy only has to run it and give the renderer block
 * back. ClearIntermediateRendererList is how a list of such renderers is torn down.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/Quaternion.h"

#include <new>

namespace Velto {

namespace {

constexpr size_t kPoolBubbleSize = 65536;

MemoryPool& IntermediateRendererPool()
{
    static MemoryPool pool(sizeof(IntermediateRenderer), kPoolBubbleSize);
    return pool;
}

} // namespace

IntermediateRenderer* IntermediateRenderer::Create(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                   int layer)
{
    void* memory = IntermediateRendererPool().AllocateBlock();
    VisibleNode* visible = static_cast<VisibleNode*>(GetSceneSlotPool().AllocateBlock());
    // Both blocks are needed, so if either allocation fails, both are handed back and the caller
    // gets null.
    if (memory == nullptr || visible == nullptr) {
        IntermediateRendererPool().Deallocate(memory);
        GetSceneSlotPool().Deallocate(visible);
        return nullptr;
    }
    // Placement new into the pool block; the constructor also registers this renderer as a user of
    // the mesh.
    IntermediateRenderer* renderer = new (memory) IntermediateRenderer(matrix, mesh, material, layer);
    SceneNode& node = renderer->m_SceneNode;
    // The world bounds depend only on the matrix and the mesh, so they can be computed before the
    // visible node is attached.
    renderer->GetWorldAABB(node.worldBounds);
    node.layer = layer;
    visible->inverseScale = 1.0f;
    visible->frameStamp = 0;
    visible->sceneNode = &node;
    visible->flags = 0;
    visible->willRenderObject = 0;
    visible->transformType = 0;
    node.visibleNode = visible;
    // Fills the node's matrix and local bounds, as far as the passed flags ask for them.
    renderer->UpdateTransformInfo(*visible, kVisibleNodeOutOfDate);
    return renderer;
}

void IntermediateRenderer::Destroy(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    // The destructor must run explicitly, because the object was built with placement new; it
    // releases the visible node before the block itself goes back.
    renderer->~IntermediateRenderer();
    IntermediateRendererPool().Deallocate(renderer);
}

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer)
    : BaseRenderer(kRendererIntermediate)
    , m_Matrix(matrix)
    , m_Mesh(mesh)
    , m_Material(material)
    , m_Layer(layer)
{
    if (m_Mesh != nullptr)
        m_Mesh->AddIntermediateUser(this);
}

IntermediateRenderer::~IntermediateRenderer()
{
    if (m_Mesh != nullptr)
        m_Mesh->RemoveIntermediateUser(this);
    // The visible node goes back to its pool here, so Destroy only has to free the renderer block.
    GetSceneSlotPool().Deallocate(m_SceneNode.visibleNode);
    m_SceneNode.visibleNode = nullptr;
}

void IntermediateRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh != nullptr)
        DrawMeshSubMesh(channels, *m_Mesh, subsetIndex);
}

void IntermediateRenderer::GetWorldPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation)
{
    // Elements 12 to 14 are taken as the position; the rotation is reported as identity, whatever
    // the matrix holds.
    outPosition = Vector3f(m_Matrix[12], m_Matrix[13], m_Matrix[14]);
    outRotation = Quaternionf::identity;
}

void IntermediateRenderer::GetWorldMatrixAndInverseTR(Matrix4x4f& outWorld, Matrix4x4f& outInverse)
{
    outWorld = m_Matrix;
    // A matrix that cannot be inverted (for example zero scale) yields identity rather than an
    // undefined inverse.
    if (!InvertMatrix4x4Affine(m_Matrix, outInverse))
        outInverse = Matrix4x4f::identity;
}

void IntermediateRenderer::GetLocalAABB(AABB& outBounds)
{
    // Once the mesh is deleted, the bounds collapse to AABB::zero.
    outBounds = m_Mesh != nullptr ? m_Mesh->GetBounds() : AABB::zero;
}

void IntermediateRenderer::GetWorldAABB(AABB& outBounds)
{
    AABB local;
    GetLocalAABB(local);
    TransformAABB(local, m_Matrix, outBounds);
}

void IntermediateRenderer::UpdateTransformInfo(VisibleNode& node, int flags)
{
    if ((flags & kVisibleNodeTransformOutOfDate) != 0) {
        node.matrix = m_Matrix;
        node.transformType = 2;   // drawn with uniform scale
    }
    if ((flags & kVisibleNodeBoundsOutOfDate) != 0)
        GetLocalAABB(node.localBounds);
}

void ClearIntermediateRendererList(IntermediateRendererList& list, size_t firstIndex)
{
    for (size_t i = firstIndex; i < list.size(); ++i)
        IntermediateRenderer::Destroy(list[i]);
    // For example, a list of 5 with firstIndex 2 destroys entries 2 to 4 and ends at size 2; when
    // the list is not longer than firstIndex, the loop does nothing.
    list.resize(firstIndex, nullptr);
}

} // namespace Velto
