#include "Runtime/Export/RegisterStaticModules.h"

namespace Velto {

// One registration function per bindings unit of Runtime/Export.
void RegisterAnimationBindings();
void RegisterApplicationBindings();
void RegisterAudioBindings();
void RegisterDebugBindings();
void RegisterDeviceBindings();
void RegisterGameObjectBindings();
void RegisterInputBindings();
void RegisterNetworkBindings();
void RegisterObjectBindings();
void RegisterScriptBindings();
void RegisterMathBindings();
void RegisterRandomBindings();
void RegisterTimeBindings();
void RegisterTransformBindings();

void RegisterStaticModules()
{
    RegisterDebugBindings();
    RegisterObjectBindings();
    RegisterScriptBindings();
    RegisterMathBindings();
    RegisterRandomBindings();
    RegisterTimeBindings();
    RegisterGameObjectBindings();
    RegisterTransformBindings();
    RegisterApplicationBindings();
    RegisterInputBindings();
    RegisterDeviceBindings();
    RegisterAnimationBindings();
    RegisterAudioBindings();
    RegisterNetworkBindings();
}

} // namespace Velto
