#pragma once
#include "Runtime/Serialize/BackgroundLoading.h"

namespace Velto {

// The player's background loading: the preload manager's loading thread.
class PreloadBackgroundLoading final : public BackgroundLoading {
public:
    const char* GetName() const override { return "preload manager"; }

    // WaitForLoadingAndStopThread.
    void StopLoadingThread() override;
};

PreloadBackgroundLoading& GetPreloadBackgroundLoading();

} // namespace Velto
