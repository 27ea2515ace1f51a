#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Test classes, bundles and a data folder for the background-loading and
// level-switching tests. Link Support/LoadingTestSupport.cpp into the binary.
namespace Velto::Testing {

// What the probes saw, in order ("label: event").
std::vector<std::string>& LoadingEvents();

// A component that records "OnLevelWasLoaded" and level-unload deactivation
// under its label, and may reference an asset.
class LevelProbe : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(LevelProbe, Component, 185)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;
    static void RegisterHandlers();

    void OnLevelWasLoaded(int level);
    void Deactivate(DeactivateOperation operation) override;

    std::string m_Label;    // "m_Label"
    PPtr<Object> m_Asset;   // "m_Asset"

protected:
    ~LevelProbe() override = default;
};

// An asset that may reference another one.
class TestAsset : public NamedObject {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestAsset, NamedObject, 186)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;

    PPtr<Object> m_Reference;   // "m_Reference"

protected:
    ~TestAsset() override = default;
};

// A renderer that draws nothing; its lightmap index is the renderer's own
// (serialized with it), which an additive level load shifts.
class TestLightmappedRenderer : public Renderer {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestLightmappedRenderer, Renderer, 187)
public:
    using Super::Super;

    void Render(int, const ChannelAssigns&) override {}
    void GetLocalAABB(AABB& outBounds) override { outBounds = AABB::zero; }

protected:
    ~TestLightmappedRenderer() override = default;
};

// Builds serialized files in the data folder from objects made for them; the
// objects are destroyed once the files are written.
class BundleBuilder {
public:
    BundleBuilder() = default;
    ~BundleBuilder();
    BundleBuilder(const BundleBuilder&) = delete;
    BundleBuilder& operator=(const BundleBuilder&) = delete;

    // A game object with a Transform and the named components, added with
    // its components to the file.
    GameObject& AddGameObject(const std::string& file, const char* name,
                              std::initializer_list<const char*> components = {});
    // A probe on a new game object of the file.
    LevelProbe& AddProbe(const std::string& file, const std::string& label, Object* asset = nullptr);
    // A new object of the class added to the file (at a local ID, 0: the next free one).
    template<class T>
    T& AddObject(const std::string& file, int32_t localID = 0)
    {
        T* const object = CreateObjectOfClass<T>();
        m_Objects.push_back(object);
        m_Writer.AddObject(file, *object, localID);
        return *object;
    }
    int32_t GetLocalID(const Object& object) const { return m_Writer.GetLocalID(object); }

    // Writes every file and destroys the objects; false when a file could not be written.
    bool Write();

private:
    void DestroyObjects();

    SerializedFileWriter m_Writer;
    std::vector<Object*> m_Objects;
    std::vector<InstanceID> m_GameObjects;
};

// A fresh data folder as the base folder for relative paths, with the
// persistent manager. At the end the preload manager is deleted (its thread
// stopped), every object destroyed, the manager table, the level record and
// the hooks reset.
class LoadingTestEnvironment {
public:
    LoadingTestEnvironment();
    ~LoadingTestEnvironment();
    LoadingTestEnvironment(const LoadingTestEnvironment&) = delete;
    LoadingTestEnvironment& operator=(const LoadingTestEnvironment&) = delete;

    const TemporaryDirectory& Folder() const { return m_Folder; }
    PathNamePersistentManager& Manager() { return m_Manager; }

private:
    ObjectModelReady m_Ready;
    std::string m_PreviousBaseFolder;
    TemporaryDirectory m_Folder;
    PathNamePersistentManager m_Manager{2};
};

// Level loading beside a script runtime that outlives the test: Start makes a
// fresh data folder the base folder, with a persistent manager of its own,
// and puts build settings listing the level paths in their slot. Finish,
// after the fixture's own tear-down and once the preload manager is gone,
// deletes the managers level switches filled in (all but the script
// manager) and every object read from a file, and resets the level record
// and the base folder.
class ScriptLevelsEnvironment {
public:
    void Start(std::vector<std::string> levelPaths);
    void Finish();

private:
    TemporaryDirectory m_Folder;
    std::string m_PreviousBaseFolder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

// Destroys every scene game object, then every other registered object, and
// empties the manager table.
void DestroyAllObjectsForTests();

// The registered objects of a class, by instance ID.
std::vector<Object*> LiveObjectsOfClass(ClassID classID);

} // namespace Velto::Testing
