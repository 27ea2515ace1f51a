#include "BundleBuilder.h"

#include "ContentSource.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdlib>
#include <map>
#include <set>

namespace Velto {

namespace {

constexpr const char* kBuiltinResourcesFile = "velto default resources";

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

// Objects the builder made; all destroyed when it is done.
class BuiltObjects {
public:
    ~BuiltObjects()
    {
        for (Object* object : m_Objects) {
            if (FindObjectInRegistry(object->GetInstanceID()) == object)
                DestroyObjectImmediately(object);
        }
        for (const InstanceID root : m_GameObjects)
            DestroyObjectImmediately(FindObjectInRegistry(root));
    }
    template<class T>
    T* Create(ClassID classID)
    {
        Object* object = CreateObjectOfClass(classID);
        if (object == nullptr)
            return nullptr;
        object->ResetToDefaults();
        m_Objects.push_back(object);
        return static_cast<T*>(object);
    }
    void AddGameObject(GameObject& gameObject) { m_GameObjects.push_back(gameObject.GetInstanceID()); }

private:
    std::vector<Object*> m_Objects;
    std::vector<InstanceID> m_GameObjects;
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
        for (const SceneSource& scene : source.levels)
            build->levels.push_back(scene.path);
    } else if (auto* quality = DynamicObjectCast<QualitySettings>(&manager)) {
        quality->SetDefaultMobileQuality(source.defaultQuality);
    } else if (auto* mono = DynamicObjectCast<MonoManager>(&manager)) {
        mono->SetAssemblyNames(source.assemblies);
    }
}

bool ResolveTag(const std::string& tag, uint16_t& outTag)
{
    if (tag.empty()) {
        outTag = 0;
        return true;
    }
    char* end = nullptr;
    const long number = std::strtol(tag.c_str(), &end, 10);
    if (*end == '\0' && number >= 0 && number <= 0xFFFF) {
        outTag = static_cast<uint16_t>(number);
        return true;
    }
    const int32_t named = StringToTag(tag);
    if (named < 0)
        return false;
    outTag = static_cast<uint16_t>(named);
    return true;
}

// Makes the scene's game objects; null entries for objects that failed.
bool MakeSceneObjects(const SceneSource& scene, BuiltObjects& built, std::vector<GameObject*>& outObjects,
                      std::vector<std::string>& outErrors)
{
    std::map<std::string, GameObject*> byName;
    bool ok = true;
    for (const SceneObjectSource& source : scene.objects) {
        const std::string where = scene.path + ":" + std::to_string(source.line) + ": ";
        GameObject& gameObject = CreateGameObjectWithComponents(source.name.c_str(), {"Transform"});
        built.AddGameObject(gameObject);
        Transform* transform = gameObject.GetTransformPtr();
        uint16_t tag = 0;
        if (!ResolveTag(source.tag, tag)) {
            outErrors.push_back(where + "unknown tag '" + source.tag + "'");
            ok = false;
        }
        gameObject.SetTag(tag);
        gameObject.SetLayer(source.layer);
        transform->SetLocalPosition(source.position);
        transform->SetLocalEulerAngles(source.eulerDegrees);
        transform->SetLocalScale(source.scale);
        if (!source.parent.empty())
            transform->ReparentTransform(byName.at(source.parent)->GetTransformPtr(), false);
        byName[source.name] = &gameObject;
        outObjects.push_back(&gameObject);
    }
    // Deactivated last, so that reparenting saw active objects only.
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        if (!scene.objects[i].active)
            outObjects[i]->Deactivate(kSetInactive);
    }
    return ok;
}

// A level's objects may refer only to each other and to their shared assets.
bool CheckLevelReferences(const std::string& levelName, const std::vector<Object*>& levelObjects,
                          const std::set<InstanceID>& sharedAssets, std::vector<std::string>& outErrors)
{
    std::set<InstanceID> readable(sharedAssets);
    for (Object* object : levelObjects)
        readable.insert(object->GetInstanceID());
    bool ok = true;
    for (Object* object : levelObjects) {
        for (const InstanceID reference : ListReferences(*object)) {
            if (readable.count(reference) != 0)
                continue;
            outErrors.push_back(levelName + ": '" + std::string(object->GetName()) + "' (" +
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

bool BuildBundle(const BundleSource& source, const std::string& dataFolder, std::vector<std::string>& outErrors)
{
    if (!MakeDirectoryPath(dataFolder)) {
        outErrors.push_back(dataFolder + ": cannot be created");
        return false;
    }
    BuiltObjects built;
    SerializedFileWriter writer;
    const GameManagerTable& table = GetManagerTable();
    const std::string mainData = AppendPathComponent(dataFolder, LevelFileName(0));
    bool ok = true;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot) {
        GameManager* manager = built.Create<GameManager>(table.classIDs[slot]);
        if (manager == nullptr) {
            outErrors.push_back(std::string("no global manager for slot ") + GetManagerSlotClassName(slot));
            return false;
        }
        ApplySettings(source, *manager);
        writer.AddObject(mainData, *manager, slot + 1);
    }
    for (size_t level = 0; level < source.levels.size(); ++level) {
        const int index = static_cast<int>(level);
        const std::string levelPath = AppendPathComponent(dataFolder, LevelFileName(index));
        const std::string sharedPath = AppendPathComponent(dataFolder, SharedAssetsFileName(index));
        Object* preload = built.Create<Object>(ClassIDs::PreloadData);
        writer.AddObject(sharedPath, *preload, 1);

        std::vector<Object*> levelObjects;
        for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot) {
            GameManager* manager = built.Create<GameManager>(table.classIDs[slot]);
            writer.AddObject(levelPath, *manager);
            levelObjects.push_back(manager);
        }
        std::vector<GameObject*> gameObjects;
        ok = MakeSceneObjects(source.levels[level], built, gameObjects, outErrors) && ok;
        for (GameObject* gameObject : gameObjects) {
            writer.AddObject(levelPath, *gameObject);
            writer.AddObject(levelPath, *gameObject->GetTransformPtr());
            levelObjects.push_back(gameObject);
            levelObjects.push_back(gameObject->GetTransformPtr());
        }
        ok = CheckLevelReferences(LevelFileName(index), levelObjects, {preload->GetInstanceID()}, outErrors) && ok;
    }
    writer.AddFile(AppendPathComponent(dataFolder, kBuiltinResourcesFile));
    if (!ok)
        return false;
    if (!writer.WriteFiles()) {
        outErrors.push_back(dataFolder + ": the files could not be written");
        return false;
    }
    return true;
}

} // namespace Velto
