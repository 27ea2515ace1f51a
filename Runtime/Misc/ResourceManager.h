#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velto {

// The game's resource assets by lower-case path: what scripts load by name
// without a scene reference. Several objects may share a path. The
// unused-asset collection keeps the manager but does not follow its
// references, so a resource stays loaded only while something else uses it.
class ResourceManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    using Container = std::multimap<std::string, PPtr<Object>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    using Super::Super;

    bool SkipsReferenceScan() const override { return true; }

    // The entries stored under the path, lower-cased first, in map order; an
    // empty range for an unknown path.
    Range GetPathRange(const std::string& path) const;

    Container m_Container;   // "m_Container"

protected:
    ~ResourceManager() override = default;
};

// The manager of slot 14, or null.
ResourceManager* GetResourceManager();

// The engine's own assets (default shaders, the GUI skin and its textures,
// the default font, primitive meshes, default materials) by name and class,
// as objects of the built-in resources file. Each entry only reserves an
// instance ID; its object is read the first time it is asked for. Filled once
// at start-up, before any lookup, and not changed afterwards; main thread only.
class BuiltinResourceTable {
public:
    struct Resource {
        std::string name;
        ClassID classID = 0;
        int32_t localID = 0;
        InstanceID instanceID = 0;
    };

    void SetResourcePath(const std::string& path) { m_ResourcePath = path; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }

    // Appends an entry for the object of the built-in file at the local ID
    // and returns its instance ID (0 without a persistent manager).
    InstanceID AddResource(int32_t localID, const char* name, const char* className);
    // Orders the entries by name (byte-wise), then by class ID.
    void Sort();
    void Clear() { m_Resources.clear(); }

    // The object of the entry with exactly this name and class ID, loaded on
    // first use; null without such an entry (silently) or when the object
    // cannot be loaded as that class (logged).
    Object* GetResource(ClassID classID, const char* name);
    template<class T>
    T* GetResource(const char* name)
    {
        return static_cast<T*>(GetResource(T::kClassID, name));
    }

    const std::vector<Resource>& GetResources() const { return m_Resources; }

private:
    std::string m_ResourcePath;
    std::vector<Resource> m_Resources;
};

BuiltinResourceTable& GetBuiltinResourceTable();

// Sets the table's path to the built-in resources file and adds the engine's
// built-in assets, sorted.
void FillBuiltinResourceTable();

} // namespace Velto
