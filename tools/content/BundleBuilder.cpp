#include "BundleBuilder.h"
#include "BuiltinShaderFolder.h"

#include "ComponentFields.h"
#include "FontBaker.h"
#include "ContentSource.h"
#include "LevelAssetNames.h"
#include "MeshSource.h"
#include "PrimitiveMeshes.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Export/RegisterStaticModules.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Camera/RenderLayers/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "External/shadertext/Library/FastPropertyName.h"
#include "External/shadertext/Library/parser.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/shadererrors.h"
#include "External/shadertext/Library/shaderparser.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldAssignment.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include <png.h>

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

// Objects the builder made; all destroyed when it is done.
class BuiltObjects {
public:
    ~BuiltObjects()
    {
        for (const InstanceID flagged : m_ActiveFlagOnly) {
            if (GameObject* gameObject = DynamicObjectCast<GameObject>(FindObjectInRegistry(flagged)))
                gameObject->SetActiveFlag(false);
        }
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
    void Adopt(Object& object) { m_Objects.push_back(&object); }
    // A game object that is inactive but written as active: its flag is
    // cleared again before it is destroyed.
    void MarkActiveFlagOnly(GameObject& gameObject)
    {
        gameObject.SetActiveFlag(true);
        m_ActiveFlagOnly.push_back(gameObject.GetInstanceID());
    }

private:
    std::vector<Object*> m_Objects;
    std::vector<InstanceID> m_GameObjects;
    std::vector<InstanceID> m_ActiveFlagOnly;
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

// The index of the first object of that name among the scene's objects (group
// -1) or one prefab's (group: its index); -1 when there is none.
int FindObjectIndex(const SceneSource& scene, const std::string& name, int group)
{
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        if (scene.objects[i].prefab == group && scene.objects[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// The layer of a layer line: its number, or the layer of that name; -1 for
// an unknown name.
int32_t ResolveLayer(const SceneObjectSource& source)
{
    if (source.layerName.empty())
        return static_cast<int32_t>(source.layer);
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        if (LayerToString(layer) == source.layerName)
            return static_cast<int32_t>(layer);
    }
    return -1;
}

// Makes the scene's game objects, one per source object in file order; false
// when a tag or layer is unknown (the object is made untagged, on layer 0).
// Prefab objects are made inactive.
bool MakeSceneObjects(const SceneSource& scene, BuiltObjects& built, std::vector<GameObject*>& outObjects,
                      std::vector<std::string>& outErrors)
{
    bool ok = true;
    // A parent is the latest earlier object of its name in the object's group.
    std::map<std::pair<int, std::string>, GameObject*> byName;
    for (const SceneObjectSource& source : scene.objects) {
        const std::string where = SceneLocation(scene, source.line) + ": ";
        GameObject& gameObject = CreateGameObjectWithComponents(source.name.c_str(), {"Transform"});
        built.AddGameObject(gameObject);
        Transform* transform = gameObject.GetTransformPtr();
        uint16_t tag = 0;
        if (!ResolveTag(source.tag, tag)) {
            outErrors.push_back(where + "unknown tag '" + source.tag + "'");
            ok = false;
        }
        gameObject.SetTag(tag);
        const int32_t layer = ResolveLayer(source);
        if (layer < 0) {
            outErrors.push_back(where + "unknown layer '" + source.layerName + "'");
            ok = false;
        }
        gameObject.SetLayer(static_cast<uint32_t>(std::max(layer, 0)));
        transform->SetLocalPosition(source.position);
        transform->SetLocalEulerAngles(source.eulerDegrees);
        transform->SetLocalScale(source.scale);
        if (!source.parent.empty())
            transform->ReparentTransform(byName.at({source.prefab, source.parent})->GetTransformPtr(), false);
        byName[{source.prefab, source.name}] = &gameObject;
        outObjects.push_back(&gameObject);
    }
    // Deactivated last, so that reparenting saw active objects only.
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        if (!scene.objects[i].active || scene.objects[i].prefab >= 0)
            outObjects[i]->Deactivate(kSetInactive);
    }
    return ok;
}

// What the field lines of one object's scripts may name: the objects of its
// group (the scene's objects, or its prefab's; the first of each name) and
// the level's assets.
struct FieldNameContext {
    const SceneSource* scene = nullptr;
    const std::vector<GameObject*>* objects = nullptr;
    const LevelAssetNames* assets = nullptr;
    int group = -1;

    static GameObject* Find(const std::string& name, void* context)
    {
        const FieldNameContext& names = *static_cast<FieldNameContext*>(context);
        const int index = FindObjectIndex(*names.scene, name, names.group);
        return index >= 0 ? (*names.objects)[static_cast<size_t>(index)] : nullptr;
    }

    static Object* FindAsset(int classID, const std::string& name, void* context)
    {
        return static_cast<FieldNameContext*>(context)->assets->Find(classID, name);
    }
};

// Adds the scene's script behaviours, then sets their fields (references may
// name behaviours added for later objects). The script assets, one per class,
// go to outScripts in order of first use. Game objects with scripts stay
// inactive while the bundle is built (no lifecycle method runs) and are
// written with their own active flag.
bool AddSceneScripts(const SceneSource& scene, const std::vector<GameObject*>& objects,
                     const LevelAssetNames& levelAssets, BuiltObjects& built, std::vector<MonoScript*>& outScripts,
                     std::vector<std::string>& outErrors)
{
    std::map<std::string, MonoScript*> assets;
    std::vector<std::vector<MonoBehaviour*>> behaviours(objects.size());
    bool ok = true;
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObjectSource& source = scene.objects[i];
        if (source.scripts.empty())
            continue;
        objects[i]->Deactivate(kSetInactive);
        for (const SceneScriptSource& script : source.scripts) {
            MonoScript*& asset = assets[script.className];
            std::string error;
            if (asset == nullptr && (asset = CreateScriptAssetForClassName(script.className, error)) != nullptr) {
                built.Adopt(*asset);
                outScripts.push_back(asset);
            }
            if (asset == nullptr) {
                outErrors.push_back(SceneLocation(scene, script.line) + ": " + error);
                ok = false;
                behaviours[i].push_back(nullptr);
                continue;
            }
            MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
            behaviour->ResetToDefaults();
            behaviour->SetScript(PPtr<MonoScript>(asset));
            behaviour->SetEnabled(script.enabled);
            objects[i]->AddComponentInternal(behaviour);
            behaviours[i].push_back(behaviour);
        }
        // Prefab objects stay inactive.
        if (source.active && source.prefab < 0)
            built.MarkActiveFlagOnly(*objects[i]);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        FieldNameContext names{&scene, &objects, &levelAssets, scene.objects[i].prefab};
        for (size_t j = 0; j < behaviours[i].size(); ++j) {
            if (behaviours[i][j] == nullptr)
                continue;
            for (const SceneFieldSource& field : scene.objects[i].scripts[j].fields) {
                std::string error;
                if (!AssignScriptField(*behaviours[i][j], field.name, field.words, &FieldNameContext::Find, &names,
                                       error, &FieldNameContext::FindAsset)) {
                    outErrors.push_back(SceneLocation(scene, field.line) + ": " + error);
                    ok = false;
                }
            }
        }
    }
    return ok;
}

// The largest texture width and height every device the player targets
// takes (the earliest of them stop at 2048): a larger image would be left
// out of the upload there, after costing the tool minutes and gigabytes.
constexpr png_uint_32 kMaxDeviceTextureSize = 2048;

// Reads a PNG as RGBA32 with the bottom row first (the engine's row order).
// The size is checked from the header, before any pixel is decoded.
bool ReadPNGBottomUp(const std::string& path, Image& outImage, std::string& outError)
{
    // A FIFO or a device would never end.
    if (const std::string problem = DescribeUnreadableFile(path); !problem.empty()) {
        outError = problem;
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        outError = png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    if (png.width == 0 || png.height == 0 || png.width > kMaxDeviceTextureSize ||
        png.height > kMaxDeviceTextureSize) {
        outError = FormatString("the image is %u x %u pixels; a texture may measure at most %u x %u, the largest "
                                "the devices take",
                                static_cast<unsigned>(png.width), static_cast<unsigned>(png.height),
                                static_cast<unsigned>(kMaxDeviceTextureSize),
                                static_cast<unsigned>(kMaxDeviceTextureSize));
        png_image_free(&png);
        return false;
    }
    outImage = Image(static_cast<int>(png.width), static_cast<int>(png.height), kTexFormatRGBA32);
    // A negative row stride makes libpng write the top row last.
    const png_int_32 stride = -static_cast<png_int_32>(png.width * 4);
    if (!png_image_finish_read(&png, nullptr, outImage.GetImageData(), stride, nullptr)) {
        outError = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// The scene's textures, one Texture2D each, in file order.
bool MakeSceneTextures(const SceneSource& scene, BuiltObjects& built, std::vector<Texture2D*>& outTextures,
                       std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneTextureSource& source : scene.textures) {
        const std::string where = SceneLocation(scene, source.line) + ": ";
        Image pixels;
        std::string error;
        const std::string path = ResolveSceneFile(scene, source.line, source.file);
        if (!ReadPNGBottomUp(path, pixels, error)) {
            outErrors.push_back(where + path + ": " + error);
            ok = false;
            continue;
        }
        auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
        const int flags = source.mipMaps ? kTextureInitMipMap : 0;
        if (texture == nullptr ||
            !texture->InitTexture(pixels.GetWidth(), pixels.GetHeight(), source.format, flags, 1)) {
            outErrors.push_back(where + "texture '" + source.name + "' cannot be made");
            ok = false;
            continue;
        }
        texture->SetName(source.name.c_str());
        texture->GetSettings().m_WrapMode = source.wrapMode;
        ImageReference level0(pixels.GetWidth(), pixels.GetHeight(),
                              GetRowBytes(pixels.GetWidth(), source.format), source.format, texture->GetImageData());
        level0.BlitImage(pixels);
        texture->RebuildMipMap();
        outTextures.push_back(texture);
    }
    return ok;
}

// ---- Animation clips ----

// Keys of a time and three numbers; tangents smoothed as keys are added.
template<class T, class MakeValue>
void AddClipKeys(const SceneClipCurveSource& source, AnimationCurveTpl<T>& curve, MakeValue makeValue)
{
    for (size_t i = 0; i + 3 < source.keys.size(); i += 4)
        curve.AddKeySmoothed(source.keys[i], makeValue(Vector3f(source.keys[i + 1], source.keys[i + 2],
                                                                  source.keys[i + 3])));
}

bool AddClipCurve(const SceneSource& scene, const SceneClipCurveSource& source, AnimationClip& clip,
                  std::vector<std::string>& outErrors)
{
    const auto same = [](const Vector3f& v) { return v; };
    if (source.kind == "position" || source.kind == "scale") {
        Vector3Curve curve;
        curve.path = source.path;
        AddClipKeys(source, curve.curve, same);
        (source.kind == "position" ? clip.GetPositionCurves() : clip.GetScaleCurves()).push_back(std::move(curve));
    } else if (source.kind == "rotation") {
        QuaternionCurve curve;
        curve.path = source.path;
        AddClipKeys(source, curve.curve, [](const Vector3f& degrees) {
            return EulerToQuaternion(degrees * (kPI / 180.0f));
        });
        clip.GetRotationCurves().push_back(std::move(curve));
    } else {
        FloatCurve curve;
        curve.path = source.path;
        curve.attribute = source.attribute;
        curve.classID = ClassNameStringToID(source.className);
        if (curve.classID < 0) {
            outErrors.push_back(SceneLocation(scene, source.line) + ": unknown class '" +
                                source.className + "'");
            return false;
        }
        for (size_t i = 0; i + 1 < source.keys.size(); i += 2)
            curve.curve.AddKeySmoothed(source.keys[i], source.keys[i + 1]);
        clip.GetFloatCurves().push_back(std::move(curve));
    }
    return true;
}

// The scene's clips, in file order.
bool MakeSceneClips(const SceneSource& scene, BuiltObjects& built, std::vector<AnimationClip*>& outClips,
                    std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneClipSource& source : scene.clips) {
        AnimationClip* clip = built.Create<AnimationClip>(ClassIDs::AnimationClip);
        clip->SetName(source.name.c_str());
        clip->SetWrapMode(source.wrapMode);
        clip->SetSampleRate(source.sampleRate);
        clip->SetCompressed(source.compressed);
        for (const SceneClipCurveSource& curve : source.curves)
            ok = AddClipCurve(scene, curve, *clip, outErrors) && ok;
        for (const SceneClipEventSource& eventSource : source.events) {
            AnimationEvent event;
            event.time = eventSource.time;
            event.functionName = eventSource.functionName;
            event.data = eventSource.data;
            clip->GetEvents().push_back(std::move(event));
        }
        outClips.push_back(clip);
    }
    return ok;
}

// The scene's sound assets, read from their WAVE files, by name.
bool MakeAudioClips(const SceneSource& scene, BuiltObjects& built, std::map<std::string, AudioClip*>& outClips,
                    std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneAudioClipSource& source : scene.audioClips) {
        const std::string path = ResolveSceneFile(scene, source.line, source.file);
        const int64_t length = RegularFileExists(path) ? GetFileLength(path) : -1;
        std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
        if (length <= 0 || length > 0x7fffffff || !ReadFileBytes(path, bytes.data(), bytes.size())) {
            outErrors.push_back(SceneLocation(scene, source.line) + ": " + path + " cannot be read");
            ok = false;
            continue;
        }
        AudioClip* clip = built.Create<AudioClip>(ClassIDs::AudioClip);
        clip->SetName(source.name.c_str());
        clip->SetAudioData(std::move(bytes));
        clip->SetType(AudioKit::kSoundTypeWav);
        clip->Set3D(source.is3D);
        clip->SetLoadType(static_cast<AudioClipLoadType>(source.loadType));
        outClips[source.name] = clip;
    }
    return ok;
}

// Adds the audio listeners and sources after each object's Transform.
// Keys of 4 numbers (time, value, in and out slope), sorted by time; no keys
// leave the curve as it is.
void AssignAudioCurve(AnimationCurve& curve, const std::vector<float>& numbers)
{
    if (numbers.empty())
        return;
    std::vector<Keyframe> keys;
    for (size_t i = 0; i + 3 < numbers.size(); i += 4)
        keys.emplace_back(numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]);
    curve.Assign(keys.data(), keys.data() + keys.size());
    curve.Sort();
}

void AddAudioComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                        const std::map<std::string, AudioClip*>& clips)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObjectSource& source = scene.objects[i];
        if (source.audioListener) {
            Component* listener = static_cast<Component*>(CreateObjectOfClass(ClassIDs::AudioListener));
            listener->ResetToDefaults();
            objects[i]->AddComponentInternal(listener);
        }
        for (const SceneAudioSourceSource& settings : source.audioSources) {
            auto* audio = CreateObjectOfClass<AudioSource>();
            audio->ResetToDefaults();
            const auto clip = clips.find(settings.clip);
            audio->SetAudioClip(clip != clips.end() ? clip->second : nullptr);
            audio->SetLoop(settings.loop);
            audio->SetPlayOnAwake(settings.playOnAwake);
            audio->SetVolume(settings.volume);
            audio->SetPitch(settings.pitch);
            audio->SetMinDistance(settings.minDistance);
            audio->SetMaxDistance(settings.maxDistance);
            audio->SetRolloffMode(settings.rolloffMode);
            AssignAudioCurve(audio->GetRolloffCustomCurve(), settings.rolloffCurve);
            AssignAudioCurve(audio->GetPanLevelCustomCurve(), settings.panLevelCurve);
            AssignAudioCurve(audio->GetSpreadCustomCurve(), settings.spreadCurve);
            objects[i]->AddComponentInternal(audio);
        }
    }
}

