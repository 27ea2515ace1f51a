#include "PlatformDependent/LinuxPlayer/RegisterModules.h"

#include "PlatformDependent/LinuxPlayer/GameServicesBridge.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void RegisterAotModules()
{
    // Nothing to register under the JIT; the line marks the start-up step. Its
    // value means nothing, so it is the same in every run (no address).
    ConsolePrintf("-> registered mono modules %p\n", static_cast<const void*>(nullptr));
    RegisterGameServicesBridge();
}

} // namespace Velto
