#include "BundleBuilder.h"

#include "ComponentFields.h"
#include "FontBaker.h"
#include "ContentSource.h"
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
        for (const SceneSource& scene : source.levels)
            build->levels.push_back(scene.path);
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

// Makes the scene's game objects, one per source object in file order; false
// when a tag is unknown (the object is made untagged).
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

// The game objects of one scene by name (the first of each name).
struct SceneObjectNames {
    std::map<std::string, GameObject*> byName;
    std::map<std::string, Shader*> shaders;           // by the name their texts declare
    const std::vector<Texture2D*>* textures = nullptr;   // the scene's

    static GameObject* Find(const std::string& name, void* context)
    {
        const std::map<std::string, GameObject*>& names = static_cast<SceneObjectNames*>(context)->byName;
        const auto found = names.find(name);
        return found != names.end() ? found->second : nullptr;
    }

    static Object* FindAsset(int classID, const std::string& name, void* context)
    {
        const SceneObjectNames& names = *static_cast<SceneObjectNames*>(context);
        if (classID == ClassIDs::Shader) {
            const auto found = names.shaders.find(name);
            return found != names.shaders.end() ? found->second : nullptr;
        }
        for (Texture2D* texture : *names.textures) {
            if (name == texture->GetName() && ObjectIsOfClass(texture, classID))
                return texture;
        }
        return nullptr;
    }
};

// Adds the scene's script behaviours, then sets their fields (references may
// name behaviours added for later objects). The script assets, one per class,
// go to outScripts in order of first use. Game objects with scripts stay
// inactive while the bundle is built (no lifecycle method runs) and are
// written with their own active flag.
bool AddSceneScripts(const SceneSource& scene, const std::vector<GameObject*>& objects,
                     const std::map<std::string, Shader*>& shaders, const std::vector<Texture2D*>& textures,
                     BuiltObjects& built, std::vector<MonoScript*>& outScripts, std::vector<std::string>& outErrors)
{
    SceneObjectNames names;
    names.shaders = shaders;
    names.textures = &textures;
    for (size_t i = 0; i < objects.size(); ++i)
        names.byName.emplace(scene.objects[i].name, objects[i]);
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
                outErrors.push_back(scene.path + ":" + std::to_string(script.line) + ": " + error);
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
        if (source.active)
            built.MarkActiveFlagOnly(*objects[i]);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        for (size_t j = 0; j < behaviours[i].size(); ++j) {
            if (behaviours[i][j] == nullptr)
                continue;
            for (const SceneFieldSource& field : scene.objects[i].scripts[j].fields) {
                std::string error;
                if (!AssignScriptField(*behaviours[i][j], field.name, field.words, &SceneObjectNames::Find, &names,
                                       error, &SceneObjectNames::FindAsset)) {
                    outErrors.push_back(scene.path + ":" + std::to_string(field.line) + ": " + error);
                    ok = false;
                }
            }
        }
    }
    return ok;
}

