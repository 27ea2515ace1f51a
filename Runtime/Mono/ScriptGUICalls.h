#pragma once
#include "Runtime/Mono/MonoTypes.h"

// The script host's side of the GUI passes: managed events made from native
// GUI events and the native record inside a managed event (the GUI event
// manager's calls into scripts are MonoScriptHost's). Main thread only.
namespace Velto {

struct InputEvent;

// A new managed VeltoEngine.Event holding a copy of the event's fields (the
// command name stays native: the managed copy has none). Null without the
// engine assembly.
MonoObject* CreateManagedEvent(const InputEvent& event);
// The native event record a managed Event carries inline; null for null.
InputEvent* GetManagedEventRecord(MonoObject* managedEvent);
// The stored type of a managed event; -1 for null.
int GetManagedEventType(MonoObject* managedEvent);

// The managed wrapper of the in-game windows' ID list; null before the
// assemblies are loaded.
MonoObject* GetInGameWindowsIDList();

} // namespace Velto