// Adds each object's network view, observing its Transform or one of its
// script behaviours, with the next scene view ID of the bundle.
void AddNetworkViews(const SceneSource& scene, const std::vector<GameObject*>& objects, uint32_t& nextViewID)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObjectSource& source = scene.objects[i];
        if (!source.networkView)
            continue;
        Component* observed = objects[i]->GetTransformPtr();
        int32_t scriptIndex = -1;
        for (int c = 0; c < objects[i]->GetComponentCount(); ++c) {
            Component* component = objects[i]->GetComponentPtrAtIndex(c);
            if (ObjectIsOfClass(component, ClassIDs::MonoBehaviour) && ++scriptIndex == source.networkViewObservedScript)
                observed = component;
        }
        auto* view = CreateObjectOfClass<NetworkView>();
        view->ResetToDefaults();
        view->SetStateSynchronization(source.networkViewMode);
        view->SetObserved(observed);
        // A prefab's views take allocated IDs when a clone is made over the
        // network; only the scene's own take scene IDs.
        if (source.prefab < 0)
            view->SetViewID(NetworkViewID {0, nextViewID++, NetworkViewID::kTypeScene});
        objects[i]->AddComponentInternal(view);
    }
}

// Attaches a new component of the class, reset to its defaults.
template<class T>
T& AttachNewComponent(GameObject& gameObject)
{
    T* const component = CreateObjectOfClass<T>();
    component->ResetToDefaults();
    gameObject.AddComponentInternal(component);
    return *component;
}

