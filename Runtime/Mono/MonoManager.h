#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class MonoScript;

// The global manager of the script host (manager slot 5, loaded from
// "mainData"): loads the script assemblies named by "m_AssemblyNames" from the
// bundle's managed folder, maps every engine class ID to the managed class
// that represents it, resolves the common managed classes and methods once per
// load, and keeps the set of known script assets. Main thread.
class MonoManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    // What ReloadAssemblies achieved.
    enum AssemblyLoadResult : int32_t {
        kAssembliesLoaded = 0,       // every flagged assembly loaded
        kAssemblyLoadFailed = 1,     // the engine assembly loaded, another failed
        kEngineAssemblyMissing = 2,  // no engine assembly: no managed classes at all
    };

    // Index 0 of "m_AssemblyNames" is the engine API, index 1 an assembly the
    // player never loads, 2 onward the game's assemblies.
    static constexpr int kEngineAssemblyIndex = 0;
    static constexpr int kSkippedAssemblyIndex = 1;

    MonoManager(AllocatorLabel label, ObjectCreationMode mode);

    // File names relative to the managed folder (serialized as "m_AssemblyNames").
    void SetAssemblyNames(std::vector<std::string> names) { m_AssemblyNames = std::move(names); }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }

    // Loads the assemblies once "mainData" has been read: the engine assembly,
    // never entry 1, and each game assembly whose file exists.
    void ActivateAfterLoad(int loadMode) override;

    // One flag per entry of "m_AssemblyNames": which ActivateAfterLoad loads.
    std::vector<bool> GetAvailableAssemblies() const;

    // Loads the flagged assemblies from memory and rebuilds the tables.
    AssemblyLoadResult ReloadAssemblies(const std::vector<bool>& assemblyMask);

    // "Managed/" + the entry's file name: the path relative to the data folder.
    static std::string GetAssemblyPath(const std::string& name);

    int GetAssemblyCount() const { return static_cast<int>(m_AssemblyImages.size()); }
    // Null when the slot is empty or out of range.
    MonoImage* GetAssemblyImage(int index) const;
    MonoImage* GetEngineImage() const { return GetAssemblyImage(kEngineAssemblyIndex); }
    // Index of a loaded image; -1 when it is not one of ours.
    int GetAssemblyIndex(MonoImage* image) const;

    // A class of namespace VeltoEngine in the engine assembly. A class that is
    // missing and not optional is reported ("Mono Class %s couldn't be found!...").
    MonoClass* LookupEngineClass(const char* name, bool optional) const;
    // The first class of that namespace and name in the loaded images, in slot order.
    MonoClass* FindClassInAnyAssembly(const char* space, const char* name) const;
    // A method by name (any parameter count) of a VeltoEngine class in any image;
    // a missing class or method is reported.
    MonoMethod* LookupEngineMethod(const char* className, const char* methodName) const;
    MonoMethod* LookupOptionalEngineMethod(const char* className, const char* methodName) const;
    // The class from VeltoEngine, VeltoEditor or VeltoEditorInternal (in that
    // order), then the method by name; null when not found, without a report.
    MonoMethod* FindEngineOrEditorMethod(const char* className, const char* methodName) const;
    // The class in the assembly of that "m_AssemblyNames" entry, or else in an
    // assembly the runtime has already loaded under that name. When the
    // entry's assembly could not be loaded, why is logged (once per reload).
    MonoClass* LookupScriptClass(const char* assemblyName, const char* space, const char* className) const;

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    // The managed class of an engine class ID: the class of the same name in
    // namespace VeltoEngine of the engine assembly, else that of the nearest
    // engine base class with one (ultimately VeltoEngine.Object). Null for an
    // unregistered ID or without the engine assembly.
    MonoClass* GetScriptingClassForClassID(ClassID classID) const;
    // A new managed object of that class, allocated through the cached
    // per-class table (no constructor runs); null when the ID has no class.
    MonoObject* CreateManagedObjectForClassID(ClassID classID) const;

    // The script assets the manager knows ("m_Scripts"), sorted by instance ID.
    const std::vector<PPtr<MonoScript>>& GetScripts() const { return m_Scripts; }
    // Enters the script's instance ID into the set.
    void AddScript(MonoScript* script);
    // The first script, in instance-ID order, whose class name (namespace and
    // assembly not compared) is the name / whose class is the class; null when
    // none. Entries whose script no longer exists (registered or on disk) are
    // dropped on the way. Scripts of two assemblies that share a class name
    // cannot be told apart by name: their class names must differ.
    MonoScript* FindScriptByClassName(const char* className);
    MonoScript* FindScriptByManagedClass(MonoClass* klass);

protected:
    ~MonoManager() override;

private:
    void RebuildClassTables(MonoImage* engineImage);
    void UnbindManagedTwins();
    template<class Matches>
    MonoScript* FindScript(Matches matches);
    void ReportScriptObjectsBeforeLoad() const;
    void LoadScriptAssemblies(const std::vector<bool>& assemblyMask);
    bool LoadAssemblyFromMemory(size_t index);
    // Logs once, naming the file, why the slot's assembly could not be loaded
    // (nothing when it loaded or was left out on purpose).
    void ReportAssemblyProblemOnce(size_t index) const;
    void FillCommonScriptingClasses();
    void SetStackTraceProjectFolder();
    void CreateGUIControlIDList();
    void ClearAssemblies();

    std::vector<MonoImage*> m_AssemblyImages;   // one slot per "m_AssemblyNames" entry
    std::vector<std::string> m_AssemblyNames;
    // Per slot, why its assembly could not be loaded by the last reload; said
    // when a script first needs the slot (a listed assembly that no script
    // needs may be absent without a word).
    std::vector<std::string> m_AssemblyProblems;
    mutable std::vector<bool> m_AssemblyProblemReported;
    mutable Mutex m_AssemblyProblemMutex;
    std::vector<MonoClass*> m_ClassIDToClass;   // indexed by class ID
    std::vector<MonoVTable*> m_ClassIDToVTable;   // parallel to m_ClassIDToClass
    // The symbol files handed to the runtime, kept while the images live.
    std::vector<std::string> m_SymbolData;
    CommonScriptingClasses m_CommonClasses;
    // Serialized as a set; kept sorted by instance ID and free of repeats.
    std::vector<PPtr<MonoScript>> m_Scripts;
};

// The manager in slot 5 of the manager table; null before "mainData" is loaded.
MonoManager* GetMonoManager();
// The same where the script host must exist (it asserts and stops otherwise).
MonoManager& GetRequiredMonoManager();

// The class tables of the live manager, indexed by class ID, for code that has
// no manager at hand; null while no manager exists.
MonoClass* const* GetClassIDToScriptingClassTable();
MonoVTable* const* GetClassIDToVTableTable();

// Registers the script host's classes with the class registry.
void RegisterScriptClasses();

} // namespace Velto
