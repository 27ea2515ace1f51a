/*
 * Implements the loading-test helpers. Three test classes serialize their fields, and LevelProbe
 * reports level loads and deactivations into one shared event list, so a test can read the order
 * of events from a single vector. BundleBuilder registers freshly made objects with a file writer,
 * writes the files, and then destroys the objects. The two environments save the base folder,
 * point it at a temporary folder, and on tear-down clear objects, managers and the level record
 * before restoring the saved folder last.
 */
#include "Support/LoadingTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace Velto::Testing {

std::vector<std::string>& LoadingEvents()
{
    // A function-local static, so the list exists before any probe's first event and lasts for the
    // whole process; LoadingTestEnvironment clears it, not this function.
    static std::vector<std::string> events;
    return events;
}

// ---- Test classes ----

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(LevelProbe, ClassKind::Concrete, &LevelProbe::RegisterHandlers, nullptr)
VELTO_IMPLEMENT_TRANSFER(LevelProbe)

template<class TransferFunction>
void LevelProbe::Transfer(TransferFunction& transfer)
{
    // The base fields are transferred first; the string names are the keys in the serialized data,
    // so the same names must be used when writing and when reading.
    Super::Transfer(transfer);
    transfer.Transfer(m_Label, "m_Label");
    transfer.Transfer(m_Asset, "m_Asset");
}

void LevelProbe::RegisterHandlers()
{
    // Runs as the post-init callback that the class macro above is given, binding
    // kOnLevelWasLoaded to OnLevelWasLoaded so the probe receives level-load messages.
    RegisterMessageHandler<&LevelProbe::OnLevelWasLoaded>(kOnLevelWasLoaded);
}

void LevelProbe::OnLevelWasLoaded(int level)
{
    // Example: a probe labelled "a" that sees level 2 appends "a: loaded 2".
    LoadingEvents().push_back(m_Label + ": loaded " + std::to_string(level));
}

void LevelProbe::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Logged after the base deactivation, with the operation as its integer value, so "a:
    // deactivate 1" means an operation whose value is 1.
    LoadingEvents().push_back(m_Label + ": deactivate " + std::to_string(static_cast<int>(operation)));
}

VELTO_IMPLEMENT_OBJECT_CLASS(TestAsset, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(TestAsset)

template<class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Reference, "m_Reference");
}

VELTO_IMPLEMENT_OBJECT_CLASS(TestLightmappedRenderer, ClassKind::Concrete)

namespace {

// Constructing these during static initialisation puts each class's declare function into the list
// that InitializeObjectModelForTests runs, so all three classes are registered before a test
// creates one.
const TestClassDeclaration kDeclarations[] = {
    TestClassDeclaration(&LevelProbe::DeclareClass),
    TestClassDeclaration(&TestAsset::DeclareClass),
    TestClassDeclaration(&TestLightmappedRenderer::DeclareClass),
};

} // namespace

// ---- BundleBuilder ----

BundleBuilder::~BundleBuilder()
{
    // Also destroys objects that were never written, for example when Write was not reached; after
    // Write both lists are empty and this does nothing.
    DestroyObjects();
}

GameObject& BundleBuilder::AddGameObject(const std::string& file, const char* name,
                                         std::initializer_list<const char*> components)
{
    // The Transform is created first, then the requested components by class name.
    GameObject& gameObject = CreateGameObjectWithComponents(name, {"Transform"});
    AddComponentsByClassNames(gameObject, components);
    m_GameObjects.push_back(gameObject.GetInstanceID());
    m_Writer.AddObject(file, gameObject);
    // Each component, the Transform included, is added to the same file as its game object.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        m_Writer.AddObject(file, gameObject.GetComponentAtIndex(i));
    return gameObject;
}

LevelProbe& BundleBuilder::AddProbe(const std::string& file, const std::string& label, Object* asset)
{
    GameObject& gameObject = AddGameObject(file, label.c_str(), {"LevelProbe"});
    // Dereferenced without a check because a LevelProbe was just added by class name above.
    LevelProbe& probe = *gameObject.QueryComponent<LevelProbe>();
    probe.m_Label = label;
    probe.m_Asset = PPtr<Object>(asset);
    return probe;
}