// Adds each object's animation components (after its scripts), playing clips
// of the scene by name; an unknown name is an error of the object's line.
bool AddAnimationComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                            const std::vector<AnimationClip*>& clips, std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (size_t i = 0; i < objects.size(); ++i) {
        for (const SceneAnimationSource& settings : scene.objects[i].animations) {
            std::vector<PPtr<AnimationClip>> references;
            for (const std::string& name : settings.clips) {
                const auto found = std::find_if(clips.begin(), clips.end(),
                                                [&name](const AnimationClip* clip) { return name == clip->GetName(); });
                if (found == clips.end()) {
                    outErrors.push_back(SceneLocation(scene, settings.line) + ": animation clip '" + name +
                                        "' is not a clip of this scene");
                    ok = false;
                    continue;
                }
                references.emplace_back(*found);
            }
            Animation& animation = AttachNewComponent<Animation>(*objects[i]);
            animation.SetClips(references);
            if (!references.empty())
                animation.SetDefaultClip(references.front());
            animation.SetPlayAutomatically(settings.playAutomatically);
            animation.SetWrapMode(settings.wrapMode);
            animation.SetAnimatePhysics(settings.animatePhysics);
            animation.SetCullingType(settings.cullingType);
        }
    }
    return ok;
}

using BuiltinMeshes = std::map<std::string, Mesh*>;
// The built-in materials by file name ("Default-Diffuse.mat").
using BuiltinMaterials = std::map<std::string, Material*>;
// The built-in fonts by resource name ("Arial.ttf").
using BuiltinFonts = std::map<std::string, Font*>;