// Reads a PNG as RGBA32 with the bottom row first (the engine's row order).
bool ReadPNGBottomUp(const std::string& path, Image& outImage, std::string& outError)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        outError = png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    if (png.width == 0 || png.height == 0 || png.width > 10000 || png.height > 10000) {
        png_image_free(&png);
        outError = "size outside 1..10000";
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
        const std::string where = scene.path + ":" + std::to_string(source.line) + ": ";
        Image pixels;
        std::string error;
        if (!ReadPNGBottomUp(source.file, pixels, error)) {
            outErrors.push_back(where + source.file + ": " + error);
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

bool AddClipCurve(const std::string& scenePath, const SceneClipCurveSource& source, AnimationClip& clip,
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
            outErrors.push_back(scenePath + ":" + std::to_string(source.line) + ": unknown class '" +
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
            ok = AddClipCurve(scene.path, curve, *clip, outErrors) && ok;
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
        const std::string path = AppendPathComponent(scene.folder, source.file);
        const int64_t length = RegularFileExists(path) ? GetFileLength(path) : -1;
        std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
        if (length <= 0 || length > 0x7fffffff || !ReadFileBytes(path, bytes.data(), bytes.size())) {
            outErrors.push_back(scene.path + ":" + std::to_string(source.line) + ": " + path + " cannot be read");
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
                    outErrors.push_back(scene.path + ":" + std::to_string(settings.line) + ": animation clip '" + name +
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
        if (scene.objects[other].name != physics.connectedBody)
            continue;
        Rigidbody* const body = objects[other]->QueryComponent<Rigidbody>();
        if (body == nullptr || other == index)
            break;
        joint.SetConnectedBody(body);
        return true;
    }
    outErrors.push_back(scene.path + ":" + std::to_string(scene.objects[index].line) + ": '" + physics.connectedBody +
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

// The network manager lives in level 0's file, so its prefabs are objects of level 0.
bool SetNetworkPrefabs(const BundleSource& source, const std::vector<GameObject*>& levelZero,
                       NetworkManager* manager, std::vector<std::string>& outErrors)
{
    if (manager == nullptr || source.networkPrefabs.empty())
        return true;
    std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
    bool ok = true;
    for (const std::pair<GUID, std::string>& prefab : source.networkPrefabs) {
        const GUID& guid = prefab.first;
        const std::string& name = prefab.second;
        const auto found = std::find_if(levelZero.begin(), levelZero.end(),
                                        [&](const GameObject* object) { return name == object->GetName(); });
        if (found == levelZero.end()) {
            outErrors.push_back("network-prefab " + GUIDToString(guid) + ": level 0 has no object '" + name + "'");
            ok = false;
            continue;
        }
        prefabs[guid] = PPtr<GameObject>(*found);
    }
    manager->SetAssetToPrefab(prefabs);
    return ok;
}

// What the reference words of a level's set lines can name.
struct FieldReferenceTargets {
    const SceneSource& scene;
    const std::vector<GameObject*>& objects;
    const std::vector<Material*>& materials;
    const std::vector<Texture2D*>& textures;
    const std::vector<Mesh*>& sceneMeshes;   // the scene's skinned-cylinder and mesh lines' meshes
    const BuiltinMeshes& builtinMeshes;
    const BuiltinMaterials& builtinMaterials;
    const BuiltinFonts& builtinFonts;
};

// What a reference word of a set line names: a material of the scene, a
// built-in material ("Default-Diffuse.mat"), a texture of the scene, a mesh of
// the scene's skinned-cylinder or mesh lines, a built-in mesh ("Cube.fbx"), a built-in font
// ("Arial.ttf"), or an object of the scene (for a component reference, its
// component of that class).
InstanceID ResolveFieldReference(const std::string& word, const std::string& typeName,
                                 const FieldReferenceTargets& targets)
{
    const std::string className = typeName.substr(5, typeName.size() - 6);   // inside "PPtr<...>"
    if (className == "Texture" || className == "Texture2D") {
        for (Texture2D* texture : targets.textures) {
            if (word == texture->GetName())
                return texture->GetInstanceID();
        }
        return 0;
    }
    if (className == "Material") {
        for (Material* material : targets.materials) {
            if (word == material->GetName())
                return material->GetInstanceID();
        }
        const auto builtin = targets.builtinMaterials.find(word);
        if (builtin != targets.builtinMaterials.end())
            return builtin->second->GetInstanceID();
    }
    if (className == "Font") {
        const auto builtin = targets.builtinFonts.find(word);
        return builtin != targets.builtinFonts.end() ? builtin->second->GetInstanceID() : 0;
    }
    if (className == "Mesh") {
        for (Mesh* mesh : targets.sceneMeshes) {
            if (word == mesh->GetName())
                return mesh->GetInstanceID();
        }
        const std::string suffix = ".fbx";
        const bool builtin = word.size() > suffix.size() && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0;
        const BuiltinMeshes& meshes = targets.builtinMeshes;
        const auto found = builtin ? meshes.find(word.substr(0, word.size() - suffix.size())) : meshes.end();
        return found != meshes.end() ? found->second->GetInstanceID() : 0;
    }
    for (size_t i = 0; i < targets.objects.size(); ++i) {
        if (targets.scene.objects[i].name != word)
            continue;
        if (className == "GameObject")
            return targets.objects[i]->GetInstanceID();
        const Component* component = FindComponentOfClass(*targets.objects[i], ClassNameStringToID(className));
        return component != nullptr ? component->GetInstanceID() : 0;
    }
    return 0;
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
            const std::string where = scene.path + ":" + std::to_string(source.line) + ": ";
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
    const FieldReferenceResolver resolve = [&](const std::string& word, const std::string& typeName) {
        return ResolveFieldReference(word, typeName, targets);
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        for (size_t j = 0; j < added[i].size(); ++j) {
            if (added[i][j] == nullptr)
                continue;
            for (const SceneFieldSource& field : scene.objects[i].components[j].fields) {
                std::string error;
                if (!SetSerializedField(*added[i][j], field.name, field.words, resolve, error)) {
                    outErrors.push_back(scene.path + ":" + std::to_string(field.line) + ": " + error);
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
    const FieldReferenceResolver resolve = [&](const std::string& word, const std::string& typeName) {
        return ResolveFieldReference(word, typeName, targets);
    };
    bool ok = true;
    for (const SceneComponentSource& settings : scene.settings) {
        const auto manager = std::find_if(managers.begin(), managers.end(), [&](const GameManager* candidate) {
            return candidate != nullptr && settings.className == candidate->GetClassName();
        });
        if (manager == managers.end()) {
            outErrors.push_back(scene.path + ":" + std::to_string(settings.line) + ": '" + settings.className +
                                "' is no level manager");
            ok = false;
            continue;
        }
        for (const SceneFieldSource& field : settings.fields) {
            std::string error;
            if (!SetSerializedField(**manager, field.name, field.words, resolve, error)) {
                outErrors.push_back(scene.path + ":" + std::to_string(field.line) + ": " + error);
                ok = false;
            }
        }
        (*manager)->CheckConsistency();
    }
    return ok;
}

bool SceneHasScripts(const BundleSource& source)
{
    for (const SceneSource& scene : source.levels) {
        for (const SceneObjectSource& object : scene.objects) {
            if (!object.scripts.empty())
                return true;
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
        if (!LoadMeshSource(AppendPathComponent(scene.folder, source.file), geometry, errors)) {
            for (const std::string& error : errors)
                outErrors.push_back(scene.path + ":" + std::to_string(source.line) + ": mesh '" + source.name +
                                    "': " + error);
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
    return AppendPathComponent(VELTO_BUILTIN_SHADER_DIR, name);
}

// The built-in images' sources, by file name: beside the shaders' folder.
std::string BuiltinImagePath(const std::string& name)
{
    return AppendPathComponent(AppendPathComponent(VELTO_BUILTIN_SHADER_DIR, ".."), name);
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

// The built-in font "Arial.ttf": DejaVu Sans baked at 16 pixels (ASCII 32-126)
// into an alpha texture, a glyph-table font and its text material.
bool AddBuiltinFont(BuiltObjects& built, SerializedFileWriter& writer, const BuiltShader& fontShader,
                    std::set<InstanceID>& globalAssets, BuiltinFonts& outFonts, std::vector<std::string>& outErrors)
{
    static constexpr int32_t kFontID = 10102;
    static constexpr int32_t kTextureID = 10103;
    static constexpr int32_t kMaterialID = 10100;
    static constexpr const char* kName = "Arial.ttf";
    BakedFont baked;
    std::string error;
    if (!BakeFont(VELTO_BUILTIN_FONT_FILE, 16, 32, 126, baked, error)) {
        outErrors.push_back(error);
        return false;
    }
    auto* texture = built.Create<Texture2D>(ClassIDs::Texture2D);
    if (texture == nullptr || !texture->InitTexture(baked.atlasWidth, baked.atlasHeight, kTexFormatAlpha8, 0, 1)) {
        outErrors.push_back("the built-in font's texture cannot be made");
        return false;
    }
    texture->SetName(kName);
    texture->SetHideFlags(13);
    std::copy(baked.alpha.begin(), baked.alpha.end(), texture->GetImageData());

    Material* const material = MakeMaterial(kName, fontShader, built);
    material->SetHideFlags(13);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName::LookupOrRegister("_MainTex")].m_Texture = texture;

    auto* font = built.Create<Font>(ClassIDs::Font);
    font->ResetToDefaults();
    font->SetName(kName);
    font->SetHideFlags(13);
    font->SetGridFont(false);
    font->SetLineSpacing(baked.lineSpacing);
    font->SetFontSize(baked.pixelSize);
    font->GetCharacterRects() = baked.glyphs;
    font->GetKerningValues() = baked.kerning;
    font->SetTexture(texture);
    font->SetMaterial(material);

    writer.AddObject(kBuiltinResourcesFile, *texture, kTextureID);
    writer.AddObject(kBuiltinResourcesFile, *material, kMaterialID);
    writer.AddObject(kBuiltinResourcesFile, *font, kFontID);
    globalAssets.insert(texture->GetInstanceID());
    globalAssets.insert(material->GetInstanceID());
    globalAssets.insert(font->GetInstanceID());
    outFonts[kName] = font;
    return true;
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
        if (!ReadFileToString(text, path)) {
            outErrors.push_back(path + ": cannot be read");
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
                    std::set<InstanceID>& globalAssets, std::vector<std::string>& outErrors)
{
    static constexpr int32_t kSkinID = 11000;
    static constexpr int32_t kScriptID = 12001;
    FillBuiltinResourceTable();
    SkinImages images;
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
    return ok;
}

bool MakeSceneMaterials(const SceneSource& scene, const ShaderTable& shaders, const std::vector<Texture2D*>& textures,
                        BuiltObjects& built, std::vector<Material*>& outMaterials, std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (const SceneMaterialSource& source : scene.materials) {
        const std::string where = scene.path + ":" + std::to_string(source.line) + ": ";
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

bool BuildBundle(const BundleSource& source, const std::string& dataFolder, const std::string& assemblyDataFolder,
                 std::vector<std::string>& outErrors)
{
    if (!MakeDirectoryPath(dataFolder)) {
        outErrors.push_back(dataFolder + ": cannot be created");
        return false;
    }
    if (SceneHasScripts(source) && !StartContentScriptHost(source, assemblyDataFolder, outErrors))
        return false;
    BuiltObjects built;
    SerializedFileWriter writer;
    const GameManagerTable& table = GetManagerTable();
    // Files are named as the player opens them, relative to the Data folder:
    // references between them name the file alone, so the bundle can move.
    const std::string mainData = LevelFileName(0);
    bool ok = true;
    MonoManager* monoManager = nullptr;
    NetworkManager* networkManager = nullptr;
    ScriptMapper* scriptMapper = nullptr;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot) {
        GameManager* manager = built.Create<GameManager>(table.classIDs[slot]);
        if (manager == nullptr) {
            outErrors.push_back(std::string("no global manager for slot ") + GetManagerSlotClassName(slot));
            return false;
        }
        ApplySettings(source, *manager);
        if (auto* mono = DynamicObjectCast<MonoManager>(manager))
            monoManager = mono;
        if (auto* network = DynamicObjectCast<NetworkManager>(manager))
            networkManager = network;
        if (auto* mapper = DynamicObjectCast<ScriptMapper>(manager))
            scriptMapper = mapper;
        writer.AddObject(mainData, *manager, slot + 1);
    }
    // The shaders: built-in ones with the default materials, then the bundle's
    // (written last into the main data file). Levels may refer to both files.
    ShaderText::InitializeGlobals();
    ShaderTable shaders;
    std::set<InstanceID> globalAssets;
    // The player opens the built-in resources file under its own path.
    writer.SetReferenceName(kBuiltinResourcesFile, kBuiltinResourcesPath);
    BuiltinMaterials builtinMaterials;
    BuiltinFonts builtinFonts;
    ok = AddBuiltinShaders(built, writer, shaders, scriptMapper, globalAssets, builtinMaterials, builtinFonts,
                           outErrors) && ok;
    for (const BundleSkinSource& skin : source.skins)
        ok = AddBuiltinSkin(skin, built, writer, globalAssets, outErrors) && ok;
    std::vector<Shader*> bundleShaders;
    for (const BundleShaderSource& shaderSource : source.shaders) {
        Shader* const shader = MakeShader(shaderSource.text, shaderSource.file, built, shaders, scriptMapper, outErrors);
        if (shader == nullptr) {
            ok = false;
            continue;
        }
        bundleShaders.push_back(shader);
        globalAssets.insert(shader->GetInstanceID());
    }
    uint32_t nextViewID = 1;   // scene view IDs in bundle file order
    BuiltinMeshes builtinMeshes;
    std::vector<std::pair<Mesh*, int32_t>> builtinMeshIDs;
    MakeBuiltinMeshes(built, builtinMeshes, builtinMeshIDs);
    for (size_t level = 0; level < source.levels.size(); ++level) {
        const int index = static_cast<int>(level);
        const std::string levelPath = LevelFileName(index);
        const std::string sharedPath = SharedAssetsFileName(index);
        Object* preload = built.Create<Object>(ClassIDs::PreloadData);
        writer.AddObject(sharedPath, *preload, 1);

        std::vector<Object*> levelObjects;
        std::vector<GameManager*> levelManagers;
        for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot) {
            GameManager* manager = built.Create<GameManager>(table.classIDs[slot]);
            writer.AddObject(levelPath, *manager);
            levelObjects.push_back(manager);
            levelManagers.push_back(manager);
        }
        std::map<std::string, AudioClip*> audioClips;
        ok = MakeAudioClips(source.levels[level], built, audioClips, outErrors) && ok;
        std::vector<GameObject*> gameObjects;
        ok = MakeSceneObjects(source.levels[level], built, gameObjects, outErrors) && ok;
        // Made before the components that refer to them; written after the game objects.
        std::vector<Texture2D*> textures;
        ok = MakeSceneTextures(source.levels[level], built, textures, outErrors) && ok;
        std::vector<Material*> materials;
        ok = MakeSceneMaterials(source.levels[level], shaders, textures, built, materials, outErrors) && ok;
        AddAudioComponents(source.levels[level], gameObjects, audioClips);
        ok = AddPhysicsComponents(source.levels[level], gameObjects, builtinMeshes, outErrors) && ok;
        std::vector<Mesh*> sceneMeshes = MakeSkinnedMeshes(source.levels[level], built);
        ok = MakeFileMeshes(source.levels[level], built, sceneMeshes, outErrors) && ok;
        const FieldReferenceTargets targets{source.levels[level], gameObjects,   materials,     textures,
                                            sceneMeshes,          builtinMeshes, builtinMaterials,
                                            builtinFonts};
        ok = AddSceneComponents(source.levels[level], gameObjects, targets, outErrors) && ok;
        ok = ApplyLevelSettings(source.levels[level], levelManagers, targets, outErrors) && ok;
        std::vector<MonoScript*> scripts;
        std::map<std::string, Shader*> shadersByName;
        for (const auto& [name, entry] : shaders)
            shadersByName.emplace(name, entry.shader);
        ok = AddSceneScripts(source.levels[level], gameObjects, shadersByName, textures, built, scripts, outErrors) && ok;
        AddNetworkViews(source.levels[level], gameObjects, nextViewID);
        if (level == 0)
            ok = SetNetworkPrefabs(source, gameObjects, networkManager, outErrors) && ok;
        std::set<InstanceID> sharedAssets = {preload->GetInstanceID()};
        for (const auto& [mesh, localID] : builtinMeshIDs)
            sharedAssets.insert(mesh->GetInstanceID());   // the built-in file is readable from every level
        for (const SceneAudioClipSource& clipSource : source.levels[level].audioClips) {
            const auto clip = audioClips.find(clipSource.name);
            if (clip == audioClips.end())
                continue;
            writer.AddObject(sharedPath, *clip->second);
            sharedAssets.insert(clip->second->GetInstanceID());
        }
        for (MonoScript* script : scripts) {
            writer.AddObject(sharedPath, *script);
            sharedAssets.insert(script->GetInstanceID());
            // The script manager knows every script of the bundle, so that
            // scripts find one by class name whatever level holds it.
            if (monoManager != nullptr)
                monoManager->AddScript(script);
        }
        std::vector<AnimationClip*> clips;
        ok = MakeSceneClips(source.levels[level], built, clips, outErrors) && ok;
        for (AnimationClip* clip : clips) {
            writer.AddObject(sharedPath, *clip);
            sharedAssets.insert(clip->GetInstanceID());
        }
        ok = AddAnimationComponents(source.levels[level], gameObjects, clips, outErrors) && ok;
        for (GameObject* gameObject : gameObjects) {
            // The game object, its Transform, its audio and physics components,
            // its components of component lines, its script behaviours, then
            // its animations.
            for (int i = -1; i < gameObject->GetComponentCount(); ++i) {
                Object* object = i < 0 ? static_cast<Object*>(gameObject) : gameObject->GetComponentPtrAtIndex(i);
                writer.AddObject(levelPath, *object);
                levelObjects.push_back(object);
            }
        }
        // The level's textures follow its game objects.
        for (Texture2D* texture : textures) {
            writer.AddObject(levelPath, *texture);
            levelObjects.push_back(texture);
        }
        for (Material* material : materials) {
            writer.AddObject(sharedPath, *material);
            sharedAssets.insert(material->GetInstanceID());
            levelObjects.push_back(material);
        }
        for (Mesh* mesh : sceneMeshes) {
            writer.AddObject(sharedPath, *mesh);
            sharedAssets.insert(mesh->GetInstanceID());
        }
        ok = CheckLevelReferences(levelPath, levelObjects, sharedAssets, globalAssets, outErrors) && ok;
    }
    // Level loading takes the level managers that follow the global ones, so
    // the bundle's shaders close the main data file.
    for (Shader* shader : bundleShaders)
        writer.AddObject(mainData, *shader);
    writer.AddFile(kBuiltinResourcesFile);
    for (const auto& [mesh, localID] : builtinMeshIDs)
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
