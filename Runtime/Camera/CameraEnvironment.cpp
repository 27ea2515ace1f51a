/*
 * Keeps the installed CameraEnvironment in one constinit holder that falls back to
 * NullCameraEnvironment; the three free functions read, replace or test that holder.
 */
#include "Runtime/Camera/CameraEnvironment.h"

#include "Runtime/Camera/NullCameraEnvironment.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<CameraEnvironment, NullCameraEnvironment> g_CameraEnvironment;

} // namespace

CameraEnvironment& GetCameraEnvironment()
{
    return g_CameraEnvironment.Get();
}

void SetCameraEnvironment(CameraEnvironment* environment)
{
    g_CameraEnvironment.Install(environment);
}

bool IsNullCameraEnvironmentInstalled()
{
    return g_CameraEnvironment.IsNull();
}

} // namespace Velto
