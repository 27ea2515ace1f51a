// Internal calls of VeltoEngine.GUIStyle and the GUI-wide drawing state of
// VeltoEngine.GUI: the native style record a managed style owns (made,
// freed and refreshed from the managed fields), drawing and measuring with
// it, the default font, the GUI colours, enabled flag and GUI materials.
// Texts arrive as views of the managed strings' characters; images resolve
// to textures, a null or dead handle meaning no image.
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Export/GUIDrawObserver.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIEventManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Shaders/Material.h"

#include <utility>

namespace Velto {

namespace {

template<class T>
T& ManagedFields(MonoObject* object)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + sizeof(ManagedObjectHeader));
}

// Fills the view's pointer and length from the managed string through GetManagedStringChars. The
// length starts at 0, so the view has zero length if that call leaves it unset.
UTF16String TextView(MonoString* text)
{
    UTF16String view;
    int32_t length = 0;
    view.text = GetManagedStringChars(text, length);
    view.length = length;
    return view;
}

// Every image parameter in this file passes through here. Measuring, drawing and the draw observer
// therefore all resolve the same handle to the same texture, or to null.
Texture* ImageOf(MonoObject* image)
{
    return ResolveManagedHandle<Texture>(image);
}

// Tells the GUI draw observer, when one is installed, of a style draw.
void ObserveStyleDraw(const void* style, const Rectf& position, MonoString* text, MonoObject* image, bool on)
{
    // The listener is fetched first, and the call returns before anything is built. The managed
    // text is converted to a std::string only when a listener is installed.
    const GUIDrawListener listener = GetGUIDrawListener();
    if (listener == nullptr)
        return;
    GUIDrawRecord record;
    record.kind = GUIDrawRecord::kStyle;
    record.position = position;
    // A null text is recorded as an empty string and is never passed to the conversion.
    record.text = text != nullptr ? ManagedStringToString(text) : std::string();
    const Texture* const texture = ImageOf(image);
    // No image, or a handle that resolves to nothing, is recorded as instance ID 0.
    record.image = texture != nullptr ? texture->GetInstanceID() : 0;
    // The raw native record pointer is stored as the style's identity, and it may be null.
    record.style = style;
    // The colour, enabled flag and clip matrix are read when the draw happens. Later calls to
    // UpdateColors or SetEnabled do not change a record that has already been sent.
    record.color = GetGUIColor();
    record.on = on;
    record.enabled = GetGUIEnabledFlag();
    record.matrix = GUIClip::GetMatrix();
    listener(record);
}

// A null managed state returns early and leaves the native state's previous background and text
// colour unchanged.
void CopyState(MonoObject* managed, GUIStyleState& state)
{
    if (managed == nullptr)
        return;
    const ManagedStyleState& fields = ManagedFields<ManagedStyleState>(managed);
    // A null background texture is stored as instance ID 0.
    state.background = fields.background != nullptr ? InstanceIDOfManagedObject(fields.background) : 0;
    state.textColor = fields.textColor;
}

// A null managed offset object leaves all four native edges as they were.
void CopyOffsets(MonoObject* managed, RectOffset& offset)
{
    if (managed == nullptr)
        return;
    const ManagedEdgeOffsets& fields = ManagedFields<ManagedEdgeOffsets>(managed);
    offset.left = fields.left;
    offset.right = fields.right;
    offset.top = fields.top;
    offset.bottom = fields.bottom;
}

// ---- GUIStyle: the native record ----

void DeleteStyle(void* record)
{
    // The one deleter for the record, used both when the record is adopted in Init and when it is
    // released in Cleanup.
    delete static_cast<GUIStyle*>(record);
}

// The record is the managed style's, kept by the finalizer queue's owner
// until the style's finalizer releases it or the runtime shuts down.
void GUIStyle_Init(MonoObject* self)
{
    // A null receiver raises before anything is allocated, so no record is created or adopted.
    if (self == nullptr) {
        RaiseNullException();
        return;
    }
    auto* const style = new GUIStyle();
    // The record is handed to AdoptManagedRecord together with its deleter before its pointer is
    // written into the managed style.
    AdoptManagedRecord(style, DeleteStyle);
    ManagedFields<ManagedGUIStyle>(self).nativeStyle = style;
}

