/*
 * Converts between native GUI input events and managed Event objects. CreateManagedEvent allocates
 * a managed Event and byte-copies the native record into the object's inline storage.
 * GetManagedEventRecord finds that storage just past the object header, and GetManagedEventType
 * reads it. GetInGameWindowsIDList resolves the global GUI state's GC handle to its managed
 * object.
 */
#include "Runtime/Mono/ScriptGUICalls.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/IDList.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>

namespace Velto {

MonoObject* CreateManagedEvent(const InputEvent& event)
{
    const CommonScriptingClasses* common = CommonClasses();
    // With no script manager the class passed is null; the result is checked for null before the
    // record is touched.
    MonoObject* managedEvent = CreateManagedInstance(common != nullptr ? common->event : nullptr);
    if (managedEvent == nullptr)
        return nullptr;
    // Copied as bytes, never constructed in place: the managed object owns no
    // native memory, so its command name is left empty.
    InputEvent* record = GetManagedEventRecord(managedEvent);
    std::memcpy(static_cast<void*>(record), &event, sizeof(InputEvent));
    record->commandName = nullptr;
    return managedEvent;
}

InputEvent* GetManagedEventRecord(MonoObject* managedEvent)
{
    if (managedEvent == nullptr)
        return nullptr;
    // The record lies directly after the managed object header, so its address is the object's
    // address plus sizeof(ManagedObjectHeader).
    return reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(managedEvent) + sizeof(ManagedObjectHeader));
}

int GetManagedEventType(MonoObject* managedEvent)
{
    const InputEvent* record = GetManagedEventRecord(managedEvent);
    return record != nullptr ? record->type : -1;
}

MonoObject* GetInGameWindowsIDList()
{
    const ScriptingGCHandle handle = GetGlobalGUIState().windowsIDListHandle;
    // A zero handle means no ID list has been registered, so it is not resolved.
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

} // namespace Velto
