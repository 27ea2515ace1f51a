/*
 * Holds the process-wide GraphicsResources in an InstalledImplementation, which answers with
 * NullGraphicsResources until an implementation is installed.
 */
#include "Runtime/GfxDevice/GraphicsResources.h"

#include "Runtime/GfxDevice/NullGraphicsResources.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

// constinit: ready before any dynamic initialization runs.
constinit InstalledImplementation<GraphicsResources, NullGraphicsResources> g_GraphicsResources;

} // namespace

GraphicsResources& GetGraphicsResources()
{
    return g_GraphicsResources.Get();
}

void SetGraphicsResources(GraphicsResources* resources)
{
    g_GraphicsResources.Install(resources);
}

bool IsNullGraphicsResourcesInstalled()
{
    return g_GraphicsResources.IsNull();
}

} // namespace Velto
