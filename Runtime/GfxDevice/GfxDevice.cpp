/*
 * Implements what every graphics device shares, plus the one global device slot. The constructor
 * points all three built-in matrix binding tables at the device's own default table, seeds the
 * screen estimate and clears the frame statistics. AddDrawStats and AddBatchStats then add to
 * those statistics for each draw and batch. A single unique_ptr holds the global device, and
 * CreateAndSetGfxDevice can only make one after SetGfxDeviceCreateFunction has installed a
 * creation function. The remaining free functions map depth bits to formats, read a monotonic
 * clock, reset the per-frame counters and run the statistics timer.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsResources.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformServices.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace Velto {

bool RenderLoopStateCacheValid = false;

namespace {

std::unique_ptr<GfxDevice> g_Device;
GfxDeviceCreateFunction g_CreateFunction = nullptr;

// The screen the statistics assume until a surface reports its own: 64 x 64,
// 4 colour bytes in each of the front and back buffers, 4 depth bytes, no
// stencil, no multisampling: 49,152 bytes.
void FillDefaultScreenEstimate(GfxDeviceStats::ScreenStats& screen)
{
    const int colorBytes = 4;
    const int colorBuffers = 2;
    const int depthBytes = 4;
    const int stencilBytes = 0;
    screen.width = 64;
    screen.height = 64;
    screen.samples = 0;
    // Zero samples counts as one through std::max: 4096 pixels x (4 x 2 + 4 x 1) = 4096 x 12 =
    // 49,152.
    screen.bytes = screen.width * screen.height
        * (colorBytes * colorBuffers + (depthBytes + stencilBytes) * std::max(screen.samples, 1));
}

} // namespace

GfxDevice::GfxDevice(int renderer, bool usesOpenGLTextureCoords, bool usesHalfTexelOffset)
    : m_Renderer(renderer)
    , m_UsesOpenGLTextureCoords(usesOpenGLTextureCoords)
    , m_UsesHalfTexelOffset(usesHalfTexelOffset)
{
    // A reference to each array slot, so the assignment fills the array itself rather than a copy.
    for (const BuiltinMatrixParamBinding*& table : m_MatrixBindings)
        table = m_DefaultMatrixBindings;
    FillDefaultScreenEstimate(m_Stats.screen);
    ResetFrameStats(m_Stats);
}

GfxDevice::~GfxDevice() = default;

bool GfxDevice::SetRenderTargetsDefaultFace(RenderSurface* color, RenderSurface* depth, int cubeFace, int mode)
{
    return SetRenderTargets(color, depth, cubeFace, mode);
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height) const
{
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

void GfxDevice::SetSurfaceFlags(RenderSurface* surface, uint32_t flags)
{
}

uint32_t GfxDevice::QueryFlag61(RenderSurface* surface) const
{
    return 0;
}

int GfxDevice::GetDefaultRenderTextureFormat() const
{
    return 0;
}

void GfxDevice::SetBuiltinMatrixBindings(int table, const BuiltinMatrixParamBinding* bindings)
{
    // The table index is used directly, so it must lie in 0..kBuiltinMatrixBindingTables-1.
    m_MatrixBindings[table] = bindings != nullptr ? bindings : m_DefaultMatrixBindings;
}

void GfxDevice::AddDrawStats(int triangles, int vertices, int64_t submitTime, int primitives)
{
    GfxDeviceStats::DrawStats& draws = m_Stats.draws;
    ++draws.calls;
    draws.triangles += triangles;
    draws.vertices += vertices;
    draws.submitTime += submitTime;
    // Example: 10 triangles with primitives 0 adds 10 primitives; with primitives 4 it adds 4.
    draws.primitives += primitives > 0 ? primitives : triangles;
}

void GfxDevice::AddBatchStats(int draws, int primitives, int vertices, int64_t time)
{
    GfxDeviceStats::DrawStats& stats = m_Stats.draws;
    ++stats.batches;
    stats.batchedDraws += draws;
    stats.batchedPrimitives += primitives;
    stats.batchedVertices += vertices;
    stats.batchTime += time;
}

// ---- The global device ----

GfxDevice& GetGfxDevice()
{
    VELTO_ASSERT(g_Device != nullptr, "GetGfxDevice before the device was created; check IsGfxDeviceCreated");
    return *g_Device;
}

bool IsGfxDeviceCreated()
{
    return g_Device != nullptr;
}

void SetGfxDevice(std::unique_ptr<GfxDevice> device)
{
    // The old device goes first: only one device exists at a time.
    g_Device.reset();
    g_Device = std::move(device);
}

void DestroyGfxDevice()
{
    g_Device.reset();
}

void SetGfxDeviceCreateFunction(GfxDeviceCreateFunction function)
{
    g_CreateFunction = function;
}

bool CreateAndSetGfxDevice()
{
    if (g_CreateFunction == nullptr) {
        VELTO_ERROR("No graphics device can be made: the platform layer installed no device creation");
        return false;
    }
    // The function may return null: SetGfxDevice has then already destroyed any old device, and
    // the result reports that none exists.
    SetGfxDevice(g_CreateFunction());
    return IsGfxDeviceCreated();
}

void RecreateGraphicsResources(int flags)
{
    GraphicsResources& resources = GetGraphicsResources();
    // Textures are handled first, then shaders, then render textures, whatever bits are combined;
    // 7 does all three.
    if ((flags & kReloadTextures) != 0)
        resources.ReloadAllTextures();
    if ((flags & kReloadShaders) != 0)
        resources.ReloadAllShaders();
    if ((flags & kReleaseRenderTextures) != 0)
        resources.ReleaseAllRenderTextures();
}

int DepthBitsToFormat(int bits)
{
    if (bits <= 0)
        return kDepthFormatNone;
    // Example: 16 gives the 16-bit format, while 24 or 32 give the 24-bit one.
    return bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}

int64_t ReadDrawClockTicks()
{
    // The steady clock's epoch is arbitrary, so only differences between two readings mean
    // anything.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ResetFrameStats(GfxDeviceStats& stats)
{
    std::fill(std::begin(stats.stateChanges), std::end(stats.stateChanges), 0);
    std::fill(std::begin(stats.redundantChanges), std::end(stats.redundantChanges), 0);
    stats.draws = GfxDeviceStats::DrawStats();
}

void SetTimerRunning(GfxDeviceStats& stats, bool running)
{
    GfxDeviceStats::Timer& timer = stats.timer;
    // Starting while already running restarts the start time and drops the time since the earlier
    // start.
    if (running) {
        timer.startTime = GetPlatformServices().GetElapsedRealTime();
    } else if (timer.running) {
        timer.accumulatedTime += static_cast<float>(GetPlatformServices().GetElapsedRealTime() - timer.startTime);
    }
    timer.running = running;
}

} // namespace Velto
