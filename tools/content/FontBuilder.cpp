// Fonts baked from the built-in face: the built-in font and the scene's font lines.
#include "BundleBuildParts.h"

#include "FontBaker.h"

#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "External/shadertext/Library/FastPropertyName.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <set>

namespace Velto {
namespace BundleBuild {

namespace {

// DejaVu Sans baked at the pixel size (ASCII 32-126) into an alpha texture, a
// glyph-table font and its text material of the font shader, all named `name`.
bool MakeBakedFont(const std::string& name, int pixelSize, const BuiltShader& fontShader, BuiltObjects& built,
                   SceneFont& outFont, std::string& outError)
{
    // Always the printable ASCII range 32 to 126, whatever font name is asked for.
    BakedFont baked;
    if (!BakeFont(VELTO_BUILTIN_FONT_FILE, pixelSize, 32, 126, baked, outError))
        return false;
    auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
    // Alpha8 keeps one byte per pixel, matching the baked alpha buffer byte for byte.
    if (texture == nullptr || !texture->InitTexture(baked.atlasWidth, baked.atlasHeight, kTexFormatAlpha8, 0, 1)) {
        outError = "the texture of font " + QuotedWord(name) + " cannot be made";
        return false;
    }
    texture->SetName(name.c_str());
    // The baked rows are already bottom-up, so they are copied into the image as they are.
    std::copy(baked.alpha.begin(), baked.alpha.end(), texture->GetImageData());

    Material* const material = MakeMaterial(name, fontShader, built);
    // The material samples the atlas through its _MainTex slot.
    material->GetSavedProperties().m_TexEnvs[FastPropertyName::LookupOrRegister("_MainTex")].m_Texture = texture;

    auto* font = built.Create<Font>(ClassIDs::Font);
    // Defaults are restored before every field is set, so the font carries only the baked values.
    font->ResetToDefaults();
    font->SetName(name.c_str());
    font->SetGridFont(false);
    font->SetLineSpacing(baked.lineSpacing);
    font->SetFontSize(baked.pixelSize);
    // The glyph table and kerning map are copied whole from the bake.
    font->GetCharacterRects() = baked.glyphs;
    font->GetKerningValues() = baked.kerning;
    font->SetTexture(texture);
    font->SetMaterial(material);
    // All three objects are returned so callers can write or list them together.
    outFont = {texture, material, font};
    return true;
}

} // namespace

// Bakes the 16-pixel font under the built-in name "Arial.ttf" and writes its texture, material and
// font into the built-in resources file at fixed local IDs. Their instance IDs go into
// globalAssets, and the font is registered by name, which lets MakeSceneFonts find the font
// shader. A bake failure adds one error and returns false, writing nothing.
bool AddBuiltinFont(BuiltObjects& built, SerializedFileWriter& writer, const BuiltShader& fontShader,
                    std::set<InstanceID>& globalAssets, BuiltinFonts& outFonts, std::vector<std::string>& outErrors)
{
    static constexpr int32_t kFontID = 10102;
    static constexpr int32_t kTextureID = 10103;
    static constexpr int32_t kMaterialID = 10100;
    static constexpr const char* kName = "Arial.ttf";
    SceneFont font;
    std::string error;
    if (!MakeBakedFont(kName, 16, fontShader, built, font, error)) {
        outErrors.push_back(error);
        return false;
    }
    const std::pair<Object*, int32_t> objects[] = {
        {font.texture, kTextureID}, {font.material, kMaterialID}, {font.font, kFontID}};
    for (const auto& [object, localID] : objects) {
        // The same hide flags are given to all three objects before they are written.
        object->SetHideFlags(13);
        writer.AddObject(kBuiltinResourcesFile, *object, localID);
        globalAssets.insert(object->GetInstanceID());
    }
    outFonts[kName] = font.font;
    return true;
}

// Scene fonts reuse the built-in font's shader: it is read from that font's material and matched
// by pointer against the shader table to get the BuiltShader that MakeBakedFont needs.
bool MakeSceneFonts(const SceneSource& scene, const ShaderTable& shaders, const BuiltinFonts& builtinFonts,
                    BuiltObjects& built, std::vector<SceneFont>& outFonts, std::vector<std::string>& outErrors)
{
    // With no font lines the built-in font is not needed, so its absence is no error.
    if (scene.fonts.empty())
        return true;
    const auto builtin = builtinFonts.find("Arial.ttf");
    const Shader* const shader = builtin != builtinFonts.end() && builtin->second->GetMaterial() != nullptr
                                     ? builtin->second->GetMaterial()->GetShader()
                                     : nullptr;
    const auto entry = std::find_if(shaders.begin(), shaders.end(),
                                    [&](const auto& named) { return named.second.shader == shader; });
    bool ok = true;
    for (const SceneFontSource& source : scene.fonts) {
        SceneFont font;
        // Preset so the missing-shader case reports this text; a failing MakeBakedFont replaces it
        // with its own message.
        std::string error = "the built-in font shader is missing";
        if (shader == nullptr || entry == shaders.end() ||
            !MakeBakedFont(source.name, source.pixelSize, entry->second, built, font, error)) {
            outErrors.push_back(SceneLocation(scene, source.line) + ": " + error);
            ok = false;
            // Later fonts are still baked, so every faulty line is reported, and the result
            // becomes false.
            continue;
        }
        outFonts.push_back(font);
    }
    return ok;
}

} // namespace BundleBuild
} // namespace Velto
