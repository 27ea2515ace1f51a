// The scene's script behaviours and the values of their field lines.
#include "BundleBuildParts.h"

#include "LevelAssetNames.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldAssignment.h"

#include <map>

namespace Velto {
namespace BundleBuild {

namespace {

// What the field lines of one object's scripts may name: the objects of its
// group (the scene's objects, or its prefab's; the first of each name) and
// the level's assets.
struct FieldNameContext {
    const SceneSource* scene = nullptr;
    const std::vector<GameObject*>* objects = nullptr;
    const LevelAssetNames* assets = nullptr;
    int group = -1;

    // Callbacks for AssignScriptField take the context as void*. Find casts it back and answers
    // the object made from the first scene object of that name in the context's group, relying on
    // objects being parallel to scene.objects; null when there is none.
    static GameObject* Find(const std::string& name, void* context)
    {
        const FieldNameContext& names = *static_cast<FieldNameContext*>(context);
        const int index = FindObjectIndex(*names.scene, name, names.group);
        return index >= 0 ? (*names.objects)[static_cast<size_t>(index)] : nullptr;
    }

    // Asset names resolve through the level's assets by class ID and name.
    static Object* FindAsset(int classID, const std::string& name, void* context)
    {
        return static_cast<FieldNameContext*>(context)->assets->Find(classID, name);
    }
};

} // namespace

bool AddSceneScripts(const SceneSource& scene, const std::vector<GameObject*>& objects,
                     const LevelAssetNames& levelAssets, BuiltObjects& built, std::vector<MonoScript*>& outScripts,
                     std::vector<std::string>& outErrors)
{
    // One script asset per class name, shared by every behaviour of that class. A failed creation
    // leaves null in the map, so a later script of the same class tries again and reports its own
    // error.
    std::map<std::string, MonoScript*> assets;
    // behaviours[i][j] belongs to scene.objects[i].scripts[j]. A null marks a script that could
    // not be made and keeps the indexes aligned for the field pass.
    std::vector<std::vector<MonoBehaviour*>> behaviours(objects.size());
    bool ok = true;
    for (size_t i = 0; i < objects.size(); ++i) {
        const SceneObjectSource& source = scene.objects[i];
        if (source.scripts.empty())
            continue;
        // An object that gets scripts is made inactive before its behaviours are added; only
        // active objects outside a prefab are then passed to MarkActiveFlagOnly.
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
    // Fields are assigned in a second pass, once every behaviour of every object exists; each
    // object's names resolve within its own group.
    for (size_t i = 0; i < objects.size(); ++i) {
        FieldNameContext names{&scene, &objects, &levelAssets, scene.objects[i].prefab};
        for (size_t j = 0; j < behaviours[i].size(); ++j) {
            if (behaviours[i][j] == nullptr)
                continue;
            for (const SceneFieldSource& field : scene.objects[i].scripts[j].fields) {
                std::string error;
                // A field that fails is reported, and the remaining fields are still assigned.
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

} // namespace BundleBuild
} // namespace Velto
