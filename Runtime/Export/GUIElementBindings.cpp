// Internal calls of VeltoEngine.GUIElement, VeltoEngine.GUIText and
// VeltoEngine.GUITexture: hit tests and screen rectangles within a camera's
// (or the window's) pixel rectangle, a GUI text's text and pixel offset, and
// a GUI texture's colour, texture and pixel inset.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

namespace Velto {

namespace {

// ---- GUIElement ----

// A null or destroyed camera means the whole window.
Rectf PixelRectOfCamera(MonoObject* camera)
{
    // Unlike the element, the camera is resolved with ResolveManagedHandle, not the Required form.
    return GetCameraOrWindowPixelRect(ResolveManagedHandle<Camera>(camera));
}

// The point's z is not used.
bool GUIElement_INTERNAL_CALL_HitTest(MonoObject* element, const Vector3f& point, MonoObject* camera)
{
    GUIElement* resolved = ResolveRequiredHandle<GUIElement>(element);
    // An unresolved element gives false, and because && stops there, the camera is not resolved at
    // all. For a point of (10, 20, 5), only (10, 20) is tested against the camera's pixel
    // rectangle.
    return resolved != nullptr && resolved->HitTest(Vector2f(point.x, point.y), PixelRectOfCamera(camera));
}

Rectf GUIElement_GetScreenRect(MonoObject* self, MonoObject* camera)
{
    GUIElement* resolved = ResolveRequiredHandle<GUIElement>(self);
    // An element that does not resolve gives an all-zero rectangle: x, y, width and height are
    // each 0.
    return resolved != nullptr ? resolved->GetScreenRect(PixelRectOfCamera(camera)) : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

// ---- GUIText ----

// A null string gives the empty text.
void GUIText_set_text(MonoObject* self, MonoString* value)
{
    // The text is replaced outright; a null string is turned into the empty text before SetText,
    // so the text object never receives a null.
    if (GUIText* text = ResolveRequiredHandle<GUIText>(self))
        text->SetText(value != nullptr ? ManagedStringToString(value) : std::string());
}

void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const Vector2f& offset)
{
    if (GUIText* text = ResolveRequiredHandle<GUIText>(self))
        text->SetPixelOffset(offset);
}

// ---- GUITexture ----

void GUITexture_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value)
{
    // When the texture does not resolve, the out value is left as the caller passed it; the
    // pixel-inset getter below behaves the same way.
    if (GUITexture* texture = ResolveRequiredHandle<GUITexture>(self))
        value = texture->GetColor();
}

void GUITexture_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value)
{
    if (GUITexture* texture = ResolveRequiredHandle<GUITexture>(self))
        texture->SetColor(value);
}

MonoObject* GUITexture_get_texture(MonoObject* self)
{
    GUITexture* texture = ResolveRequiredHandle<GUITexture>(self);
    // The result is the managed object paired with the native texture the GUI texture holds, or
    // null when the GUI texture itself does not resolve.
    return texture != nullptr ? GetManagedTwin(texture->GetTexture()) : nullptr;
}

// A null or destroyed texture clears the reference.
void GUITexture_set_texture(MonoObject* self, MonoObject* value)
{
    // Only the GUI texture must resolve. The texture argument uses ResolveManagedHandle, so a
    // missing one reaches SetTexture as null instead of stopping the call.
    if (GUITexture* texture = ResolveRequiredHandle<GUITexture>(self))
        texture->SetTexture(ResolveManagedHandle<Texture>(value));
}

void GUITexture_INTERNAL_get_pixelInset(MonoObject* self, Rectf& value)
{
    if (GUITexture* texture = ResolveRequiredHandle<GUITexture>(self))
        value = texture->GetPixelInset();
}

void GUITexture_INTERNAL_set_pixelInset(MonoObject* self, const Rectf& value)
{
    if (GUITexture* texture = ResolveRequiredHandle<GUITexture>(self))
        texture->SetPixelInset(value);
}

} // namespace

void RegisterGUIElementBindings()
{
    // Every entry maps one managed GUIElement, GUIText or GUITexture method to the function above
    // with the matching name.
    static const InternalCall kCalls[] = {
        {"VeltoEngine.GUIElement::INTERNAL_CALL_HitTest", &GUIElement_INTERNAL_CALL_HitTest},
        {"VeltoEngine.GUIElement::GetScreenRect", &GUIElement_GetScreenRect},
        {"VeltoEngine.GUIText::set_text", &GUIText_set_text},
        {"VeltoEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset", &GUIText_INTERNAL_CALL_Internal_SetPixelOffset},
        {"VeltoEngine.GUITexture::INTERNAL_get_color", &GUITexture_INTERNAL_get_color},
        {"VeltoEngine.GUITexture::INTERNAL_set_color", &GUITexture_INTERNAL_set_color},
        {"VeltoEngine.GUITexture::get_texture", &GUITexture_get_texture},
        {"VeltoEngine.GUITexture::set_texture", &GUITexture_set_texture},
        {"VeltoEngine.GUITexture::INTERNAL_get_pixelInset", &GUITexture_INTERNAL_get_pixelInset},
        {"VeltoEngine.GUITexture::INTERNAL_set_pixelInset", &GUITexture_INTERNAL_set_pixelInset},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
