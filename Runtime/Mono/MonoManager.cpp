/*
 * Loads the script assemblies named by the manager's serialized list into the Mono runtime and
 * ties engine classes to their managed counterparts. Control runs from ActivateAfterLoad through
 * GetAvailableAssemblies into ReloadAssemblies, which unbinds existing managed objects, loads each
 * flagged slot from memory via LoadScriptAssemblies and LoadAssemblyFromMemory, then rebuilds the
 * class-ID tables and resolves the common classes. Those steps run in a fixed order: the common
 * classes read the rebuilt table, and the GUI ID list needs a common class. Load failures are
 * stored per slot under a mutex and only logged when LookupScriptClass first needs that slot. Two
 * file-level pointers expose the live manager's class tables to code without a manager.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GUI/IDList.h"
#include "Runtime/Mono/AssemblyDigests.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Mono/ManagedValueLayouts.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Serialize/BackgroundLoading.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(MonoManager, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(MonoManager)

namespace {

// Namespace searched by every engine class and method lookup below.
constexpr const char* kEngineNamespace = "VeltoEngine";

// The class tables of the live manager (their first elements).
MonoClass* const* g_ClassIDToClass = nullptr;
// Point into the vectors of the manager that last ran RebuildClassTables, and are reset there each
// time because assign may reallocate the storage.
MonoVTable* const* g_ClassIDToVTable = nullptr;

} // namespace

MonoManager* GetMonoManager()
{
    // Yields null when the slot is empty or holds an object that is not a MonoManager.
    return DynamicObjectCast<MonoManager>(GetManagerByIndex(kMonoManagerSlot));
}

MonoManager& GetRequiredMonoManager()
{
    // Unchecked cast: the caller must be sure the slot holds a MonoManager.
    return static_cast<MonoManager&>(GetRequiredManagerByIndex(kMonoManagerSlot));
}

MonoClass* const* GetClassIDToScriptingClassTable()
{
    return g_ClassIDToClass;
}

MonoVTable* const* GetClassIDToVTableTable()
{
    return g_ClassIDToVTable;
}

MonoManager::MonoManager(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Builds all-null tables sized to the registered class IDs, so lookups are range-valid before
    // any assembly loads and the globals point at this manager.
    RebuildClassTables(nullptr);
}

MonoManager::~MonoManager()
{
    // Clears the globals only if they still point at this manager's table; a manager that rebuilt
    // its tables later keeps its pointers.
    if (g_ClassIDToClass == m_ClassIDToClass.data()) {
        g_ClassIDToClass = nullptr;
        g_ClassIDToVTable = nullptr;
    }
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.TransferWithTypeName(m_Scripts, "m_Scripts", "set");
    // After reading, the list is sorted and deduplicated by instance ID so AddScript's binary
    // search holds; e.g. IDs 7, 3, 7 become 3, 7.
    if constexpr (TransferFunction::kIsReading) {
        const auto byID = [](const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) {
            return a.GetInstanceID() < b.GetInstanceID();
        };
        const auto sameID = [](const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) {
            return a.GetInstanceID() == b.GetInstanceID();
        };
        std::sort(m_Scripts.begin(), m_Scripts.end(), byID);
        m_Scripts.erase(std::unique(m_Scripts.begin(), m_Scripts.end(), sameID), m_Scripts.end());
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

// ---- Loading ----

std::string MonoManager::GetAssemblyPath(const std::string& name)
{
    // For example "Game.dll" becomes "Managed/Game.dll", relative to the data folder.
    return AppendPathComponent("Managed", name);
}

std::vector<bool> MonoManager::GetAvailableAssemblies() const
{
    // Slot 0 is always flagged without a file check, slot 1 never, and every other slot only when
    // its file exists; an empty name list gives an empty mask.
    std::vector<bool> mask(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < mask.size(); ++i) {
        if (i == kEngineAssemblyIndex)
            mask[i] = true;
        else if (i != kSkippedAssemblyIndex)
            mask[i] = RegularFileExists(PathToAbsolute(GetAssemblyPath(m_AssemblyNames[i])));
    }
    return mask;
}

void MonoManager::ActivateAfterLoad(int loadMode)
{
    // The load mode is not used; the mask alone decides what loads.
    ReloadAssemblies(GetAvailableAssemblies());
}

MonoManager::AssemblyLoadResult MonoManager::ReloadAssemblies(const std::vector<bool>& assemblyMask)
{
    // Without the runtime every call into it aborts the process (a manager
    // read from a file by a process that never started it, or after shutdown):
    // the manager is left without managed classes.
    if (!IsScriptRuntimeRunning()) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Script assemblies cannot be loaded: the script runtime is not running");
        ClearAssemblies();
        // Reported as if the engine assembly were missing, since every slot is now empty.
        return kEngineAssemblyMissing;
    }
    // No other thread may touch managed objects while assemblies change.
    GetBackgroundLoading().StopLoadingThread();
    // A second call only logs and carries on with the reload.
    if (!m_AssemblyImages.empty())
        VELTO_ERROR("Reload Assembly may not be called multiple times in the player");
    // Managed instances of behaviours are released and every cached managed object is dropped
    // before the images change, so no native object keeps an object of the previous assemblies.
    std::vector<Object*> behaviours;
    FindObjectsOfClass(ClassIDs::MonoBehaviour, &behaviours, false);
    for (Object* behaviour : behaviours)
        static_cast<MonoBehaviour*>(behaviour)->ReleaseMonoInstance();
    UnbindManagedTwins();

    InstallPlatformAssemblyTest();
    LoadScriptAssemblies(assemblyMask);

    bool failed = false;
    // Bounded by both sizes: entries past the end of a shorter mask are neither loaded nor counted
    // as failures.
    for (size_t i = 0; i < assemblyMask.size() && i < m_AssemblyNames.size(); ++i) {
        // Only flagged slots count as failures; a slot left out on purpose stays empty silently.
        if (assemblyMask[i] && GetAssemblyImage(static_cast<int>(i)) == nullptr) {
            VELTO_ERROR_OBJECT(GetInstanceID(), "Loading script assembly \"%s\" failed!",
                               GetAssemblyPath(m_AssemblyNames[i]).c_str());
            failed = true;
        }
    }
    // A full collection of the oldest generation after all images are in.
    mono_gc_collect(mono_gc_max_generation());

    // Without the engine image all slots are emptied and the tables reset, even where game
    // assemblies did load.
    if (GetEngineImage() == nullptr) {
        ClearAssemblies();
        return kEngineAssemblyMissing;
    }
    // The layout checks run before the tables are rebuilt, and the tables before
    // FillCommonScriptingClasses, which reads the MonoBehaviour entry from them.
    VerifyManagedObjectLayout(LookupEngineClass("Object", true));
    VerifyManagedValueLayouts(GetEngineImage());
    RebuildClassTables(GetEngineImage());
    FillCommonScriptingClasses();
    // Console writes of managed code go to the engine console (and its copy
    // in the player's log) rather than to the process's own output.
    if (MonoMethod* const init = FindEngineOrEditorMethod("ClassLibraryInitializer", "Init"))
        InvokeStaticMethodLogged(init, nullptr);
    else
        VELTO_ERROR("Couldn't call method Init because the class ClassLibraryInitializer couldn't be found.");
    SetStackTraceProjectFolder();
    ReportScriptObjectsBeforeLoad();
    // Needs m_CommonClasses.idList, so it must follow FillCommonScriptingClasses.
    CreateGUIControlIDList();
    // The engine image exists here, so the result is either a full success or a partial failure of
    // the flagged game assemblies.
    return failed ? kAssemblyLoadFailed : kAssembliesLoaded;
}

void MonoManager::LoadScriptAssemblies(const std::vector<bool>& assemblyMask)
{
    {
        // Reset under the lock ReportAssemblyProblemOnce takes, and the reported flags cleared so
        // each reload reports its problems anew.
        Mutex::AutoLock lock(m_AssemblyProblemMutex);
        m_AssemblyProblems.assign(m_AssemblyNames.size(), std::string());
        m_AssemblyProblemReported.assign(m_AssemblyNames.size(), false);
    }
    for (size_t i = 0; i < assemblyMask.size() && i < m_AssemblyNames.size(); ++i) {
        if (!assemblyMask[i]) {
            // m_AssemblyImages may be shorter than the name list, so only existing slots are
            // cleared here.
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            // Left out because its file is gone: said when a script needs it.
            const std::string path = GetAssemblyPath(m_AssemblyNames[i]);
            // Only a missing file records a problem; an unflagged slot whose file exists, and slot
            // 1, record nothing.
            if (i != kSkippedAssemblyIndex && !RegularFileExists(PathToAbsolute(path)))
                m_AssemblyProblems[i] = DescribeUnreadableFile(path);
            continue;
        }
        // The image vector grows on demand up to the last flagged slot; GetAssemblyImage
        // range-checks the rest.
        if (m_AssemblyImages.size() <= i)
            m_AssemblyImages.resize(i + 1, nullptr);
        m_AssemblyImages[i] = nullptr;
        // The result is ignored; ReloadAssemblies detects failure through the slot staying null.
        LoadAssemblyFromMemory(i);
    }
}

bool MonoManager::LoadAssemblyFromMemory(size_t index)
{
    const std::string path = GetAssemblyPath(m_AssemblyNames[index]);
    const std::string absolutePath = PathToAbsolute(path);
    std::string bytes;
    // The slot stays empty; ReloadAssemblies reports that too.
    const std::string problem = DescribeUnreadableFile(path);
    if (!problem.empty()) {
        m_AssemblyProblems[index] = problem;
        return false;
    }
    if (!ReadFileToString(bytes, absolutePath)) {
        m_AssemblyProblems[index] = "it cannot be read";
        return false;
    }
    // The bytes the runtime gets are the bytes checked against the bundle's
    // digests (where the player installed them).
    if (std::string damage = CheckInstalledAssemblyDigest(m_AssemblyNames[index], bytes); !damage.empty()) {
        m_AssemblyProblems[index] = std::move(damage);
        return false;
    }

    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // need_copy is set, so the runtime takes its own copy of the image data and the local buffer
    // can go out of scope at return.
    MonoImage* image = mono_image_open_from_data_with_name(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                           /*need_copy*/ 1, &status, /*refonly*/ 0, path.c_str());
    // Either a null image or a non-OK status counts as an invalid assembly.
    if (image == nullptr || status != MONO_IMAGE_OK) {
        m_AssemblyProblems[index] = "it is not a valid assembly";
        ConsolePrintf("Failed loading assembly %s\n", path.c_str());
        return false;
    }
    // Symbols are only read when they arrive before the assembly is loaded.
    std::string symbols;
    // The symbol file sits beside the assembly with ".mdb" appended, e.g. "Managed/Game.dll.mdb";
    // a missing, empty, unreadable or digest-failing file is skipped without a message.
    const std::string symbolPath = absolutePath + ".mdb";
    if (RegularFileExists(symbolPath) && ReadFileToString(symbols, symbolPath) && !symbols.empty() &&
        CheckInstalledAssemblyDigest(m_AssemblyNames[index] + ".mdb", symbols).empty()) {
        mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols.data()),
                                          static_cast<int>(symbols.size()));
        m_SymbolData.push_back(std::move(symbols));
    }
    // If this fails, the image opened above is not stored and the slot stays null.
    MonoAssembly* assembly = mono_assembly_load_from_full(image, path.c_str(), &status, /*refonly*/ 0);
    if (assembly == nullptr) {
        m_AssemblyProblems[index] = "it is not a valid assembly";
        ConsolePrintf("Failed loading assembly '%s'\n", path.c_str());
        return false;
    }
    // The slot is set only after the image opened and the assembly loaded.
    m_AssemblyImages[index] = image;
    return true;
}

