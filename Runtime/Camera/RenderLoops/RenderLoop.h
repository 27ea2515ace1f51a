#pragma once
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velto {

class BaseRenderer;
class Camera;
class ForwardRenderLoop;
class LightmapSettings;
class Material;
class RenderTexture;
class Renderable;
class Shader;
class Texture2D;
class VertexLitRenderLoop;
struct ColorRGBAf;
struct VisibleNode;

namespace ShaderText {
class Pass;
class SubShader;
} // namespace ShaderText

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

// The pass-key layout of one loop: its first and more-than-one bits, and
// whether the light mode is part of the key (forward).
struct PassKeyLayout {
    uint32_t firstPassBit;
    uint32_t multiPassBit;
    bool withLightMode;
};
inline constexpr PassKeyLayout kForwardKeyLayout{kForwardFirstPassBit, kForwardMultiPassBit, true};
inline constexpr PassKeyLayout kVertexLitKeyLayout{kVertexLitFirstPassBit, kVertexLitMultiPassBit, false};

// Appends an entry for each pass of the subshader that accepts (called with
// the pass and context) lets through: the first one marked first, all
// marked more-than-one when at least two pass.
using PassAcceptor = bool (*)(const ShaderText::Pass& pass, const void* context);
void AppendAcceptedPasses(const ShaderText::SubShader& subShader, int objectIndex, const PassKeyLayout& layout,
                          PassAcceptor accepts, const void* context, std::vector<RenderPassEntry>& entries);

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
    const Matrix4x4f& GetWorldToCamera() const { return m_WorldToCamera; }
    ForwardRenderLoop& GetForwardLoop() { return *m_ForwardLoop; }
    VertexLitRenderLoop& GetVertexLitLoop() { return *m_VertexLitLoop; }
    void SetQueueRange(int start, int end);

private:

    Camera* m_Camera = nullptr;
    Matrix4x4f m_WorldToCamera;
    Vector3f m_CameraPosition{0.0f, 0.0f, 0.0f};
    bool m_Orthographic = false;
    bool m_NoQueueCallbacks = false;
    int m_QueueStart = 0;
    int m_QueueEnd = kOpaqueQueueLimit + 1;
    std::vector<RenderObject> m_OpaqueObjects;
    std::vector<RenderObject> m_TransparentObjects;
    std::unique_ptr<ForwardRenderLoop> m_ForwardLoop;
    std::unique_ptr<VertexLitRenderLoop> m_VertexLitLoop;
    RenderTexture* m_TempTextures[kMaxTempTextures] = {};
    int m_TempTextureCount = 0;
};

// Loads the world matrix and the normal handling of its scale kind: 2
// uniform scale rescales normals, 4 non-uniform normalises them, 8 mirrored
// flips the front face.
void SetWorldMatrixWithTransformType(const Matrix4x4f& matrix, int transformType);

// Walks the render manager's queue-positioned renderables in key order
// while a loop draws one group: each one from the group's queue start on
// draws itself when the loop reaches its queue. Main thread; the render
// manager's list must not change during the group.
class QueueRenderableCursor {
public:
    explicit QueueRenderableCursor(const RenderLoop& loop);
    // Moves over the renderables with keys up to queue.
    void DrawUpTo(int queue);
    // After the group: the rest below the group's queue end.
    void DrawRest();

private:
    void DrawCurrent();

    const std::vector<std::pair<int, Renderable*>>* m_Renderables = nullptr;
    size_t m_Next = 0;
    int m_QueueStart = 0;
    int m_QueueEnd = 0;
};

// The subshader of a path group (0 Vertex, 1 VertexLM, 2 Forward) of the
// shader (the default shader for null); -1 when it has none.
int FindPathSubShader(const Shader* shader, int pathGroup);
const ShaderText::SubShader* GetSubShader(const Shader* shader, int subShaderIndex);
enum SubShaderPathGroup : int {
    kPathGroupVertex = 0,
    kPathGroupVertexLM = 1,
    kPathGroupForward = 2,
};

// The lightmap of a lightmap index, and its indirect map; false (both null)
// when there is none.
bool GetLightmapTextures(const LightmapSettings* settings, int lightmapIndex, Texture2D*& outLightmap,
                         Texture2D*& outIndirect);

// The level's ambient colour (the render settings' default without a
// level), and its set-up on the device at half strength before each pass.
ColorRGBAf GetLevelAmbientLight();
void SetupLevelAmbient();

// The lightmap keywords and textures of a renderer's lightmap index (255:
// none). True with a lightmap.
bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& lightmapST,
                    bool fixedFunction);
// (1, 1, 0, 0) for a statically batched renderer (its mesh carries its
// lightmap coordinates), else its tiling and offset.
Vector4f GetRendererLightmapST(const BaseRenderer& renderer);
// The quality options passes may require (bit 0: soft vegetation).
int GetQualityPassOptions();
// While on, the ES 1.1 device may skip a texture-combiner set-up identical to
// the last one.
void SetTextureCombinerCaching(bool on);

} // namespace Velto