// The hinge joint of an object whose rigidbody is attached; false (reported)
// when the connected object is not in the scene or has no rigidbody.
bool AddHingeJoint(const SceneSource& scene, const std::vector<GameObject*>& objects, size_t index,
                   std::vector<std::string>& outErrors)
{
    const ScenePhysicsSource& physics = scene.objects[index].physics;
    HingeJoint& joint = AttachNewComponent<HingeJoint>(*objects[index]);
    joint.SetAxis(physics.hingeAxis);
    joint.SetAnchor(physics.hingeAnchor);
    joint.SetBreakForce(physics.breakForce);
    joint.SetBreakTorque(physics.breakTorque);
    JointLimits limits;
    limits.min = physics.limitMin;
    limits.max = physics.limitMax;
    joint.SetLimits(limits);
    joint.SetUseLimits(physics.useLimits);
    JointMotor motor;
    motor.targetVelocity = physics.motorVelocity;
    motor.force = physics.motorForce;
    joint.SetMotor(motor);
    joint.SetUseMotor(physics.useMotor);
    JointSpring spring;
    spring.spring = physics.spring;
    spring.damper = physics.damper;
    spring.targetPosition = physics.springTarget;
    joint.SetSpring(spring);
    joint.SetUseSpring(physics.useSpring);
    if (physics.connectedBody.empty())
        return true;
    for (size_t other = 0; other < objects.size(); ++other) {
        if (scene.objects[other].name != physics.connectedBody ||
            scene.objects[other].prefab != scene.objects[index].prefab)
            continue;
        Rigidbody* const body = objects[other]->QueryComponent<Rigidbody>();
        if (body == nullptr || other == index)
            break;
        joint.SetConnectedBody(body);
        return true;
    }
    outErrors.push_back(SceneLocation(scene, scene.objects[index].line) + ": '" + physics.connectedBody +
                        "' is not another object of the scene with a rigidbody");
    return false;
}

// The collider, then the rigidbody, its constant force and its hinge joint.
// They are attached first and set after: a rigidbody takes its settings once
// it has an actor.
bool AddPhysicsComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                          const BuiltinMeshes& meshes, std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (size_t i = 0; i < objects.size(); ++i) {
        const ScenePhysicsSource& physics = scene.objects[i].physics;
        GameObject& gameObject = *objects[i];
        Collider* collider = nullptr;
        if (physics.collider == "box") {
            BoxCollider& box = AttachNewComponent<BoxCollider>(gameObject);
            box.SetSize(physics.size);
            box.SetCenter(physics.center);
            collider = &box;
        } else if (physics.collider == "sphere") {
            SphereCollider& sphere = AttachNewComponent<SphereCollider>(gameObject);
            sphere.SetRadius(physics.radius);
            sphere.SetCenter(physics.center);
            collider = &sphere;
        } else if (physics.collider == "capsule") {
            CapsuleCollider& capsule = AttachNewComponent<CapsuleCollider>(gameObject);
            capsule.SetRadius(physics.radius);
            capsule.SetHeight(physics.height);
            capsule.SetDirection(physics.direction);
            collider = &capsule;
        } else if (physics.collider == "character controller") {
            CharacterController& controller = AttachNewComponent<CharacterController>(gameObject);
            controller.SetRadius(physics.radius);
            controller.SetHeight(physics.height);
            controller.SetClimbing(physics.stepOffset, physics.slopeLimit, physics.skinWidth);
        } else if (physics.collider == "mesh") {
            MeshCollider& mesh = AttachNewComponent<MeshCollider>(gameObject);
            const auto builtin = meshes.find(physics.mesh);
            mesh.SetConvex(physics.convex);
            mesh.SetSharedMesh(builtin != meshes.end() ? builtin->second : nullptr);
            collider = &mesh;
        }
        if (collider != nullptr)
            collider->SetIsTrigger(physics.trigger);
        if (!physics.rigidbody)
            continue;
        Rigidbody& body = AttachNewComponent<Rigidbody>(gameObject);
        body.SetMass(physics.mass);
        body.SetIsKinematic(physics.kinematic);
        body.SetInterpolation(physics.interpolation);
        if (physics.constantForce)
            AttachNewComponent<ConstantForce>(gameObject).SetForce(physics.force);
        if (physics.hingeJoint)
            ok = AddHingeJoint(scene, objects, i, outErrors) && ok;
    }
    return ok;
}

