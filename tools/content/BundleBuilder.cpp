#include "BundleBuilder.h"
#include "BundleBuildParts.h"

#include "ContentSource.h"
#include "LevelAssetNames.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Export/RegisterStaticModules.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "External/shadertext/Library/parser.h"
#include "External/shadertext/Library/properties.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineInterfaces.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <filesystem>
#include <map>
#include <set>

namespace Velto {

using namespace BundleBuild;

namespace {

// Every object reference of an object, followed or not.
class ReferenceLister final : public GenerateIDFunctor {
public:
    InstanceID GenerateInstanceID(InstanceID instanceID, TransferMetaFlags) override
    {
        if (instanceID != 0)
            references.push_back(instanceID);
        return instanceID;
    }
    std::vector<InstanceID> references;
};

std::vector<InstanceID> ListReferences(Object& object)
{
    ReferenceLister lister;
    ReferenceRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&lister);
    object.TransferRemapPPtrs(transfer);
    return lister.references;
}

std::string AbsoluteFolder(const std::string& folder)
{
    return std::filesystem::absolute(PathToAbsolute(folder)).lexically_normal().string();
}

// Makes a folder the base folder of relative paths for its lifetime.
class BaseFolderScope {
public:
    explicit BaseFolderScope(const std::string& folder) : m_Previous(GetBaseFolderPath())
    {
        SetBaseFolderPath(AbsoluteFolder(folder));
    }
    ~BaseFolderScope() { SetBaseFolderPath(m_Previous); }
    BaseFolderScope(const BaseFolderScope&) = delete;
    BaseFolderScope& operator=(const BaseFolderScope&) = delete;

private:
    std::string m_Previous;
};

void ApplySettings(const BundleSource& source, GameManager& manager)
{
    if (auto* player = DynamicObjectCast<PlayerSettings>(&manager)) {
        player->productName = source.productName;
        player->companyName = source.companyName;
        player->defaultScreenOrientation = source.defaultScreenOrientation;
        player->allowedAutorotateToPortrait = source.allowPortrait;
        player->allowedAutorotateToPortraitUpsideDown = source.allowPortraitUpsideDown;
        player->allowedAutorotateToLandscapeRight = source.allowLandscapeRight;
        player->allowedAutorotateToLandscapeLeft = source.allowLandscapeLeft;
        player->use32BitDisplayBuffer = source.use32BitDisplayBuffer;
        player->useOSAutorotation = source.useOSAutorotation;
        player->runInBackground = source.runInBackground;
    } else if (auto* build = DynamicObjectCast<BuildSettings>(&manager)) {
        build->levels.clear();
        // A level's entry is its scene file, or the name its level line gives.
        for (const SceneSource& scene : source.levels)
            build->levels.push_back(scene.levelName.empty() ? scene.path : scene.levelName);
    } else if (auto* quality = DynamicObjectCast<QualitySettings>(&manager)) {
        quality->SetDefaultMobileQuality(source.defaultQuality);
    } else if (auto* mono = DynamicObjectCast<MonoManager>(&manager)) {
        mono->SetAssemblyNames(source.assemblies);
    } else if (auto* network = DynamicObjectCast<NetworkManager>(&manager)) {
        network->SetSendRate(source.networkSendRate);
        network->SetDebugLevel(source.networkDebugLevel);
    } else if (auto* physics = DynamicObjectCast<PhysicsManager>(&manager)) {
        physics->SetGravity(source.gravity);
        for (const std::pair<int32_t, int32_t>& layers : source.ignoredLayerCollisions)
            physics->SetLayerCollision(layers.first, layers.second, false);
    }
}

// Scripts, skins (script objects) and the built-in skin need the script host.
bool NeedsScriptHost(const BundleSource& source)
{
    if (!source.skins.empty())
        return true;
    for (const SceneSource& scene : source.levels) {
        if (!scene.skins.empty())
            return true;
        for (const SceneObjectSource& object : scene.objects) {
            if (!object.scripts.empty())
                return true;
        }
        for (const ScenePrefabSource& prefab : scene.prefabs) {
            for (const SceneObjectSource& object : prefab.objects) {
                if (!object.scripts.empty())
                    return true;
            }
        }
    }
    return false;
}

// A level's objects may refer only to each other and to their shared assets.
bool CheckLevelReferences(const std::string& levelName, const std::vector<Object*>& levelObjects,
                          const std::set<InstanceID>& sharedAssets, const std::set<InstanceID>& globalAssets,
                          std::vector<std::string>& outErrors)
{
    std::set<InstanceID> readable(sharedAssets);
    readable.insert(globalAssets.begin(), globalAssets.end());
    for (Object* object : levelObjects)
        readable.insert(object->GetInstanceID());
    bool ok = true;
    for (Object* object : levelObjects) {
        for (const InstanceID reference : ListReferences(*object)) {
            if (readable.count(reference) != 0)
                continue;
            outErrors.push_back(levelName + ": " + QuotedWord(object->GetName()) + " (" +
                                object->GetClassName() + ") refers to an object outside its level");
            ok = false;
        }
    }
    return ok;
}

} // namespace

