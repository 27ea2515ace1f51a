#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/DynamicBatcher.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>

namespace Velto {

class BaseRenderer;
class Material;
struct Quaternionf;
struct VisibleNode;

// Renderer kinds; only mesh renderers are merged by the dynamic batcher.
enum RendererKind : uint8_t {
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererIntermediate = 6,
};

// Lightmap index bytes: 255 none (read back as -1), 254 reserved.
inline constexpr uint8_t kLightmapIndexByteNone = 255;
inline constexpr uint8_t kLightmapIndexByteReserved = 254;

// A renderer's record in the scene: its world bounds and layer as the scene
// last read them, its visible node while some camera sees it, and its place
// in one of the scene's renderer lists (linked = in the scene).
struct SceneNode {
    explicit SceneNode(BaseRenderer* owner) : renderer(owner), link(this) {}

    AABB worldBounds = AABB::zero;
    VisibleNode* visibleNode = nullptr;
    BaseRenderer* renderer;
    int32_t layer = 0;
    ListNode<SceneNode> link;
    int32_t pvsIndex = -1;   // index into the scene's visibility object table; -1 none
};

// VisibleNode flags. The two out-of-date bits ask for the transform info to be
// recomputed at the next cull that stamps the node.
enum VisibleNodeFlags : uint16_t {
    kVisibleNodeReleasedByRemoval = 2,
    kVisibleNodeTransformOutOfDate = 4,
    kVisibleNodeBoundsOutOfDate = 8,
    kVisibleNodeOutOfDate = kVisibleNodeTransformOutOfDate | kVisibleNodeBoundsOutOfDate,
};

// The culler's record of a renderer that some camera found visible. Taken
// from the scene slot pool when the renderer becomes visible and returned when
// a whole pass goes by without a camera seeing it (or the renderer leaves the
// scene); the transform info is refreshed only when out of date.
struct VisibleNode {
    Matrix4x4f matrix;          // draw matrix
    float inverseScale;         // 1 / uniform scale of the draw matrix
    AABB localBounds;           // bounds in the space of the draw matrix
    SceneNode* sceneNode;
    uint16_t flags;             // VisibleNodeFlags
    int16_t frameStamp;         // low 16 bits of the pass counter of the last cull that found it
    uint16_t willRenderObject;  // a component of the game object wants "OnWillRenderObject"
    uint16_t transformType;     // scale-kind flags of the draw matrix
};

// The drawable interface through which the scene, the culler, the render
// loops and the dynamic batcher reach a renderer: scene components
// (Renderer) and one-frame intermediate renderers implement it. Main thread.
class BaseRenderer : public BatchableRenderer {
public:
    explicit BaseRenderer(uint8_t kind);
    // Unlinks the scene node.
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // ---- Drawing ----
    // Draws one submesh with the pass the material set up.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    // Applies the renderer's own shader-property overrides; true when it did.
    virtual bool ApplyCustomProperties(int materialIndex) { return false; }

    // ---- Transform and bounds ----
    virtual void GetWorldPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) = 0;
    // The visible node's world matrix, and the inverse of the world
    // rotation-translation matrix (no scale).
    virtual void GetWorldMatrixAndInverseTR(Matrix4x4f& outWorld, Matrix4x4f& outInverse) = 0;
    virtual void GetWorldMatrix(Matrix4x4f& outMatrix) = 0;
    virtual void GetWorldAABB(AABB& outBounds) = 0;
    virtual void GetLocalAABB(AABB& outBounds) = 0;
    // Fills the visible node's transform info: flags 4 the matrix, 8 the bounds.
    virtual void UpdateTransformInfo(VisibleNode& node, int flags) = 0;

    // ---- Visibility ----
    virtual void RendererBecameVisible() {}
    virtual void RendererBecameInvisible() {}
    // The renderer component's instance ID (0 for renderers that are no
    // object): the culler resolves it again before each "OnWillRenderObject",
    // since an earlier call may have destroyed the renderer.
    virtual InstanceID GetRendererInstanceID() const { return 0; }

    // ---- Questions of the culler and the render loops ----
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    int GetStaticBatchMeshID() const override { return 0; }

    // ---- The dynamic batcher's view ----
    int GetBatchableKind() const override { return m_RendererKind; }
    Mesh* GetBatchMesh() const override { return nullptr; }
    void RenderSubMesh(int subMeshIndex, const ChannelAssigns& channels) override { Render(subMeshIndex, channels); }

    // ---- Scene membership ----
    // Leaves the scene at once; a renderer that was visible hears
    // RendererBecameInvisible once, from here.
    void RemoveFromScene();
    bool IsInScene() const { return m_SceneNode.link.IsInList(); }
    bool HasVisibleNode() const { return m_SceneNode.visibleNode != nullptr; }
    SceneNode& GetSceneNode() { return m_SceneNode; }
    const SceneNode& GetSceneNode() const { return m_SceneNode; }

    // ---- Lightmap ----
    // -1 and 0..255 are stored as a byte (-1 as 255); anything else stores 255
    // and logs.
    void SetLightmapIndex(int index);
    // -1 for 255, else the byte.
    int GetLightmapIndex() const { return m_LightmapIndex == kLightmapIndexByteNone ? -1 : m_LightmapIndex; }
    uint8_t GetLightmapIndexByte() const { return m_LightmapIndex; }
    bool IsLightmapped() const { return m_LightmapIndex < kLightmapIndexByteReserved; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& tilingOffset) { m_LightmapTilingOffset = tilingOffset; }

    uint8_t GetRendererKind() const { return m_RendererKind; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool cast) { m_CastShadows = cast; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }

protected:
    SceneNode m_SceneNode;
    Vector4f m_LightmapTilingOffset{1.0f, 1.0f, 0.0f, 0.0f};   // "m_LightmapTilingOffset"
    uint8_t m_RendererKind;
    uint8_t m_LightmapIndex = kLightmapIndexByteNone;           // "m_LightmapIndex"
    bool m_CastShadows = true;                                  // "m_CastShadows"
    bool m_ReceiveShadows = true;                               // "m_ReceiveShadows"
};

} // namespace Velto
