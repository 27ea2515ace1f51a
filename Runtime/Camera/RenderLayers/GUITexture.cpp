/*
 * Draws textures as screen-space quads, either as one quad or as a nine-slice 4 x 4 grid whose
 * border strips keep their pixel size while the middle stretches. BuildGUITextureMesh turns a
 * screen rectangle, a source rectangle and borders into vertices and indices. BindTexture puts the
 * texture and its coordinate scale on a material, and DrawGUITextureMesh copies the mesh into the
 * device's dynamic stream and draws it once per pass. The free DrawGUITexture functions use that
 * path with GUI y-down coordinates. The GUITexture component instead takes its rectangle from its
 * transform and pixel inset and draws it under a pixel orthographic projection. Both share one
 * material that is made when first needed, tracked by instance ID and forgotten by CleanupClass.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include "External/shadertext/Library/FastPropertyName.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(GUITexture, ClassKind::Concrete, nullptr, &GUITexture::CleanupClass)
VELTO_IMPLEMENT_TRANSFER(GUITexture)

namespace {

constexpr int kGUIHideFlags = 13;
// Position, colour and first texture coordinate: the three members of GUITextureVertex, which
// DrawGUITextureMesh copies whole into the reserved chunk.
constexpr uint32_t kGUITextureChannels =
    (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);

// An instance ID rather than a pointer, so a material destroyed elsewhere shows up as missing in
// the registry lookup and is made again; 0 means none has been made.
InstanceID g_GUITextureMaterial = 0;
// Keeps the missing-shader error to one report until CleanupClass resets it.
bool g_ReportedMissingShader = false;

// Looked up on each use: the name registry starts again whenever the shader
// system does (a new device in the same run), so a kept index could name
// another property by then.
FastPropertyName MainTexName()
{
    return FastPropertyName::LookupOrRegister("_MainTex");
}

// Textures without mips are stored at full size, so the global mip skip applies only to textures
// that have mips.
int EffectiveMipSkip(const Texture& texture)
{
    return texture.HasMipMap() ? GetGlobalMipLevelSkip() : 0;
}

// The material gets the texture with its coordinate scale.
void BindTexture(Material& material, Texture& texture, const Vector2f& scale)
{
    material.SetTexture(MainTexName(), &texture);
    material.SetTextureScale(MainTexName(), scale.x, scale.y);
    // The offset is set to zero so that a caller's material, or the shared one, keeps no offset
    // from an earlier use.
    material.SetTextureOffset(MainTexName(), 0.0f, 0.0f);
}

// The mesh through the device's dynamic stream, once per material pass.
void DrawGUITextureMesh(const GUITextureMesh& mesh, Material& material)
{
    // Without a device there is no dynamic stream to fill.
    if (!IsGfxDeviceCreated())
        return;
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // A failed reservation or a null pointer skips the draw silently; nothing has been written at
    // that point.
    if (vbo == nullptr ||
        !vbo->ReserveChunk(kGUITextureChannels, static_cast<uint32_t>(mesh.vertexCount),
                           static_cast<uint32_t>(mesh.indexCount), kDynamicPrimitiveTriangles, &vertices, &indices) ||
        vertices == nullptr || indices == nullptr)
        return;
    std::memcpy(vertices, mesh.vertices, sizeof(GUITextureVertex) * static_cast<size_t>(mesh.vertexCount));
    std::memcpy(indices, mesh.indices, sizeof(uint16_t) * static_cast<size_t>(mesh.indexCount));
    // The chunk is released with the counts actually written, then drawn once per pass below.
    vbo->ReleaseChunk(static_cast<uint32_t>(mesh.vertexCount), static_cast<uint32_t>(mesh.indexCount));
    const int passCount = material.GetPassCount();
    for (int pass = 0; pass < passCount; ++pass) {
        const ChannelAssigns* channels = material.SetPass(pass);
        // A pass that gives no channel assignment is skipped. The triangle count is indexCount /
        // 3: 2 for a quad, 18 for the grid.
        if (channels != nullptr)
            vbo->DrawChunk(*channels, static_cast<uint32_t>(mesh.indexCount / 3));
    }
}

} // namespace

// ---- Meshes ----

float SnapGUITextureEdge(float value)
{
    // Worked: 10.5 becomes 11 and 2.4 becomes 2.9, truncated to 2. For -0.7 the sum is -0.2, which
    // is negative, so it becomes -1.19999994 and truncates to -1. The result is the nearer pixel
    // edge, with halves rounding upwards.
    float t = value + 0.5f;
    if (t < 0.0f)
        t -= 0.99999994f;
    return std::trunc(t);
}

void BuildGUITextureMesh(const Rectf& screenRect, const Rectf& sourceRect, const GUITextureBorders& borders,
                         int textureWidth, int textureHeight, ColorRGBA32 color, bool yDown, bool alwaysGrid,
                         GUITextureMesh& outMesh)
{
    const float x0 = SnapGUITextureEdge(screenRect.x);
    const float x3 = SnapGUITextureEdge(screenRect.x + screenRect.width);
    const float y0 = SnapGUITextureEdge(screenRect.y);
    const float y3 = SnapGUITextureEdge(screenRect.y + screenRect.height);
    const float uL = sourceRect.x;
    const float uR = sourceRect.x + sourceRect.width;
    const float vL = sourceRect.y;
    const float vH = sourceRect.y + sourceRect.height;

    // The single quad covers the whole rectangle with the whole source rectangle. GUITexture
    // passes alwaysGrid, so it gets 16 vertices even when all borders are zero.
    if (borders.IsZero() && !alwaysGrid) {
        // Rows: the rectangle's far y edge carries the low v in GUI
        // coordinates, its near edge in y-up ones.
        const float yLow = yDown ? y3 : y0;
        const float yHigh = yDown ? y0 : y3;
        // Vertices 0 and 1 lie on the low-v row and 2 and 3 on the high-v row, each left then
        // right.
        const float xs[4] = {x0, x3, x0, x3};
        const float ys[4] = {yLow, yLow, yHigh, yHigh};
        const float us[4] = {uL, uR, uL, uR};
        const float vs[4] = {vL, vL, vH, vH};
        for (int i = 0; i < 4; ++i)
            outMesh.vertices[i] = {Vector3f(xs[i], ys[i], 0.0f), color, Vector2f(us[i], vs[i])};
        // Two triangles, (0, 2, 1) and (1, 2, 3), share the diagonal from vertex 1 to vertex 2.
        static constexpr uint16_t kQuad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(outMesh.indices, kQuad, sizeof(kQuad));
        outMesh.vertexCount = 4;
        outMesh.indexCount = 6;
        return;
    }

    // A non-positive texture size becomes 1, so the border-to-coordinate divisions below never
    // divide by zero.
    const float width = textureWidth > 0 ? static_cast<float>(textureWidth) : 1.0f;
    const float height = textureHeight > 0 ? static_cast<float>(textureHeight) : 1.0f;
    const float left = static_cast<float>(borders.left);
    const float right = static_cast<float>(borders.right);
    const float top = static_cast<float>(borders.top);
    const float bottom = static_cast<float>(borders.bottom);
    // Borders stay in pixels on screen and become fractions of the texture in coordinates. For
    // example, a 10-pixel left border on a 100-wide texture with source 0..1 puts the second
    // column at x0 + 10 with u 0.1.
    const float columns[4] = {x0, x0 + left, x3 - right, x3};
    const float us[4] = {uL, uL + left / width, uR - right / width, uR};
    // Rows run from low v to high v. In GUI coordinates the bottom border is measured up from y3
    // and the top border down from y0; in y-up coordinates it is the reverse.
    const float rowsDown[4] = {y3, y3 - bottom, y0 + top, y0};
    const float rowsUp[4] = {y0, y0 + bottom, y3 - top, y3};
    const float* rows = yDown ? rowsDown : rowsUp;
    const float vs[4] = {vL, vL + bottom / height, vH - top / height, vH};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            outMesh.vertices[row * 4 + column] = {Vector3f(columns[column], rows[row], 0.0f), color,
                                                  Vector2f(us[column], vs[row])};
    }
    // Each of the 3 x 3 cells, with top-left vertex i = row * 4 + column, is split into (i, i + 4,
    // i + 1) and (i + 1, i + 4, i + 5); 9 cells give 54 indices.
    int index = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const auto i = static_cast<uint16_t>(row * 4 + column);
            const uint16_t quad[6] = {i, static_cast<uint16_t>(i + 4), static_cast<uint16_t>(i + 1),
                                      static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 4),
                                      static_cast<uint16_t>(i + 5)};
            for (const uint16_t entry : quad)
                outMesh.indices[index++] = entry;
        }
    }
    outMesh.vertexCount = 16;
    outMesh.indexCount = index;
}

Vector2f GetGUITextureCoordScale(const Texture& texture)
{
    Vector2f scale(texture.GetUVScaleX(), texture.GetUVScaleY());
    // Textures that are not 2D keep only their own UV scale.
    if (texture.GetDimension() != kTexDim2D)
        return scale;
    const int skip = EffectiveMipSkip(texture);
    // Worked: an image 100 wide stored in a 128-wide surface gives 100 / 128 = 0.78125. With a
    // skip of 1 it is 50 / 64, the same ratio, but odd sizes can round differently after the
    // shift.
    const int storedWidth = texture.GetGLWidth() >> skip;
    const int storedHeight = texture.GetGLHeight() >> skip;
    // A surface width or height that shifts down to zero leaves that axis unscaled instead of
    // dividing by zero.
    if (storedWidth > 0)
        scale.x *= static_cast<float>(texture.GetDataWidth() >> skip) / static_cast<float>(storedWidth);
    if (storedHeight > 0)
        scale.y *= static_cast<float>(texture.GetDataHeight() >> skip) / static_cast<float>(storedHeight);
    return scale;
}

// ---- Screen-space texture drawing ----

Material* GetGUITextureMaterial()
{
    // The lookup fails once the kept material is gone, and a fresh material is then made below.
    if (auto* material = DynamicObjectCast<Material>(FindObjectInRegistry(g_GUITextureMaterial)))
        return material;
    Shader* shader = GetCameraEnvironment().FindBuiltinShader("Internal-GUITexture.shader");
    if (shader == nullptr) {
        if (!g_ReportedMissingShader) {
            g_ReportedMissingShader = true;
            VELTO_ERROR("GUI textures: the built-in shader 'Internal-GUITexture.shader' is missing; nothing drawn");
        }
        return nullptr;
    }
    Material* material = Material::CreateWithShader(shader, kGUIHideFlags);
    // A null creation stores 0, so the next call tries again.
    g_GUITextureMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect,
                    const GUITextureBorders& borders, ColorRGBA32 color, Material* material)
{
    Material* const guiMaterial = GetGUITextureMaterial();
    if (texture == nullptr) {
        VELTO_ERROR("DrawGUITexture: texture is null");
        return;
    }
    // A caller's material takes priority over the shared one; without either, nothing is drawn.
    Material* const drawn = material != nullptr ? material : guiMaterial;
    if (drawn == nullptr)
        return;
    GUITextureMesh mesh;
    // Border pixels are converted using the image's data size. The mesh is built y-down for GUI
    // coordinates, and zero borders give a single quad.
    BuildGUITextureMesh(screenRect, sourceRect, borders, texture->GetDataWidth(), texture->GetDataHeight(), color,
                        true, false, mesh);
    BindTexture(*drawn, *texture, GetGUITextureCoordScale(*texture));
    DrawGUITextureMesh(mesh, *drawn);
}

void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, const GUITextureBorders& borders,
                               ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), borders, color, material);
}

void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), GUITextureBorders{}, color, material);
}

// ---- GUITexture ----

GUITexture::GUITexture(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_CachedMipSkip(GetGlobalMipLevelSkip())
{
}

void GUITexture::CleanupClass()
{
    // Forgotten, not destroyed: the registry frees it with every object.
    g_GUITextureMaterial = 0;
    // Clearing the flag lets the missing shader be reported again once the class is in use again.
    g_ReportedMissingShader = false;
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // Only stored fields are streamed. The cached size, mip skip and coordinate scale are rebuilt
    // by ActivateAfterLoad.
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

void GUITexture::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Matches the member initializers; the cached texture data is left untouched.
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // The loaded reference has no cached size or scale yet, so they are filled before the first
    // draw.
    RefreshTextureCache();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Get();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    RefreshTextureCache();
}

void GUITexture::SetBorders(const GUITextureBorders& borders)
{
    m_LeftBorder = borders.left;
    m_RightBorder = borders.right;
    m_TopBorder = borders.top;
    m_BottomBorder = borders.bottom;
}

void GUITexture::RefreshTextureCache()
{
    Texture* texture = GetTexture();
    // Without a texture only the mip skip is refreshed; the old width, height and scale stay until
    // a texture is set.
    if (texture == nullptr) {
        m_CachedMipSkip = GetGlobalMipLevelSkip();
        return;
    }
    m_CachedWidth = texture->GetDataWidth();
    m_CachedHeight = texture->GetDataHeight();
    m_CachedMipSkip = EffectiveMipSkip(*texture);
    m_CoordScale = GetGUITextureCoordScale(*texture);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Vector3f position(0.0f, 0.0f, 0.0f);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    // Without a transform, the element sits at the origin with unit scale.
    if (Transform* transform = GetTransformPtr()) {
        position = transform->ComputeWorldPosition();
        scale = transform->ComputeWorldScale();
    }
    // Worked: position.x 0.5 and scale 1 on an 800-wide camera with inset x -10 and width 20 give
    // x = 0 * 800 - 10 = -10 and width = 800 - 10 + 20 + 10 = 820.
    const float x = (position.x - 0.5f * scale.x) * cameraRect.width + m_PixelInset.x;
    const float width = (position.x + 0.5f * scale.x) * cameraRect.width + m_PixelInset.x + m_PixelInset.width - x;
    const float y = (position.y - 0.5f * scale.y) * cameraRect.height + m_PixelInset.y;
    const float height = (position.y + 0.5f * scale.y) * cameraRect.height + m_PixelInset.y + m_PixelInset.height - y;
    return Rectf(x, y, width, height);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    // The texture's size or the global mip skip can change after SetTexture, so the cache is
    // checked against the live values on every draw.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        EffectiveMipSkip(*texture) != m_CachedMipSkip)
        RefreshTextureCache();
    Material* material = GetGUITextureMaterial();
    if (material == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    // Sets pixel coordinates over the camera's size with the origin at 0, for the y-up mesh built
    // below; the saved matrices are restored at the end.
    LoadPixelOrthoProjection(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
    GUITextureMesh mesh;
    // The mesh is built y-up with alwaysGrid, so it always has 16 vertices and 54 indices. Borders
    // use the cached size, which the check above has just matched to the live one.
    BuildGUITextureMesh(GetScreenRect(cameraRect), Rectf(0.0f, 0.0f, 1.0f, 1.0f), GetBorders(), m_CachedWidth,
                        m_CachedHeight, ConvertColorToColor32(m_Color), false, true, mesh);
    // The cached scale avoids recomputing it for every frame.
    BindTexture(*material, *texture, m_CoordScale);
    DrawGUITextureMesh(mesh, *material);
    RestoreDeviceMatrices(saved);
}

} // namespace Velto
