#include "Runtime/Graphics/RenderViewQueries.h"

namespace Velto {

namespace {

RenderViewQueries g_Queries;

} // namespace

void SetRenderViewQueries(const RenderViewQueries& queries)
{
    g_Queries = queries;
}

bool GetCurrentCameraViewport(Rectf& outRect)
{
    return g_Queries.getCurrentCameraViewport != nullptr && g_Queries.getCurrentCameraViewport(outRect);
}

bool GetBackBufferViewport(Rectf& outRect)
{
    return g_Queries.getBackBufferViewport != nullptr && g_Queries.getBackBufferViewport(outRect);
}

} // namespace Velto