// The network manager lives in level 0's file, so its prefabs are objects of
// level 0: objects of the scene first, then the roots of its prefabs.
bool SetNetworkPrefabs(const BundleSource& source, const SceneSource& scene,
                       const std::vector<GameObject*>& levelZero, NetworkManager* manager,
                       std::vector<std::string>& outErrors)
{
    if (manager == nullptr || source.networkPrefabs.empty())
        return true;
    std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
    bool ok = true;
    for (const std::pair<GUID, std::string>& prefab : source.networkPrefabs) {
        const GUID& guid = prefab.first;
        const std::string& name = prefab.second;
        GameObject* found = nullptr;
        for (size_t i = 0; i < levelZero.size() && found == nullptr; ++i) {
            const SceneObjectSource& object = scene.objects[i];
            if (object.name == name && (object.prefab < 0 || object.parent.empty()))
                found = levelZero[i];
        }
        if (found == nullptr) {
            outErrors.push_back("network-prefab " + GUIDToString(guid) + ": level 0 has no object '" + name + "'");
            ok = false;
            continue;
        }
        prefabs[guid] = PPtr<GameObject>(found);
    }
    manager->SetAssetToPrefab(prefabs);
    return ok;
}

// What the reference words of a level's set lines can name.
struct FieldReferenceTargets {
    const SceneSource& scene;
    const std::vector<GameObject*>& objects;
    const LevelAssetNames& assets;
};

// What a reference word of a set line of an object of the group (-1: the
// scene's objects and level managers, else a prefab) names: for a game
// object or component reference (and a plain object one), an object of the
// group (its one component of that class: "NAME:CLASS" picks one of several,
// and a plain object reference takes the first), else a prefab of the level; for any
// other class an asset of the level's: a material of the scene, a built-in
// material ("Default-Diffuse.mat"), a texture of the scene, a mesh of the
// scene, a built-in mesh ("Cube.fbx"), a font of the scene or the built-in
// one ("Arial.ttf") ...
InstanceID ResolveFieldReference(const std::string& word, const std::string& typeName,
                                 const FieldReferenceTargets& targets, int group, std::string& outReason)
{
    const std::string className = typeName.substr(5, typeName.size() - 6);   // inside "PPtr<...>"
    const ClassID classID = ClassNameStringToID(className);
    const bool sceneObjectKind =
        classID <= 0 || classID == ClassIDs::GameObject || IsDerivedFromClassID(classID, ClassIDs::Component);
    const int whole = sceneObjectKind ? FindObjectIndex(targets.scene, word, group) : -1;
    const ComponentReference reference = SplitComponentReference(word, whole >= 0);
    const int index =
        whole >= 0 || !sceneObjectKind ? whole : FindObjectIndex(targets.scene, reference.objectName, group);
    if (index >= 0) {
        GameObject& gameObject = *targets.objects[static_cast<size_t>(index)];
        if (classID == ClassIDs::GameObject)
            return gameObject.GetInstanceID();
        // A plain object reference takes the object's first component.
        if (classID <= 0) {
            const Component* first = FindComponentOfClass(gameObject, classID);
            return first != nullptr ? first->GetInstanceID() : 0;
        }
        const auto fits = [&](Component& component) { return ObjectIsOfClass(&component, classID); };
        const Component* component = PickReferencedComponent(gameObject, reference, fits, className, outReason);
        return component != nullptr ? component->GetInstanceID() : 0;
    }
    if (classID < 0)
        return 0;
    const Object* asset = targets.assets.FindOfClass(classID, word);
    return asset != nullptr ? asset->GetInstanceID() : 0;
}

// Adds the components of the objects' component lines (after their physics
// components), then sets their fields: references may name components added
// for later objects.
bool AddSceneComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                        const FieldReferenceTargets& targets, std::vector<std::string>& outErrors)
{
    bool ok = true;
    std::vector<std::vector<Component*>> added(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        for (const SceneComponentSource& source : scene.objects[i].components) {
            const std::string where = SceneLocation(scene, source.line) + ": ";
            const ClassID classID = ClassNameStringToID(source.className);
            Object* const object = classID > 0 && IsDerivedFromClassID(classID, ClassIDs::Component)
                                       ? CreateObjectOfClass(classID)
                                       : nullptr;
            Component* const component = object != nullptr ? DynamicObjectCast<Component>(object) : nullptr;
            if (component == nullptr) {
                if (object != nullptr)
                    DeleteObjectInstance(object);
                outErrors.push_back(where + "'" + source.className + "' is no component class that can be made");
                ok = false;
                added[i].push_back(nullptr);
                continue;
            }
            component->ResetToDefaults();
            objects[i]->AddComponentInternal(component);
            component->ResetToFitObject();
            added[i].push_back(component);
        }
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        const int group = scene.objects[i].prefab;
        const FieldReferenceResolver resolve = [&](const std::string& word, const std::string& typeName,
                                                   std::string& outReason) {
            return ResolveFieldReference(word, typeName, targets, group, outReason);
        };
        for (size_t j = 0; j < added[i].size(); ++j) {
            if (added[i][j] == nullptr)
                continue;
            for (const SceneFieldSource& field : scene.objects[i].components[j].fields) {
                std::string error;
                if (!SetSerializedField(*added[i][j], field.name, field.words, resolve, error)) {
                    outErrors.push_back(SceneLocation(scene, field.line) + ": " + error);
                    ok = false;
                }
            }
        }
    }
    return ok;
}

