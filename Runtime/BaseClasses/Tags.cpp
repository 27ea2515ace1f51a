/*
 * Keeps the tag and layer name tables, in both directions, in one static that is built on first
 * use, and answers name lookups and tag searches over the active game objects. Registration keeps
 * the first entry for each name or number and reports a clash through the log, with the tag
 * manager's instance ID as context when one exists. Tags use ordered maps so that CollectTagNames
 * can walk a number range in order; layers use a fixed array of 32 names.
 */
#include "Runtime/BaseClasses/Tags.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <map>

namespace Velto {

namespace {

// tagNames and tagsByName can disagree after a clash, because each map keeps its own first entry.
struct TagTables {
    std::map<uint32_t, std::string> tagNames;
    std::map<std::string, int32_t> tagsByName;
    std::string layerNames[kLayerCount];
    std::map<std::string, int32_t> layersByName;
};

TagTables& Tables()
{
    static TagTables tables;
    return tables;
}

void LogDuplicate(const std::string& message, const char* file, int line)
{
    const TagManager* const manager = GetTagManager();
    // Logged as a plain message; when there is no tag manager, the context ID is 0.
    LogMessageString(message, 0, file, line, kLogModeLog, manager != nullptr ? manager->GetInstanceID() : 0);
}

const std::string& EmptyString()
{
    // Gives lookups a reference that stays valid when a number or index has no name.
    static const std::string empty;
    return empty;
}

} // namespace

void RegisterDefaultTagsAndLayers()
{
    TagTables& tables = Tables();
    tables.tagNames.clear();
    tables.tagsByName.clear();
    tables.layersByName.clear();
    for (std::string& name : tables.layerNames)
        name.clear();

    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

void RegisterTag(uint32_t tag, const std::string& name)
{
    TagTables& tables = Tables();
    // An empty name is never reported as a duplicate name, since the serialized user tag list
    // always ends with an empty entry; a clash on its number is still reported.
    if (!tables.tagsByName.emplace(name, static_cast<int32_t>(tag)).second && !name.empty())
        LogDuplicate("Default GameObject Tag: " + name + " already registered", __FILE__, __LINE__);
    if (!tables.tagNames.emplace(tag, name).second)
        LogDuplicate("Default GameObject Tag for name: " + name + " already registered", __FILE__, __LINE__);
}

void RegisterLayer(uint32_t layer, const std::string& name)
{
    // Indices past 31 are dropped silently here, unlike in LayerToString, which reports them.
    if (layer >= kLayerCount)
        return;
    TagTables& tables = Tables();
    if (!tables.layersByName.emplace(name, static_cast<int32_t>(layer)).second && !name.empty())
        LogDuplicate("Default GameObject BitMask: " + name + " already registered", __FILE__, __LINE__);
    std::string& slot = tables.layerNames[layer];
    // A named slot keeps its first name; registering any name on it again, even the same one, is
    // logged.
    if (!slot.empty())
        LogDuplicate("Default GameObject BitMask for name: " + name + " already registered", __FILE__, __LINE__);
    else
        slot = name;
}

const std::string& TagToString(uint32_t tag)
{
    const TagTables& tables = Tables();
    const auto found = tables.tagNames.find(tag);
    return found != tables.tagNames.end() ? found->second : EmptyString();
}

void CollectTagNames(uint32_t first, uint32_t last, std::vector<std::string>& outNames)
{
    const TagTables& tables = Tables();
    // lower_bound starts at the first registered number at or above first; for example, first
    // 20000 and last 30000 yield only the user tags.
    for (auto it = tables.tagNames.lower_bound(first); it != tables.tagNames.end() && it->first <= last; ++it)
        outNames.push_back(it->second);
}

int32_t StringToTag(const std::string& name)
{
    const TagTables& tables = Tables();
    const auto found = tables.tagsByName.find(name);
    return found != tables.tagsByName.end() ? found->second : -1;
}

const std::string& LayerToString(uint32_t layer)
{
    if (layer >= kLayerCount) {
        VELTO_ERROR("Layer index out of bounds");
        return EmptyString();
    }
    return Tables().layerNames[layer];
}

GameObject* FindActiveGameObjectByTag(int32_t tag)
{
    const List<GameObject>& tagged = GetActiveGameObjectLists().tagged;
    for (ListNode<GameObject>* node = tagged.First(); node != nullptr; node = tagged.Next(node)) {
        // Returns the first match in list order; the list holds only tagged active objects.
        if (static_cast<int32_t>(node->GetOwner()->GetTag()) == tag)
            return node->GetOwner();
    }
    return nullptr;
}

void FindActiveGameObjectsByTag(int32_t tag, std::vector<GameObject*>& outGameObjects)
{
    const List<GameObject>& tagged = GetActiveGameObjectLists().tagged;
    for (ListNode<GameObject>* node = tagged.First(); node != nullptr; node = tagged.Next(node)) {
        if (static_cast<int32_t>(node->GetOwner()->GetTag()) == tag)
            outGameObjects.push_back(node->GetOwner());
    }
}

} // namespace Velto
