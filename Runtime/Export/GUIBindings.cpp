// Internal calls of the immediate-mode GUI's dispatch, control-ID and clip
// classes (VeltoEngine.GUI, GUIUtility, GUIClip, IDList): the GUI event
// manager's depth and keyboard-focus bookkeeping, the clip stack and GUI
// matrix, the native control-ID lists, the platform's copy buffer and the
// built-in GUI skin. A null managed event or a list
// whose behaviour was destroyed raises NullReferenceException before anything
// is read.
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PlatformFacts.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/IDList.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/ScriptGUICalls.h"

namespace Velto {

namespace {

// ---- GUI and GUIUtility: the event manager's state ----

int32_t GUI_get_depth()
{
    // Before the GUI event manager exists the depth reads as 0, and GUI_set_depth below drops its
    // value, so a write made then is lost rather than kept for later.
    const GUIEventManager* manager = GetGUIEventManager();
    return manager != nullptr ? manager->GetDepth() : 0;
}

void GUI_set_depth(int32_t depth)
{
    if (GUIEventManager* manager = GetGUIEventManager())
        manager->SetDepth(depth);
}

// A press on a scrollbar's track pages towards the pointer on this platform.
ScriptingBool GUI_get_usePageScrollbars()
{
    return 1;
}

// The player repaints every frame: a held GUI control needs no extra repaint.
void GUI_InternalRepaintEditorWindow()
{
}

// This flag lives on the input manager, not on the GUI event manager; it reads false while there
// is no input manager, and the setter then does nothing.
ScriptingBool GUIUtility_get_textFieldInput()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetTextFieldInput() ? 1 : 0;
}

void GUIUtility_set_textFieldInput(ScriptingBool input)
{
    if (InputManager* manager = GetInputManager())
        manager->SetTextFieldInput(input != 0);
}

// With no event manager the mouse reads as unused, so scripts act as if no earlier control took
// the click.
ScriptingBool GUIUtility_GetMouseUsed()
{
    const GUIEventManager* manager = GetGUIEventManager();
    return manager != nullptr && manager->GetMouseUsed() ? 1 : 0;
}

void GUIUtility_SetMouseUsed(ScriptingBool used)
{
    if (GUIEventManager* manager = GetGUIEventManager())
        manager->SetMouseUsed(used != 0);
}

// The instance ID is stored as given; nothing here resolves it or checks that the object exists.
void GUIUtility_SetKeyboardScriptInstanceID(int32_t instanceID)
{
    if (GUIEventManager* manager = GetGUIEventManager())
        manager->SetKeyboardScriptInstanceID(instanceID);
}

// This is false while there is no event manager, so no script owns keyboard focus before it
// exists.
ScriptingBool GUIUtility_CurrentScriptHasKeyboardFocus()
{
    const GUIEventManager* manager = GetGUIEventManager();
    return manager != nullptr && manager->CurrentScriptHasKeyboardFocus() ? 1 : 0;
}

// With no manager the direction reads as 0, and SetKeyboardDirection drops its value.
int32_t GUIUtility_GetKeyboardDirection()
{
    const GUIEventManager* manager = GetGUIEventManager();
    return manager != nullptr ? manager->GetKeyboardDirection() : 0;
}

void GUIUtility_SetKeyboardDirection(int32_t direction)
{
    if (GUIEventManager* manager = GetGUIEventManager())
        manager->SetKeyboardDirection(direction);
}

void GUIUtility_SetHasKeyboardControl(ScriptingBool has)
{
    if (GUIEventManager* manager = GetGUIEventManager())
        manager->SetHasKeyboardControl(has != 0);
}

void GUIUtility_SetDidGUIWindowsEatLastEvent(ScriptingBool ate)
{
    if (GUIEventManager* manager = GetGUIEventManager())
        manager->SetDidGUIWindowsEatLastEvent(ate != 0);
}

// The list object comes straight from GetInGameWindowsIDList, with no check or conversion here.
MonoObject* GUIUtility_GetInGameWindowsIDList()
{
    return GetInGameWindowsIDList();
}

void GUIUtility_Internal_ExitGUI()
{
}

// Each read builds a new managed string from the platform's copy buffer, so two reads give two
// distinct string objects.
MonoString* GUIUtility_get_systemCopyBuffer()
{
    return CreateManagedString(GetPlatformFacts().GetCopyBuffer());
}

void GUIUtility_set_systemCopyBuffer(MonoString* text)
{
    GetPlatformFacts().SetCopyBuffer(ManagedStringToString(text));
}

// ---- GUIClip ----

// The native record inside a managed event; raises for a null event.
InputEvent* RequireEvent(MonoObject* managedEvent)
{
    // When the event has no native record, the null exception is raised but null is still
    // returned. Each caller's if then skips the clip call, so a null event changes no clip state
    // and the exception surfaces when control returns to the script.
    InputEvent* event = GetManagedEventRecord(managedEvent);
    if (event == nullptr)
        RaiseNullException();
    return event;
}

// Begin, Push, Pop and SetMatrix need the event record. End, EndThroughException, GetMatrix, the
// enabled flag and the point conversions take no event and work on GUIClip's own static state.
void GUIClip_Begin(MonoObject* managedEvent, int32_t type)
{
    if (InputEvent* event = RequireEvent(managedEvent))
        GUIClip::Begin(*event, type);
}

// End needs no event, so it runs even when the matching Begin was refused for a null event.
void GUIClip_End(int32_t type)
{
    GUIClip::End(type);
}

void GUIClip_EndThroughException()
{
    GUIClip::EndThroughException();
}

// Any nonzero resetOffset counts as true. The rectangle and both offsets arrive by reference in
// the native record layouts.
void GUIClip_INTERNAL_CALL_Push(MonoObject* managedEvent, int32_t type, const Rectf& screenRect,
                                const Vector2f& scrollOffset, const Vector2f& renderOffset, ScriptingBool resetOffset)
{
    if (InputEvent* event = RequireEvent(managedEvent))
        GUIClip::Push(*event, type, screenRect, scrollOffset, renderOffset, resetOffset != 0);
}

// A null event raises before anything is popped, so the clip stack keeps the entry that a matching
// Push added.
void GUIClip_Pop(MonoObject* managedEvent, int32_t type)
{
    if (InputEvent* event = RequireEvent(managedEvent))
        GUIClip::Pop(*event, type);
}

void GUIClip_INTERNAL_CALL_SetMatrix(MonoObject* managedEvent, int32_t type, const Matrix4x4f& matrix)
{
    if (InputEvent* event = RequireEvent(managedEvent))
        GUIClip::SetMatrix(*event, type, matrix);
}

// This matrix is returned by value, while the mouse-position getter below writes through the
// caller's reference instead.
Matrix4x4f GUIClip_GetMatrix()
{
    return GUIClip::GetMatrix();
}

ScriptingBool GUIClip_get_enabled()
{
    return GUIClip::IsEnabled() ? 1 : 0;
}

void GUIClip_INTERNAL_GetAbsoluteMousePosition(Vector2f& outPosition)
{
    outPosition = GUIClip::GetAbsoluteMousePosition();
}

// The point is converted in place: the caller's vector is overwritten with the result. The two
// unclip calls below do the same with their arguments.
void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f& point)
{
    point = GUIClip::ClipPoint(point);
}

