/*
 * Serializes bitmap fonts and answers per-character layout queries: glyph rectangles, advance
 * widths, line spacing, grid cell scale and kerning pairs. On activation, the per-character
 * kerning list is turned into grid advances, and the stored character rects are split into two
 * tables: a direct array for default size and style, and a sorted extra table keyed by index, size
 * and style. Each query maps a character to a glyph index with GetGlyphIndex. A grid font then
 * computes a cell from that index; any other font looks the index up in the tables. Dynamic fonts
 * drop their stored glyphs and are reported as unsupported. The built-in font provider is
 * installable, with a null fallback that finds nothing.
 */
#include "Runtime/Camera/RenderLayers/Font.h"

#include "External/shadertext/Library/FastPropertyName.h"
#include "Runtime/Camera/CameraEnvironment.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <tuple>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(Font, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(Font)

namespace {

// ResetDynamicTexture refuses any width or height above this and clamps both to it.
constexpr int kMaxDynamicTextureSize = 4096;
// NormaliseSizeAndStyle logs this when a non-dynamic font is asked for a size or style.
constexpr const char* kOverrideMessage = "Font size and style overrides are only supported for dynamic fonts.";

// The sort key of the extra glyph table.
auto GlyphKey(const CharacterInfo& info)
{
    // Tuples compare lexicographically, so every size and style variant of one glyph sits
    // together; for example (65, 0, 1) sorts before (65, 12, 0).
    return std::make_tuple(info.index, info.size, info.style);
}

bool GlyphLess(const CharacterInfo& a, const CharacterInfo& b)
{
    // This strict ordering is shared by the sorted insert and the binary search, so both agree on
    // where a key belongs.
    return GlyphKey(a) < GlyphKey(b);
}

// constinit makes the holder ready before any dynamic initializer runs; SetBuiltinFonts installs
// the real provider into it.
constinit InstalledImplementation<BuiltinFonts, NullBuiltinFonts> g_BuiltinFonts;

} // namespace

BuiltinFonts& GetBuiltinFonts()
{
    return g_BuiltinFonts.Get();
}

void SetBuiltinFonts(BuiltinFonts* fonts)
{
    g_BuiltinFonts.Install(fonts);
}

bool IsNullBuiltinFontsInstalled()
{
    return g_BuiltinFonts.IsNull();
}

Font* NullBuiltinFonts::FindBuiltinFont(const char*)
{
    // Every lookup returns null; m_Warning gates the message.
    if (m_Warning.First())
        VELTO_WARNING("Font: no built-in fonts are installed; text without a font of its own draws nothing");
    return nullptr;
}

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
}

// The direct table is sized up front, so index checks stay in range even before the first
// CacheCharacterRects.
Font::Font(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_DirectGlyphs(kDirectGlyphCount)
{
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // On reading, a dynamic font's stored glyph list lands in a throwaway vector, leaving
    // m_CharacterRects untouched. On writing, an empty list is saved.
    if (IsDynamic()) {
        // A dynamic font's glyphs are made at run time: stored ones are dropped.
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects", kMetaFlagMarked);
    } else {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects", kMetaFlagMarked);
    }
    transfer.Transfer(m_Texture, "m_Texture", kMetaFlagMarked);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kMetaFlagMarked);
    transfer.Transfer(m_GridFont, "m_GridFont", kMetaFlagMarked);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", kMetaFlagMarked);
    transfer.Align();
    // The size is held as an int but stored as a float. Reading truncates toward zero, so 12.7
    // becomes 12.
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kMetaFlagMarked);
    if constexpr (TransferFunction::kIsReading)
        m_FontSize = static_cast<int32_t>(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", kMetaFlagMarked);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kMetaFlagMarked);
    transfer.Transfer(m_FontNames, "m_FontNames", kMetaFlagMarked);
}

void Font::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_ConvertCase = 0;
}

void Font::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    m_GridAdvances.clear();
    // Keys are glyph indices, not characters. With offset 32, 'A' (65) becomes 33, which matches
    // what GetGlyphIndex produces.
    for (const auto& [character, factor] : m_PerCharacterKerning)
        m_GridAdvances.emplace(character - m_AsciiStartOffset, factor);   // the first entry wins
    // The tables are built before the dynamic check, so a static font is queryable as soon as this
    // returns.
    CacheCharacterRects();
    if (!IsDynamic())
        return;
    if (m_FontNames.empty()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Font does not contain font names!");
        m_FontNames.emplace_back("Arial");
    }
    // Dynamic fonts always get this error; ResetDynamicTexture then empties their glyph tables.
    VELTO_ERROR_OBJECT(GetInstanceID(), "Dynamic Font Rendering is not supported on this platform!");
    ResetDynamicTexture();
}