// From the finalizer, so nothing raises; the record is taken out of the
// style so that a second release finds nothing.
void GUIStyle_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        return;
    // Bound by reference, so the exchange below clears the managed field itself and not a copy.
    void*& record = ManagedFields<ManagedGUIStyle>(self).nativeStyle;
    // The deletion is passed to ReleaseOnMainThread with the pointer taken out of the field,
    // instead of deleting here.
    ReleaseOnMainThread(DeleteStyle, std::exchange(record, nullptr));
}

// The managed offsets come as border, padding, margin, overflow; the record
// keeps border, margin, padding, overflow, so they are copied by role.
void GUIStyle_Internal_ApplyToCache(MonoObject* managed)
{
    // A null style object, or one whose native record is null (not yet made, or already released),
    // is skipped without error.
    if (managed == nullptr)
        return;
    const ManagedGUIStyle& fields = ManagedFields<ManagedGUIStyle>(managed);
    auto* style = static_cast<GUIStyle*>(fields.nativeStyle);
    if (style == nullptr)
        return;
    // States are copied index for index, kStyleStateCount of them. A null managed state at any
    // index leaves that native state untouched.
    for (int i = 0; i < kStyleStateCount; ++i)
        CopyState(fields.states[i], style->m_States[i]);
    CopyOffsets(fields.offsets[0], style->m_Border);
    CopyOffsets(fields.offsets[1], style->m_Padding);
    CopyOffsets(fields.offsets[2], style->m_Margin);
    CopyOffsets(fields.offsets[3], style->m_Overflow);
    // A null font is stored as instance ID 0.
    style->m_Font = fields.font != nullptr ? InstanceIDOfManagedObject(fields.font) : 0;
    style->m_ImagePosition = fields.imagePosition;
    style->m_Alignment = fields.alignment;
    // The managed flag is an integer, and any nonzero value is true, so 1 or 255 both give true
    // and 0 gives false.
    style->m_WordWrap = fields.wordWrap != 0;
    style->m_Clipping = fields.clipping;
    style->m_ContentOffset = fields.contentOffset;
    style->m_ClipOffset = fields.clipOffset;
    style->m_FixedWidth = fields.fixedWidth;
    style->m_FixedHeight = fields.fixedHeight;
    style->m_FontSize = fields.fontSize;
    style->m_FontStyle = fields.fontStyle;
}

// The resolved font is passed on unchanged, even when it is null.
void GUIStyle_SetDefaultFont(MonoObject* font)
{
    GUIStyle::SetDefaultFont(ResolveManagedHandle<Font>(font));
}

// The style arrives as the native record pointer itself; a null record gives a line height of 0.
float GUIStyle_Internal_GetLineHeight(GUIStyle* style)
{
    return style != nullptr ? style->GetLineHeight() : 0.0f;
}

// Without an event manager the offset is 0.
float GUIStyle_Internal_GetCursorFlashOffset()
{
    const GUIEventManager* manager = GetGUIEventManager();
    return manager != nullptr ? manager->GetCursorFlashOffset() : 0.0f;
}

// ---- GUIStyle: measuring and drawing ----

void GUIStyle_Internal_CalcSize(GUIStyle* style, MonoString* text, MonoObject* image, Vector2f& outSize)
{
    // The output is always written; a null record gives (0, 0).
    outSize = style != nullptr ? style->CalcSize(TextView(text), ImageOf(image)) : Vector2f(0.0f, 0.0f);
}