void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f& point)
{
    point = GUIClip::UnclipPoint(point);
}

void GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf& rect)
{
    rect = GUIClip::UnclipRect(rect);
}

// ---- IDList ----

int32_t IDList_CalculateNextFromHintList(IDList* list, int32_t hint)
{
    // The list arrives null once its behaviour is destroyed. The formatted exception names the
    // managed method, and 0 is returned as the control ID while the exception is pending.
    if (list == nullptr) {
        RaiseNullExceptionFormatted("CalculateNextFromHintList accessing GUI state from destroyed monobehaviour");
        return 0;
    }
    return list->NextIDFromHintList(hint);
}

// A destroyed behaviour raises here, and the list's position stays unchanged.
void IDList_Internal_SkipToControlID(IDList* list, int32_t controlID)
{
    if (list == nullptr) {
        RaiseNullExceptionFormatted("SkipToControlID accessing GUI state from destroyed monobehaviour");
        return;
    }
    list->SkipToControlID(controlID);
}

// A destroyed behaviour raises here, and the index is not reset.
void IDList_ResetIdx(IDList* list)
{
    if (list == nullptr) {
        RaiseNullExceptionFormatted("ResetIDx accessing GUI state from destroyed monobehaviour");
        return;
    }
    list->ResetIdx();
}

// ---- Built-in skins ----

constexpr const char* kBuiltinSkinName = "GameSkin/GameSkin.guiskin";

// The skins of the three skin indices; only the first is ever filled.
InstanceID g_BuiltinSkins[3] = {};

// An ID of 0 means no skin, so null comes back without any lookup. Otherwise an object already
// loaded is used, and LoadPersistentObject is tried only when the lookup finds nothing.
Object* ResolveSkin(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = LookupObjectByInstanceID(instanceID);
    return object != nullptr ? object : LoadPersistentObject(instanceID);
}

