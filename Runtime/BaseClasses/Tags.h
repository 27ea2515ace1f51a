#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class GameObject;

// Names of tag numbers and layer indices, process-wide. Built-in tags: 0
// "Untagged", 1 "Respawn", 2 "Finish", 3 "EditorOnly", 5 "MainCamera", 6
// "Player", 7 "GameController"; user tags are numbered from 20000 in the
// project's order. Layers 0..7 are built in (0 "Default", 1 "TransparentFX",
// 2 "Ignore Raycast", 4 "Water"), 8..31 are the project's. Main thread only.
enum : uint32_t {
    kUntaggedTag = 0,
    kMainCameraTag = 5,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kDefaultLayer = 0,
    kFirstUserLayer = 8,
    kLayerCount = 32,
};

// Empties the tables and registers the built-in tags and layers.
void RegisterDefaultTagsAndLayers();
// The first registration of a name or a number wins; a repeated one is
// reported (log mode 4) and changes nothing.
void RegisterTag(uint32_t tag, const std::string& name);
void RegisterLayer(uint32_t layer, const std::string& name);

// Empty when the number has no name.
const std::string& TagToString(uint32_t tag);
// Appends the names of the registered tag numbers first..last, ascending.
void CollectTagNames(uint32_t first, uint32_t last, std::vector<std::string>& outNames);
// -1 when the name is not registered (names compare exactly).
int32_t StringToTag(const std::string& name);
// Empty for an unnamed layer; an index above 31 is reported and gives empty.
const std::string& LayerToString(uint32_t layer);

// Walk the tagged list of active game objects from its front (tag 0 and
// values beyond 16 bits never match).
GameObject* FindActiveGameObjectByTag(int32_t tag);
void FindActiveGameObjectsByTag(int32_t tag, std::vector<GameObject*>& outGameObjects);

} // namespace Velto
