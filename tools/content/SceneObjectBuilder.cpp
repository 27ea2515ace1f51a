// The scene's game objects: names, transforms, tags, layers, parents.
#include "BundleBuildParts.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace Velto {
namespace BundleBuild {

namespace {

// Turns a tag line's text into a tag number: empty gives 0, a whole decimal string from 0 to 65535
// is taken as the number itself ("12" gives 12), and anything else, "12a" or "70000" too, is
// looked up by name. False when StringToTag answers a negative value.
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

// The layer of a layer line: its number, or the layer of that name; -1 for
// an unknown name.
int32_t ResolveLayer(const SceneObjectSource& source)
{
    if (source.layerName.empty())
        return static_cast<int32_t>(source.layer);
    // A name is matched against each layer's name in order, so the lowest layer of that name wins.
    for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
        if (LayerToString(layer) == source.layerName)
            return static_cast<int32_t>(layer);
    }
    return -1;
}

} // namespace

// The first object in scene order that has this name and this group (an object's prefab value); -1
// when there is none. Parents, by contrast, resolve to the latest earlier object of a name.
int FindObjectIndex(const SceneSource& scene, const std::string& name, int group)
{
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        if (scene.objects[i].prefab == group && scene.objects[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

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
        // A bad tag or layer is reported, but the object is still built with tag 0 or layer 0.
        // Later objects can then still find it as a parent, and outObjects stays parallel to
        // scene.objects.
        if (!ResolveTag(source.tag, tag)) {
            outErrors.push_back(where + "unknown tag " + QuotedWord(source.tag));
            ok = false;
        }
        gameObject.SetTag(tag);
        const int32_t layer = ResolveLayer(source);
        if (layer < 0) {
            outErrors.push_back(where + "unknown layer " + QuotedWord(source.layerName));
            ok = false;
        }
        gameObject.SetLayer(static_cast<uint32_t>(std::max(layer, 0)));
        transform->SetLocalPosition(source.position);
        transform->SetLocalEulerAngles(source.eulerDegrees);
        transform->SetLocalScale(source.scale);
        if (!source.parent.empty())
            transform->ReparentTransform(byName.at({source.prefab, source.parent})->GetTransformPtr(), false);
        // Written after the parent lookup: an object naming its own name as parent finds an
        // earlier object of that name, and a later object of the same name replaces this entry.
        byName[{source.prefab, source.name}] = &gameObject;
        outObjects.push_back(&gameObject);
    }
    // Deactivated last, so that reparenting saw active objects only.
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        // Objects marked inactive, and every object with a prefab of 0 or more, are deactivated.
        // Index i of outObjects is the object made from scene.objects[i].
        if (!scene.objects[i].active || scene.objects[i].prefab >= 0)
            outObjects[i]->Deactivate(kSetInactive);
    }
    return ok;
}

} // namespace BundleBuild
} // namespace Velto