// The managed object bound to the built-in skin of the index, or null.
MonoObject* GUIUtility_Internal_LoadSkin(int32_t skinIndex, MonoObject* /*type*/)
{
    // Only slot 0 is ever refreshed. Each call re-checks that the stored skin still resolves, and
    // reloads it from the built-in resource table on the first call or after it stops resolving.
    // If the resource is absent, 0 is stored and every later call repeats the table lookup.
    if (ResolveSkin(g_BuiltinSkins[0]) == nullptr) {
        Object* skin = GetBuiltinResourceTable().GetResource(ClassIDs::MonoBehaviour, kBuiltinSkinName);
        g_BuiltinSkins[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    // The range check comes after the refresh, so even an out-of-range index loads skin 0. Index 3
    // or -1 gives null. Index 1 or 2 reads a slot that holds 0, so ResolveSkin returns null and
    // the result is null.
    if (skinIndex < 0 || skinIndex >= 3)
        return nullptr;
    // DynamicObjectCast yields null when the resolved object is not a MonoBehaviour, so an object
    // of any other class also gives a null skin.
    auto* skin = DynamicObjectCast<MonoBehaviour>(ResolveSkin(g_BuiltinSkins[skinIndex]));
    return skin != nullptr ? skin->GetInstance() : nullptr;
}

// The speed is a fixed 2; no setting is read.
float GUISettings_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}

} // namespace

void RegisterGUIBindings()
{
    // Several managed classes share this one table, and the GUIUtility skin loader and the
    // GUISettings call are listed last.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.GUI::get_depth", &GUI_get_depth},
        {"VeltoEngine.GUI::set_depth", &GUI_set_depth},
        {"VeltoEngine.GUI::get_usePageScrollbars", &GUI_get_usePageScrollbars},
        {"VeltoEngine.GUI::InternalRepaintEditorWindow", &GUI_InternalRepaintEditorWindow},
        {"VeltoEngine.GUIUtility::get_textFieldInput", &GUIUtility_get_textFieldInput},
        {"VeltoEngine.GUIUtility::set_textFieldInput", &GUIUtility_set_textFieldInput},
        {"VeltoEngine.GUIUtility::GetMouseUsed", &GUIUtility_GetMouseUsed},
        {"VeltoEngine.GUIUtility::SetMouseUsed", &GUIUtility_SetMouseUsed},
        {"VeltoEngine.GUIUtility::SetKeyboardScriptInstanceID", &GUIUtility_SetKeyboardScriptInstanceID},
        {"VeltoEngine.GUIUtility::CurrentScriptHasKeyboardFocus", &GUIUtility_CurrentScriptHasKeyboardFocus},
        {"VeltoEngine.GUIUtility::GetKeyboardDirection", &GUIUtility_GetKeyboardDirection},
        {"VeltoEngine.GUIUtility::SetKeyboardDirection", &GUIUtility_SetKeyboardDirection},
        {"VeltoEngine.GUIUtility::SetHasKeyboardControl", &GUIUtility_SetHasKeyboardControl},
        {"VeltoEngine.GUIUtility::SetDidGUIWindowsEatLastEvent", &GUIUtility_SetDidGUIWindowsEatLastEvent},
        {"VeltoEngine.GUIUtility::GetInGameWindowsIDList", &GUIUtility_GetInGameWindowsIDList},
        {"VeltoEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_Internal_ExitGUI},
        {"VeltoEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_get_systemCopyBuffer},
        {"VeltoEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_set_systemCopyBuffer},
        {"VeltoEngine.GUIClip::Begin", &GUIClip_Begin},
        {"VeltoEngine.GUIClip::End", &GUIClip_End},
        {"VeltoEngine.GUIClip::EndThroughException", &GUIClip_EndThroughException},
        {"VeltoEngine.GUIClip::INTERNAL_CALL_Push", &GUIClip_INTERNAL_CALL_Push},
        {"VeltoEngine.GUIClip::Pop", &GUIClip_Pop},
        {"VeltoEngine.GUIClip::INTERNAL_CALL_SetMatrix", &GUIClip_INTERNAL_CALL_SetMatrix},
        {"VeltoEngine.GUIClip::GetMatrix", &GUIClip_GetMatrix},
        {"VeltoEngine.GUIClip::get_enabled", &GUIClip_get_enabled},
        {"VeltoEngine.GUIClip::INTERNAL_GetAbsoluteMousePosition", &GUIClip_INTERNAL_GetAbsoluteMousePosition},
        {"VeltoEngine.GUIClip::INTERNAL_CALL_Clip_Vector2", &GUIClip_INTERNAL_CALL_Clip_Vector2},
        {"VeltoEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2", &GUIClip_INTERNAL_CALL_Unclip_Vector2},
        {"VeltoEngine.GUIClip::INTERNAL_CALL_Unclip_Rect", &GUIClip_INTERNAL_CALL_Unclip_Rect},
        {"VeltoEngine.IDList::CalculateNextFromHintList", &IDList_CalculateNextFromHintList},
        {"VeltoEngine.IDList::Internal_SkipToControlID", &IDList_Internal_SkipToControlID},
        {"VeltoEngine.IDList::ResetIdx", &IDList_ResetIdx},
        {"VeltoEngine.GUIUtility::Internal_LoadSkin", &GUIUtility_Internal_LoadSkin},
        {"VeltoEngine.GUISettings::Internal_GetCursorFlashSpeed", &GUISettings_Internal_GetCursorFlashSpeed},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
