/*
 * Holds the installed scene hierarchy behind a constinit holder, ready during static
 * initialisation. GetSceneHierarchy falls back to NullSceneHierarchy while nothing is installed.
 */
#include "Runtime/BaseClasses/SceneHierarchy.h"

#include "Runtime/BaseClasses/NullSceneHierarchy.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<SceneHierarchy, NullSceneHierarchy> g_SceneHierarchy;

} // namespace

SceneHierarchy& GetSceneHierarchy()
{
    return g_SceneHierarchy.Get();
}

void SetSceneHierarchy(SceneHierarchy* hierarchy)
{
    g_SceneHierarchy.Install(hierarchy);
}

bool IsNullSceneHierarchyInstalled()
{
    return g_SceneHierarchy.IsNull();
}

} // namespace Velto
