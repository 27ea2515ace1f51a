/*
 * Draws a text component in screen space. It resolves a font and material, falling back to the
 * default text font, and fills a TextLayout from its settings. It writes the layout's quads into a
 * chunk of the device's dynamic vertex buffer and draws that chunk once per material pass under a
 * temporary projection and view. Placement is the transform's world position, taken as a fraction
 * of the camera rectangle, plus a pixel offset. Pixel-correct text is drawn at whole pixels scaled
 * by the font's grid cell; otherwise it is drawn in a 0..1 viewport scaled by the world scale.
 * GetScreenRect repeats the same placement on the layout's bounds.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Camera/RenderLayers/TextLayout.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <cmath>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(GUIText, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(GUIText)

namespace {

constexpr TransferMetaFlags kMetaFlagHidden = static_cast<TransferMetaFlags>(0x0800);
// Each text vertex carries a position and the first texture coordinate.
constexpr uint32_t kTextChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);
// Viewport units per unit of transform scale when not drawn pixel-correct.
constexpr float kViewportScale = 0.05f;

// The default font whose material was last checked on loading.
InstanceID g_CheckedDefaultFont = 0;

// Without a transform the text sits at the origin with unit scale, so it still draws from the
// bottom-left.
Vector3f WorldPosition(GUIText& text)
{
    Transform* transform = text.GetTransformPtr();
    return transform != nullptr ? transform->ComputeWorldPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f WorldScale(GUIText& text)
{
    Transform* transform = text.GetTransformPtr();
    return transform != nullptr ? transform->ComputeWorldScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

} // namespace

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kMetaFlagHidden);
    transfer.Transfer(m_Anchor, "m_Anchor", kMetaFlagHidden);
    transfer.Transfer(m_Alignment, "m_Alignment", kMetaFlagHidden);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
}

void GUIText::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
    m_PixelCorrect = true;
}

void GUIText::SetFont(Font* font)
{
    m_Font = font;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = material;
}

Font* GUIText::GetFont() const
{
    Font* font = m_Font.Get();
    return font != nullptr ? font : GetDefaultTextFont();
}

std::pair<Font*, Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font.Get();
    Material* material = m_Material.Get();
    // An explicit material overrides the font's own.
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return {font, material};
    Font* defaultFont = GetDefaultTextFont();
    if (defaultFont == nullptr) {
        VELTO_LOG("Couldn't load default font!");
        return {nullptr, nullptr};
    }
    // The default font's material is checked only when the default font differs from the one last
    // checked; a missing material then makes this call return nulls.
    if (defaultFont->GetInstanceID() != g_CheckedDefaultFont) {
        g_CheckedDefaultFont = defaultFont->GetInstanceID();
        if (defaultFont->GetMaterial() == nullptr) {
            VELTO_LOG("Couldn't load default font material!");
            return {nullptr, nullptr};
        }
    }
    if (font == nullptr)
        font = defaultFont;
    // An explicit material is kept even when the font came from the default.
    if (material == nullptr && defaultFont != nullptr)
        material = defaultFont->GetMaterial();
    return {font, material};
}

void GUIText::FillTextLayout(TextLayout& layout, Font* font) const
{
    layout.SetFont(font);
    layout.SetText(m_Text);
    layout.SetZOffset(0.0f);
    layout.SetAlignment(m_Alignment);
    layout.SetAnchor(m_Anchor);
    const bool gridFont = font != nullptr && font->IsGridFont();
    // Text that is neither pixel-correct nor in a grid font is laid out at a tenth of its size.
    layout.SetScale(!m_PixelCorrect && !gridFont ? 0.1f : 1.0f);
    layout.SetLineSpacing(m_LineSpacing);
    // Tab stops are m_TabSize units of the font's tab width, e.g. 4 × 8 = 32 for a tab unit of 8.
    layout.SetTabWidth(font != nullptr ? m_TabSize * font->GetTabUnitWidth() : 0.0f);
    layout.SetPixelCorrect(m_PixelCorrect);
    layout.SetFontSize(m_FontSize);
    layout.SetFontStyle(m_FontStyle);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty() || !IsGfxDeviceCreated())
        return;
    const auto [font, material] = GetFontAndMaterial();
    if (font == nullptr || material == nullptr)
        return;
    TextLayout layout;
    FillTextLayout(layout, font);
    const int count = layout.GetLaidOutLength();
    if (count == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // Each glyph needs four vertices and six indices (two triangles), so 10 laid-out characters
    // reserve 40 and 60; any failure to reserve skips drawing.
    if (vbo == nullptr ||
        !vbo->ReserveChunk(kTextChannels, static_cast<uint32_t>(4 * count), static_cast<uint32_t>(6 * count),
                           kDynamicPrimitiveTriangles, &vertexMemory, &indexMemory) ||
        vertexMemory == nullptr || indexMemory == nullptr)
        return;
    int vertexCount = 0;
    int indexCount = 0;
    AABB bounds;
    layout.GenerateMesh(static_cast<TextVertex*>(vertexMemory), static_cast<uint16_t*>(indexMemory), vertexCount,
                        indexCount, bounds);
    // Only the counts the mesh generation actually wrote are committed, which may be fewer than
    // reserved.
    vbo->ReleaseChunk(static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount));

    DeviceMatrices saved;
    // Projection and view are replaced below and restored after the passes, so the camera's own
    // matrices come back.
    SaveDeviceMatrices(saved);
    const Vector3f position = WorldPosition(*this);
    Matrix4x4f view;
    Matrix4x4f scale;
    if (!m_PixelCorrect) {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        const Vector3f worldScale = WorldScale(*this);
        // Viewport mode divides the pixel offset by the camera size, e.g. 20 px on a 400 px wide
        // camera adds 0.05.
        view.SetTranslate(Vector3f(position.x + m_PixelOffset.x / cameraRect.width,
                                   position.y + m_PixelOffset.y / cameraRect.height, 0.0f));
        scale.SetScale(Vector3f(worldScale.x * kViewportScale, worldScale.y * kViewportScale, 1.0f));
    } else {
        LoadPixelOrthoProjection(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, false, false);
        // Pixel mode turns the fraction into pixels and rounds to the nearest pixel, e.g. x 0.5 on
        // 801 px: floor(400.5 + 0.5) = 401.
        view.SetTranslate(Vector3f(std::floor(position.x * cameraRect.width + m_PixelOffset.x + 0.5f),
                                   std::floor(position.y * cameraRect.height + m_PixelOffset.y + 0.5f), 0.0f));
        const float cellScale = font->GetGridCellScale();
        // Dividing by the cell scale multiplies by the grid cell's pixel width; non-grid fonts get
        // a scale of 1.
        scale.SetScale(Vector3f(1.0f / cellScale, 1.0f / cellScale, 1.0f));
    }
    // The scale applies before the translation, so the offset stays in screen units.
    view *= scale;
    device.SetViewMatrix(view);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass) {
        if (const ChannelAssigns* channels = material->SetPass(pass))
            vbo->DrawChunk(*channels, static_cast<uint32_t>(indexCount / 3));
    }
    RestoreDeviceMatrices(saved);
}

Rectf GUIText::GetScreenRect(const Rectf& cameraRect)
{
    Font* font = m_Text.empty() ? nullptr : GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    TextLayout layout;
    FillTextLayout(layout, font);
    const AABB bounds = layout.GetBounds();
    const Vector3f position = WorldPosition(*this);
    const RenderManager* manager = GetRenderManager();
    // Sizes use the window rectangle when a render manager exists, while the offsets still divide
    // by the camera rectangle.
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : cameraRect;
    float cx, cy, hx, hy;
    if (!m_PixelCorrect) {
        const Vector3f worldScale = WorldScale(*this);
        const float sx = worldScale.x * kViewportScale;
        const float sy = worldScale.y * kViewportScale;
        // The bounds' center and half-extent are placed as in the draw and then scaled to pixels,
        // e.g. a center of 0.5 on an 800 px window gives 400.
        cx = bounds.m_Center.x * sx + m_PixelOffset.x / cameraRect.width + position.x;
        cy = bounds.m_Center.y * sy + m_PixelOffset.y / cameraRect.height + position.y;
        hx = bounds.m_Extent.x * sx;
        hy = bounds.m_Extent.y * sy;
        return Rectf((cx - hx) * window.width, (cy - hy) * window.height, 2.0f * hx * window.width,
                     2.0f * hy * window.height);
    }
    const float s = font->GetGridCellScale();
    // Mirrors the draw's rounded pixel placement, with the bounds multiplied by the cell width.
    cx = bounds.m_Center.x / s + std::floor(position.x * window.width + m_PixelOffset.x + 0.5f);
    cy = bounds.m_Center.y / s + std::floor(position.y * window.height + m_PixelOffset.y + 0.5f);
    hx = bounds.m_Extent.x / s;
    hy = bounds.m_Extent.y / s;
    return Rectf(cx - hx, cy - hy, 2.0f * hx, 2.0f * hy);
}

} // namespace Velto
