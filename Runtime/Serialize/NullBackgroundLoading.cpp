#include "Runtime/Serialize/NullBackgroundLoading.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullBackgroundLoading::StopLoadingThread()
{
    if (m_Logged)
        return;
    m_Logged = true;
    VELTO_WARNING("Loading: no background loading is installed; there is no loading thread to stop");
}

} // namespace Velto
