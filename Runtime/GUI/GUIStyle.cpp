/*
 * Draws immediate-mode GUI controls from a style: a background texture for the state chosen from
 * the hover, active, on and focus flags, then text and an optional image laid out by image
 * position, padding, alignment and offsets. The GUI-wide tint colors, the enabled flag and the
 * fallback fonts live in one global block that every draw reads; a disabled GUI halves alpha and
 * draws no cursors or selections. Three materials, one per built-in GUI shader, are kept only by
 * instance ID and created again whenever the registry no longer has them. Text goes through
 * TextMeshGenerator2, which also answers cursor positions and string indices, so drawing,
 * selection and hit-testing share one generator setup.
 */
#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {

// Passed as the hide flags of every GUI material this file creates.
constexpr int kGUIMaterialHideFlags = 13;
// Tab stop width handed to every text generator.
constexpr float kTabSize = 16.0f;
// Built-in font looked up by name when neither the style nor the default font resolves.
constexpr const char* kBuiltinFontName = "Arial.ttf";

// GUI-wide drawing state read on each draw; the fonts are kept as instance IDs and resolved on
// each use, so a destroyed font simply stops resolving.
struct GUIStyleGlobals {
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool enabled = true;
    InstanceID defaultFont = 0;
    InstanceID builtinFont = 0;
};

GUIStyleGlobals g_Globals;

// Rounds to the nearest integer with halves going up: 2.5 gives 3, and -2.5 gives -2.
float Snap(float value)
{
    return std::floor(value + 0.5f);
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Half alpha while the GUI is disabled.
ColorRGBAf DimmedWhenDisabled(ColorRGBAf color)
{
    if (!g_Globals.enabled)
        color.a *= 0.5f;
    return color;
}

bool IsEmpty(const UTF16String& text)
{
    // A null buffer or a length of zero or less both count as no text.
    return text.text == nullptr || text.length <= 0;
}

// 0 x 0 without an image; otherwise the texture's data size in pixels.
Vector2f ImagePixelSize(const Texture* image)
{
    if (image == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()));
}

// The image scaled by s (clamped to 0..1), each side rounded.
Vector2f ScaleImage(const Vector2f& image, float s)
{
    // Clamping keeps images from ever growing and makes a negative factor give 0 x 0; for example,
    // 100 x 50 scaled by 0.333 gives 33 x 17.
    s = Clamp01(s);
    return Vector2f(Snap(image.x * s), Snap(image.y * s));
}

// The rectangle limited to another (negative sizes become 0).
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    // For example, (0,0,10,10) limited to (5,5,10,10) gives (5,5,5,5); disjoint rectangles give a
    // width or height of 0.
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectf(left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f));
}

Font* ResolveFont(InstanceID id)
{
    return id != 0 ? DynamicObjectCast<Font>(PPtrToObject(id)) : nullptr;
}

// The cached ID is checked against the registry on every call, so a destroyed material is rebuilt.
// A missing shader returns null on every call but logs only once for each cache through the
// reported flag.
Material* GetOrCreateGUIMaterial(InstanceID& cached, bool& reported, const char* shaderName)
{
    if (auto* material = DynamicObjectCast<Material>(FindObjectInRegistry(cached)))
        return material;
    Shader* shader = GetCameraEnvironment().FindBuiltinShader(shaderName);
    if (shader == nullptr) {
        if (!reported) {
            reported = true;
            VELTO_ERROR("GUI styles: the built-in shader '%s' is missing; nothing drawn with it", shaderName);
        }
        return nullptr;
    }
    Material* material = Material::CreateWithShader(shader, kGUIMaterialHideFlags);
    cached = material != nullptr ? material->GetInstanceID() : 0;
    SetupGUIClipTexture();
    return material;
}

