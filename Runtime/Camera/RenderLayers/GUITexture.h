#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

namespace Velto {

class Material;
class Texture;

// One vertex of a screen-space texture quad: position, colour, texture
// coordinate (the device's interleaved order of those channels).
struct GUITextureVertex {
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUITextureVertex) == 24);

// The quad mesh of a screen-space texture: one quad (4 vertices, 6 indices)
// or a nine-slice 4 x 4 grid (16 vertices, 54 indices).
struct GUITextureMesh {
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    int vertexCount = 0;
    int indexCount = 0;
};

// Nine-slice borders in pixels.
struct GUITextureBorders {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    bool IsZero() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
};

// The pixel edge of a coordinate: v + 0.5 truncated towards zero, one lower
// for negative sums (10.5 -> 11, -0.5 -> 0, -1.5 -> -2).
float SnapGUITextureEdge(float value);

// Builds the mesh of a texture of the given pixel size drawn into a screen
// rectangle with a source rectangle in texture coordinates. yDown: GUI
// coordinates (the top border is measured from the rectangle's y edge);
// otherwise y grows upwards (the bottom border from the y edge). Borders all
// zero give one quad unless alwaysGrid.
void BuildGUITextureMesh(const Rectf& screenRect, const Rectf& sourceRect, const GUITextureBorders& borders,
                         int textureWidth, int textureHeight, ColorRGBA32 color, bool yDown, bool alwaysGrid,
                         GUITextureMesh& outMesh);

// The scale of texture coordinates for a texture whose image lies in a larger
// device surface: its own scale times image / surface size per axis (with the
// mip level skip applied to both); (1, 1) times its own for other textures.
Vector2f GetGUITextureCoordScale(const Texture& texture);

// Draws a texture into a screen rectangle (coordinates as the current
// projection gives them, GUI y downwards) with a source rectangle, nine-slice
// borders, a colour and a material (null: the GUI texture material). A null
// texture is reported and nothing is drawn.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect,
                    const GUITextureBorders& borders, ColorRGBA32 color, Material* material);
void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, const GUITextureBorders& borders,
                               ColorRGBA32 color, Material* material);
void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material);

// The material of GUI textures, made once from the built-in
// "Internal-GUITexture.shader"; null (reported once) without that shader.
Material* GetGUITextureMaterial();

// A texture shown in screen space, positioned by its transform (position and
// scale in fractions of the camera's pixel rectangle) plus a pixel inset, and
// stretched with nine-slice borders.
class GUITexture final : public GUIElement {
    VELTO_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    VELTO_DECLARE_TRANSFER()
public:
    GUITexture(AllocatorLabel label, ObjectCreationMode mode);
    static void CleanupClass();

    void ResetToDefaults() override;
    void ActivateAfterLoad(int loadMode) override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    Texture* GetTexture() const;
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    // Stores the reference with the texture's size and mip level skip.
    void SetTexture(Texture* texture);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    GUITextureBorders GetBorders() const { return {m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder}; }
    void SetBorders(const GUITextureBorders& borders);

protected:
    ~GUITexture() override = default;

private:
    // Refreshes the cached texture size and its texture-coordinate scale.
    void RefreshTextureCache();

    PPtr<Texture> m_Texture;                          // "m_Texture"
    ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};       // "m_Color"
    Rectf m_PixelInset{0.0f, 0.0f, 0.0f, 0.0f};       // "m_PixelInset"
    int32_t m_LeftBorder = 0;                         // "m_LeftBorder"
    int32_t m_RightBorder = 0;                        // "m_RightBorder"
    int32_t m_TopBorder = 0;                          // "m_TopBorder"
    int32_t m_BottomBorder = 0;                       // "m_BottomBorder"
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipSkip = 0;
    Vector2f m_CoordScale{1.0f, 1.0f};
};

} // namespace Velto
