#include "PlatformDependent/LinuxPlayer/RegisterModules.h"

#include "PlatformDependent/LinuxPlayer/GameServicesBridge.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void RegisterAotModules()
{
    // Nothing to register under the JIT; the line marks the start-up step in
    // the system log (the player's log), not on the console, where it would
    // stand in front of a start-up failure's one line. Its value means
    // nothing, so it is the same in every run (no address).
    SystemLogPrintf("-> registered mono modules %p\n", static_cast<const void*>(nullptr));
    RegisterGameServicesBridge();
}

} // namespace Velto
