#pragma once
#include "Runtime/Serialize/BackgroundLoading.h"
#include "Runtime/Utilities/WarningOnce.h"

namespace Velto {

// The background loading of an engine without a loading thread: there is
// nothing to finish or stop. Logs once, on its first call, that no background
// loading is installed.
class NullBackgroundLoading final : public BackgroundLoading {
public:
    const char* GetName() const override { return "null background loading"; }

    void StopLoadingThread() override;

private:
    WarningOnce m_Warning;
};

} // namespace Velto