// A flat rectangle of the built-in white texture in the blend material.
void DrawFlatRect(const Rectf& rect, const ColorRGBAf& color)
{
    // Nothing is drawn without the built-in white texture.
    Texture2D* white = GetBuiltinDefaultTexture();
    if (white == nullptr)
        return;
    DrawGUITexture(rect, white, Rectf(0.0f, 0.0f, 1.0f, 1.0f), GUITextureBorders{}, ConvertColorToColor32(color),
                   GetGUIBlendMaterial());
}

// Looked up on each use: the name registry starts again with the shader
// system, so a kept index could name another property later in the run.
FastPropertyName ColorName()
{
    return FastPropertyName::LookupOrRegister("_Color");
}

FastPropertyName MainTexName()
{
    return FastPropertyName::LookupOrRegister("_MainTex");
}

} // namespace

// ---- Offsets and states ----

Rectf RectOffset::Add(const Rectf& r) const
{
    // Grows the rectangle outward: (10,10,20,20) with left 2, right 3, top 1 and bottom 4 gives
    // (8,9,25,25).
    const float x = r.x - static_cast<float>(left);
    const float y = r.y - static_cast<float>(top);
    return Rectf(x, y, (r.x + r.width + static_cast<float>(right)) - x,
                 (r.y + r.height + static_cast<float>(bottom)) - y);
}

Rectf RectOffset::Remove(const Rectf& r) const
{
    // Shrinks the rectangle inward: (10,10,20,20) with left 2, right 3, top 1 and bottom 4 gives
    // (12,11,15,15). The size goes negative when the offsets exceed it.
    const float x = r.x + static_cast<float>(left);
    const float y = r.y + static_cast<float>(top);
    return Rectf(x, y, (r.x + r.width - static_cast<float>(right)) - x,
                 (r.y + r.height - static_cast<float>(bottom)) - y);
}

Texture2D* GUIStyleState::GetBackground() const
{
    // Resolved on each call; null for 0 or for an object that is not a Texture2D.
    return background != 0 ? DynamicObjectCast<Texture2D>(PPtrToObject(background)) : nullptr;
}

Vector2f GetGUIAlignmentFactors(int alignment)
{
    // Alignments 0 to 8 form a 3 x 3 grid, row by row; alignment 5 gives (1.0, 0.5). Anything
    // outside the grid is treated as upper left.
    if (alignment < 0 || alignment > 8)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(0.5f * static_cast<float>(alignment % 3), 0.5f * static_cast<float>(alignment / 3));
}

// ---- GUI-wide state ----

void SetGUIColor(const ColorRGBAf& color) { g_Globals.color = color; }
void SetGUIBackgroundColor(const ColorRGBAf& color) { g_Globals.backgroundColor = color; }
void SetGUIContentColor(const ColorRGBAf& color) { g_Globals.contentColor = color; }
void SetGUIEnabledFlag(bool enabled) { g_Globals.enabled = enabled; }
const ColorRGBAf& GetGUIColor() { return g_Globals.color; }
const ColorRGBAf& GetGUIBackgroundColor() { return g_Globals.backgroundColor; }
const ColorRGBAf& GetGUIContentColor() { return g_Globals.contentColor; }
bool GetGUIEnabledFlag() { return g_Globals.enabled; }

// Brings back white tints and the enabled flag, and forgets both resolved fonts.
void ResetGUIStyleGlobals()
{
    g_Globals = GUIStyleGlobals();
}

namespace {
// One cache for each GUI shader; the ID stays 0 until a material is created.
struct GUIMaterialCache {
    InstanceID id = 0;
    bool reported = false;
};
GUIMaterialCache g_BlendMaterial;
GUIMaterialCache g_BlitMaterial;
GUIMaterialCache g_TextMaterial;
} // namespace

Material* GetGUIBlendMaterial()
{
    return GetOrCreateGUIMaterial(g_BlendMaterial.id, g_BlendMaterial.reported, "Internal-GUITextureClip.shader");
}