std::string LevelFileName(int levelIndex)
{
    return levelIndex == 0 ? "mainData" : "level" + std::to_string(levelIndex - 1);
}

std::string SharedAssetsFileName(int levelIndex)
{
    return "sharedassets" + std::to_string(levelIndex) + ".assets";
}

bool StartContentScriptHost(const BundleSource& source, const std::string& assemblyDataFolder,
                            std::vector<std::string>& outErrors)
{
    if (MonoManager* manager = GetMonoManager()) {
        if (manager->GetAssemblyNames() == source.assemblies)
            return true;
        outErrors.push_back("the script host runs other assemblies than the bundle's");
        return false;
    }
    const std::string dataFolder = AbsoluteFolder(assemblyDataFolder);
    const std::string folders[] = {AppendPathComponent(dataFolder, "Managed")};
    if (!StartScriptRuntime(folders, RegisterStaticModules)) {
        outErrors.push_back(folders[0] + ": the script runtime cannot start");
        return false;
    }
    // Script classes are read through the script host, wired as in the player.
    InstallEngineInterfaces();
    // A missing assembly would only show as its scripts' classes missing.
    bool missing = false;
    for (size_t i = 0; i < source.assemblies.size(); ++i) {
        const std::string path = AppendPathComponent(folders[0], source.assemblies[i]);
        if (i != MonoManager::kSkippedAssemblyIndex && !RegularFileExists(path)) {
            outErrors.push_back(path + ": missing (an assembly the bundle file lists)");
            missing = true;
        }
    }
    if (missing)
        return false;
    MonoManager* manager = CreateObjectOfClass<MonoManager>();
    SetManagerByIndex(kMonoManagerSlot, manager);
    manager->SetAssemblyNames(source.assemblies);
    MonoManager::AssemblyLoadResult result;
    {
        // The manager reads its assemblies relative to the base folder.
        const BaseFolderScope base(dataFolder);
        result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    }
    if (result != MonoManager::kAssembliesLoaded) {
        outErrors.push_back(folders[0] + ": the bundle's assemblies cannot be loaded");
        return false;
    }
    return true;
}

namespace {

// What every level of a bundle shares while it is built.
struct BundleBuildState {
    BuiltObjects built;
    SerializedFileWriter writer;
    ShaderTable shaders;
    std::set<InstanceID> globalAssets;
    BundleBuild::BuiltinMaterials builtinMaterials;
    BundleBuild::BuiltinFonts builtinFonts;
    BuiltinMeshes builtinMeshes;
    std::vector<std::pair<Mesh*, int32_t>> builtinMeshIDs;
    SkinImages builtinSkinImages;
    MonoScript* skinScript = nullptr;   // the built-in skin's script asset, or null
    MonoManager* monoManager = nullptr;
    NetworkManager* networkManager = nullptr;
    ScriptMapper* scriptMapper = nullptr;
    ResourceManager* resourceManager = nullptr;
    uint32_t nextViewID = 1;   // scene view IDs in bundle file order
    // The resources given so far: (path, class) to where.
    std::map<std::pair<std::string, ClassID>, std::string> resources;
};

// The global managers at local IDs 1-17 of the main data file.
bool MakeGlobalManagers(const BundleSource& source, BundleBuildState& state, std::vector<std::string>& outErrors)
{
    const GameManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kGlobalManagerCount; ++slot) {
        GameManager* manager = state.built.Create<GameManager>(table.classIDs[slot]);
        if (manager == nullptr) {
            outErrors.push_back(std::string("no global manager for slot ") + GetManagerSlotClassName(slot));
            return false;
        }
        ApplySettings(source, *manager);
        if (auto* mono = DynamicObjectCast<MonoManager>(manager))
            state.monoManager = mono;
        if (auto* network = DynamicObjectCast<NetworkManager>(manager))
            state.networkManager = network;
        if (auto* mapper = DynamicObjectCast<ScriptMapper>(manager))
            state.scriptMapper = mapper;
        if (auto* resources = DynamicObjectCast<ResourceManager>(manager))
            state.resourceManager = resources;
        state.writer.AddObject(LevelFileName(0), *manager, slot + 1);
    }
    return true;
}

