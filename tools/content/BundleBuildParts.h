#pragma once
// What the bundle builder's parts share: the objects it made, the tables of
// what is built (shaders, built-in meshes, materials and fonts), and one
// builder per asset kind (SceneObjectBuilder.cpp, TextureBuilder.cpp ...).
#include "ContentSource.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "External/shadertext/Library/shaderparser.h"

#include <map>
#include <memory>
#include <set>

namespace Velto {

class AnimationClip;
class AudioClip;
class Font;
class GameManager;
class Image;
class LevelAssetNames;
class Material;
class Mesh;
class MonoBehaviour;
class MonoScript;
class NetworkManager;
class ScriptMapper;
class SerializedFileWriter;
class Shader;
class Texture2D;

namespace BundleBuild {

// The built-in resources file's name.
inline constexpr const char* kBuiltinResourcesFile = "velto default resources";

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

// Attaches a new component of the class, reset to its defaults.
template<class T>
T& AttachNewComponent(GameObject& gameObject)
{
    T* const component = CreateObjectOfClass<T>();
    component->ResetToDefaults();
    gameObject.AddComponentInternal(component);
    return *component;
}

using BuiltinMeshes = std::map<std::string, Mesh*>;

// The built-in materials by file name ("Default-Diffuse.mat").
using BuiltinMaterials = std::map<std::string, Material*>;

// The built-in fonts by resource name ("Arial.ttf").
using BuiltinFonts = std::map<std::string, Font*>;

// What the reference words of a level's set lines can name.
struct FieldReferenceTargets {
    const SceneSource& scene;
    const std::vector<GameObject*>& objects;
    const LevelAssetNames& assets;
};

struct BuiltShader {
    Shader* shader = nullptr;
    std::unique_ptr<ShaderText::ParsedShader> parsed;
};

// Shaders by the name their texts declare.
using ShaderTable = std::map<std::string, BuiltShader>;

// A font's three objects: its glyph texture, its text material and the font.
struct SceneFont {
    Texture2D* texture = nullptr;
    Material* material = nullptr;
    Font* font = nullptr;
};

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

// ---- SceneObjectBuilder.cpp ----

// The index of the first object of that name among the scene's objects (group
// -1) or one prefab's (group: its index); -1 when there is none.
int FindObjectIndex(const SceneSource& scene, const std::string& name, int group);

// Makes the scene's game objects, one per source object in file order; false
// when a tag or layer is unknown (the object is made untagged, on layer 0).
// Prefab objects are made inactive.
bool MakeSceneObjects(const SceneSource& scene, BuiltObjects& built, std::vector<GameObject*>& outObjects,
                      std::vector<std::string>& outErrors);

// ---- ScriptBuilder.cpp ----

// Adds the scene's script behaviours, then sets their fields (references may
// name behaviours added for later objects). The script assets, one per class,
// go to outScripts in order of first use. Game objects with scripts stay
// inactive while the bundle is built (no lifecycle method runs) and are
// written with their own active flag.
bool AddSceneScripts(const SceneSource& scene, const std::vector<GameObject*>& objects,
                     const LevelAssetNames& levelAssets, BuiltObjects& built, std::vector<MonoScript*>& outScripts,
                     std::vector<std::string>& outErrors);

// ---- TextureBuilder.cpp ----

// Reads a PNG as RGBA32 with the bottom row first (the engine's row order).
// The size is checked from the header, before any pixel is decoded.
bool ReadPNGBottomUp(const std::string& path, Image& outImage, std::string& outError);

// The scene's textures, one Texture2D each, in file order.
bool MakeSceneTextures(const SceneSource& scene, BuiltObjects& built, std::vector<Texture2D*>& outTextures,
                       std::vector<std::string>& outErrors);

// The default particle texture (a white dot fading out to its edge circle),
// mipmapped and clamped so a particle far away stays round and soft.
Texture2D* AddDefaultParticleTexture(BuiltObjects& built, SerializedFileWriter& writer,
                                     std::set<InstanceID>& globalAssets, std::vector<std::string>& outErrors);

// ---- AnimationBuilder.cpp ----

// The scene's clips, in file order.
bool MakeSceneClips(const SceneSource& scene, BuiltObjects& built, std::vector<AnimationClip*>& outClips,
                    std::vector<std::string>& outErrors);

// Adds each object's animation components (after its scripts), playing clips
// of the scene by name; an unknown name is an error of the object's line.
bool AddAnimationComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                            const std::vector<AnimationClip*>& clips, std::vector<std::string>& outErrors);

// ---- AudioBuilder.cpp ----

// The scene's sound assets, read from their WAVE files, by name.
bool MakeAudioClips(const SceneSource& scene, BuiltObjects& built, std::map<std::string, AudioClip*>& outClips,
                    std::vector<std::string>& outErrors);

void AddAudioComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                        const std::map<std::string, AudioClip*>& clips);

// ---- NetworkViewBuilder.cpp ----