// The set lines of the scene's settings lines on its level managers.
bool ApplyLevelSettings(const SceneSource& scene, const std::vector<GameManager*>& managers,
                        const FieldReferenceTargets& targets, std::vector<std::string>& outErrors)
{
    const FieldReferenceResolver resolve = [&](const std::string& word, const std::string& typeName,
                                               std::string& outReason) {
        return ResolveFieldReference(word, typeName, targets, -1, outReason);
    };
    bool ok = true;
    for (const SceneComponentSource& settings : scene.settings) {
        const auto manager = std::find_if(managers.begin(), managers.end(), [&](const GameManager* candidate) {
            return candidate != nullptr && settings.className == candidate->GetClassName();
        });
        if (manager == managers.end()) {
            outErrors.push_back(SceneLocation(scene, settings.line) + ": '" + settings.className +
                                "' is no level manager");
            ok = false;
            continue;
        }
        for (const SceneFieldSource& field : settings.fields) {
            std::string error;
            if (!SetSerializedField(**manager, field.name, field.words, resolve, error)) {
                outErrors.push_back(SceneLocation(scene, field.line) + ": " + error);
                ok = false;
            }
        }
        (*manager)->CheckConsistency();
    }
    return ok;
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
            outErrors.push_back(levelName + ": '" + std::string(object->GetName()) + "' (" +
                                object->GetClassName() + ") refers to an object outside its level");
            ok = false;
        }
    }
    return ok;
}

// The meshes of the scene's skinned-cylinder lines.
std::vector<Mesh*> MakeSkinnedMeshes(const SceneSource& scene, BuiltObjects& built)
{
    std::vector<Mesh*> meshes;
    for (const SceneSkinnedMeshSource& source : scene.skinnedMeshes) {
        Mesh* const mesh = built.Create<Mesh>(ClassIDs::Mesh);
        mesh->SetName(source.name.c_str());
        BuildSkinnedCylinder(*mesh, source.radius, source.height, source.segments, source.bones);
        meshes.push_back(mesh);
    }
    return meshes;
}

// Appends the meshes of the scene's mesh lines, read from their files;
// false (reported with the scene line) when a file cannot be read or parsed.
bool MakeFileMeshes(const SceneSource& scene, BuiltObjects& built, std::vector<Mesh*>& outMeshes,
                    std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneMeshFileSource& source : scene.meshFiles) {
        MeshSource geometry;
        std::vector<std::string> errors;
        if (!LoadMeshSource(ResolveSceneFile(scene, source.line, source.file), geometry, errors)) {
            for (const std::string& error : errors)
                outErrors.push_back(SceneLocation(scene, source.line) + ": mesh '" + source.name + "': " + error);
            ok = false;
            continue;
        }
        Mesh* const mesh = built.Create<Mesh>(ClassIDs::Mesh);
        mesh->SetName(source.name.c_str());
        BuildMeshFromSource(geometry, *mesh);
        outMeshes.push_back(mesh);
    }
    return ok;
}

// ---- Shaders and materials ----

struct BuiltShader {
    Shader* shader = nullptr;
    std::unique_ptr<ShaderText::ParsedShader> parsed;
};

// Shaders by the name their texts declare.
using ShaderTable = std::map<std::string, BuiltShader>;

Shader* MakeShader(const std::string& text, const std::string& file, BuiltObjects& built, ShaderTable& shaders,
                   ScriptMapper* mapper, std::vector<std::string>& outErrors, std::string* outName = nullptr)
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
    entry.parsed = std::move(parsed);
    return shader;
}

// The built-in shaders' sources, by resource name.
std::string BuiltinShaderPath(const std::string& name)
{
    return AppendPathComponent(BuiltinShaderFolder(), name);
}

// The built-in images' sources, by file name: beside the shaders' folder.
std::string BuiltinImagePath(const std::string& name)
{
    return AppendPathComponent(AppendPathComponent(BuiltinShaderFolder(), ".."), name);
}

// The default particle texture (a white dot fading out to its edge circle),
// mipmapped and clamped so a particle far away stays round and soft.
Texture2D* AddDefaultParticleTexture(BuiltObjects& built, SerializedFileWriter& writer,
                                     std::set<InstanceID>& globalAssets, std::vector<std::string>& outErrors)
{
    static constexpr int32_t kLocalID = 10300;
    constexpr int32_t kFormat = 4;   // RGBA32
    constexpr int32_t kClamp = 1;
    const std::string path = BuiltinImagePath("Default-Particle.png");
    Image pixels;
    std::string error;
    if (!ReadPNGBottomUp(path, pixels, error)) {
        outErrors.push_back(path + ": " + error);
        return nullptr;
    }
    auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
    if (texture == nullptr ||
        !texture->InitTexture(pixels.GetWidth(), pixels.GetHeight(), kFormat, kTextureInitMipMap, 1)) {
        outErrors.push_back(path + ": the default particle texture cannot be made");
        return nullptr;
    }
    texture->SetName("Default-Particle");
    texture->SetHideFlags(13);
    texture->GetSettings().m_WrapMode = kClamp;
    ImageReference level0(pixels.GetWidth(), pixels.GetHeight(), GetRowBytes(pixels.GetWidth(), kFormat), kFormat,
                          texture->GetImageData());
    level0.BlitImage(pixels);
    texture->RebuildMipMap();
    writer.AddObject(kBuiltinResourcesFile, *texture, kLocalID);
    globalAssets.insert(texture->GetInstanceID());
    return texture;
}