// The user tags and layers of the bundle's tag-name and layer-name lines,
// beside the built-in ones, in the tables the tag manager writes.
void RegisterUserTagsAndLayers(const BundleSource& source)
{
    RegisterDefaultTagsAndLayers();
    for (const BundleNameSource& tag : source.userTags)
        RegisterTag(static_cast<uint32_t>(tag.number), tag.name);
    for (const BundleNameSource& layer : source.userLayers)
        RegisterLayer(static_cast<uint32_t>(layer.number), layer.name);
}

// The level's scene with its prefabs' objects appended to its objects, so
// that both are built alike (an object's prefab member tells them apart).
SceneSource WithPrefabObjects(const SceneSource& scene)
{
    SceneSource expanded = scene;
    for (const ScenePrefabSource& prefab : scene.prefabs)
        expanded.objects.insert(expanded.objects.end(), prefab.objects.begin(), prefab.objects.end());
    return expanded;
}

// What the level's field lines can name, the scene's own assets before the
// built-in ones of each kind.
struct LevelAssets {
    std::vector<Texture2D*> textures;
    std::vector<Material*> materials;
    std::map<std::string, AudioClip*> audioClips;
    std::vector<AnimationClip*> clips;
    std::vector<Mesh*> meshes;   // of the skinned-cylinder and mesh lines
    std::vector<SceneFont> fonts;
    std::vector<MonoBehaviour*> skins;
};

void AddLevelAssetNames(const SceneSource& scene, const std::vector<GameObject*>& gameObjects,
                        const LevelAssets& level, const BundleBuildState& state, LevelAssetNames& outNames)
{
    for (Texture2D* texture : level.textures)
        outNames.Add(texture->GetName(), *texture);
    for (Material* material : level.materials)
        outNames.Add(material->GetName(), *material);
    for (const auto& [name, clip] : level.audioClips)
        outNames.Add(name, *clip);
    for (AnimationClip* clip : level.clips)
        outNames.Add(clip->GetName(), *clip);
    for (Mesh* mesh : level.meshes)
        outNames.Add(mesh->GetName(), *mesh);
    for (const SceneFont& font : level.fonts)
        outNames.Add(font.font->GetName(), *font.font);
    for (size_t i = 0; i < gameObjects.size(); ++i) {
        // A prefab's root: the one object of a prefab without a parent.
        if (scene.objects[i].prefab >= 0 && scene.objects[i].parent.empty())
            outNames.Add(scene.objects[i].name, *gameObjects[i]);
    }
    for (const auto& [name, material] : state.builtinMaterials)
        outNames.Add(name, *material);
    for (const auto& [name, mesh] : state.builtinMeshes)
        outNames.Add(name + ".fbx", *mesh);
    for (const auto& [name, font] : state.builtinFonts)
        outNames.Add(name, *font);
    for (const auto& [name, image] : state.builtinSkinImages.byName)
        outNames.Add(name, *image);
    for (const auto& [name, entry] : state.shaders)
        outNames.Add(name, *entry.shader);
}

// The resource lines of the level into the resource manager's container.
bool AddLevelResources(const SceneSource& scene, const LevelAssetNames& names, BundleBuildState& state,
                       std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneResourceSource& resource : scene.resources) {
        const std::string where = SceneLocation(scene, resource.line);
        Object* const asset = names.FindUnique(resource.asset);
        if (asset == nullptr) {
            const std::string named = QuotedWord(resource.asset);
            outErrors.push_back(where + ": resource " + QuotedWord(resource.path) + ": " +
                                (names.Contains(resource.asset) ? "several assets are named " + named +
                                                                      "; give them different names"
                                                                : "no asset of the scene is named " + named));
            ok = false;
            continue;
        }
        const auto [given, added] = state.resources.emplace(std::make_pair(resource.path, asset->GetClassID()), where);
        if (!added) {
            outErrors.push_back(where + ": resource " + QuotedWord(resource.path) + " is given a " +
                                asset->GetClassName() + " at " + given->second + " already");
            ok = false;
            continue;
        }
        if (state.resourceManager != nullptr)
            state.resourceManager->m_Container.emplace(resource.path, PPtr<Object>(asset));
    }
    return ok;
}