bool BundleBuilder::Write()
{
    // The objects are destroyed whether or not writing succeeded, so a failed write leaves none of
    // the builder's objects registered.
    const bool written = m_Writer.WriteFiles();
    DestroyObjects();
    return written;
}

void BundleBuilder::DestroyObjects()
{
    // Game objects go first, each looked up again by its instance ID; the objects from AddObject
    // are deleted afterwards.
    for (const InstanceID instanceID : m_GameObjects)
        DestroyObjectImmediately(FindObjectInRegistry(instanceID));
    m_GameObjects.clear();
    for (Object* const object : m_Objects)
        DeleteObjectInstance(object);
    m_Objects.clear();
}

// ---- LoadingTestEnvironment ----

LoadingTestEnvironment::LoadingTestEnvironment()
    : m_PreviousBaseFolder(GetBaseFolderPath())
{
    // Relative paths now resolve inside the temporary folder, and the event list is cleared so
    // that each test sees only its own events.
    SetBaseFolderPath(m_Folder.Path());
    LoadingEvents().clear();
}

LoadingTestEnvironment::~LoadingTestEnvironment()
{
    // The preload manager is deleted before any object is destroyed, and the base folder is
    // restored only at the very end.
    DeletePreloadManager();
    DestroyAllObjectsForTests();
    ResetLevelRecord(0);
    SetBaseFolderPath(m_PreviousBaseFolder);
}

// ---- ScriptLevelsEnvironment ----

void ScriptLevelsEnvironment::Start(std::vector<std::string> levelPaths)
{
    // Saved here and restored by Finish, so Start must run before Finish.
    m_PreviousBaseFolder = GetBaseFolderPath();
    SetBaseFolderPath(m_Folder.Path());
    m_Manager = std::make_unique<PathNamePersistentManager>(2);
    BuildSettings* const buildSettings = CreateObjectOfClass<BuildSettings>();
    buildSettings->levels = std::move(levelPaths);
    buildSettings->ActivateAfterLoad(kActivateDefault);
    SetManagerByIndex(kBuildSettingsSlot, buildSettings);
}

void ScriptLevelsEnvironment::Finish()
{
    // The script manager's slot is skipped so that the script runtime keeps its manager; every
    // other filled slot is emptied before its manager is deleted, so the table never points at a
    // deleted object.
    for (int slot = 0; slot < kManagerCount; ++slot) {
        GameManager* const manager = GetManagerByIndex(slot);
        if (slot == kMonoManagerSlot || manager == nullptr)
            continue;
        SetManagerByIndex(slot, nullptr);
        DeleteObjectInstance(manager);
    }
    std::vector<Object*> objects;
    // Only persistent objects are deleted; objects created at run time and not tied to a file
    // remain.
    FindObjectsOfClass(ClassIDs::Object, &objects, false);
    for (Object* const object : objects) {
        if (object->IsPersistent())
            DeleteObjectInstance(object);
    }
    m_Manager.reset();
    ResetLevelRecord(0);
    SetBaseFolderPath(m_PreviousBaseFolder);
}

void DestroyAllObjectsForTests()
{
    std::vector<InstanceID> gameObjects;
    // The IDs are collected first and the objects destroyed afterwards, so the registry is not
    // changed while it is being searched.
    FindInstanceIDsOfClass(ClassIDs::GameObject, &gameObjects, false);
    for (const InstanceID instanceID : gameObjects)
        DestroyObjectImmediately(FindObjectInRegistry(instanceID));
    // The slots are emptied before the remaining objects are deleted, so no slot is left referring
    // to a deleted manager.
    for (int slot = 0; slot < kManagerCount; ++slot)
        SetManagerByIndex(slot, nullptr);
    std::vector<InstanceID> objects;
    FindInstanceIDsOfClass(ClassIDs::Object, &objects, false);
    for (const InstanceID instanceID : objects)
        DeleteObjectInstance(FindObjectInRegistry(instanceID));
}

std::vector<Object*> LiveObjectsOfClass(ClassID classID)
{
    std::vector<Object*> objects;
    FindObjectsOfClass(classID, &objects, true);
    return objects;
}

} // namespace Velto::Testing