int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(GUIStyle* style, const Rectf& position,
                                                             MonoString* text, MonoObject* image,
                                                             const Vector2f& point)
{
    // A null record gives index 0.
    return style != nullptr ? style->GetCursorStringIndex(position, TextView(text), ImageOf(image), point) : 0;
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(GUIStyle* style, const Rectf& position, MonoString* text,
                                                           MonoObject* image, int32_t index, Vector2f& outPosition)
{
    // A null record writes (0, 0).
    outPosition = style != nullptr ? style->GetCursorPixelPosition(position, TextView(text), ImageOf(image), index)
                                   : Vector2f(0.0f, 0.0f);
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(GUIStyle* style, const Rectf& position, MonoString* text,
                                               MonoObject* image, int32_t index, const ColorRGBAf& color)
{
    // A null record draws nothing, and no error is raised.
    if (style != nullptr)
        style->DrawCursor(position, TextView(text), ImageOf(image), index, color);
}

void GUIStyle_Internal_Draw(const ManagedStyleDrawArguments& arguments, ScriptingBool isHover,
                            ScriptingBool isActive, ScriptingBool on, ScriptingBool hasKeyboardFocus)
{
    // The observer is told before the record is checked, so a draw with a null target is still
    // reported, with a null style.
    ObserveStyleDraw(arguments.target, arguments.position, arguments.text, arguments.image, on != 0);
    if (auto* style = static_cast<GUIStyle*>(arguments.target))
        style->Draw(arguments.position, TextView(arguments.text), ImageOf(arguments.image), isHover != 0,
                    isActive != 0, on != 0, hasKeyboardFocus != 0);
}

void GUIStyle_Internal_DrawWithTextSelection(const ManagedStyleSelectionArguments& arguments, ScriptingBool isHover,
                                             ScriptingBool isActive, ScriptingBool on,
                                             ScriptingBool hasKeyboardFocus, ScriptingBool drawAsComposition)
{
    ObserveStyleDraw(arguments.target, arguments.position, arguments.text, arguments.image, on != 0);
    // Same order as Internal_Draw. The selection indices and both colours go to
    // DrawWithTextSelection unchanged.
    if (auto* style = static_cast<GUIStyle*>(arguments.target))
        style->DrawWithTextSelection(arguments.position, TextView(arguments.text), ImageOf(arguments.image),
                                     isHover != 0, isActive != 0, on != 0, hasKeyboardFocus != 0,
                                     drawAsComposition != 0, arguments.firstIndex, arguments.lastIndex,
                                     arguments.cursorColor, arguments.selectionColor);
}

// ---- GUI: colours, enabled flag, materials ----

void GUI_INTERNAL_CALL_Internal_UpdateColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor,
                                             const ColorRGBAf& contentColor)
{
    // All three colours are set on every call. The draw observer reads the first of them when it
    // builds each record.
    SetGUIColor(color);
    SetGUIBackgroundColor(backgroundColor);
    SetGUIContentColor(contentColor);
}

void GUI_Internal_SetEnabled(ScriptingBool enabled)
{
    // Any nonzero value enables, and the draw observer also records this flag.
    SetGUIEnabledFlag(enabled != 0);
}

MonoObject* GUI_get_blendMaterial()
{
    return GetManagedTwin(GetGUIBlendMaterial());
}

MonoObject* GUI_get_blitMaterial()
{
    return GetManagedTwin(GetGUIBlitMaterial());
}

void GUI_InitializeGUIClipTexture()
{
    SetupGUIClipTexture();
}

} // namespace

// Binds each managed method name in the table to the function beside it.
void RegisterGUIStyleBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.GUIStyle::Init", &GUIStyle_Init},
        {"VeltoEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup},
        {"VeltoEngine.GUIStyle::Internal_ApplyToCache", &GUIStyle_Internal_ApplyToCache},
        {"VeltoEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont},
        {"VeltoEngine.GUIStyle::Internal_GetLineHeight", &GUIStyle_Internal_GetLineHeight},
        {"VeltoEngine.GUIStyle::Internal_GetCursorFlashOffset", &GUIStyle_Internal_GetCursorFlashOffset},
        {"VeltoEngine.GUIStyle::Internal_CalcSize", &GUIStyle_Internal_CalcSize},
        {"VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
         &GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex},
        {"VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
         &GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition},
        {"VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", &GUIStyle_INTERNAL_CALL_Internal_DrawCursor},
        {"VeltoEngine.GUIStyle::Internal_Draw", &GUIStyle_Internal_Draw},
        {"VeltoEngine.GUIStyle::Internal_DrawWithTextSelection", &GUIStyle_Internal_DrawWithTextSelection},
        {"VeltoEngine.GUI::INTERNAL_CALL_Internal_UpdateColors", &GUI_INTERNAL_CALL_Internal_UpdateColors},
        {"VeltoEngine.GUI::Internal_SetEnabled", &GUI_Internal_SetEnabled},
        {"VeltoEngine.GUI::get_blendMaterial", &GUI_get_blendMaterial},
        {"VeltoEngine.GUI::get_blitMaterial", &GUI_get_blitMaterial},
        {"VeltoEngine.GUI::InitializeGUIClipTexture", &GUI_InitializeGUIClipTexture},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