// A material of a shader whose saved values start as the shader's
// Properties defaults.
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

// A font's three objects: its glyph texture, its text material and the font.
struct SceneFont {
    Texture2D* texture = nullptr;
    Material* material = nullptr;
    Font* font = nullptr;
};

// DejaVu Sans baked at the pixel size (ASCII 32-126) into an alpha texture, a
// glyph-table font and its text material of the font shader, all named `name`.
bool MakeBakedFont(const std::string& name, int pixelSize, const BuiltShader& fontShader, BuiltObjects& built,
                   SceneFont& outFont, std::string& outError)
{
    BakedFont baked;
    if (!BakeFont(VELTO_BUILTIN_FONT_FILE, pixelSize, 32, 126, baked, outError))
        return false;
    auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
    if (texture == nullptr || !texture->InitTexture(baked.atlasWidth, baked.atlasHeight, kTexFormatAlpha8, 0, 1)) {
        outError = "the texture of font '" + name + "' cannot be made";
        return false;
    }
    texture->SetName(name.c_str());
    std::copy(baked.alpha.begin(), baked.alpha.end(), texture->GetImageData());

    Material* const material = MakeMaterial(name, fontShader, built);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName::LookupOrRegister("_MainTex")].m_Texture = texture;

    auto* font = built.Create<Font>(ClassIDs::Font);
    font->ResetToDefaults();
    font->SetName(name.c_str());
    font->SetGridFont(false);
    font->SetLineSpacing(baked.lineSpacing);
    font->SetFontSize(baked.pixelSize);
    font->GetCharacterRects() = baked.glyphs;
    font->GetKerningValues() = baked.kerning;
    font->SetTexture(texture);
    font->SetMaterial(material);
    outFont = {texture, material, font};
    return true;
}

// The built-in font "Arial.ttf": DejaVu Sans baked at 16 pixels (ASCII 32-126)
// into an alpha texture, a glyph-table font and its text material.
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
        object->SetHideFlags(13);
        writer.AddObject(kBuiltinResourcesFile, *object, localID);
        globalAssets.insert(object->GetInstanceID());
    }
    outFonts[kName] = font.font;
    return true;
}

// The fonts of the scene's font lines, made with the built-in font's shader.
bool MakeSceneFonts(const SceneSource& scene, const ShaderTable& shaders, const BuiltinFonts& builtinFonts,
                    BuiltObjects& built, std::vector<SceneFont>& outFonts, std::vector<std::string>& outErrors)
{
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
        std::string error = "the built-in font shader is missing";
        if (shader == nullptr || entry == shaders.end() ||
            !MakeBakedFont(source.name, source.pixelSize, entry->second, built, font, error)) {
            outErrors.push_back(SceneLocation(scene, source.line) + ": " + error);
            ok = false;
            continue;
        }
        outFonts.push_back(font);
    }
    return ok;
}

// Every shader of the built-in resource table from our ShaderText sources,
// then the two default materials and the built-in font, into the built-in
// resources file.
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
        const auto shader = shaders.find(file->second);
        Material* const material = MakeMaterial(entry.name, shader->second, built);
        if (entry.particleTexture && particleTexture != nullptr)
            material->GetSavedProperties().m_TexEnvs[FastPropertyName::LookupOrRegister("_MainTex")].m_Texture =
                particleTexture;
        material->SetHideFlags(13);
        writer.AddObject(kBuiltinResourcesFile, *material, entry.localID);
        globalAssets.insert(material->GetInstanceID());
        outMaterials[std::string(entry.name) + ".mat"] = material;
    }
    if (const auto file = byFile.find("Font.shader"); file != byFile.end())
        ok = AddBuiltinFont(built, writer, shaders.find(file->second)->second, globalAssets, outFonts,
                            outErrors) && ok;
    return ok;
}

// ---- The built-in GUI skin ----

// The skin images by resource name, for the skin's texture references.
struct SkinImages {
    std::map<std::string, Texture2D*> byName;

    static Object* Find(int /*classID*/, const std::string& name, void* context)
    {
        const std::map<std::string, Texture2D*>& images = static_cast<SkinImages*>(context)->byName;
        const auto found = images.find(name);
        return found != images.end() ? found->second : nullptr;
    }
};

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
        if (resource.classID != ClassIDs::Texture2D || resource.name.compare(0, kSkinFolder.size(), kSkinFolder) != 0)
            continue;
        const std::string path = AppendPathComponent(skin.folder, resource.name);
        Image pixels;
        std::string error;
        if (!ReadPNGBottomUp(path, pixels, error)) {
            outErrors.push_back(path + ": " + error);
            ok = false;
            continue;
        }
        auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
        if (texture == nullptr || !texture->InitTexture(pixels.GetWidth(), pixels.GetHeight(), kFormat, 0, 1)) {
            outErrors.push_back(path + ": the skin image cannot be made");
            ok = false;
            continue;
        }
        texture->SetName(resource.name.c_str());
        texture->SetHideFlags(13);
        texture->GetSettings().m_WrapMode = kClamp;
        ImageReference level0(pixels.GetWidth(), pixels.GetHeight(), GetRowBytes(pixels.GetWidth(), kFormat), kFormat,
                              texture->GetImageData());
        level0.BlitImage(pixels);
        writer.AddObject(kBuiltinResourcesFile, *texture, resource.localID);
        globalAssets.insert(texture->GetInstanceID());
        outImages.byName[resource.name] = texture;
    }
    return ok;
}