// Writes the level's objects: the game objects of the scene (with their
// components) and its textures into the level's file; the shared assets
// into its shared-assets file. False when a level object refers outside.
bool WriteLevel(const SceneSource& scene, int index, const std::vector<GameObject*>& gameObjects,
                const LevelAssets& level, const std::vector<MonoScript*>& scripts, Object& preload,
                std::vector<Object*>& levelObjects, BundleBuildState& state, std::vector<std::string>& outErrors)
{
    const std::string levelPath = LevelFileName(index);
    const std::string sharedPath = SharedAssetsFileName(index);
    SerializedFileWriter& writer = state.writer;
    std::set<InstanceID> sharedAssets = {preload.GetInstanceID()};
    const auto share = [&](Object& asset) {
        writer.AddObject(sharedPath, asset);
        sharedAssets.insert(asset.GetInstanceID());
    };
    for (const auto& [mesh, localID] : state.builtinMeshIDs)
        sharedAssets.insert(mesh->GetInstanceID());   // the built-in file is readable from every level
    for (const SceneAudioClipSource& clipSource : scene.audioClips) {
        const auto clip = level.audioClips.find(clipSource.name);
        if (clip != level.audioClips.end())
            share(*clip->second);
    }
    for (MonoScript* script : scripts) {
        share(*script);
        // The script manager knows every script of the bundle, so that
        // scripts find one by class name whatever level holds it.
        if (state.monoManager != nullptr)
            state.monoManager->AddScript(script);
    }
    for (AnimationClip* clip : level.clips)
        share(*clip);
    // The game object, its Transform, its audio and physics components, its
    // components of component lines, its script behaviours, then its
    // animations; a prefab's into the shared assets, after the others.
    const auto componentsOf = [](GameObject& gameObject, const auto& add) {
        for (int i = -1; i < gameObject.GetComponentCount(); ++i)
            add(i < 0 ? static_cast<Object&>(gameObject) : *gameObject.GetComponentPtrAtIndex(i));
    };
    for (size_t i = 0; i < gameObjects.size(); ++i) {
        if (scene.objects[i].prefab >= 0)
            continue;
        componentsOf(*gameObjects[i], [&](Object& object) {
            writer.AddObject(levelPath, object);
            levelObjects.push_back(&object);
        });
    }
    // The level's textures follow its game objects.
    for (Texture2D* texture : level.textures) {
        writer.AddObject(levelPath, *texture);
        levelObjects.push_back(texture);
    }
    for (Material* material : level.materials) {
        share(*material);
        levelObjects.push_back(material);
    }
    for (Mesh* mesh : level.meshes)
        share(*mesh);
    for (size_t i = 0; i < gameObjects.size(); ++i) {
        if (scene.objects[i].prefab >= 0)
            componentsOf(*gameObjects[i], share);
    }
    for (const SceneFont& font : level.fonts) {
        share(*font.texture);
        share(*font.material);
        share(*font.font);
    }
    for (MonoBehaviour* skin : level.skins) {
        MonoScript* const script = skin->GetScript();
        if (script != nullptr && sharedAssets.count(script->GetInstanceID()) == 0 &&
            state.globalAssets.count(script->GetInstanceID()) == 0)
            share(*script);
        share(*skin);
    }
    return CheckLevelReferences(levelPath, levelObjects, sharedAssets, state.globalAssets, outErrors);
}

