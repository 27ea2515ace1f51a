// Shaders from ShaderText sources (the bundle's and the built-in ones) and materials.
#include "BundleBuildParts.h"
#include "BundleBuilder.h"

#include "BuiltinShaderFolder.h"

#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/parser.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/shadererrors.h"
#include "External/shadertext/Library/shaderparser.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <map>
#include <set>
#include <memory>

namespace Velto {

namespace BundleBuild {

namespace {

// The built-in shaders' sources, by resource name.
std::string BuiltinShaderPath(const std::string& name)
{
    // Built-in shader sources are files in BuiltinShaderFolder named as their resources, for
    // instance "Normal-Diffuse.shader".
    return AppendPathComponent(BuiltinShaderFolder(), name);
}

} // namespace

// Checks the text, then creates a shader named by the parsed shader name rather than by the file.
// It registers the shader with the mapper when one is given and files it in shaders under that
// name; a later shader of the same name replaces the entry. Answers null, with the parse messages
// in outErrors, when the check fails.
Shader* MakeShader(const std::string& text, const std::string& file, BuiltObjects& built, ShaderTable& shaders,
                   ScriptMapper* mapper, std::vector<std::string>& outErrors, std::string* outName)
{
    std::unique_ptr<ShaderText::ParsedShader> parsed;
    if (!CheckShaderText(text, file, parsed, outErrors))
        return nullptr;
    Shader* const shader = built.Create<Shader>(ClassIDs::Shader);
    shader->AssignScript(text);
    shader->SetName(parsed->name.c_str());
    if (mapper != nullptr)
        mapper->AddShader(shader, parsed->name);
    if (outName != nullptr)
        *outName = parsed->name;
    BuiltShader& entry = shaders[parsed->name];
    entry.shader = shader;
    // parsed is moved last, because the name reads above go through it.
    entry.parsed = std::move(parsed);
    return shader;
}

// Starts the material from an empty property sheet filled with each shader property's default. A
// color or vector takes four values, a float or range its first value, and any other type gets an
// empty texture slot. emplace keeps the first of two properties of the same name.
Material* MakeMaterial(const std::string& name, const BuiltShader& shader, BuiltObjects& built)
{
    Material* const material = built.Create<Material>(ClassIDs::Material);
    material->SetName(name.c_str());
    material->SetShaderReference(shader.shader);
    VeltoPropertySheet& saved = material->GetSavedProperties();
    saved = VeltoPropertySheet();
    for (const ShaderText::ParserProperty& property : shader.parsed->properties) {
        const FastPropertyName id = FastPropertyName::LookupOrRegister(property.name.c_str());
        switch (property.type) {
        case ShaderText::kPropertyColor:
        case ShaderText::kPropertyVector:
            saved.m_Colors.emplace(id, ColorRGBAf(property.value[0], property.value[1], property.value[2],
                                                  property.value[3]));
            break;
        case ShaderText::kPropertyFloat:
        case ShaderText::kPropertyRange:
            saved.m_Floats.emplace(id, property.value[0]);
            break;
        default:
            saved.m_TexEnvs.emplace(id, VeltoTexEnv());
            break;
        }
    }
    return material;
}

// Builds every shader the built-in resource table lists and writes each to the built-in resources
// file under its table local ID. It then adds the default particle texture, the two default
// materials and the built-in font. A shader that fails is reported and skipped, and what depends
// on it is skipped silently. The result is false if any part failed.
bool AddBuiltinShaders(BuiltObjects& built, SerializedFileWriter& writer, ShaderTable& shaders, ScriptMapper* mapper,
                       std::set<InstanceID>& globalAssets, BuiltinMaterials& outMaterials, BuiltinFonts& outFonts,
                       std::vector<std::string>& outErrors)
{
    FillBuiltinResourceTable();
    bool ok = true;
    std::map<std::string, std::string> byFile;   // resource name -> shader name
    for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources()) {
        if (resource.classID != ClassIDs::Shader)
            continue;
        const std::string path = BuiltinShaderPath(resource.name);
        std::string text;
        std::string error;
        if (!ReadSourceFile(path, text, error)) {
            outErrors.push_back(error);
            ok = false;
            continue;
        }
        std::string shaderName;
        Shader* const shader = MakeShader(text, path, built, shaders, mapper, outErrors, &shaderName);
        if (shader == nullptr) {
            ok = false;
            continue;
        }
        shader->SetHideFlags(13);
        writer.AddObject(kBuiltinResourcesFile, *shader, resource.localID);
        globalAssets.insert(shader->GetInstanceID());
        // Materials and the font find their shader by source file name through this map, because
        // the shaders table is keyed by the parsed shader name.
        byFile[resource.name] = shaderName;
    }
    Texture2D* const particleTexture = AddDefaultParticleTexture(built, writer, globalAssets, outErrors);
    ok = particleTexture != nullptr && ok;
    static constexpr struct {
        int32_t localID;
        const char* name;
        const char* shaderFile;
        bool particleTexture;   // "_MainTex" is the default particle texture
    } kMaterials[] = {
        {10301, "Default-Particle", "Particle Alpha Blend.shader", true},
        {10302, "Default-Diffuse", "Normal-Diffuse.shader", false},
    };
    for (const auto& entry : kMaterials) {
        const auto file = byFile.find(entry.shaderFile);
        if (file == byFile.end())
            continue;   // reported above
        // This find cannot miss: MakeShader filed this name in shaders when it built the file.
        const auto shader = shaders.find(file->second);
        Material* const material = MakeMaterial(entry.name, shader->second, built);
        if (entry.particleTexture && particleTexture != nullptr)
            material->GetSavedProperties().m_TexEnvs[FastPropertyName::LookupOrRegister("_MainTex")].m_Texture =
                particleTexture;
        material->SetHideFlags(13);
        writer.AddObject(kBuiltinResourcesFile, *material, entry.localID);
        globalAssets.insert(material->GetInstanceID());
        // Kept by name with ".mat" appended, for instance "Default-Diffuse.mat".
        outMaterials[std::string(entry.name) + ".mat"] = material;
    }
    // The font is added only when Font.shader was built. The call stands before && ok so that it
    // runs even after an earlier failure.
    if (const auto file = byFile.find("Font.shader"); file != byFile.end())
        ok = AddBuiltinFont(built, writer, shaders.find(file->second)->second, globalAssets, outFonts,
                            outErrors) && ok;
    return ok;
}

// Makes one material per material line, with defaults from its shader, then sets the line's colors
// and floats over them, including properties the shader does not declare. A material whose shader
// is missing is not made. One with an unknown texture is still made and returned, with that slot
// left at its default.
bool MakeSceneMaterials(const SceneSource& scene, const ShaderTable& shaders, const std::vector<Texture2D*>& textures,
                        BuiltObjects& built, std::vector<Material*>& outMaterials, std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneMaterialSource& source : scene.materials) {
        const std::string where = SceneLocation(scene, source.line) + ": ";
        const auto shader = shaders.find(source.shader);
        if (shader == shaders.end()) {
            outErrors.push_back(where + "material " + QuotedWord(source.name) + ": no shader named " +
                                QuotedWord(source.shader));
            ok = false;
            continue;
        }
        Material* const material = MakeMaterial(source.name, shader->second, built);
        VeltoPropertySheet& saved = material->GetSavedProperties();
        for (const auto& [property, color] : source.colors)
            saved.m_Colors[FastPropertyName::LookupOrRegister(property.c_str())] =
                ColorRGBAf(color[0], color[1], color[2], color[3]);
        for (const auto& [property, value] : source.floats)
            saved.m_Floats[FastPropertyName::LookupOrRegister(property.c_str())] = value;
        for (const auto& [property, textureName] : source.textures) {
            Texture2D* found = nullptr;
            // The first texture of the name wins; later textures of the same name never replace
            // it.
            for (Texture2D* texture : textures)
                found = (found == nullptr && textureName == texture->GetName()) ? texture : found;
            if (found == nullptr) {
                outErrors.push_back(where + "material " + QuotedWord(source.name) + ": no texture named " +
                                    QuotedWord(textureName));
                ok = false;
                continue;
            }
            saved.m_TexEnvs[FastPropertyName::LookupOrRegister(property.c_str())].m_Texture = found;
        }
        outMaterials.push_back(material);
    }
    return ok;
}

} // namespace BundleBuild

