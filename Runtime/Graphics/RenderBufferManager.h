#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/MemoryPoolAdapter.h"

#include <list>
#include <set>

namespace Velto {

class RenderTexture;

// Lends temporary render textures ("TempBuffer %d") to cameras, image filters,
// grab passes and scripts, takes them back and destroys those that stay
// unused for 16 frames. A returned texture is reused for the next request of
// exactly its size, formats and cube flag, so image effects do not make
// device surfaces every frame. Textures are known by instance ID and may be
// destroyed behind the manager's back. Main thread.
class RenderBufferManager {
public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // A width or height of -1 takes the current camera's pixel viewport (null
    // without a camera); a cube must be a power of two with width = height
    // (else null). Colour format RTFormatDefault means the device's default.
    // The texture has no surfaces yet.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cube, bool fromScript);
    // Takes a texture back; one not lent out is logged and left alone.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Once per frame: destroys the textures returned more than 15 frames ago.
    void ReleaseUnusedTempBuffers();
    // Destroys every texture lent out or returned.
    void ReleaseAll();

    size_t GetTakenCount() const { return m_TakenBuffers.size(); }
    size_t GetFreeCount() const { return m_FreeBuffers.size(); }

private:
    struct TempBufferFreeEntry {
        int frame;   // the frame counter at release
        InstanceID instanceID;
    };

    std::set<InstanceID> m_TakenBuffers;
    MemoryPool m_FreeEntryPool;
    std::list<TempBufferFreeEntry, MemoryPoolAdapter<TempBufferFreeEntry>> m_FreeBuffers;
    int m_CreatedCount = 0;
    int m_FrameCount = 0;
};

// The one manager, made at engine start and destroyed at shutdown.
void InitRenderBufferManager();
void CleanupRenderBufferManager();
// Only between Init and Cleanup.
RenderBufferManager& GetRenderBufferManager();
bool IsRenderBufferManagerCreated();
// The global manager's once-per-frame step; nothing without a manager.
void ReleaseUnusedTempBuffers();
// Returns a temporary buffer to the global manager; without a manager (tools,
// after shutdown) there is no pool to return it to and nothing is done.
void ReleaseTempBufferIfManaged(RenderTexture* texture);

} // namespace Velto