// Adds each object's network view, observing its Transform or one of its
// script behaviours, with the next scene view ID of the bundle.
void AddNetworkViews(const SceneSource& scene, const std::vector<GameObject*>& objects, uint32_t& nextViewID);

// The network manager lives in level 0's file, so its prefabs are objects of
// level 0: objects of the scene first, then the roots of its prefabs.
bool SetNetworkPrefabs(const BundleSource& source, const SceneSource& scene,
                       const std::vector<GameObject*>& levelZero, NetworkManager* manager,
                       std::vector<std::string>& outErrors);

// ---- PhysicsBuilder.cpp ----

// The collider, then the rigidbody, its constant force and its hinge joint.
// They are attached first and set after: a rigidbody takes its settings once
// it has an actor.
bool AddPhysicsComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                          const BuiltinMeshes& meshes, std::vector<std::string>& outErrors);

// ---- ComponentBuilder.cpp ----

// Adds the components of the objects' component lines (after their physics
// components), then sets their fields: references may name components added
// for later objects.
bool AddSceneComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                        const FieldReferenceTargets& targets, std::vector<std::string>& outErrors);

// The set lines of the scene's settings lines on its level managers.
bool ApplyLevelSettings(const SceneSource& scene, const std::vector<GameManager*>& managers,
                        const FieldReferenceTargets& targets, std::vector<std::string>& outErrors);

// ---- MeshBuilder.cpp ----

// The meshes of the scene's skinned-cylinder lines.
std::vector<Mesh*> MakeSkinnedMeshes(const SceneSource& scene, BuiltObjects& built);

// Appends the meshes of the scene's mesh lines, read from their files;
// false (reported with the scene line) when a file cannot be read or parsed.
bool MakeFileMeshes(const SceneSource& scene, BuiltObjects& built, std::vector<Mesh*>& outMeshes,
                    std::vector<std::string>& outErrors);

// The primitive meshes at their local IDs in the built-in resources file,
// made before the levels (mesh colliders refer to them) and written after.
void MakeBuiltinMeshes(BuiltObjects& built, BuiltinMeshes& outMeshes, std::vector<std::pair<Mesh*, int32_t>>& outIDs);

// ---- ShaderBuilder.cpp ----

Shader* MakeShader(const std::string& text, const std::string& file, BuiltObjects& built, ShaderTable& shaders,
                   ScriptMapper* mapper, std::vector<std::string>& outErrors, std::string* outName = nullptr);

// A material of a shader whose saved values start as the shader's
// Properties defaults.
Material* MakeMaterial(const std::string& name, const BuiltShader& shader, BuiltObjects& built);

// Every shader of the built-in resource table from our ShaderText sources,
// then the two default materials and the built-in font, into the built-in
// resources file.
bool AddBuiltinShaders(BuiltObjects& built, SerializedFileWriter& writer, ShaderTable& shaders, ScriptMapper* mapper,
                       std::set<InstanceID>& globalAssets, BuiltinMaterials& outMaterials, BuiltinFonts& outFonts,
                       std::vector<std::string>& outErrors);

bool MakeSceneMaterials(const SceneSource& scene, const ShaderTable& shaders, const std::vector<Texture2D*>& textures,
                        BuiltObjects& built, std::vector<Material*>& outMaterials, std::vector<std::string>& outErrors);

// ---- FontBuilder.cpp ----

// The built-in font "Arial.ttf": DejaVu Sans baked at 16 pixels (ASCII 32-126)
// into an alpha texture, a glyph-table font and its text material.
bool AddBuiltinFont(BuiltObjects& built, SerializedFileWriter& writer, const BuiltShader& fontShader,
                    std::set<InstanceID>& globalAssets, BuiltinFonts& outFonts, std::vector<std::string>& outErrors);

// The fonts of the scene's font lines, made with the built-in font's shader.
bool MakeSceneFonts(const SceneSource& scene, const ShaderTable& shaders, const BuiltinFonts& builtinFonts,
                    BuiltObjects& built, std::vector<SceneFont>& outFonts, std::vector<std::string>& outErrors);

// ---- SkinBuilder.cpp ----

// The built-in skin: its images, the script asset of the skin class and the
// skin's script object with the fields of the skin file.
bool AddBuiltinSkin(const BundleSkinSource& skin, BuiltObjects& built, SerializedFileWriter& writer,
                    std::set<InstanceID>& globalAssets, SkinImages& outImages, MonoScript*& outScript,
                    std::vector<std::string>& outErrors);

// The GUI skins of the scene's skin lines: script objects of the GUISkin
// class (the built-in skin's script asset, else one made for the level) with
// the fields of their skin files.
bool MakeSceneSkins(const SceneSource& scene, const LevelAssetNames& names, MonoScript* builtinScript,
                    BuiltObjects& built, std::vector<MonoBehaviour*>& outSkins, std::vector<std::string>& outErrors);

} // namespace BundleBuild
} // namespace Velto