// ---- Glyph tables ----

void Font::CacheCharacterRects()
{
    // Both tables are rebuilt from scratch, so no glyph from an earlier load survives.
    m_DirectGlyphs.assign(kDirectGlyphCount, CharacterInfo());
    m_ExtraGlyphs.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i) {
        CharacterInfo& info = m_CharacterRects[i];
        // An all-ones index marks an entry with no index of its own. It takes its list position,
        // and that value is written back into m_CharacterRects.
        if (info.index == 0xFFFFFFFFu)
            info.index = static_cast<uint32_t>(i);
        AddCharacterInfo(info);
    }
}

void Font::AddCharacterInfo(const CharacterInfo& info)
{
    // Indices past the direct table (negative ones are huge unsigned values)
    // go to the sorted extra table.
    if (info.index < static_cast<uint32_t>(kDirectGlyphCount) && info.size == 0 && info.style == 0) {
        // A repeat here overwrites the slot, so in the direct table the last entry wins, unlike in
        // the extra table.
        m_DirectGlyphs[info.index] = info;
        return;
    }
    const auto at = std::lower_bound(m_ExtraGlyphs.begin(), m_ExtraGlyphs.end(), info, GlyphLess);
    if (at != m_ExtraGlyphs.end() && GlyphKey(*at) == GlyphKey(info))
        return;   // the first one wins
    // Inserting at lower_bound keeps the table sorted for FindCharacterInfo.
    m_ExtraGlyphs.insert(at, info);
}

const CharacterInfo* Font::FindCharacterInfo(int glyph, int size, unsigned style) const
{
    const auto index = static_cast<uint32_t>(glyph);
    // A negative glyph becomes a huge unsigned value and goes to the extra search. In the direct
    // range, a pointer is always returned, even to a default-constructed slot, so null only comes
    // from the extra table.
    if (index < static_cast<uint32_t>(kDirectGlyphCount) && size == 0 && style == 0)
        return &m_DirectGlyphs[index];
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    const auto at = std::lower_bound(m_ExtraGlyphs.begin(), m_ExtraGlyphs.end(), key, GlyphLess);
    return at != m_ExtraGlyphs.end() && GlyphKey(*at) == GlyphKey(key) ? &*at : nullptr;
}

bool Font::ResetDynamicTexture()
{
    m_CharacterRects.clear();
    CacheCharacterRects();
    // Oversized dimensions fail before the texture is checked, leaving the glyph tables empty.
    if (m_DynamicTextureWidth > kMaxDynamicTextureSize || m_DynamicTextureHeight > kMaxDynamicTextureSize) {
        VELTO_ERROR_OBJECT(GetInstanceID(),
                           "Failed to generate dynamic font texture, because all the needed characters do not fit "
                           "onto a single texture. Try using less text or a smaller font size.");
        m_DynamicTextureWidth = m_DynamicTextureHeight = kMaxDynamicTextureSize;
        return false;
    }
    auto* texture = DynamicObjectCast<Texture2D>(m_Texture.Get());
    if (texture == nullptr)
        return false;
    // Clearing the text mesh cache only after a Texture2D is confirmed drops meshes built from the
    // old glyphs.
    GetCameraEnvironment().ClearTextMeshCache();
    return true;
}

// ---- Glyph queries ----

int Font::GetGlyphIndex(int character) const
{
    // Mode 1 upper-cases and mode 2 lower-cases, using only the low byte read as signed. For
    // example, mode 1 with offset 32 turns 'a' (97) into 'A' (65), giving glyph 33.
    if (m_ConvertCase == 1 || m_ConvertCase == 2) {
        int low = static_cast<int8_t>(character & 0xFF);
        if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            low -= 'a' - 'A';
        else if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            low += 'a' - 'A';
        return low - m_AsciiStartOffset;
    }
    return character - m_AsciiStartOffset;
}

bool Font::HasUsableGrid() const
{
    if (m_FontCountX > 0 && m_FontCountY > 0)
        return true;
    // m_ReportedBadGrid limits the log to one message per font, even from const queries.
    if (!m_ReportedBadGrid) {
        m_ReportedBadGrid = true;
        VELTO_ERROR_OBJECT(GetInstanceID(), "Font '%s': grid of %d x %d cells; glyphs are left empty", GetName(),
                           m_FontCountX, m_FontCountY);
    }
    return false;
}

