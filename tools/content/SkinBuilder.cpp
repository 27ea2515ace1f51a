// GUI skins: the built-in skin with its images and the scene's skin lines.
#include "BundleBuildParts.h"

#include "LevelAssetNames.h"

#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldAssignment.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <set>

namespace Velto {
namespace BundleBuild {

namespace {

// The skin images of the built-in resource table, read from PNG files below
// the skin file's folder; unfiltered by mipmaps and clamped, as GUI images are.
bool MakeSkinImages(const BundleSkinSource& skin, BuiltObjects& built, SerializedFileWriter& writer,
                    std::set<InstanceID>& globalAssets, SkinImages& outImages, std::vector<std::string>& outErrors)
{
    static constexpr std::string_view kSkinFolder = "GameSkin/";
    constexpr int32_t kFormat = 4;   // RGBA32
    constexpr int32_t kClamp = 1;
    bool ok = true;
    for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources()) {
        // Only built-in Texture2D resources whose names start with the skin folder prefix are skin
        // images. For example, a resource named "GameSkin/Box" is read from the file
        // skin.folder/GameSkin/Box.
        if (resource.classID != ClassIDs::Texture2D || resource.name.compare(0, kSkinFolder.size(), kSkinFolder) != 0)
            continue;
        const std::string path = AppendPathComponent(skin.folder, resource.name);
        Image pixels;
        std::string error;
        // A missing or unreadable image is recorded and skipped, so one run reports every failing
        // image. The caller still gets false.
        if (!ReadPNGBottomUp(path, pixels, error)) {
            outErrors.push_back(path + ": " + error);
            ok = false;
            continue;
        }
        auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
        // The flags argument is 0, unlike the mipmapped textures elsewhere, so the image has only
        // its base level and no RebuildMipMap follows.
        if (texture == nullptr || !texture->InitTexture(pixels.GetWidth(), pixels.GetHeight(), kFormat, 0, 1)) {
            outErrors.push_back(path + ": the skin image cannot be made");
            ok = false;
            continue;
        }
        texture->SetName(resource.name.c_str());
        texture->SetHideFlags(13);
        texture->GetSettings().m_WrapMode = kClamp;
        // ImageReference views the texture's own level-0 storage, so BlitImage copies the PNG
        // pixels straight into the texture. The row size is derived from the width and the format.
        ImageReference level0(pixels.GetWidth(), pixels.GetHeight(), GetRowBytes(pixels.GetWidth(), kFormat), kFormat,
                              texture->GetImageData());
        level0.BlitImage(pixels);
        // The table's own local ID is used, so the texture is written under the ID the resource
        // table already lists for that name.
        writer.AddObject(kBuiltinResourcesFile, *texture, resource.localID);
        globalAssets.insert(texture->GetInstanceID());
        // Recorded by name so AddBuiltinSkin's field lines can resolve image names through
        // SkinImages::Find.
        outImages.byName[resource.name] = texture;
    }
    return ok;
}

// What a skin's field lines name: the level's assets (textures, fonts, the
// built-in skin images ...).
struct SkinFieldContext {
    // FindAsset dereferences this without a check, so it must point at live names while field
    // assignment runs.
    const LevelAssetNames* assets = nullptr;

