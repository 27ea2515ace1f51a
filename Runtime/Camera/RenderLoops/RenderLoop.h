#pragma once
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>
#include <vector>

namespace Velto {

class BaseRenderer;
class Camera;
class LightmapSettings;
class Material;
class RenderTexture;
class Shader;
struct VisibleNode;

// Queues up to this one form the opaque group, the rest up to 5000 the
// transparent group.
inline constexpr int kOpaqueQueueLimit = 2500;
inline constexpr int kQueueMaximum = 5000;

// One visible renderer and material slot.
struct RenderObject {
    Material* material;       // the default material when the slot holds none
    int16_t queue;            // the material's queue, clamped to the int16 range
    uint16_t subMesh;         // the renderer's subset index of the material index
    int32_t materialIndex;
    int32_t staticBatchKey;   // the renderer's static-batch mesh ID
    // Perspective: minus the squared distance from the camera to the centre
    // of the renderer's world bounds, so that descending puts nearer first.
    // Orthographic: the camera-space z of that centre.
    float sortDistance;
    float viewDepth;          // distance of the centre in front of the camera
    VisibleNode* visibleNode;
    Shader* shader;
};

// A pass of a render object, as the loops sort and draw them.
struct RenderPassEntry {
    int32_t objectIndex;
    uint32_t passKey;
};

// Pass-key bits. Forward: pass index, light mode, first accepted pass, more
// than one accepted pass. Vertex lit: pass index, first, more than one.
enum RenderPassKeyBits : uint32_t {
    kPassKeyIndexMask = 0xFFu,
    kPassKeyLightModeShift = 8,
    kForwardFirstPassBit = 1u << 24,
    kForwardMultiPassBit = 1u << 25,
    kVertexLitFirstPassBit = 1u << 16,
    kVertexLitMultiPassBit = 1u << 17,
};

// Sort orders of the opaque group (queue; first accepted passes first;
// static-batch key; material index when both keys are 0; material instance
// ID; pass index; nearer first) and the transparent group (queue; farther
// first; then the same keys). The last key is the entries' order as built
// (object, then pass), so equal entries keep it; firstPassBit picks the
// forward or the vertex-lit key layout.
void SortOpaqueEntries(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                       std::vector<RenderPassEntry>& entries);
void SortTransparentEntries(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                            std::vector<RenderPassEntry>& entries);

// One camera's render loop state: the render objects of the frame split by
// queue, the queue range being drawn and the temporary textures to return
// when the camera is done. Main thread.
class RenderLoop {
public:
    static constexpr int kMaxTempTextures = 8;

    RenderLoop();
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    // Turns the visible list into render objects and draws the two groups
    // with the path's loop, the skybox between them.
    static void Run(Camera& camera, RenderLoop& loop, int renderingPath, const std::vector<VisibleNode*>& visible,
                    bool noCallbacks);
    void Prepare(Camera& camera, bool noCallbacks);
    // One render object per renderer material slot, in list order.
    void BuildRenderObjects(const std::vector<VisibleNode*>& visible);

    // The accepted passes of a group's render objects, sorted with the
    // group's order; valid until the next call.
    const std::vector<RenderPassEntry>& BuildSortedPassEntries(const std::vector<RenderObject>& objects,
                                                               bool transparent, bool vertexLit);

    // A texture to return at the end of the camera's render; beyond eight the
    // texture is returned at once.
    void AddTempTexture(RenderTexture* texture);
    // Returns the temporary textures and the grab-pass textures.
    void ReleaseTempTextures();

    const std::vector<RenderObject>& GetOpaqueObjects() const { return m_OpaqueObjects; }
    const std::vector<RenderObject>& GetTransparentObjects() const { return m_TransparentObjects; }
    Camera* GetCamera() const { return m_Camera; }
    int GetQueueStart() const { return m_QueueStart; }
    int GetQueueEnd() const { return m_QueueEnd; }
    bool GetNoQueueCallbacks() const { return m_NoQueueCallbacks; }

private:
    void SetQueueRange(int start, int end);
    // Draws a group with the stand-in loop; vertexLit picks its key layout.
    void DrawGroup(const std::vector<RenderObject>& objects, bool transparent, bool vertexLit);

    Camera* m_Camera = nullptr;
    Matrix4x4f m_WorldToCamera;
    Vector3f m_CameraPosition{0.0f, 0.0f, 0.0f};
    bool m_Orthographic = false;
    bool m_NoQueueCallbacks = false;
    int m_QueueStart = 0;
    int m_QueueEnd = kOpaqueQueueLimit + 1;
    std::vector<RenderObject> m_OpaqueObjects;
    std::vector<RenderObject> m_TransparentObjects;
    std::vector<RenderPassEntry> m_PassEntries;   // kept between frames for its capacity
    RenderTexture* m_TempTextures[kMaxTempTextures] = {};
    int m_TempTextureCount = 0;
};

// Loads the world matrix and the normal handling of its scale kind: 2
// uniform scale rescales normals, 4 non-uniform normalises them, 8 mirrored
// flips the front face.
void SetWorldMatrixWithTransformType(const Matrix4x4f& matrix, int transformType);

// The lightmap keywords and textures of a renderer's lightmap index (255:
// none). True with a lightmap.
bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& lightmapST,
                    bool fixedFunction);
// (1, 1, 0, 0) for a statically batched renderer (its mesh carries its
// lightmap coordinates), else its tiling and offset.
Vector4f GetRendererLightmapST(const BaseRenderer& renderer);
// Whether the quality level has every option a pass of the material's first
// subshader requires.
bool CanRunPassAtQuality(int passIndex, Material& material);
// While on, the ES 1.1 device may skip a texture-combiner set-up identical to
// the last one.
void SetTextureCombinerCaching(bool on);

} // namespace Velto