void MonoManager::ReportAssemblyProblemOnce(size_t index) const
{
    Mutex::AutoLock lock(m_AssemblyProblemMutex);
    // Nothing is logged for an out-of-range slot, a slot without a problem, or one already
    // reported; the lock makes the check and the flag update a single step, so concurrent callers
    // log once.
    if (index >= m_AssemblyProblems.size() || m_AssemblyProblems[index].empty() || m_AssemblyProblemReported[index])
        return;
    m_AssemblyProblemReported[index] = true;
    VELTO_ERROR_OBJECT(GetInstanceID(), "Script assembly '%s' could not be loaded: %s",
                       GetAssemblyPath(m_AssemblyNames[index]).c_str(), m_AssemblyProblems[index].c_str());
}

void MonoManager::ClearAssemblies()
{
    // Slots are nulled but the vector keeps its size, so slot indices still match the name list.
    for (MonoImage*& image : m_AssemblyImages)
        image = nullptr;
    RebuildClassTables(nullptr);
    // All cached classes and methods go back to their default values.
    m_CommonClasses = CommonScriptingClasses();
}

void MonoManager::UnbindManagedTwins()
{
    // Holds the registry lock for the whole scan, so objects cannot appear or vanish while their
    // cached managed objects are cleared.
    ObjectRegistryAutoLock lock;
    std::vector<Object*> objects;
    FindObjectsOfClass(ClassIDs::Object, &objects, false);
    for (Object* object : objects) {
        if (object->GetScriptingObjectHandle() != 0 || object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);
    }
}

