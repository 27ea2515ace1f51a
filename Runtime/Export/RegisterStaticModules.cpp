#include "Runtime/Export/RegisterStaticModules.h"

namespace Velto {

// One registration function per bindings unit of Runtime/Export.
void RegisterDebugBindings();
void RegisterObjectBindings();
void RegisterScriptBindings();
void RegisterMathBindings();
void RegisterRandomBindings();
void RegisterTimeBindings();

void RegisterStaticModules()
{
    RegisterDebugBindings();
    RegisterObjectBindings();
    RegisterScriptBindings();
    RegisterMathBindings();
    RegisterRandomBindings();
    RegisterTimeBindings();
}

} // namespace Velto