void Font::NormaliseSizeAndStyle(int& size, unsigned& style) const
{
    // A size equal to the font's own size means the default (0), so it hits the direct table.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0)) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "%s", kOverrideMessage);
        size = 0;
        style = 0;
    }
}

void Font::GetCharacterRenderInfo(int character, int size, unsigned style, Rectf& outVert, Rectf& outUV) const
{
    const int glyph = GetGlyphIndex(character);
    // Grid glyphs run row by row from the top left. With a 16 x 16 grid, glyph 33 is column 1, row
    // 2: left 0.0625, top 0.875, bottom 0.8125, and the UV rect is (0.0625, 0.8125, 0.0625,
    // 0.0625).
    if (m_GridFont) {
        outVert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        // An unusable grid yields zero rects, so the glyph draws nothing.
        if (!HasUsableGrid()) {
            outVert = outUV = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            return;
        }
        const float cx = 1.0f / static_cast<float>(m_FontCountX);
        const float cy = 1.0f / static_cast<float>(m_FontCountY);
        const auto index = static_cast<uint32_t>(glyph);
        const auto column = static_cast<int16_t>(index % static_cast<uint32_t>(m_FontCountX));
        const auto row = static_cast<int16_t>(index / static_cast<uint32_t>(m_FontCountX));
        const float left = static_cast<float>(column) * cx;
        const float top = 1.0f - static_cast<float>(row) * cy;
        const float bottom = top - cy;
        outUV = Rectf(left, bottom, (left + cx) - left, top - bottom);
        return;
    }
    NormaliseSizeAndStyle(size, style);
    if (const CharacterInfo* info = FindCharacterInfo(glyph, size, style)) {
        outVert = info->vert;
        outUV = info->uv;
    } else {
        // A glyph missing from the extra table draws as an empty rect.
        outVert = outUV = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

float Font::GetCharacterWidth(int character, int size, unsigned style) const
{
    const int glyph = GetGlyphIndex(character);
    if (m_GridFont) {
        const auto found = m_GridAdvances.find(glyph);
        // A grid advance is the kerning times the character's factor, or the kerning alone when no
        // factor is listed.
        return found != m_GridAdvances.end() ? m_Kerning * found->second : m_Kerning;
    }
    NormaliseSizeAndStyle(size, style);
    const CharacterInfo* info = FindCharacterInfo(glyph, size, style);
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

float Font::GetTabUnitWidth() const
{
    // Grid fonts measure the tab character (9); other fonts measure the space (32).
    return GetCharacterWidth(m_GridFont ? 9 : 32);
}

float Font::GetLineSpacing(int size) const
{
    if (size == 0 || m_FontSize == 0)
        return m_LineSpacing;
    // Spacing scales with the requested size; 0.1 at size 24 for a size-12 font gives 0.2.
    return m_LineSpacing * static_cast<float>(size) / static_cast<float>(m_FontSize);
}

Texture* Font::GetTexture() const
{
    return m_Texture.Get();
}

void Font::SetTexture(Texture* texture)
{
    m_Texture = texture;
}

void Font::SetMaterial(Material* material)
{
    m_DefaultMaterial = material;
}

Material* Font::GetMaterial() const
{
    return m_DefaultMaterial.Get();
}

// Returns 1 over the cell width in pixels; a 256-pixel texture with 16 columns gives 1/16.
// Non-grid fonts and every failure case return 1.
float Font::GetGridCellScale() const
{
    if (!m_GridFont)
        return 1.0f;
    Texture* texture = GetTexture();
    if (texture == nullptr) {
        // Looked up each time: the name registry starts again with the shader system.
        if (Material* material = GetMaterial())
            texture = material->GetTexture(FastPropertyName::LookupOrRegister("_MainTex"));
    }
    if (texture == nullptr) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Unable to find texture for font");
        return 1.0f;
    }
    if (!HasUsableGrid())
        return 1.0f;
    // Integer division: a texture narrower than the column count gives 0 and is rejected below.
    const int cellWidth = texture->GetDataWidth() / m_FontCountX;
    if (cellWidth <= 0) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Font '%s': %d columns do not fit a texture %d pixels wide", GetName(),
                           m_FontCountX, texture->GetDataWidth());
        return 1.0f;
    }
    return 1.0f / static_cast<float>(cellWidth);
}

const float* Font::FindKerningPair(int left, int right) const
{
    // Full 16-bit codes: characters that share a low byte stay apart.
    const auto found = m_KerningValues.find(KerningPair(static_cast<uint16_t>(left), static_cast<uint16_t>(right)));
    // The result points into m_KerningValues and is null when the pair has no entry.
    return found != m_KerningValues.end() ? &found->second : nullptr;
}

} // namespace Velto