// Assemblies load before any script object exists; one that exists already
// was made without its managed class.
void MonoManager::ReportScriptObjectsBeforeLoad() const
{
    // The calls are used for their count of matching objects; any nonzero count is logged.
    if (FindInstanceIDsOfClass(ClassIDs::MonoBehaviour, nullptr, false) != 0)
        VELTO_ERROR("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (FindInstanceIDsOfClass(ClassIDs::MonoScript, nullptr, false) != 0)
        VELTO_ERROR("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
}

// ---- Class tables ----

void MonoManager::RebuildClassTables(MonoImage* engineImage)
{
    std::vector<ClassID> classIDs;
    FindDerivedClasses(ClassIDs::Object, classIDs, false);
    // Tables hold highest ID + 1 entries; e.g. a highest ID of 200 gives 201 slots, and IDs absent
    // from the registry stay null.
    const ClassID highest = classIDs.empty() ? 0 : *std::max_element(classIDs.begin(), classIDs.end());
    m_ClassIDToClass.assign(static_cast<size_t>(highest) + 1, nullptr);
    m_ClassIDToVTable.assign(static_cast<size_t>(highest) + 1, nullptr);
    g_ClassIDToClass = m_ClassIDToClass.data();
    g_ClassIDToVTable = m_ClassIDToVTable.data();

    MonoClass* engineObject =
        engineImage != nullptr ? mono_class_from_name(engineImage, kEngineNamespace, "Object") : nullptr;
    // Without the engine image or its Object class, the tables stay all null.
    if (engineObject == nullptr)
        return;
    for (const ClassID classID : classIDs) {
        // The walk ends at class 0, whose managed class is VeltoEngine.Object itself.
        MonoClass* klass = nullptr;
        // Walks up the base classes until a class of that name exists in the engine namespace and
        // derives from VeltoEngine.Object; reaching the Object ID always settles on
        // VeltoEngine.Object, which ends the walk.
        for (ClassID current = classID; klass == nullptr; current = GetBaseClassID(current)) {
            MonoClass* candidate = mono_class_from_name(engineImage, kEngineNamespace, ClassIDToName(current).c_str());
            if (candidate != nullptr && mono_class_is_subclass_of(candidate, engineObject, 0))
                klass = candidate;
            else if (current == ClassIDs::Object)
                klass = engineObject;
        }
        m_ClassIDToClass[static_cast<size_t>(classID)] = klass;
        // The vtable is made in the current domain and is what CreateManagedObjectForClassID
        // allocates from.
        m_ClassIDToVTable[static_cast<size_t>(classID)] = mono_class_vtable(mono_domain_get(), klass);
    }
}

MonoClass* MonoManager::GetScriptingClassForClassID(ClassID classID) const
{
    // Negative IDs and IDs past the table give null rather than an out-of-range read.
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[static_cast<size_t>(classID)];
}

MonoObject* MonoManager::CreateManagedObjectForClassID(ClassID classID) const
{
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassIDToVTable.size())
        return nullptr;
    MonoVTable* vtable = m_ClassIDToVTable[static_cast<size_t>(classID)];
    // Allocation through the vtable runs no constructor; an ID without a managed class yields
    // null.
    return vtable != nullptr ? mono_object_new_specific(vtable) : nullptr;
}

void MonoManager::SetStackTraceProjectFolder()
{
    MonoMethod* method = LookupEngineMethod("StackTraceUtility", "SetProjectFolder");
    if (method == nullptr)
        return;
    std::string folder = GetDataFolderPath();
    // A trailing slash is added only to a non-empty folder; e.g. "/data" becomes "/data/", while
    // an empty path stays empty.
    if (!folder.empty())
        folder += '/';
    void* arguments[] = {CreateManagedString(folder.c_str())};
    InvokeStaticMethodLogged(method, arguments);
}

void MonoManager::CreateGUIControlIDList()
{
    GUIState& state = GetGlobalGUIState();
    ScriptingGCHandle handle = state.windowsIDListHandle;
    // The wrapper from a previous load is released before a new one is created around the same
    // native list, so repeated reloads leave a single handle.
    ReleaseManagedWrapper(handle);
    state.windowsIDListHandle = CreateManagedObjectWithNativePointer(&state.windowsIDList, m_CommonClasses.idList);
}

// ---- Lookups ----

MonoImage* MonoManager::GetAssemblyImage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_AssemblyImages.size()))
        return nullptr;
    return m_AssemblyImages[static_cast<size_t>(index)];
}