// The built-in skin: its images, the script asset of the skin class and the
// skin's script object with the fields of the skin file.
bool AddBuiltinSkin(const BundleSkinSource& skin, BuiltObjects& built, SerializedFileWriter& writer,
                    std::set<InstanceID>& globalAssets, SkinImages& outImages, MonoScript*& outScript,
                    std::vector<std::string>& outErrors)
{
    static constexpr int32_t kSkinID = 11000;
    static constexpr int32_t kScriptID = 12001;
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
    if (object->GetInstance() == nullptr) {
        outErrors.push_back(skin.file + ": the skin object cannot be made");
        return false;
    }
    for (const SceneFieldSource& field : skin.fields) {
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

// What a skin's field lines name: the level's assets (textures, fonts, the
// built-in skin images ...).
struct SkinFieldContext {
    const LevelAssetNames* assets = nullptr;

    static Object* FindAsset(int classID, const std::string& name, void* context)
    {
        return static_cast<SkinFieldContext*>(context)->assets->Find(classID, name);
    }
};

// The GUI skins of the scene's skin lines: script objects of the GUISkin
// class (the built-in skin's script asset, else one made for the level) with
// the fields of their skin files.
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
        if (skin == nullptr || skin->GetInstance() == nullptr) {
            outErrors.push_back(SceneLocation(scene, source.line) + ": skin '" + source.name +
                                "' cannot be made" + (error.empty() ? std::string() : ": " + error));
            ok = false;
            continue;
        }
        SkinFieldContext context{&names};
        for (const SceneFieldSource& field : source.fields) {
            if (!AssignScriptField(*skin, field.name, field.words, nullptr, &context, error,
                                   &SkinFieldContext::FindAsset)) {
                outErrors.push_back(source.file + ":" + std::to_string(field.line) + ": " + error);
                ok = false;
            }
        }
        outSkins.push_back(skin);
    }
    return ok;
}

bool MakeSceneMaterials(const SceneSource& scene, const ShaderTable& shaders, const std::vector<Texture2D*>& textures,
                        BuiltObjects& built, std::vector<Material*>& outMaterials, std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneMaterialSource& source : scene.materials) {
        const std::string where = SceneLocation(scene, source.line) + ": ";
        const auto shader = shaders.find(source.shader);
        if (shader == shaders.end()) {
            outErrors.push_back(where + "material '" + source.name + "': no shader named '" + source.shader + "'");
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
            for (Texture2D* texture : textures)
                found = (found == nullptr && textureName == texture->GetName()) ? texture : found;
            if (found == nullptr) {
                outErrors.push_back(where + "material '" + source.name + "': no texture named '" + textureName + "'");
                ok = false;
                continue;
            }
            saved.m_TexEnvs[FastPropertyName::LookupOrRegister(property.c_str())].m_Texture = found;
        }
        outMaterials.push_back(material);
    }
    return ok;
}

} // namespace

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

// The primitive meshes at their local IDs in the built-in resources file,
// made before the levels (mesh colliders refer to them) and written after.
void MakeBuiltinMeshes(BuiltObjects& built, BuiltinMeshes& outMeshes, std::vector<std::pair<Mesh*, int32_t>>& outIDs)
{
    static constexpr struct {
        int32_t localID;
        const char* name;
        PrimitiveShape shape;
    } kMeshes[] = {
        {10200, "Sphere", PrimitiveShape::Sphere},
        {10202, "Cube", PrimitiveShape::Cube},
        {10203, "Cylinder", PrimitiveShape::Cylinder},
        {10204, "Plane", PrimitiveShape::Plane},
        {10205, "Capsule", PrimitiveShape::Capsule},
        {10206, "New-Cylinder", PrimitiveShape::Cylinder},
        {10207, "New-Sphere", PrimitiveShape::Sphere},
        {10208, "New-Capsule", PrimitiveShape::Capsule},
        {10209, "New-Plane", PrimitiveShape::Plane},
    };
    for (const auto& entry : kMeshes) {
        Mesh* mesh = built.Create<Mesh>(ClassIDs::Mesh);
        mesh->SetName(entry.name);
        BuildPrimitiveMesh(entry.shape, *mesh);
        outMeshes.emplace(entry.name, mesh);
        outIDs.emplace_back(mesh, entry.localID);
    }
}

namespace {

// What every level of a bundle shares while it is built.
struct BundleBuildState {
    BuiltObjects built;
    SerializedFileWriter writer;
    ShaderTable shaders;
    std::set<InstanceID> globalAssets;
    BuiltinMaterials builtinMaterials;
    BuiltinFonts builtinFonts;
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
            outErrors.push_back(where + ": resource '" + resource.path + "': " +
                                (names.Contains(resource.asset) ? "several assets are named '" + resource.asset +
                                                                      "'; give them different names"
                                                                : "no asset of the scene is named '" +
                                                                      resource.asset + "'"));
            ok = false;
            continue;
        }
        const auto [given, added] = state.resources.emplace(std::make_pair(resource.path, asset->GetClassID()), where);
        if (!added) {
            outErrors.push_back(where + ": resource '" + resource.path + "' is given a " + asset->GetClassName() +
                                " at " + given->second + " already");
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
