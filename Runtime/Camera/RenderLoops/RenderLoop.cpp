/*
 * Holds the machinery the forward and vertex-lit loops share. RenderLoop::Run records the camera,
 * then builds one RenderObject per renderer material slot and files it as opaque or transparent by
 * material queue. It then runs the opaque group, the skybox and the transparent group through the
 * path's loop, setting the queue range before each group. The loops append pass entries with
 * AppendAcceptedPasses and order them with SortOpaqueEntries and SortTransparentEntries, which
 * pack every key into integer records that compare as the whole order. QueueRenderableCursor draws
 * the render manager's queue-positioned renderables between a loop's entries. The remaining
 * functions resolve subshaders, ambient, lightmaps and world matrices for both loops.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "External/shadertext/Library/intshader.h"
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Velto {

namespace {

// The source tag for the error that Run logs.
constexpr const char* kRenderLoopSource = "Runtime/Camera/RenderLoops/RenderLoopPrivate";

// Saturates rather than wraps: a queue of 45000 becomes 32767 and one of -40000 becomes -32768.
int16_t ClampQueue(int queue)
{
    return static_cast<int16_t>(
        std::clamp(queue, int{std::numeric_limits<int16_t>::min()}, int{std::numeric_limits<int16_t>::max()}));
}

} // namespace

// ---- Sort orders ----

namespace {

// The keys of one pass entry packed into two 128-bit words that compare as
// the whole order does, so that sorting moves and compares small records
// instead of chasing the render object and its material. Every key is mapped
// to an unsigned field that keeps its order; the list order (object, then
// pass) is the last key, so equal entries keep it.
struct SortRecord {
    unsigned __int128 first;
    unsigned __int128 second;
};

inline bool operator<(const SortRecord& a, const SortRecord& b)
{
    // Lexicographic: the second word decides only when the first words are equal.
    return a.first != b.first ? a.first < b.first : a.second < b.second;
}

inline uint64_t OrderedInt(int32_t value)
{
    // Flips the sign bit so signed order becomes unsigned order: -1 maps to 0x7FFFFFFF, 0 to
    // 0x80000000 and 1 to 0x80000001.
    return static_cast<uint32_t>(value) ^ 0x80000000u;
}

// Ascending float order as unsigned order; -0 counts as 0 and NaN after
// every number (so the order stays strict).
inline uint64_t OrderedFloat(float value)
{
    // Adding +0.0 turns -0 into +0, so the two give the same bits.
    const float normalized = value + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &normalized, sizeof(bits));
    // Negative floats have all their bits inverted, and positive floats have the sign bit set. For
    // example, -1.0 (0xBF800000) maps to 0x407FFFFF and 1.0 (0x3F800000) to 0xBF800000, so -1
    // sorts first.
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The keys every record packs, each as an unsigned field in its order:
// queue 16 bits, not-first-pass 1, material instance ID 32, pass index 8.
struct EntryKeys {
    uint64_t queue;
    uint64_t notFirstPass;
    uint64_t materialID;
    uint64_t pass;
};

inline EntryKeys KeysOf(const RenderObject& object, const RenderPassEntry& entry, uint32_t firstPassBit)
{
    // XOR with 0x8000 followed by the uint16 cast orders signed queues unsigned: -1 maps to 0x7FFF
    // and 0 to 0x8000. notFirstPass is 0 for the first accepted pass, so it sorts ahead. A null
    // material counts as ID 0.
    return {static_cast<uint16_t>(object.queue ^ 0x8000), (entry.passKey & firstPassBit) != 0 ? 0u : 1u,
            OrderedInt(object.material != nullptr ? object.material->GetInstanceID() : 0),
            entry.passKey & kPassKeyIndexMask};
}

// The material keys of an entry: first accepted pass first, static-batch
// key, material index (only when the batch key is 0), material instance ID.
// 1 + 32 + 32 + 32 bits.
inline unsigned __int128 MaterialKeys(const RenderObject& object, const EntryKeys& keys)
{
    // Objects with a static-batch key are not split by material slot, so entries with the same
    // batch key stay next to one another.
    const uint64_t materialIndex = object.staticBatchKey == 0 ? OrderedInt(object.materialIndex) : 0;
    // High 64 bits: notFirstPass above the ordered batch key. Low 64 bits: the slot above the
    // material ID. Together that is 97 significant bits.
    return (static_cast<unsigned __int128>(keys.notFirstPass << 32 | OrderedInt(object.staticBatchKey)) << 64) |
           (materialIndex << 32 | keys.materialID);
}

// The entries' order before sorting (object, then pass): 32 + 8 bits.
inline unsigned __int128 ListOrder(const RenderPassEntry& entry)
{
    // Object index in bits 8 to 39 and pass index in the low 8 bits, which rebuilds the order the
    // entries were appended in.
    return static_cast<uint64_t>(static_cast<uint32_t>(entry.objectIndex)) << 8 | (entry.passKey & kPassKeyIndexMask);
}

// Opaque: queue, material keys; then pass index, nearer first (descending
// sort distance), list order. The entry's position rides along last.
inline SortRecord OpaqueRecord(const RenderObject& object, const RenderPassEntry& entry, uint32_t firstPassBit,
                               uint32_t position)
{
    const EntryKeys keys = KeysOf(object, entry, firstPassBit);
    // Inverting the 32-bit ordered float reverses it, so a larger sort distance sorts first.
    const uint64_t nearerFirst = ~OrderedFloat(object.sortDistance) & 0xFFFFFFFFu;
    // First word: the queue in bits 97 to 112 above the material keys. Second word: pass in bits
    // 104 to 111, distance in 72 to 103, list order in 32 to 71 and position in 0 to 31.
    return {static_cast<unsigned __int128>(keys.queue) << 97 | MaterialKeys(object, keys),
            static_cast<unsigned __int128>(keys.pass << 32 | nearerFirst) << 72 | ListOrder(entry) << 32 | position};
}

// Transparent: queue, farther first (ascending sort distance), material
// keys, pass index, list order, position.
inline SortRecord TransparentRecord(const RenderObject& object, const RenderPassEntry& entry, uint32_t firstPassBit,
                                    uint32_t position)
{
    const EntryKeys keys = KeysOf(object, entry, firstPassBit);
    // The material ID (the low 32 bits of the material keys) goes to the second word.
    return {static_cast<unsigned __int128>(keys.queue << 32 | OrderedFloat(object.sortDistance)) << 65 |
                (MaterialKeys(object, keys) >> 32),
            static_cast<unsigned __int128>(keys.materialID << 8 | keys.pass) << 72 | ListOrder(entry) << 32 |
                position};
}

// The common case packed into two 64-bit words: no static batching, material
// slots below 256, fewer than 2^24 entries given in list order (then an
// entry's position is its list order). Same order as the records above.
struct CompactSortRecord {
    uint64_t first;
    uint64_t second;
};

inline bool operator<(const CompactSortRecord& a, const CompactSortRecord& b)
{
    return a.first != b.first ? a.first < b.first : a.second < b.second;
}

// Positions must fit the 24-bit position field of the compact second word.
constexpr size_t kCompactEntryLimit = size_t{1} << 24;
// Slots must fit the 8-bit material slot field.
constexpr int32_t kCompactMaterialSlots = 256;

// Opaque: queue 16, not-first-pass 1, material slot 8, material ID 32 |
// pass 8, nearer first 32, position 24.
inline CompactSortRecord CompactOpaqueRecord(const RenderObject& object, const RenderPassEntry& entry,
                                             uint32_t firstPassBit, uint32_t position)
{
    const EntryKeys keys = KeysOf(object, entry, firstPassBit);
    const uint64_t nearerFirst = ~OrderedFloat(object.sortDistance) & 0xFFFFFFFFu;
    // Bits 0 to 6 of the first word stay zero. The batch key is left out because
    // FitsCompactRecords requires it to be 0 for every entry.
    return {keys.queue << 48 | keys.notFirstPass << 47 | static_cast<uint64_t>(object.materialIndex) << 39 |
                keys.materialID << 7,
            keys.pass << 56 | nearerFirst << 24 | position};
}

// Transparent: queue 16, farther first 32, not-first-pass 1, material slot 8
// | material ID 32, pass 8, position 24.
inline CompactSortRecord CompactTransparentRecord(const RenderObject& object, const RenderPassEntry& entry,
                                                  uint32_t firstPassBit, uint32_t position)
{
    const EntryKeys keys = KeysOf(object, entry, firstPassBit);
    // Distance in bits 16 to 47, notFirstPass in bit 15 and slot in bits 7 to 14. The second word
    // puts the material ID above the pass and the position.
    return {keys.queue << 48 | OrderedFloat(object.sortDistance) << 16 | keys.notFirstPass << 15 |
                static_cast<uint64_t>(object.materialIndex) << 7,
            keys.materialID << 32 | keys.pass << 24 | position};
}

// Whether the entries and their objects fit the compact records.
bool FitsCompactRecords(const std::vector<RenderObject>& objects, const std::vector<RenderPassEntry>& entries)
{
    // A list of 2^24 entries or more would overflow the 24-bit position.
    if (entries.size() >= kCompactEntryLimit)
        return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const RenderObject& object = objects[static_cast<size_t>(entries[i].objectIndex)];
        if (object.staticBatchKey != 0 || object.materialIndex < 0 || object.materialIndex >= kCompactMaterialSlots)
            return false;
        // The list order must strictly increase, so the position alone stands in for the list
        // order the wide records carry.
        if (i > 0 && ListOrder(entries[i]) <= ListOrder(entries[i - 1]))
            return false;
    }
    return true;
}

// Decorates, sorts and writes the entries back; the position rides in the
// low bits of the second word. Main thread only: the scratch records keep
// their capacity from frame to frame.
template<class Record, class MakeRecord>
void SortDecorated(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                   std::vector<RenderPassEntry>& entries, MakeRecord makeRecord, uint32_t positionMask)
{
    // Static so their capacity is reused across calls, which makes this function non-reentrant.
    static std::vector<Record> records;
    static std::vector<RenderPassEntry> built;
    records.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const RenderPassEntry& entry = entries[i];
        records[i] = makeRecord(objects[static_cast<size_t>(entry.objectIndex)], entry, firstPassBit,
                                static_cast<uint32_t>(i));
    }
    // Each record carries its unique position, so no two compare equal and the unstable sort still
    // gives one fixed order.
    std::sort(records.begin(), records.end());
    // The entries are copied first, because the loop below overwrites them while reading by
    // position.
    built.assign(entries.begin(), entries.end());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = built[static_cast<uint32_t>(records[i].second) & positionMask];
}

} // namespace

void SortOpaqueEntries(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                       std::vector<RenderPassEntry>& entries)
{
    // Falls back to the wider 128-bit records when a static-batch key, an out-of-range slot, an
    // oversized list or an out-of-order entry is present.
    if (FitsCompactRecords(objects, entries))
        SortDecorated<CompactSortRecord>(objects, firstPassBit, entries, &CompactOpaqueRecord, 0xFFFFFFu);
    else
        SortDecorated<SortRecord>(objects, firstPassBit, entries, &OpaqueRecord, 0xFFFFFFFFu);
}

void SortTransparentEntries(const std::vector<RenderObject>& objects, uint32_t firstPassBit,
                            std::vector<RenderPassEntry>& entries)
{
    if (FitsCompactRecords(objects, entries))
        SortDecorated<CompactSortRecord>(objects, firstPassBit, entries, &CompactTransparentRecord, 0xFFFFFFu);
    else
        SortDecorated<SortRecord>(objects, firstPassBit, entries, &TransparentRecord, 0xFFFFFFFFu);
}

void AppendAcceptedPasses(const ShaderText::SubShader& subShader, int objectIndex, const PassKeyLayout& layout,
                          PassAcceptor accepts, const void* context, std::vector<RenderPassEntry>& entries)
{
    // Passes beyond either the declared count or the stored vector are ignored.
    const int passCount = std::min<int>(subShader.m_PassCount, static_cast<int>(subShader.m_Passes.size()));
    int accepted = 0;
    // Counting stops at two, which is enough to decide whether the object is multi-pass. The
    // acceptor runs twice per pass, so it must answer the same way both times.
    for (int k = 0; k < passCount && accepted < 2; ++k)
        accepted += accepts(*subShader.m_Passes[static_cast<size_t>(k)], context) ? 1 : 0;
    bool first = true;
    for (int k = 0; k < passCount; ++k) {
        const ShaderText::Pass& pass = *subShader.m_Passes[static_cast<size_t>(k)];
        if (!accepts(pass, context))
            continue;
        uint32_t key = static_cast<uint32_t>(k) & kPassKeyIndexMask;
        if (layout.withLightMode)
            key |= static_cast<uint32_t>(pass.GetLightMode()) << kPassKeyLightModeShift;
        // Only the first accepted pass, not pass 0, gets the first-pass bit.
        if (first)
            key |= layout.firstPassBit;
        // Every entry of an object with two or more accepted passes gets the multi-pass bit.
        // DrawEntry uses it to keep those entries out of batches.
        if (accepted >= 2)
            key |= layout.multiPassBit;
        first = false;
        entries.push_back({static_cast<int32_t>(objectIndex), key});
    }
}

// ---- RenderLoop ----

RenderLoop::RenderLoop()
    : m_ForwardLoop(std::make_unique<ForwardRenderLoop>())
    , m_VertexLitLoop(std::make_unique<VertexLitRenderLoop>())
{
}

RenderLoop::~RenderLoop()
{
    // Temporary textures still held are released when the loop is destroyed.
    ReleaseTempTextures();
}

void RenderLoop::Prepare(Camera& camera, bool noCallbacks)
{
    m_Camera = &camera;
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_CameraPosition = camera.GetWorldPosition();
    m_Orthographic = camera.GetOrthographic();
    m_NoQueueCallbacks = noCallbacks;
    m_OpaqueObjects.clear();
    m_TransparentObjects.clear();
    // Textures added earlier are not released here, only forgotten by the count.
    m_TempTextureCount = 0;
}

namespace {

// What a render object needs of a material slot's material, looked up once
// per material and frame: renderers share few materials, and each look-up
// goes through the object registry. Direct-mapped by instance ID; valid for
// one BuildRenderObjects (nothing is destroyed meanwhile).
class MaterialLookupCache {
public:
    struct Entry {
        InstanceID instanceID = 0;
        Material* material = nullptr;
        Shader* shader = nullptr;
        int queue = 0;
    };

    // A cleared entry has a null material, which Lookup treats as empty.
    void Clear() { std::fill(std::begin(m_Entries), std::end(m_Entries), Entry()); }

    const Entry& Lookup(const PPtr<Material>& reference)
    {
        const InstanceID instanceID = reference.GetInstanceID();
        // Direct-mapped: instance 130 and instance 66 both land in slot 2, and each lookup of one
        // evicts the other.
        Entry& entry = m_Entries[static_cast<uint32_t>(instanceID) % kSize];
        if (entry.material == nullptr || entry.instanceID != instanceID) {
            Material* material = reference.Get();
            // A missing material is replaced by the default, which is cached under the reference's
            // own instance ID.
            if (material == nullptr)
                material = Material::GetDefaultMaterial();
            entry = {instanceID, material, material->GetShader(), material->GetRenderQueue()};
        }
        // The reference stays valid only until the next Lookup rewrites this slot, so callers copy
        // the fields first.
        return entry;
    }

private:
    static constexpr uint32_t kSize = 64;
    Entry m_Entries[kSize];
};

} // namespace

void RenderLoop::BuildRenderObjects(const std::vector<VisibleNode*>& visible)
{
    // Static and cleared on each build, so no entry outlives one BuildRenderObjects.
    static MaterialLookupCache materials;
    materials.Clear();
    for (VisibleNode* node : visible) {
        if (node == nullptr || node->sceneNode == nullptr)
            continue;
        const Vector3f centre = node->sceneNode->worldBounds.m_Center;
        // View-space z of the bounds centre, taken from the third row of the world-to-camera
        // matrix.
        const float z = m_WorldToCamera.Get(2, 0) * centre.x + m_WorldToCamera.Get(2, 1) * centre.y +
                        m_WorldToCamera.Get(2, 2) * centre.z + m_WorldToCamera.Get(2, 3);
        // Perspective uses the negated squared distance to the camera, so a nearer object has a
        // larger sort distance.
        const float sortDistance = m_Orthographic ? z : -SqrMagnitude(centre - m_CameraPosition);
        BaseRenderer& renderer = *node->sceneNode->renderer;
        const int materialCount = renderer.GetMaterialCount();
        for (int i = 0; i < materialCount; ++i) {
            const MaterialLookupCache::Entry& material = materials.Lookup(renderer.GetMaterial(i));
            RenderObject object;
            object.material = material.material;
            // Material queues are int32 ("Overlay+40000"); the record keeps 16 bits.
            const int queue = material.queue;
            // Only the stored queue is clamped. The split below uses the unclamped value.
            object.queue = ClampQueue(queue);
            object.subMesh = static_cast<uint16_t>(renderer.GetSubsetIndex(i));
            object.materialIndex = i;
            object.staticBatchKey = renderer.GetStaticBatchMeshID();
            object.sortDistance = sortDistance;
            object.viewDepth = -z;
            object.visibleNode = node;
            object.shader = material.shader;
            (queue <= kOpaqueQueueLimit ? m_OpaqueObjects : m_TransparentObjects).push_back(object);
        }
    }
}

void RenderLoop::SetQueueRange(int start, int end)
{
    m_QueueStart = start;
    m_QueueEnd = end;
}

void RenderLoop::Run(Camera& camera, RenderLoop& loop, int renderingPath, const std::vector<VisibleNode*>& visible,
                     bool noCallbacks)
{
    loop.Prepare(camera, noCallbacks);
    loop.BuildRenderObjects(visible);
    loop.SetQueueRange(0, kOpaqueQueueLimit + 1);
    // Pre-pass only logs an error, and the opaque group is not drawn.
    if (renderingPath == kRenderPathPrePass) {
        LogFormatted(kLogModeError, 0, kRenderLoopSource, 310, "%s",
                     "Pre-pass rendering loop should never happen on this platform!");
    } else if (renderingPath == kRenderPathForward) {
        // Opaque entries are sorted front to back with batching allowed. Any path other than
        // forward, including unknown ones, uses the vertex-lit loop here.
        loop.m_ForwardLoop->Prepare(loop, loop.m_OpaqueObjects, true, false);
    } else {
        loop.m_VertexLitLoop->Prepare(loop, loop.m_OpaqueObjects, true);
    }
    // The skybox is drawn after the opaque group and before the transparent one.
    camera.RenderSkybox();
    loop.SetQueueRange(kOpaqueQueueLimit + 1, kQueueMaximum);
    // Unknown paths draw the transparent group forward.
    if (renderingPath == kRenderPathVertexLit)
        loop.m_VertexLitLoop->Prepare(loop, loop.m_TransparentObjects, false);
    else
        loop.m_ForwardLoop->Prepare(loop, loop.m_TransparentObjects, false, false);
}

void RenderLoop::AddTempTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Up to kMaxTempTextures textures are kept for ReleaseTempTextures.
    if (m_TempTextureCount < kMaxTempTextures) {
        m_TempTextures[m_TempTextureCount++] = texture;
        return;
    }
    // Once the list is full, a texture is released at once instead of being kept.
    ReleaseTempBufferIfManaged(texture);
}

void RenderLoop::ReleaseTempTextures()
{
    for (int i = 0; i < m_TempTextureCount; ++i) {
        ReleaseTempBufferIfManaged(m_TempTextures[i]);
        m_TempTextures[i] = nullptr;
    }
    m_TempTextureCount = 0;
    // Grab textures are released together with the temporary textures.
    ShaderText::ReleaseGrabTextures();
}

// ---- Queue-positioned renderables ----

QueueRenderableCursor::QueueRenderableCursor(const RenderLoop& loop)
    : m_QueueStart(loop.GetQueueStart())
    , m_QueueEnd(loop.GetQueueEnd())
{
    const RenderManager* manager = GetRenderManager();
    // Without a render manager, or when queue callbacks are off, m_Renderables stays null and both
    // draw calls do nothing.
    if (!loop.GetNoQueueCallbacks() && manager != nullptr)
        m_Renderables = &manager->GetRenderables();
}

void QueueRenderableCursor::DrawCurrent()
{
    // Texture combiner caching is turned off before each renderable.
    SetTextureCombinerCaching(false);
    (*m_Renderables)[m_Next].second->RenderRenderable((*m_Renderables)[m_Next].first);
}

void QueueRenderableCursor::DrawUpTo(int queue)
{
    if (m_Renderables == nullptr)
        return;
    // Renderables up to and including the queue are consumed, but those below the range start are
    // skipped without drawing.
    for (; m_Next < m_Renderables->size() && (*m_Renderables)[m_Next].first <= queue; ++m_Next) {
        // One below the start belongs to the previous group.
        if ((*m_Renderables)[m_Next].first >= m_QueueStart)
            DrawCurrent();
    }
}

void QueueRenderableCursor::DrawRest()
{
    if (m_Renderables == nullptr)
        return;
    // Renderables below the range start are skipped first, and then those below the range end are
    // drawn.
    while (m_Next < m_Renderables->size() && (*m_Renderables)[m_Next].first < m_QueueStart)
        ++m_Next;
    for (; m_Next < m_Renderables->size() && (*m_Renderables)[m_Next].first < m_QueueEnd; ++m_Next)
        DrawCurrent();
}

// ---- Subshaders ----

int FindPathSubShader(const Shader* shader, int pathGroup)
{
    // A missing shader, or one without an internal shader, falls back to the default internal
    // shader.
    const ShaderText::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr)
        intShader = Shader::GetDefaultIntShader();
    if (intShader == nullptr)
        return -1;
    const int index = intShader->m_PathSubShader[pathGroup];
    // An index that is negative or out of range comes back as -1.
    return index >= 0 && static_cast<size_t>(index) < intShader->m_SubShaders.size() ? index : -1;
}

const ShaderText::SubShader* GetSubShader(const Shader* shader, int subShaderIndex)
{
    const ShaderText::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr)
        intShader = Shader::GetDefaultIntShader();
    if (intShader == nullptr || subShaderIndex < 0 || static_cast<size_t>(subShaderIndex) >= intShader->m_SubShaders.size())
        return nullptr;
    return intShader->m_SubShaders[static_cast<size_t>(subShaderIndex)].get();
}

// ---- Render settings ----

ColorRGBAf GetLevelAmbientLight()
{
    const RenderSettings* settings = GetRenderSettings();
    // Without render settings the fallback ambient is 0.2 grey with alpha 1.
    return settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
}

void SetupLevelAmbient()
{
    if (const RenderSettings* settings = GetRenderSettings()) {
        settings->SetupAmbient();
        return;
    }
    const ColorRGBAf ambient = GetLevelAmbientLight();
    // The fallback ambient is set at half strength: 0.2 becomes 0.1.
    GetGfxDevice().SetAmbient(ColorRGBAf(ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a * 0.5f));
}

// ---- Shared routines ----

void SetWorldMatrixWithTransformType(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix);
    device.SetNormalizationMode(transformType & 6, (transformType & 8) != 0);
}

bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& lightmapST,
                    bool fixedFunction)
{
    // The keyword indices are looked up once, on the first call.
    static const int kLightmapOff = GetShaderKeyword("LIGHTMAP_OFF");
    static const int kLightmapOn = GetShaderKeyword("LIGHTMAP_ON");
    Texture2D* lightmap = nullptr;
    Texture2D* indirect = nullptr;
    // Without a lightmap the keywords switch to LIGHTMAP_OFF and nothing is bound.
    if (!GetLightmapTextures(settings, lightmapIndex, lightmap, indirect)) {
        g_ShaderKeywords = (g_ShaderKeywords | (1u << kLightmapOff)) & ~(1u << kLightmapOn);
        return false;
    }
    g_ShaderKeywords = (g_ShaderKeywords | (1u << kLightmapOn)) & ~(1u << kLightmapOff);
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmap).SetTexture(lightmap);
    // No second lightmap: no indirect light, the built-in black texture.
    ShaderText::TexEnv& indirectEnv = ShaderText::GetBuiltinTexEnv(params, kShaderTexVeltoLightmapInd);
    if (indirect != nullptr)
        indirectEnv.SetTexture(indirect);
    else
        indirectEnv.SetTextureRaw(GetBuiltinBlackTextureID(), kTexDim2D, nullptr, nullptr);
    params.SetVectorParam(kShaderVecLightmapST, lightmapST);
    // The fixed-function path also gets the tiling as a matrix, with scale (x, y) and offset (z,
    // w). For example, ST (0.5, 0.5, 0.25, 0) maps uv (1, 1) to (0.75, 0.5).
    if (fixedFunction) {
        Matrix4x4f matrix = Matrix4x4f::identity;
        matrix.Get(0, 0) = lightmapST.x;
        matrix.Get(1, 1) = lightmapST.y;
        matrix.Get(0, 3) = lightmapST.z;
        matrix.Get(1, 3) = lightmapST.w;
        params.SetMatrixParam(kShaderMatLightmapMatrix, matrix);
    }
    return true;
}

bool GetLightmapTextures(const LightmapSettings* settings, int lightmapIndex, Texture2D*& outLightmap,
                         Texture2D*& outIndirect)
{
    outLightmap = nullptr;
    outIndirect = nullptr;
    // Both outputs stay null when there are no settings or the index is out of range.
    if (settings == nullptr || lightmapIndex < 0 || static_cast<size_t>(lightmapIndex) >= settings->GetLightmaps().size())
        return false;
    const LightmapData& data = settings->GetLightmaps()[static_cast<size_t>(lightmapIndex)];
    outLightmap = data.m_Lightmap.Get();
    outIndirect = data.m_IndirectLightmap.Get();
    // An indirect lightmap without a main lightmap is dropped.
    if (outLightmap == nullptr)
        outIndirect = nullptr;
    return outLightmap != nullptr;
}

Vector4f GetRendererLightmapST(const BaseRenderer& renderer)
{
    // Renderers with a static-batch mesh get identity tiling, (1, 1, 0, 0).
    if (renderer.GetStaticBatchMeshID() != 0)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    return renderer.GetLightmapTilingOffset();
}

int GetQualityPassOptions()
{
    // Soft vegetation is the one quality option, bit 1. Passes that need it are skipped while it
    // is off.
    return GetCameraEnvironment().GetSoftVegetation() ? 1 : 0;
}

void SetTextureCombinerCaching(bool on)
{
    // Sets the global cache flag that DrawCurrent switches off.
    RenderLoopStateCacheValid = on;
}

} // namespace Velto
