#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <vector>

namespace Velto {

class MemoryPool;
struct Matrix4x4f;
struct SceneNode;
struct VisibleNode;

inline constexpr int kCullingLayerCount = 32;

// One camera's culling output, registered with the culler while the camera
// lives. The visible list belongs to the camera; the will-render list keeps
// its capacity from cull to cull so that a steady frame allocates nothing.
struct CullResults {
    std::vector<VisibleNode*>* visible = nullptr;
    std::vector<InstanceID> willRenderObjects;   // renderers whose game object wants "OnWillRenderObject"
    bool culling = false;
};

// Culls the scene for one camera at a time and keeps a visible node for each
// renderer that some camera sees. Main thread; the in-progress count and the
// culling flags only catch re-entrant use from script callbacks.
namespace Culler {

void RegisterResults(CullResults& results);
// Clears the results and forgets them.
void UnregisterResults(CullResults& results);
// Empties the visible list (logging when a camera is culling or rendering).
void ClearResults(CullResults& results);

// Fills visible with the nodes the camera sees: layer mask, per-layer far
// distance (the far plane's distance plus layerOffset[layer]), the six
// frustum planes of worldToClip and, when asked, the level's visibility
// data; then "OnWillRenderObject" to those that want it. extra holds the
// camera's own one-frame renderers (or null). frame is the low 16 bits of
// the pass counter.
void Cull(CullResults& results, const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask,
          const float layerOffset[kCullingLayerCount], const IntermediateRendererList* extra,
          std::vector<VisibleNode*>& visible, bool usePVS, int16_t frame);

// +1 / -1 on the in-progress count while a camera culls or renders.
void SetRenderingInProgress(bool inProgress);
int GetRenderingInProgressCount();
// Every visible node goes ("OnBecameInvisible" is sent): called before the
// scene objects of a level are destroyed.
void Flush();

// Stamps the node's visible node with the frame, creating it (and telling
// the renderer it became visible) when there is none.
void UpdateVisibleNode(SceneNode& node, int16_t frame);
// Returns the node's visible node to the pool; "invisible" unless it was
// released by removal.
void ReleaseVisibleNode(SceneNode& node);
// The visitor Scene::CullScene calls with the CullResults as context.
void VisitNode(void* context, SceneNode& node, bool fromScene);

} // namespace Culler

// The pool of visible nodes ("SceneSlot"), built at start-up, destroyed at exit.
MemoryPool& GetSceneSlotPool();

} // namespace Velto
