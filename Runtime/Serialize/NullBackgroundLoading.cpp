/*
 * Stopping the loading thread only logs a warning, and only on the first call.
 */
#include "Runtime/Serialize/NullBackgroundLoading.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullBackgroundLoading::StopLoadingThread()
{
    if (m_Warning.First())
        VELTO_WARNING("Loading: no background loading is installed; there is no loading thread to stop");
}

} // namespace Velto