    // Has the shape of the lookup callback AssignScriptField takes. The opaque context pointer is
    // cast back to this struct, then the class ID and name are looked up in the level's assets.
    static Object* FindAsset(int classID, const std::string& name, void* context)
    {
        return static_cast<SkinFieldContext*>(context)->assets->Find(classID, name);
    }
};

} // namespace

// Builds the images first, then a GUISkin script and a MonoBehaviour whose fields come from
// skin.fields, both written into the built-in resources file under fixed IDs. Image errors do not
// stop it. A missing script or instance returns false at once, and outScript is set only when the
// end is reached.
bool AddBuiltinSkin(const BundleSkinSource& skin, BuiltObjects& built, SerializedFileWriter& writer,
                    std::set<InstanceID>& globalAssets, SkinImages& outImages, MonoScript*& outScript,
                    std::vector<std::string>& outErrors)
{
    static constexpr int32_t kSkinID = 11000;
    static constexpr int32_t kScriptID = 12001;
    // The table must be filled before MakeSkinImages walks its resources.
    FillBuiltinResourceTable();
    SkinImages& images = outImages;
    bool ok = MakeSkinImages(skin, built, writer, globalAssets, images, outErrors);
    std::string error;
    MonoScript* script = CreateScriptObjectAssetForClassName("VeltoEngine.GUISkin", error);
    if (script == nullptr) {
        outErrors.push_back(skin.file + ": " + error);
        return false;
    }
    built.Adopt(*script);
    script->SetHideFlags(13);
    MonoBehaviour* object = built.Create<MonoBehaviour>(ClassIDs::MonoBehaviour);
    object->SetName("GameSkin");
    object->SetHideFlags(13);
    object->SetScript(PPtr<MonoScript>(script));
    // A null instance means the script class could not be instantiated, so no field could be
    // assigned.
    if (object->GetInstance() == nullptr) {
        outErrors.push_back(skin.file + ": the skin object cannot be made");
        return false;
    }
    for (const SceneFieldSource& field : skin.fields) {
        // Field values here can name only the built-in skin images, because the lookup goes
        // through images. Each failing line is reported with its line number and the remaining
        // lines still run.
        if (!AssignScriptField(*object, field.name, field.words, nullptr, &images, error, &SkinImages::Find)) {
            outErrors.push_back(skin.file + ":" + std::to_string(field.line) + ": " + error);
            ok = false;
        }
    }
    writer.AddObject(kBuiltinResourcesFile, *script, kScriptID);
    writer.AddObject(kBuiltinResourcesFile, *object, kSkinID);
    globalAssets.insert(script->GetInstanceID());
    globalAssets.insert(object->GetInstanceID());
    outScript = script;
    return ok;
}

// Makes one GUISkin object per scene skin line; they are returned in outSkins, not written here.
// The script is builtinScript when given. Otherwise it is created at the first skin and reused for
// the rest, and creation is tried again at the next skin if it fails.
bool MakeSceneSkins(const SceneSource& scene, const LevelAssetNames& names, MonoScript* builtinScript,
                    BuiltObjects& built, std::vector<MonoBehaviour*>& outSkins, std::vector<std::string>& outErrors)
{
    MonoScript* script = builtinScript;
    bool ok = true;
    for (const SceneSkinSource& source : scene.skins) {
        std::string error;
        if (script == nullptr) {
            script = CreateScriptObjectAssetForClassName("VeltoEngine.GUISkin", error);
            if (script != nullptr)
                built.Adopt(*script);
        }
        MonoBehaviour* const skin = script != nullptr ? built.Create<MonoBehaviour>(ClassIDs::MonoBehaviour) : nullptr;
        if (skin != nullptr) {
            skin->SetName(source.name.c_str());
            skin->SetScript(PPtr<MonoScript>(script));
        }
        // Covers both a missing script and a failed instance; the script creation error, when
        // there is one, is appended.
        if (skin == nullptr || skin->GetInstance() == nullptr) {
            outErrors.push_back(SceneLocation(scene, source.line) + ": skin " + QuotedWord(source.name) +
                                " cannot be made" + (error.empty() ? std::string() : ": " + error));
            ok = false;
            continue;
        }
        // Unlike the built-in skin, scene skins resolve field names against the level's assets.
        SkinFieldContext context{&names};
        for (const SceneFieldSource& field : source.fields) {
            if (!AssignScriptField(*skin, field.name, field.words, nullptr, &context, error,
                                   &SkinFieldContext::FindAsset)) {
                outErrors.push_back(source.file + ":" + std::to_string(field.line) + ": " + error);
                ok = false;
            }
        }
        // A skin with failing field lines is still returned; only ok turns false.
        outSkins.push_back(skin);
    }
    return ok;
}

} // namespace BundleBuild
} // namespace Velto
