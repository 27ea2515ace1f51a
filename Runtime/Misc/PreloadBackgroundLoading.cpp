#include "Runtime/Misc/PreloadBackgroundLoading.h"

#include "Runtime/Misc/PreloadManager.h"

namespace Velto {

void PreloadBackgroundLoading::StopLoadingThread()
{
    WaitForLoadingAndStopThread();
}

PreloadBackgroundLoading& GetPreloadBackgroundLoading()
{
    // Never destroyed: objects torn down by static destructors at exit may still call it.
    static PreloadBackgroundLoading* const loading = new PreloadBackgroundLoading();
    return *loading;
}

} // namespace Velto