Material* GetGUIBlitMaterial()
{
    return GetOrCreateGUIMaterial(g_BlitMaterial.id, g_BlitMaterial.reported, "Internal-GUITextureBlit.shader");
}

Material* GetGUITextMaterial()
{
    return GetOrCreateGUIMaterial(g_TextMaterial.id, g_TextMaterial.reported, "Internal-GUITextureClipText.shader");
}

// ---- Fonts and states ----

void GUIStyle::SetDefaultFont(Font* font)
{
    // A null font means the built-in font; if that is missing too, the default becomes 0 and
    // GetCurrentFont falls through to its own lookup.
    if (font == nullptr)
        font = GetBuiltinFonts().FindBuiltinFont(kBuiltinFontName);
    g_Globals.defaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

// Tries the style's own font, then the default font, then the cached built-in font. Until the
// built-in font is found, each call looks it up again and logs.
Font* GUIStyle::GetCurrentFont() const
{
    if (Font* font = ResolveFont(m_Font))
        return font;
    if (Font* font = ResolveFont(g_Globals.defaultFont))
        return font;
    if (Font* font = ResolveFont(g_Globals.builtinFont))
        return font;
    Font* font = GetBuiltinFonts().FindBuiltinFont(kBuiltinFontName);
    g_Globals.builtinFont = font != nullptr ? font->GetInstanceID() : 0;
    if (font == nullptr)
        VELTO_LOG("Couldn't load default font or font material!");
    return font;
}

// Picks the state from the on or off set. Hover applies only when it has a background; keyboard
// focus prefers focused, then hover, even when not hovered; active needs both active and hover.
// For example, with on, hover and focus set, and onFocused lacking a background, onHover is
// chosen.
const GUIStyleState& GUIStyle::SelectState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const int base = on ? kStyleOnNormal : kStyleNormal;
    const GUIStyleState& hover = m_States[base + kStyleHover];
    const GUIStyleState& active = m_States[base + kStyleActive];
    const GUIStyleState& focused = m_States[base + kStyleFocused];
    // Always the off normal state, even for on.
    const GUIStyleState& normal = m_States[kStyleNormal];
    const GUIStyleState* candidate = isHover && hover.HasBackground() ? &hover : nullptr;
    if (hasKeyboardFocus) {
        if (focused.HasBackground())
            candidate = &focused;
        else if (hover.HasBackground())
            candidate = &hover;
    }
    if (isActive && isHover && active.HasBackground())
        candidate = &active;
    if (!on) {
        if (!g_Globals.enabled)
            candidate = &normal;
        // A disabled GUI always yields normal for off controls, whether or not normal has a
        // background.
        return candidate != nullptr && candidate->HasBackground() ? *candidate : normal;
    }
    if (g_Globals.enabled && candidate != nullptr && candidate->HasBackground())
        return *candidate;
    // A disabled GUI and any on state without a background fall back to onNormal, or to normal
    // when onNormal has no background either.
    const GUIStyleState& onNormal = m_States[kStyleOnNormal];
    return onNormal.HasBackground() ? onNormal : normal;
}

// ---- Drawing ----

Rectf GUIStyle::ApplyFixedSize(const Rectf& position) const
{
    // A fixed size of 0 means that side is not fixed.
    Rectf result = position;
    if (m_FixedWidth != 0.0f)
        result.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        result.height = m_FixedHeight;
    return result;
}

void GUIStyle::Draw(const Rectf& position, const UTF16String& text, Texture* image, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    // Edges are snapped rather than sizes: an x of 10.4 with a width of 20.3 gives left 10, right
    // Snap(30.7) = 31, width 21.
    const Rectf fixed = ApplyFixedSize(position);
    const float left = Snap(fixed.x);
    const float top = Snap(fixed.y);
    const Rectf snapped(left, top, Snap(fixed.x + fixed.width) - left, Snap(fixed.y + fixed.height) - top);
    const GUIStyleState& state = SelectState(isHover, isActive, on, hasKeyboardFocus);
    // The background goes first, so text and image draw over it.
    DrawBackground(snapped, state);
    DrawContent(snapped, text, image, state);
}