int MonoManager::GetAssemblyIndex(MonoImage* image) const
{
    if (image == nullptr)
        return -1;
    // Linear scan of the slots; the first slot holding the image gives the index.
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i) {
        if (m_AssemblyImages[i] == image)
            return static_cast<int>(i);
    }
    return -1;
}

MonoClass* MonoManager::LookupEngineClass(const char* name, bool optional) const
{
    MonoImage* image = GetEngineImage();
    // Without the engine image the result is null, logged unless optional.
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, kEngineNamespace, name) : nullptr;
    if (klass == nullptr && !optional)
        VELTO_ERROR("Mono Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}

MonoClass* MonoManager::FindClassInAnyAssembly(const char* space, const char* name) const
{
    // Slots are searched in order and empty slots skipped, so the lowest-numbered assembly with
    // the class wins.
    for (MonoImage* image : m_AssemblyImages) {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, space, name))
            return klass;
    }
    return nullptr;
}

MonoMethod* MonoManager::LookupOptionalEngineMethod(const char* className, const char* methodName) const
{
    MonoClass* klass = FindClassInAnyAssembly(kEngineNamespace, className);
    // A parameter count of -1 matches a method of that name with any number of parameters.
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* MonoManager::LookupEngineMethod(const char* className, const char* methodName) const
{
    MonoMethod* method = LookupOptionalEngineMethod(className, methodName);
    if (method == nullptr)
        VELTO_ERROR("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                    className, methodName);
    return method;
}

MonoMethod* MonoManager::FindEngineOrEditorMethod(const char* className, const char* methodName) const
{
    // The first namespace holding the class decides; if that class lacks the method, null is
    // returned without trying the later namespaces.
    for (const char* space : {kEngineNamespace, "VeltoEditor", "VeltoEditorInternal"}) {
        if (MonoClass* klass = FindClassInAnyAssembly(space, className))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

MonoClass* MonoManager::LookupScriptClass(const char* assemblyName, const char* space, const char* className) const
{
    MonoImage* image = nullptr;
    bool named = false;
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i) {
        // Exact match against the listed file name; the first matching entry is used.
        if (m_AssemblyNames[i] == assemblyName) {
            image = GetAssemblyImage(static_cast<int>(i));
            named = true;
            // The script's class cannot be found: say first which assembly
            // failed and why (the engine's failure leaves every slot empty).
            if (image == nullptr) {
                ReportAssemblyProblemOnce(kEngineAssemblyIndex);
                ReportAssemblyProblemOnce(i);
            }
            break;
        }
    }
    if (!named) {
        // A name absent from the list is looked up among assemblies the runtime already has; a
        // name it cannot parse gives null and no image.
        if (MonoAssemblyName* name = mono_assembly_name_new(assemblyName)) {
            if (MonoAssembly* assembly = mono_assembly_loaded(name))
                image = mono_assembly_get_image(assembly);
            mono_assembly_name_free(name);
        }
    }
    return image != nullptr ? mono_class_from_name(image, space, className) : nullptr;
}

// ---- Script assets ----

void MonoManager::AddScript(MonoScript* script)
{
    if (script == nullptr)
        return;
    const PPtr<MonoScript> entry(script);
    // Binary search relies on the list being sorted by instance ID; inserting only when no equal
    // ID exists keeps it sorted and free of repeats.
    const auto position = std::lower_bound(
        m_Scripts.begin(), m_Scripts.end(), entry,
        [](const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) { return a.GetInstanceID() < b.GetInstanceID(); });
    if (position == m_Scripts.end() || position->GetInstanceID() != entry.GetInstanceID())
        m_Scripts.insert(position, entry);
}

template<class Matches>
MonoScript* MonoManager::FindScript(Matches matches)
{
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();) {
        // Entries whose object no longer exists are erased in place; erase returns the next
        // iterator, so the order is kept.
        if (!IsObjectAvailable(it->GetInstanceID())) {
            it = m_Scripts.erase(it);
            continue;
        }
        MonoScript* script = it->Get();
        // An available entry that does not resolve is skipped but kept.
        if (script != nullptr && matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}

MonoScript* MonoManager::FindScriptByClassName(const char* className)
{
    if (className == nullptr)
        return nullptr;
    // A null name returns null before the search, so the lambda never compares against null.
    return FindScript([className](MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScript* MonoManager::FindScriptByManagedClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return FindScript([klass](MonoScript& script) { return script.GetClass() == klass; });
}

// ---- Common classes ----

void MonoManager::FillCommonScriptingClasses()
{
    CommonScriptingClasses& c = m_CommonClasses;
    // required and method log a missing class or method; optional and silent return null quietly;
    // system looks in the System namespace of the core library.
    const auto required = [this](const char* name) { return LookupEngineClass(name, false); };
    const auto optional = [this](const char* name) { return LookupEngineClass(name, true); };
    const auto method = [this](const char* klass, const char* name) { return LookupEngineMethod(klass, name); };
    const auto silent = [this](const char* klass, const char* name) {
        return LookupOptionalEngineMethod(klass, name);
    };
    const auto system = [](const char* name) { return mono_class_from_name(mono_get_corlib(), "System", name); };

    // Read from the class table, so it is only set when RebuildClassTables ran with the engine
    // image first.
    c.monoBehaviour = GetScriptingClassForClassID(ClassIDs::MonoBehaviour);
    c.component = required("Component");
    c.scriptableObject = required("ScriptableObject");
    c.vector2 = required("Vector2");
    c.vector3 = required("Vector3");
    c.vector4 = required("Vector4");
    c.rect = required("Rect");
    c.quaternion = required("Quaternion");
    c.matrix4x4 = required("Matrix4x4");
    c.resolution = required("Resolution");
    c.particle = required("Particle");
    c.color = required("Color");
    c.color32 = required("Color32");
    c.raycastHit = optional("RaycastHit");
    c.animationState = optional("AnimationState");
    c.collider = optional("Collider");
    c.camera = required("Camera");
    c.renderTexture = required("RenderTexture");
    c.layerMask = required("LayerMask");
    c.serializeField = required("SerializeField");
    c.enumBase = mono_get_enum_class();
    // Looked up in the core library's System.Collections namespace rather than through the system
    // helper, which only covers System.
    c.iEnumerator = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    c.systemUInt16 = system("UInt16");
    c.systemUInt32 = system("UInt32");
    c.systemInt16 = system("Int16");
    c.systemInt32 = system("Int32");
    c.systemByte = system("Byte");
    c.systemString = system("String");
    c.systemSingle = system("Single");
    c.systemDouble = system("Double");
    c.waitForSeconds = required("WaitForSeconds");
    c.waitForFixedUpdate = required("WaitForFixedUpdate");
    c.waitForEndOfFrame = required("WaitForEndOfFrame");
    c.www = optional("WWW");
    c.iPhoneKeyboard = required("iPhoneKeyboard");
    c.mesh = optional("Mesh");
    c.coroutine = required("Coroutine");
    c.collision = optional("Collision");
    c.contactPoint = optional("ContactPoint");
    c.controllerColliderHit = optional("ControllerColliderHit");
    c.event = required("Event");
    c.engineObject = required("Object");
    c.hideInInspector = required("HideInInspector");
    c.serializePrivateVariables = required("SerializePrivateVariables");
    c.rpc = optional("RPC");
    c.hostData = optional("HostData");
    c.bitStream = optional("BitStream");
    c.networkPlayer = optional("NetworkPlayer");
    c.networkViewID = optional("NetworkViewID");
    c.networkMessageInfo = optional("NetworkMessageInfo");
    c.guiStyle = required("GUIStyle");
    c.animationCurve = required("AnimationCurve");
    c.keyframe = required("Keyframe");
    c.boneWeight = required("BoneWeight");
    c.invokeMember = method("SetupCoroutine", "InvokeMember");
    c.invokeStatic = method("SetupCoroutine", "InvokeStatic");
    c.getRequiredComponents = method("AttributeHelperEngine", "GetRequiredComponents");
    c.checkIsEditorScript = method("AttributeHelperEngine", "CheckIsEditorScript");
    c.extractStackTrace = method("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromExceptionInternal = method("StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = method("StackTraceUtility", "PostprocessStacktrace");
    c.beginGUI = silent("GUIUtility", "BeginGUI");
    c.endGUI = silent("GUIUtility", "EndGUI");
    c.beginTabControlSearch = silent("GUIUtility", "BeginTabControlSearch");
    c.endTabControlSearch = silent("GUIUtility", "EndTabControlSearch");
    c.getKeyboardControl = method("GUIUtility", "Internal_GetKeyboardControl");
    c.setKeyboardControl = method("GUIUtility", "Internal_SetKeyboardControl");
    c.beginWindows = silent("GUI", "BeginWindows");
    c.endWindows = silent("GUI", "EndWindows");
    c.cullAllTerrains = silent("Terrain", "CullAllTerrains");
    c.cullAllTerrainsShadowCaster = silent("Terrain", "CullAllTerrainsShadowCaster");
    c.callLogCallback = method("Application", "CallLogCallback");
    c.detailPrototype = optional("DetailPrototype");
    c.treePrototype = optional("TreePrototype");
    c.treeInstance = optional("TreeInstance");
    c.splatPrototype = optional("SplatPrototype");
    c.animationEvent = required("AnimationEvent");
    c.assetBundleRequest = required("AssetBundleRequest");
    c.assetBundleCreateRequest = required("AssetBundleCreateRequest");
    c.asyncOperation = required("AsyncOperation");
    c.cacheIndex = required("CacheIndex");
    c.cachedFile = optional("CachedFile");
    c.idList = required("IDList");
    // Same lookup as event, so both fields hold the same class.
    c.guiEvent = required("Event");
    c.proceduralPropertyDescription = optional("ProceduralPropertyDescription");
}


void RegisterScriptClasses()
{
    // Declares the four classes of the script host to the class registry, one call each.
    DelayedCallManager::DeclareClass();
    MonoBehaviour::DeclareClass();
    MonoScript::DeclareClass();
    MonoManager::DeclareClass();
}

} // namespace Velto
