/*
 * Holds the single process-wide RenderViewQueries slot. The getter hands out the installed
 * implementation or the null one, and installing null brings the null one back. Each answer of the
 * null implementation reports that nothing is known (false, or fog mode 0). Before answering, each
 * one logs through a shared WarningOnce.
 */
#include "Runtime/Graphics/RenderViewQueries.h"

#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

constinit InstalledImplementation<RenderViewQueries, NullRenderViewQueries> g_RenderViewQueries;

} // namespace

RenderViewQueries& GetRenderViewQueries()
{
    return g_RenderViewQueries.Get();
}

void SetRenderViewQueries(RenderViewQueries* queries)
{
    g_RenderViewQueries.Install(queries);
}

bool IsNullRenderViewQueriesInstalled()
{
    return g_RenderViewQueries.IsNull();
}

bool NullRenderViewQueries::GetCurrentCameraViewport(Rectf&)
{
    LogOnce();
    return false;
}

bool NullRenderViewQueries::GetBackBufferViewport(Rectf&)
{
    LogOnce();
    return false;
}

bool NullRenderViewQueries::GetCurrentCameraView(Matrix4x4f&)
{
    LogOnce();
    return false;
}

bool NullRenderViewQueries::GetCurrentGrabCamera(GrabCamera&)
{
    LogOnce();
    return false;
}

int NullRenderViewQueries::GetGlobalFogMode()
{
    LogOnce();
    return 0;
}

// Every null answer calls this, so one warning appears per null-implementation object, whichever
// question comes first.
void NullRenderViewQueries::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Graphics: no render view queries are installed; render textures see no camera viewport and "
                      "keep the current viewport for the back buffer, meshes drawn at once and grab passes see no "
                      "camera, and global fog is off");
}

} // namespace Velto
