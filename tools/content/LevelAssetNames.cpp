/*
 * Maps names to unowned assets in a multimap, so equal names keep the order they were added in.
 * Find picks the first asset of a class or, for component classes, the matching component of a
 * game object asset, and otherwise falls back to the first asset of the name. FindOfClass drops
 * that fallback, and FindUnique requires the name to be held once.
 */
#include "LevelAssetNames.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace Velto {

void LevelAssetNames::Add(const std::string& name, Object& asset)
{
    m_Assets.emplace(name, &asset);
}

Object* LevelAssetNames::Find(ClassID classID, const std::string& name) const
{
    const auto [first, last] = m_Assets.equal_range(name);
    if (first == last)
        return nullptr;
    // Computed once per lookup; non-positive class IDs never take the component path.
    const bool component = classID > 0 && IsDerivedFromClassID(classID, ClassIDs::Component);
    for (auto entry = first; entry != last; ++entry) {
        Object* const asset = entry->second;
        if (ObjectIsOfClass(asset, classID))
            return asset;
        GameObject* const gameObject = component ? DynamicObjectCast<GameObject>(asset) : nullptr;
        if (Component* const found = gameObject != nullptr ? FindComponentOfClass(*gameObject, classID) : nullptr)
            return found;
    }
    // Fallback of a wrong kind, so callers can tell it from an unknown name.
    return first->second;
}

Object* LevelAssetNames::FindOfClass(ClassID classID, const std::string& name) const
{
    Object* const asset = Find(classID, name);
    return asset != nullptr && ObjectIsOfClass(asset, classID) ? asset : nullptr;
}

Object* LevelAssetNames::FindUnique(const std::string& name) const
{
    return m_Assets.count(name) == 1 ? m_Assets.find(name)->second : nullptr;
}

} // namespace Velto
