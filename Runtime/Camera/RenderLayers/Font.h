#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/WarningOnce.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velto {

class Material;
class Texture;

// One glyph of a font's table: its index (character code minus the font's
// start offset), texture rectangle, quad relative to the pen and advance.
struct CharacterInfo {
    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    uint32_t index = 0xFFFFFFFFu;
    Rectf uv{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    float width = 0.0f;
    int32_t size = 0;      // in memory only
    uint32_t style = 0;    // in memory only
};

// A kerning pair: left and right character codes.
using KerningPair = std::pair<uint16_t, uint16_t>;

// A bitmap font asset: a texture with the glyph images, a glyph table (or a
// uniform grid of cells), advances, kerning pairs and a line spacing. Fonts
// marked dynamic (rendered from an embedded font file) are not rendered on
// this platform: they load with empty glyphs. Main thread.
class Font final : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS(Font, NamedObject)
    VELTO_DECLARE_TRANSFER()
public:
    Font(AllocatorLabel label, ObjectCreationMode mode);

    static constexpr int kDynamicFont = -2;
    static constexpr int kDirectGlyphCount = 256;

    void ResetToDefaults() override;
    void ActivateAfterLoad(int loadMode) override;

    // ---- Glyph queries ----
    int GetGlyphIndex(int character) const;
    // The glyph's quad relative to the pen and its texture rectangle; zeros
    // for a missing glyph.
    void GetCharacterRenderInfo(int character, int size, unsigned style, Rectf& outVert, Rectf& outUV) const;
    float GetCharacterWidth(int character, int size = 0, unsigned style = 0) const;
    float GetTabUnitWidth() const;
    float GetLineSpacing(int size = 0) const;
    // 1 / (pixel width of one grid cell) for a grid font, else 1.
    float GetGridCellScale() const;
    // The kerning value of a pair, or null.
    const float* FindKerningPair(int left, int right) const;
    bool HasKerningPairs() const { return !m_KerningValues.empty(); }

    // ---- Tables ----
    void CacheCharacterRects();
    void AddCharacterInfo(const CharacterInfo& info);
    bool ResetDynamicTexture();
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // ---- Fields (tools and tests fill fonts through these) ----
    Texture* GetTexture() const;
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    void SetTexture(Texture* texture);
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    void SetGridFont(bool grid) { m_GridFont = grid; }
    bool IsGridFont() const { return m_GridFont; }
    void SetGrid(int columns, int rows)
    {
        m_FontCountX = columns;
        m_FontCountY = rows;
    }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetConvertCase(int mode) { m_ConvertCase = mode; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontSize() const { return m_FontSize; }
    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    std::vector<std::pair<int, float>>& GetPerCharacterKerning() { return m_PerCharacterKerning; }
    // Kept sorted by full codes (left, then right).
    std::map<KerningPair, float>& GetKerningValues() { return m_KerningValues; }

protected:
    ~Font() override = default;

private:
    // The record of a glyph index at a size and style, or null.
    const CharacterInfo* FindCharacterInfo(int glyph, int size, unsigned style) const;
    // Size and style a lookup uses: the font's own size counts as 0; a
    // non-dynamic font reports and drops any other override.
    void NormaliseSizeAndStyle(int& size, unsigned& style) const;
    // Grid cell counts are usable (reported once otherwise).
    bool HasUsableGrid() const;

    int32_t m_AsciiStartOffset = 0;                            // "m_AsciiStartOffset"
    int32_t m_FontCountX = 16;                                 // "m_FontCountX"
    int32_t m_FontCountY = 16;                                 // "m_FontCountY"
    float m_Kerning = 1.0f;                                    // "m_Kerning"
    float m_LineSpacing = 0.1f;                                // "m_LineSpacing"
    std::vector<std::pair<int, float>> m_PerCharacterKerning;  // "m_PerCharacterKerning"
    int32_t m_ConvertCase = 0;                                 // "m_ConvertCase"
    PPtr<Material> m_DefaultMaterial;                          // "m_DefaultMaterial"
    std::vector<CharacterInfo> m_CharacterRects;               // "m_CharacterRects"
    PPtr<Texture> m_Texture;                                   // "m_Texture"
    std::map<KerningPair, float> m_KerningValues;              // "m_KerningValues"
    bool m_GridFont = true;                                    // "m_GridFont"
    std::vector<char> m_FontData;                              // "m_FontData"
    int32_t m_FontSize = 0;                                    // "m_FontSize" (a float in files)
    float m_Ascent = 0.0f;                                     // "m_Ascent"
    uint32_t m_DefaultStyle = 0;                               // "m_DefaultStyle"
    std::vector<std::string> m_FontNames;                      // "m_FontNames"

    std::map<int, float> m_GridAdvances;
    std::vector<CharacterInfo> m_DirectGlyphs;   // kDirectGlyphCount records
    std::vector<CharacterInfo> m_ExtraGlyphs;    // sorted by (index, size, style)
    int32_t m_DynamicTextureWidth = 256;
    int32_t m_DynamicTextureHeight = 256;
    mutable bool m_ReportedBadGrid = false;
};

// The built-in font resources text falls back to when it has no font of its
// own. Start-up installs the resource table's answers
// (InstallObjectModelInterfaces); until then NullBuiltinFonts finds none. Main thread
// only.
class BuiltinFonts {
public:
    virtual ~BuiltinFonts() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // The built-in font resource of that name ("Arial.ttf"), or null.
    virtual Font* FindBuiltinFont(const char* name) = 0;
};

// Never null: the installed implementation or NullBuiltinFonts.
BuiltinFonts& GetBuiltinFonts();
// Installs the implementation (not owned; it outlives every font question);
// null brings back the null implementation.
void SetBuiltinFonts(BuiltinFonts* fonts);
// True while NullBuiltinFonts answers.
bool IsNullBuiltinFontsInstalled();

// The answers without built-in resources: no font. Logs once, on its first
// question, that no built-in fonts are installed.
class NullBuiltinFonts final : public BuiltinFonts {
public:
    const char* GetName() const override { return "null built-in fonts"; }

    Font* FindBuiltinFont(const char* name) override;

private:
    WarningOnce m_Warning;
};

} // namespace Velto
