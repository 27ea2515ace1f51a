#include "Runtime/Export/RegisterStaticModules.h"

#include "Runtime/Export/ObjectBindings.h"
#include "Runtime/Mono/MonoScriptHost.h"

namespace Velto {

// One registration function per bindings unit of Runtime/Export.
void RegisterAnimationBindings();
void RegisterApplicationBindings();
void RegisterAudioBindings();
void RegisterCameraBindings();
void RegisterDebugBindings();
void RegisterDeviceBindings();
void RegisterGameObjectBindings();
void RegisterGraphicsBindings();
void RegisterGUIElementBindings();
void RegisterGUIBindings();
void RegisterGUIStyleBindings();
void RegisterInputBindings();
void RegisterLightBindings();
void RegisterNetworkBindings();
void RegisterObjectBindings();
void RegisterParticleBindings();
void RegisterPhysicsBindings();
void RegisterScriptBindings();
void RegisterTextureBindings();
void RegisterMaterialBindings();
void RegisterMathBindings();
void RegisterMeshBindings();
void RegisterRandomBindings();
void RegisterRendererBindings();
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
    RegisterPhysicsBindings();
    RegisterMeshBindings();
    RegisterRendererBindings();
    RegisterMaterialBindings();
    RegisterParticleBindings();
    RegisterLightBindings();
    RegisterCameraBindings();
    RegisterTextureBindings();
    RegisterGraphicsBindings();
    RegisterGUIElementBindings();
    RegisterGUIBindings();
    RegisterGUIStyleBindings();
    // Object.Destroy asked from below the bindings (a remote Network.Destroy).
    GetMonoScriptHost().SetDestroyFromScriptFunction(&DestroyObjectFromScript);
}

} // namespace Velto
