/*
 * Routes the process-wide BackgroundLoading through one constinit holder. Because the holder is
 * constant-initialised, GetBackgroundLoading works even during static initialisation, before any
 * implementation has been installed.
 */
#include "Runtime/Serialize/BackgroundLoading.h"

#include "Runtime/Serialize/NullBackgroundLoading.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<BackgroundLoading, NullBackgroundLoading> g_BackgroundLoading;

} // namespace

BackgroundLoading& GetBackgroundLoading()
{
    return g_BackgroundLoading.Get();
}

void SetBackgroundLoading(BackgroundLoading* loading)
{
    g_BackgroundLoading.Install(loading);
}

bool IsNullBackgroundLoadingInstalled()
{
    return g_BackgroundLoading.IsNull();
}

} // namespace Velto