// One level: its managers, assets, game objects and prefabs.
bool BuildLevel(const BundleSource& source, size_t levelIndex, BundleBuildState& state,
                std::vector<std::string>& outErrors)
{
    const int index = static_cast<int>(levelIndex);
    const SceneSource scene = WithPrefabObjects(source.levels[levelIndex]);
    BuiltObjects& built = state.built;
    Object* preload = built.Create<Object>(ClassIDs::PreloadData);
    state.writer.AddObject(SharedAssetsFileName(index), *preload, 1);

    std::vector<Object*> levelObjects;
    std::vector<GameManager*> levelManagers;
    for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot) {
        GameManager* manager = built.Create<GameManager>(GetManagerTable().classIDs[slot]);
        state.writer.AddObject(LevelFileName(index), *manager);
        levelObjects.push_back(manager);
        levelManagers.push_back(manager);
    }
    LevelAssets level;
    bool ok = MakeAudioClips(scene, built, level.audioClips, outErrors);
    std::vector<GameObject*> gameObjects;
    ok = MakeSceneObjects(scene, built, gameObjects, outErrors) && ok;
    // Made before the components that refer to them; written after the game objects.
    ok = MakeSceneTextures(scene, built, level.textures, outErrors) && ok;
    ok = MakeSceneMaterials(scene, state.shaders, level.textures, built, level.materials, outErrors) && ok;
    AddAudioComponents(scene, gameObjects, level.audioClips);
    ok = AddPhysicsComponents(scene, gameObjects, state.builtinMeshes, outErrors) && ok;
    level.meshes = MakeSkinnedMeshes(scene, built);
    ok = MakeFileMeshes(scene, built, level.meshes, outErrors) && ok;
    ok = MakeSceneClips(scene, built, level.clips, outErrors) && ok;
    ok = MakeSceneFonts(scene, state.shaders, state.builtinFonts, built, level.fonts, outErrors) && ok;
    LevelAssetNames names;
    AddLevelAssetNames(scene, gameObjects, level, state, names);
    ok = MakeSceneSkins(scene, names, state.skinScript, built, level.skins, outErrors) && ok;
    for (MonoBehaviour* skin : level.skins)
        names.Add(skin->GetName(), *skin);
    const FieldReferenceTargets targets{scene, gameObjects, names};
    ok = AddSceneComponents(scene, gameObjects, targets, outErrors) && ok;
    ok = ApplyLevelSettings(scene, levelManagers, targets, outErrors) && ok;
    std::vector<MonoScript*> scripts;
    ok = AddSceneScripts(scene, gameObjects, names, built, scripts, outErrors) && ok;
    AddNetworkViews(scene, gameObjects, state.nextViewID);
    if (levelIndex == 0)
        ok = SetNetworkPrefabs(source, scene, gameObjects, state.networkManager, outErrors) && ok;
    ok = AddAnimationComponents(scene, gameObjects, level.clips, outErrors) && ok;
    ok = AddLevelResources(scene, names, state, outErrors) && ok;
    return WriteLevel(scene, index, gameObjects, level, scripts, *preload, levelObjects, state, outErrors) && ok;
}

} // namespace

bool BuildBundle(const BundleSource& source, const std::string& dataFolder, const std::string& assemblyDataFolder,
                 std::vector<std::string>& outErrors)
{
    if (!MakeDirectoryPath(dataFolder)) {
        outErrors.push_back(dataFolder + ": cannot be created");
        return false;
    }
    if (NeedsScriptHost(source) && !StartContentScriptHost(source, assemblyDataFolder, outErrors))
        return false;
    RegisterUserTagsAndLayers(source);
    BundleBuildState state;
    SerializedFileWriter& writer = state.writer;
    // Files are named as the player opens them, relative to the Data folder:
    // references between them name the file alone, so the bundle can move.
    const std::string mainData = LevelFileName(0);
    if (!MakeGlobalManagers(source, state, outErrors))
        return false;
    // The shaders: built-in ones with the default materials, then the bundle's
    // (written last into the main data file). Levels may refer to both files.
    ShaderText::InitializeGlobals();
    // The player opens the built-in resources file under its own path.
    writer.SetReferenceName(kBuiltinResourcesFile, kBuiltinResourcesPath);
    bool ok = AddBuiltinShaders(state.built, writer, state.shaders, state.scriptMapper, state.globalAssets,
                                state.builtinMaterials, state.builtinFonts, outErrors);
    for (const BundleSkinSource& skin : source.skins)
        ok = AddBuiltinSkin(skin, state.built, writer, state.globalAssets, state.builtinSkinImages, state.skinScript,
                            outErrors) && ok;
    std::vector<Shader*> bundleShaders;
    for (const BundleShaderSource& shaderSource : source.shaders) {
        Shader* const shader =
            MakeShader(shaderSource.text, shaderSource.file, state.built, state.shaders, state.scriptMapper, outErrors);
        if (shader == nullptr) {
            ok = false;
            continue;
        }
        bundleShaders.push_back(shader);
        state.globalAssets.insert(shader->GetInstanceID());
    }
    MakeBuiltinMeshes(state.built, state.builtinMeshes, state.builtinMeshIDs);
    for (size_t level = 0; level < source.levels.size(); ++level)
        ok = BuildLevel(source, level, state, outErrors) && ok;
    // Level loading takes the level managers that follow the global ones, so
    // the bundle's shaders close the main data file.
    for (Shader* shader : bundleShaders)
        writer.AddObject(mainData, *shader);
    writer.AddFile(kBuiltinResourcesFile);
    for (const auto& [mesh, localID] : state.builtinMeshIDs)
        writer.AddObject(kBuiltinResourcesFile, *mesh, localID);
    if (!ok)
        return false;
    const BaseFolderScope base(dataFolder);
    if (!writer.WriteFiles()) {
        outErrors.push_back(dataFolder + ": the files could not be written");
        return false;
    }
    return true;
}

} // namespace Velto
