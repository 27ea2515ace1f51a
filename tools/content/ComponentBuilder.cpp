// Native components of component lines, their set lines and the level managers' settings.
#include "BundleBuildParts.h"

#include "LevelAssetNames.h"

#include "ComponentFields.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Mono/ScriptFieldAssignment.h"

#include <algorithm>

namespace Velto {
namespace BundleBuild {

namespace {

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

} // namespace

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
                outErrors.push_back(where + QuotedWord(source.className) + " is no component class that can be made");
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
            outErrors.push_back(SceneLocation(scene, settings.line) + ": " + QuotedWord(settings.className) +
                                " is no level manager");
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

} // namespace BundleBuild
} // namespace Velto