void GUIStyle::DrawBackground(const Rectf& position, const GUIStyleState& state) const
{
    Texture2D* background = state.GetBackground();
    if (background == nullptr)
        return;
    // The background tint is the global color times the background color, at half alpha while
    // disabled.
    const ColorRGBAf color = DimmedWhenDisabled(Multiply(g_Globals.color, g_Globals.backgroundColor));
    const GUITextureBorders borders{m_Border.left, m_Border.right, m_Border.top, m_Border.bottom};
    // The overflow offset widens the drawn background beyond the control's rectangle.
    DrawGUITexture(m_Overflow.Add(position), background, Rectf(0.0f, 0.0f, 1.0f, 1.0f), borders,
                   ConvertColorToColor32(color), GetGUIBlendMaterial());
}

// Image-only styles get no generator. Without word wrap, the wrap width is 0; with it, the wrap
// width is the padded width minus the scaled image. For example, content 100 x 20 and an image of
// 40 x 40 give s = min(2.5, 0.5) = 0.5, so the wrap width is 100 - 20 = 80.
TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& position, const UTF16String& text, Texture* image) const
{
    if (m_ImagePosition == kImageOnly)
        return nullptr;
    Font* font = GetCurrentFont();
    if (!m_WordWrap)
        return TextMeshGenerator2::Get(text, font, m_Alignment, 0.0f, kTabSize, m_FontSize, m_FontStyle);
    const Rectf content = m_Padding.Remove(position);
    float wrapWidth = content.width;
    if (m_ImagePosition == kImageLeft && image != nullptr) {
        const Vector2f imageSize = ImagePixelSize(image);
        if (imageSize.x > 0.0f && imageSize.y > 0.0f) {
            const float s = Clamp01(std::min(wrapWidth / imageSize.x, content.height / imageSize.y));
            wrapWidth -= Snap(imageSize.x * s);
        }
    }
    // No width to wrap in (measuring with an empty position, or padding
    // and image wider than the control): the text stays unwrapped rather
    // than breaking after every letter.
    wrapWidth = std::max(wrapWidth, 0.0f);
    // The font size and style are passed only when the style's own font resolves; with a fallback
    // font, 0 is passed for both. This applies to wrapped text only.
    const bool ownFont = ResolveFont(m_Font) != nullptr;
    return TextMeshGenerator2::Get(text, font, m_Alignment, wrapWidth, kTabSize, ownFont ? m_FontSize : 0,
                                   ownFont ? m_FontStyle : 0);
}

// The text size is 0 for image-only styles or empty text, and the image size is 0 for text-only
// styles or a null image. The generator returned is null whenever no text was measured.
TextMeshGenerator2* GUIStyle::MeasureContent(const Rectf& position, const UTF16String& text, Texture* image,
                                             Vector2f& outTextSize, Vector2f& outImageSize) const
{
    TextMeshGenerator2* generator = nullptr;
    outTextSize = Vector2f(0.0f, 0.0f);
    if (m_ImagePosition != kImageOnly && !IsEmpty(text)) {
        generator = GetGenerator(position, text, image);
        if (generator != nullptr)
            outTextSize = generator->GetSize();
    }
    outImageSize = Vector2f(0.0f, 0.0f);
    if (image != nullptr && m_ImagePosition != kTextOnly)
        outImageSize = ImagePixelSize(image);
    return generator;
}

