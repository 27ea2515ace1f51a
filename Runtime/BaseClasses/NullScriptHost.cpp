/*
 * Gives a player without scripts a fixed answer to each script question: null for a class, script
 * or name, false for a test, and no effect for an action. Every method here calls LogOnce first,
 * and all of them share one m_Warning. So whichever method is called first logs the warning, and
 * every later call stays silent.
 */
#include "Runtime/BaseClasses/NullScriptHost.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullScriptHost::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Scripts: no script host is installed; the player runs without scripts");
}

// ---- Script assets ----

ScriptKind NullScriptHost::GetScriptKind(MonoScript&)
{
    LogOnce();
    // Every script gets kScriptKindBehaviour, whatever the script holds.
    return kScriptKindBehaviour;
}

bool NullScriptHost::IsEditorScript(MonoScript&)
{
    LogOnce();
    return false;
}

MonoClass* NullScriptHost::GetScriptClass(MonoScript&)
{
    LogOnce();
    return nullptr;
}

MonoScript* NullScriptHost::FindScriptByManagedClass(MonoClass&)
{
    LogOnce();
    return nullptr;
}

MonoScript* NullScriptHost::FindScriptByClassName(const char*)
{
    LogOnce();
    return nullptr;
}

MonoScript* NullScriptHost::CreateScriptForManagedClass(MonoClass&)
{
    LogOnce();
    return nullptr;
}

MonoClass* NullScriptHost::FindBehaviourClassByName(const char*)
{
    LogOnce();
    return nullptr;
}

// ---- Managed classes ----

bool NullScriptHost::IsInterface(MonoClass&)
{
    LogOnce();
    return false;
}

bool NullScriptHost::IsGeneric(MonoClass&)
{
    LogOnce();
    return false;
}

const char* NullScriptHost::GetClassName(MonoClass&)
{
    LogOnce();
    // Null, not an empty string, so a caller must check before reading the name; the same holds
    // for GetClassNamespace.
    return nullptr;
}

const char* NullScriptHost::GetClassNamespace(MonoClass&)
{
    LogOnce();
    return nullptr;
}

bool NullScriptHost::IsSubclassOf(MonoClass&, MonoClass&)
{
    LogOnce();
    return false;
}

bool NullScriptHost::IsNativeEngineClass(MonoClass&)
{
    LogOnce();
    return false;
}

MonoClass* NullScriptHost::GetManagedClassForClassID(ClassID)
{
    LogOnce();
    // No class ID maps to a managed class here, so lookups by ID always come back empty.
    return nullptr;
}

void NullScriptHost::GetRequiredComponentClasses(MonoClass&, std::vector<MonoClass*>&)
{
    // outClasses is left as passed, so entries already in it stay and none are added.
    LogOnce();
}

MonoClass* NullScriptHost::GetObjectClass(MonoObject&)
{
    LogOnce();
    return nullptr;
}

// ---- Script behaviours ----

MonoScript* NullScriptHost::GetBehaviourScript(MonoBehaviour&)
{
    LogOnce();
    return nullptr;
}

void NullScriptHost::SetBehaviourScript(MonoBehaviour&, MonoScript*)
{
    LogOnce();
}

bool NullScriptHost::IsBehaviourBeingDestroyed(MonoBehaviour&)
{
    LogOnce();
    // False, so no behaviour is ever seen as being mid-destruction.
    return false;
}

bool NullScriptHost::PrepareBehaviourUnload(MonoBehaviour&)
{
    LogOnce();
    return true;
}

void NullScriptHost::RebuildBehaviourManagedInstance(MonoBehaviour&)
{
    LogOnce();
}

// ---- Script calls from below ----

void NullScriptHost::DestroyObjectFromScript(InstanceID, float)
{
    // Both the ID and the delay are ignored, so the object is destroyed neither now nor later by
    // this host.
    LogOnce();
}

void NullScriptHost::SendAnimationEvent(Component&, AnimationEvent&, AnimationState&)
{
    LogOnce();
}

// ---- GUI passes ----

bool NullScriptHost::DoGUI(Behaviour&, const InputEvent&, bool, bool, bool, int)
{
    LogOnce();
    // The flags and skin index are ignored; every event gets false.
    return false;
}

bool NullScriptHost::UsesGUILayout(const Behaviour&)
{
    LogOnce();
    return false;
}

bool NullScriptHost::DoWindows(const InputEvent&)
{
    LogOnce();
    return false;
}

bool NullScriptHost::BeginTabControlSearch()
{
    LogOnce();
    return false;
}

bool NullScriptHost::EndTabControlSearch(int)
{
    LogOnce();
    // False whatever the direction, just as the search's start returned false.
    return false;
}

void NullScriptHost::SetKeyboardControl(int)
{
    LogOnce();
}

} // namespace Velto
