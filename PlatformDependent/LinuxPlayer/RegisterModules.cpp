#include "PlatformDependent/LinuxPlayer/RegisterModules.h"

#include "PlatformDependent/LinuxPlayer/GameServicesBridge.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void RegisterAotModules()
{
    // Nothing to register under the JIT; the line marks the start-up step.
    static const int kNoModules = 0;
    ConsolePrintf("-> registered mono modules %p\n", static_cast<const void*>(&kNoModules));
    RegisterGameServicesBridge();
}

} // namespace Velto
