/*
 * Pools temporary render textures by instance ID. GetTempBuffer scans the free list for an exact
 * match and otherwise makes a hidden texture. ReleaseTempBuffer moves a texture from the taken set
 * to the free list, stamped with the frame counter, and the per-frame ReleaseUnusedTempBuffers
 * destroys entries that have aged out. Free-list nodes come from a memory pool. One global
 * manager, made by InitRenderBufferManager and torn down by CleanupRenderBufferManager, backs the
 * free functions.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderViewQueries.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <bit>
#include <cstdio>
#include <memory>

namespace Velto {

namespace {

// A free-list node (the entry and two links) per pool block.
constexpr size_t kFreeEntryBlockSize = 32;
constexpr size_t kFreeEntryBubbleSize = 32 * 1024;
// Returned textures live this many frames before they are destroyed.
constexpr int kUnusedFramesKept = 15;

std::unique_ptr<RenderBufferManager> g_Manager;

RenderTexture* FindRenderTexture(InstanceID instanceID)
{
    // Null when the object is gone or is not a render texture; that is how textures destroyed
    // elsewhere get skipped.
    return DynamicObjectCast<RenderTexture>(FindObjectInRegistry(instanceID));
}

void DestroyTexture(InstanceID instanceID)
{
    if (RenderTexture* texture = FindRenderTexture(instanceID))
        DeleteObjectInstance(texture);
}

bool Matches(const RenderTexture& texture, int width, int height, int depthFormat, int colorFormat, bool cube)
{
    // Every property must be equal; a pooled texture is never resized to fit.
    return texture.GetDepthFormat() == depthFormat && texture.GetColorFormat() == colorFormat
        && texture.IsCubemap() == cube && texture.GetWidth() == width && texture.GetHeight() == height;
}

} // namespace

RenderBufferManager::RenderBufferManager()
    : m_FreeEntryPool(kFreeEntryBlockSize, kFreeEntryBubbleSize)
    , m_FreeBuffers(MemoryPoolAdapter<TempBufferFreeEntry>(m_FreeEntryPool))
{
}

RenderBufferManager::~RenderBufferManager() = default;

RenderTexture* RenderBufferManager::GetTempBuffer(
    int width, int height, int depthFormat, int colorFormat, bool cube, bool fromScript)
{
    // Resolved before matching, so a default-format request finds pooled textures of the concrete
    // format.
    if (colorFormat == RTFormatDefault)
        colorFormat = IsGfxDeviceCreated() ? GetGfxDevice().GetDefaultRenderTextureFormat() : RTFormatARGB32;
    if (width < 1 || height < 1) {
        Rectf viewport;
        // Only -1 is replaced, using the camera viewport: a 1279.6 x 720.2 viewport gives 1280 x
        // 720 after adding 0.5 and truncating.
        if (cube || !GetRenderViewQueries().GetCurrentCameraViewport(viewport))
            return nullptr;
        if (width == -1)
            width = static_cast<int>(viewport.width + 0.5f);
        if (height == -1)
            height = static_cast<int>(viewport.height + 0.5f);
    }
    if (cube && (width <= 0 || !std::has_single_bit(static_cast<unsigned>(width)) || width != height))
        return nullptr;

    for (auto entry = m_FreeBuffers.begin(); entry != m_FreeBuffers.end(); ++entry) {
        RenderTexture* const texture = FindRenderTexture(entry->instanceID);
        // Entries whose texture was destroyed elsewhere are skipped here and stay in the list
        // until they age out.
        if (texture == nullptr || !Matches(*texture, width, height, depthFormat, colorFormat, cube))
            continue;
        m_TakenBuffers.insert(entry->instanceID);
        // Returning right after the erase means the invalidated iterator is never advanced.
        m_FreeBuffers.erase(entry);
        // A reused texture gets its settings reset to clamp wrap, the same as a new one.
        texture->GetSettings().Reset();
        texture->GetSettings().m_WrapMode = kTexWrapClamp;
        texture->ApplySettings();
        texture->SetCreatedFromScript(fromScript);
        return texture;
    }

    // Counted even when creation fails, so each name number is used once.
    ++m_CreatedCount;
    RenderTexture* const texture = CreateObjectOfClass<RenderTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(Object::kHideFlagDontSave);
    char name[32];
    std::snprintf(name, sizeof(name), "TempBuffer %d", m_CreatedCount);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(cube);
    texture->SetCreatedFromScript(fromScript);
    // Activation clamps the size, sets the wrap mode and registers the texture in the render
    // texture list; its surfaces come later with Create.
    texture->ActivateAfterLoad(kActivateInstantiated);
    m_TakenBuffers.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const InstanceID instanceID = texture->GetInstanceID();
    // A texture missing from the taken set, never lent or already returned, is logged and not
    // added, so the free list gets no duplicate.
    if (m_TakenBuffers.erase(instanceID) == 0) {
        VELTO_ERROR_OBJECT(instanceID, "Attempting to release RenderTexture that were not gotten as a temp buffer");
        return;
    }
    m_FreeBuffers.push_back({m_FrameCount, instanceID});
}

void RenderBufferManager::ReleaseUnusedTempBuffers()
{
    ++m_FrameCount;
    for (auto entry = m_FreeBuffers.begin(); entry != m_FreeBuffers.end();) {
        const int age = m_FrameCount - entry->frame;
        // Example: released at frame 10, it survives through frame 25 (age 15) and is destroyed at
        // frame 26; a negative age is destroyed too.
        if (age <= kUnusedFramesKept && age >= 0) {
            ++entry;
            continue;
        }
        const InstanceID instanceID = entry->instanceID;
        entry = m_FreeBuffers.erase(entry);
        DestroyTexture(instanceID);
    }
}

void RenderBufferManager::ReleaseAll()
{
    // Copies first: destroying a texture may come back here.
    const std::set<InstanceID> taken = std::move(m_TakenBuffers);
    m_TakenBuffers.clear();
    std::vector<InstanceID> released;
    for (const TempBufferFreeEntry& entry : m_FreeBuffers)
        released.push_back(entry.instanceID);
    m_FreeBuffers.clear();
    for (const InstanceID instanceID : taken)
        DestroyTexture(instanceID);
    for (const InstanceID instanceID : released)
        DestroyTexture(instanceID);
}

// ---- The global manager ----

void InitRenderBufferManager()
{
    g_Manager = std::make_unique<RenderBufferManager>();
}

void CleanupRenderBufferManager()
{
    // Every pooled texture is destroyed before the manager itself goes.
    if (g_Manager)
        g_Manager->ReleaseAll();
    g_Manager.reset();
}

RenderBufferManager& GetRenderBufferManager()
{
    return *g_Manager;
}

bool IsRenderBufferManagerCreated()
{
    return g_Manager != nullptr;
}

void ReleaseUnusedTempBuffers()
{
    if (g_Manager)
        g_Manager->ReleaseUnusedTempBuffers();
}

void ReleaseTempBufferIfManaged(RenderTexture* texture)
{
    if (g_Manager)
        g_Manager->ReleaseTempBuffer(texture);
}

} // namespace Velto