void GUIStyle::DrawContent(const Rectf& position, const UTF16String& text, Texture* image,
                           const GUIStyleState& state) const
{
    // The padded area drives placement; MeasureContent gets the unpadded position because
    // GetGenerator removes the padding itself.
    const Rectf area = m_Padding.Remove(position);
    Vector2f textSize;
    Vector2f imageSize;
    TextMeshGenerator2* generator = MeasureContent(position, text, image, textSize, imageSize);

    Vector2f total(0.0f, 0.0f);
    switch (m_ImagePosition) {
    case kImageLeft:
        // The image shrinks to fit beside the text: area 100 x 20, text 60 x 14 and image 64 x 64
        // give s = min(40/64, 20/64) = 0.3125, so the image is 20 x 20 and the block is 80 x 20.
        if (imageSize.x > 0.0f)
            imageSize = ScaleImage(imageSize, std::min((area.width - textSize.x) / imageSize.x,
                                                       area.height / imageSize.y));
        total = Vector2f(imageSize.x + textSize.x, std::max(imageSize.y, textSize.y));
        break;
    case kImageAbove:
        // The image shrinks to the full width and to the height left below the text.
        if (imageSize.x > 0.0f)
            imageSize = ScaleImage(imageSize, std::min(area.width / imageSize.x,
                                                       (area.height - textSize.y) / imageSize.y));
        total = Vector2f(std::max(imageSize.x, textSize.x), imageSize.y + textSize.y);
        break;
    case kImageOnly:
        if (imageSize.x > 0.0f)
            imageSize = ScaleImage(imageSize, std::min(area.width / imageSize.x, area.height / imageSize.y));
        total = imageSize;
        break;
    case kTextOnly:
        total = textSize;
        break;
    // Any other image position leaves both rectangles at width 0, so nothing is drawn.
    default:
        break;
    }

    const Vector2f factors = GetGUIAlignmentFactors(m_Alignment);
    // Places the content block by alignment inside the area, plus the content offset. For example,
    // area (10,10,100,20), block 80 x 20 and alignment 4 give x0 = Snap(20 * 0.5 + 10) = 20 and y0
    // = 10.
    const float x0 = Snap((area.width - total.x) * factors.x + area.x + m_ContentOffset.x);
    const float y0 = Snap((area.height - total.y) * factors.y + area.y + m_ContentOffset.y);
    Rectf imageRect(0.0f, 0.0f, 0.0f, 0.0f);
    Rectf textRect(0.0f, 0.0f, 0.0f, 0.0f);
    const bool hasImage = imageSize.x > 0.0f;
    // Presence is judged by width, so zero-width text or a zero-width image is never drawn.
    const bool hasText = textSize.x > 0.0f;
    switch (m_ImagePosition) {
    case kImageLeft:
        if (hasImage)
            imageRect = Rectf(x0, y0 + (total.y - imageSize.y) / 2.0f, imageSize.x, imageSize.y);
        if (hasText)
            textRect = Rectf(hasImage ? x0 + imageSize.x + 1.0f : x0, y0 + (total.y - textSize.y) / 2.0f, textSize.x,
                             textSize.y);
        break;
    case kImageAbove:
        if (hasImage)
            imageRect = Rectf(Snap((total.x - imageSize.x) / 2.0f + x0), y0, imageSize.x, imageSize.y);
        if (hasText)
            textRect = Rectf(Snap((total.x - textSize.x) / 2.0f + x0), y0 + imageSize.y, textSize.x, textSize.y);
        break;
    case kImageOnly:
        if (hasImage)
            imageRect = Rectf(Snap((total.x - imageSize.x) / 2.0f + x0), y0, imageSize.x, imageSize.y);
        break;
    case kTextOnly:
        if (hasText)
            textRect = Rectf(x0, y0, textSize.x, textSize.y);
        break;
    default:
        break;
    }

    // Text takes the state's text color times the global and content tints; the image takes only
    // the tints.
    const ColorRGBAf contentTint = Multiply(g_Globals.color, g_Globals.contentColor);
    const ColorRGBAf textColor = DimmedWhenDisabled(Multiply(state.textColor, contentTint));
    const ColorRGBAf imageColor = DimmedWhenDisabled(contentTint);

    // Clipping narrows only when the style clips and the block overflows the area. The clip
    // rectangle is the area moved by the content and clip offsets and limited to the current
    // visible rectangle; the saved rectangle is restored after drawing.
    const bool narrow = m_Clipping != 0 && (total.x > area.width || total.y > area.height);
    Rectf savedVisible;
    if (narrow) {
        savedVisible = GUIClip::GetVisibleRect();
        const Rectf clip(area.x + m_ContentOffset.x + m_ClipOffset.x, area.y + m_ContentOffset.y + m_ClipOffset.y,
                         area.width, area.height);
        SetGUIClipTextureMatrix(Intersect(clip, savedVisible));
    }
    // The text is drawn before the image, so an overlapping image covers the text.
    if (textRect.width != 0.0f && generator != nullptr)
        DrawTextMesh(textRect, *generator, textColor);
    if (imageRect.width != 0.0f)
        DrawGUITexture(imageRect, image, Rectf(0.0f, 0.0f, 1.0f, 1.0f), GUITextureBorders{},
                       ConvertColorToColor32(imageColor), GetGUIBlendMaterial());
    if (narrow)
        SetGUIClipTextureMatrix(savedVisible);
}

