/*
 * Registers the internal calls of every bindings unit under Runtime/Export through one entry
 * point, and provides the one ScriptBindingCalls object that the script host calls back into. That
 * object is a thin adapter: it converts the host's untyped collision record and forwards a
 * script-side destroy to free functions from PhysicsBindings.h and ObjectBindings.h. The
 * declarations below stand in for the per-unit headers, so a new bindings unit needs both a
 * declaration here and a call in RegisterStaticModules.
 */
#include "Runtime/Export/RegisterStaticModules.h"

#include "Runtime/Export/ObjectBindings.h"
#include "Runtime/Export/PhysicsBindings.h"
#include "Runtime/Mono/ScriptBindingCalls.h"

namespace Velto {

namespace {

// The bindings' answers to the script host: a collision message's record
// becomes a managed VeltoEngine.Collision, and Object.Destroy from below (a
// remote Network.Destroy) goes through Object.Destroy's own path.
class PlayerScriptBindingCalls final : public ScriptBindingCalls {
public:
    const char* GetName() const override { return "player script binding calls"; }

    // The host must pass a pointer to a ContactRecord; it is cast without any check, so any other
    // record type reaches BuildManagedCollision as garbage.
    MonoObject* BuildCollisionArgument(const void* record) override
    {
        return BuildManagedCollision(*static_cast<const ContactRecord*>(record));
    }
    void DestroyObjectFromScript(InstanceID instanceID, float delay) override
    {
        // The Velto:: qualification is required: unqualified, the name would find this override of
        // the same name and recurse instead of reaching the free function.
        Velto::DestroyObjectFromScript(instanceID, delay);
    }
};

} // namespace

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

// Each unit declared above is called exactly once, each registering its own static table of
// internal calls; a unit that is declared but not called here leaves its managed externs unbound.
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
}

ScriptBindingCalls& GetPlayerScriptBindingCalls()
{
    // A function-local static is built on the first call, with thread-safe initialisation, and the
    // same instance is returned on every later call, so whoever installs it shares the one object.
    static PlayerScriptBindingCalls bindingCalls;
    return bindingCalls;
}

} // namespace Velto
