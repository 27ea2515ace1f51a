#include "Runtime/GfxDevice/GraphicsResources.h"

#include "Runtime/GfxDevice/NullGraphicsResources.h"

namespace Velto {

namespace {

NullGraphicsResources g_NullGraphicsResources;
GraphicsResources* g_GraphicsResources = &g_NullGraphicsResources;

} // namespace

GraphicsResources& GetGraphicsResources()
{
    return *g_GraphicsResources;
}

void SetGraphicsResources(GraphicsResources* resources)
{
    g_GraphicsResources = resources != nullptr ? resources : &g_NullGraphicsResources;
}

bool IsNullGraphicsResourcesInstalled()
{
    return g_GraphicsResources == &g_NullGraphicsResources;
}

} // namespace Velto