// Returns without drawing when the text material, the font or the graphics device is missing. A
// font without its own texture uses its material's _MainTex instead.
void GUIStyle::DrawTextMesh(const Rectf& textRect, TextMeshGenerator2& generator, const ColorRGBAf& color) const
{
    Material* material = GetGUITextMaterial();
    Font* font = generator.GetFont();
    if (material == nullptr || font == nullptr || !IsGfxDeviceCreated())
        return;
    material->SetColor(ColorName(), color);
    Texture* fontTexture = font->GetTexture();
    if (fontTexture == nullptr) {
        if (Material* fontMaterial = font->GetMaterial())
            fontTexture = fontMaterial->GetTexture(MainTexName());
    }
    material->SetTexture(MainTexName(), fontTexture);

    GfxDevice& device = GetGfxDevice();
    // The view and world matrices are saved here and both are restored after rendering, so the
    // GUI's own matrices outlive the text draw.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Vector2f offset = generator.GetTextOffset(textRect);
    const float g = font->GetGridCellScale();
    // The view translates to the text offset and scales by the inverse grid cell scale: g = 4
    // gives 0.25. A g of 0 leaves the scale at 1.
    const float inverse = g != 0.0f ? 1.0f / g : 1.0f;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    view.Scale(Vector3f(inverse, inverse, 1.0f));
    device.SetViewMatrix(view);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass) {
        // A pass whose SetPass returns no channels is skipped rather than rendered.
        if (const ChannelAssigns* channels = material->SetPass(pass))
            generator.Render(*channels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// ---- Selections, cursors and composition ----

void GUIStyle::DrawWithTextSelection(const Rectf& position, const UTF16String& text, Texture* image, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition,
                                     int firstIndex, int lastIndex, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    // Snaps the size on its own, unlike Draw: x 10.4 and width 20.3 give x 10 and width 20.
    const Rectf fixed = ApplyFixedSize(position);
    const Rectf snapped(Snap(fixed.x), Snap(fixed.y), Snap(fixed.width), Snap(fixed.height));
    const GUIStyleState& state = SelectState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(snapped, state);
    // The selection or cursor is drawn between the background and the content, so text stays on
    // top of the highlight. A composition is underlined across its range and shows only a cursor
    // at the last index.
    if (hasKeyboardFocus) {
        if (drawAsComposition) {
            DrawCompositionUnderline(snapped, text, image, firstIndex, lastIndex, state);
            DrawTextSelection(snapped, text, image, lastIndex, lastIndex, cursorColor, selectionColor);
        } else {
            DrawTextSelection(snapped, text, image, firstIndex, lastIndex, cursorColor, selectionColor);
        }
    }
    DrawContent(snapped, text, image, state);
}

// Returns the padded area. When the style clips at all, the area is limited to the visible
// rectangle, moved by the content and clip offsets, and set as the clip; the caller must restore
// the saved rectangle when outNarrowed is set.
Rectf GUIStyle::BeginSelectionArea(const Rectf& position, bool& outNarrowed, Rectf& outSavedVisible) const
{
    Rectf area = m_Padding.Remove(position);
    outNarrowed = m_Clipping != 0;
    if (outNarrowed) {
        outSavedVisible = GUIClip::GetVisibleRect();
        area = Intersect(area, outSavedVisible);
        area.x += m_ContentOffset.x + m_ClipOffset.x;
        area.y += m_ContentOffset.y + m_ClipOffset.y;
        SetGUIClipTextureMatrix(area);
    }
    return area;
}

// A disabled GUI draws nothing. The clip offset is subtracted because GetCursorPixelPosition adds
// it.
void GUIStyle::DrawTextSelection(const Rectf& position, const UTF16String& text, Texture* image, int first, int last,
                                 const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!g_Globals.enabled)
        return;
    Font* font = GetCurrentFont();
    const float lineHeight = font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
    bool narrowed = false;
    Rectf savedVisible;
    const Rectf area = BeginSelectionArea(position, narrowed, savedVisible);
    const Vector2f clipShift = m_ClipOffset;
    if (first == last) {
        Vector2f at = GetCursorPixelPosition(position, text, image, first) - clipShift;
        // A cursor after the last character that lands on or past the right edge is pulled back
        // one pixel, so it stays inside the control.
        if (first == text.length && at.x >= position.x + position.width)
            at.x -= 1.0f;
        DrawFlatRect(Rectf(at.x, at.y, 1.0f, lineHeight), Multiply(cursorColor, g_Globals.color));
    } else {
        const Vector2f p1 =
            GetCursorPixelPosition(position, text, image, std::min(first, last)) - clipShift;
        const Vector2f p2 =
            GetCursorPixelPosition(position, text, image, std::max(first, last)) - clipShift;
        const ColorRGBAf color = Multiply(selectionColor, g_Globals.color);
        // On one line, the highlight runs from p1 to p2 inclusive: x 10 to 40 gives a width of 31.
        // Across lines, it runs from p1 to the area's right edge, then fills a middle block, then
        // covers the last line up to p2.
        if (p1.y == p2.y) {
            DrawFlatRect(Rectf(p1.x, p1.y, p2.x - p1.x + 1.0f, lineHeight), color);
        } else {
            DrawFlatRect(Rectf(p1.x, p1.y, area.x + area.width - p1.x, lineHeight), color);
            DrawFlatRect(Rectf(area.x, p1.y + lineHeight, area.width, p2.y - p1.y - lineHeight), color);
            // The last-line piece is skipped when the selection ends at the area's left edge.
            if (p2.x != area.x)
                DrawFlatRect(Rectf(area.x, p2.y, p2.x - area.x + 1.0f, lineHeight), color);
        }
    }
    if (narrowed)
        SetGUIClipTextureMatrix(savedVisible);
}

void GUIStyle::DrawCompositionUnderline(const Rectf& position, const UTF16String& text, Texture* image, int first,
                                        int last, const GUIStyleState& state) const
{
    if (!g_Globals.enabled)
        return;
    Font* font = GetCurrentFont();
    const float lineHeight = font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
    bool narrowed = false;
    Rectf savedVisible;
    const Rectf area = BeginSelectionArea(position, narrowed, savedVisible);
    const ColorRGBAf color = Multiply(Multiply(state.textColor, g_Globals.color), g_Globals.contentColor);
    // A line height of 20 gives a thickness of max(0.6, 1) = 1 and an offset of 19 - 1 = 18 below
    // the line's top.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float below = 0.95f * lineHeight - thickness;
    const Vector2f start = GetCursorPixelPosition(position, text, image, std::min(first, last)) - m_ClipOffset;
    const Vector2f end = GetCursorPixelPosition(position, text, image, std::max(first, last)) - m_ClipOffset;
    float x = start.x;
    float y = start.y;
    // Draws to the area's right edge for each line above the end's line; the 0.01 tolerance
    // absorbs float drift. It steps by the rounded-up line height, and each later line starts at
    // the area's left edge.
    while (static_cast<double>(y) < static_cast<double>(end.y) - 0.01) {
        DrawFlatRect(Rectf(x, y + below, area.x + area.width - x + 1.0f, thickness), color);
        y += std::ceil(lineHeight);
        x = area.x;
    }
    DrawFlatRect(Rectf(x, y + below, end.x - x + 1.0f, thickness), color);
    if (narrowed)
        SetGUIClipTextureMatrix(savedVisible);
}

void GUIStyle::DrawCursor(const Rectf& position, const UTF16String& text, Texture* image, int index,
                          const ColorRGBAf& cursorColor) const
{
    // Unlike DrawTextSelection, this does not narrow the clip.
    if (!g_Globals.enabled)
        return;
    Font* font = GetCurrentFont();
    const float lineHeight = font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
    const Vector2f at = GetCursorPixelPosition(position, text, image, index) - m_ClipOffset;
    DrawFlatRect(Rectf(at.x, at.y, 1.0f, lineHeight), Multiply(cursorColor, g_Globals.color));
}

// ---- Measuring ----

Vector2f GUIStyle::CalcSize(const UTF16String& text, Texture* image) const
{
    // Returns at once when both sides are fixed. Otherwise it measures with an empty rectangle, so
    // wrapped text gets a wrap width of 0 and the image keeps its pixel size.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f textSize;
    Vector2f imageSize;
    MeasureContent(Rectf(0.0f, 0.0f, 0.0f, 0.0f), text, image, textSize, imageSize);
    Vector2f content(0.0f, 0.0f);
    switch (m_ImagePosition) {
    case kImageLeft:
        content = Vector2f(imageSize.x + textSize.x, std::max(imageSize.y, textSize.y));
        break;
    case kImageAbove:
        content = Vector2f(std::max(imageSize.x, textSize.x), imageSize.y + textSize.y);
        break;
    case kImageOnly:
        content = imageSize;
        break;
    case kTextOnly:
        content = textSize;
        break;
    default:
        break;
    }
    // Empty text with no image still reserves one line of height, so an empty control does not
    // collapse.
    if (IsEmpty(text) && image == nullptr && m_ImagePosition != kImageOnly)
        content.y = GetLineHeight();
    // Padding is added only to sides that are not fixed: text of 50 x 14 with padding 4 on each
    // side gives 58 x 22.
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth
                                         : content.x + static_cast<float>(m_Padding.left + m_Padding.right),
                    m_FixedHeight != 0.0f ? m_FixedHeight
                                          : content.y + static_cast<float>(m_Padding.top + m_Padding.bottom));
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& position, const UTF16String& text, Texture* image,
                                          int index) const
{
    // Image-only styles have no generator and answer (0,0).
    TextMeshGenerator2* generator = GetGenerator(position, text, image);
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    // The content and clip offsets are added here; the drawing callers subtract the clip offset
    // again.
    return generator->GetCursorPosition(m_Padding.Remove(position), index) + m_ContentOffset + m_ClipOffset;
}

int GUIStyle::GetCursorStringIndex(const Rectf& position, const UTF16String& text, Texture* image,
                                   const Vector2f& point) const
{
    // The inverse of GetCursorPixelPosition: the point is shifted back by both offsets before the
    // lookup, and image-only styles answer 0.
    TextMeshGenerator2* generator = GetGenerator(position, text, image);
    if (generator == nullptr)
        return 0;
    return generator->GetCursorIndexAtPosition(m_Padding.Remove(position), point - (m_ContentOffset + m_ClipOffset));
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetCurrentFont();
    // 0 without any font, which also gives a zero-height cursor and selection.
    return font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

} // namespace Velto