// Parses the text once for each of the two renderers and keeps the kGfxRendererOpenGLES20 result.
// Messages go into a set, so one reported by both parses appears once, and they come out in string
// order ("f:10" sorts before "f:9"). True only when both parses succeed and neither reports any
// entry; outParsed may already be set when the result is false.
bool CheckShaderText(const std::string& text, const std::string& file,
                     std::unique_ptr<ShaderText::ParsedShader>& outParsed, std::vector<std::string>& outErrors)
{
    std::set<std::string> messages;
    bool ok = true;
    for (const int renderer : {kGfxRendererOpenGLES, kGfxRendererOpenGLES20}) {
        ShaderText::ShaderErrors errors;
        std::unique_ptr<ShaderText::ParsedShader> parsed =
            ShaderText::ParseText(text.data(), text.size(), renderer, errors);
        for (const ShaderText::ShaderErrors::Entry& entry : errors.GetEntries())
            messages.insert(file + ":" + std::to_string(entry.line) + ": " + entry.message);
        if (parsed == nullptr)
            ok = false;
        else if (renderer == kGfxRendererOpenGLES20)
            outParsed = std::move(parsed);
    }
    outErrors.insert(outErrors.end(), messages.begin(), messages.end());
    return ok && messages.empty();
}

} // namespace Velto
