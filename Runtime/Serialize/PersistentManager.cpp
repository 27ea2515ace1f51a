/*
 * Maps serialized files and their objects to instance IDs, and reads objects either on the main
 * thread or for a loading thread. Files get indices from paths through PathNameToFileIndex, are
 * opened lazily, and each file keeps two sorted maps between its local file IDs and global file
 * indices. The Remapper links instance IDs to (file index, local ID) pairs, and m_ActiveFiles
 * tells reference conversion which file is being read. Loading-thread reads queue
 * IntegrationRecords under m_IntegrationMutex; the main thread later registers and activates them
 * and signals m_IntegrationDrained when the queue empties.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/LoadActivationQueue.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformServices.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <new>

namespace Velto {

namespace {

// The one installed manager. The constructor sets it, and the destructor clears it only if it
// still points at that manager.
PersistentManager* gPersistentManager = nullptr;

constexpr int32_t kSerializedFileBlockSize = 16384;
constexpr InstanceID kStartupIDFloor = 10000;
// One integration-queue node per pool block, in 16 KB bubbles.
constexpr size_t kIntegrationNodeBlockSize = 48;
constexpr size_t kIntegrationPoolBubbleSize = 16384;
// The longest the loading thread waits before it looks again whether the
// main thread drained the queue (the drain itself wakes it).
constexpr double kIntegrationPollSeconds = 0.1;
// The largest local ID a level's object takes from the level's ID range; the
// content tool numbers a level's objects from 1.
constexpr int32_t kLargestLevelLocalID = 1 << 20;

// ---- Sorted (key, value) vectors ----

using FileIDMap = std::vector<std::pair<int32_t, int32_t>>;

// Binary search over a vector kept sorted by key. Returns a pointer to the value, or null when the
// key is absent. A later insertion into the same vector invalidates the pointer.
const int32_t* FindInMap(const FileIDMap& map, int32_t key)
{
    const auto found = std::lower_bound(map.begin(), map.end(), key,
                                        [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    return found != map.end() && found->first == key ? &found->second : nullptr;
}

// Overwrites the value of an existing key, or inserts at the lower_bound position, so keys stay
// sorted and unique.
void SetInMap(FileIDMap& map, int32_t key, int32_t value)
{
    const auto found = std::lower_bound(map.begin(), map.end(), key,
                                        [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    if (found != map.end() && found->first == key)
        found->second = value;
    else
        map.insert(found, {key, value});
}

// Pushes a file index on the active-file stack for a scope.
class ActiveFileScope {
public:
    // Reads nest when a reference loads an object of another file, so file indices form a stack.
    // The destructor pops on every way out of the scope, early returns included.
    ActiveFileScope(std::deque<int32_t>& stack, int32_t fileIndex) : m_Stack(stack) { m_Stack.push_back(fileIndex); }
    ~ActiveFileScope() { m_Stack.pop_back(); }
    ActiveFileScope(const ActiveFileScope&) = delete;
    ActiveFileScope& operator=(const ActiveFileScope&) = delete;

private:
    std::deque<int32_t>& m_Stack;
};

} // namespace

// ---- The object model's view of the persistent manager ----

// The object model's questions, answered by the manager that installed it.
class PersistentManager::ObjectServices final : public PersistentObjectServices {
public:
    explicit ObjectServices(PersistentManager& manager) : m_Manager(manager) {}

    const char* GetName() const override { return "persistent manager"; }

    Object* LoadObjectOnMainThread(InstanceID instanceID) override
    {
        return m_Manager.LoadObjectOnMainThread(instanceID);
    }
    Object* LoadUnregisteredObjectOnMainThread(InstanceID instanceID) override
    {
        return m_Manager.LoadUnregisteredObjectOnMainThread(instanceID);
    }
    Object* LoadObjectForLoadingThread(InstanceID instanceID) override
    {
        // A loading-thread request goes to ReadObjectForLoadingThread, which queues the object for
        // later integration instead of registering it.
        return m_Manager.ReadObjectForLoadingThread(instanceID);
    }
    bool IsObjectAvailable(InstanceID instanceID) override { return m_Manager.IsObjectAvailable(instanceID); }
    InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID) override
    {
        return m_Manager.SerializedReferenceToInstanceID(fileID, pathID);
    }
    SerializedReference InstanceIDToSerializedReference(InstanceID instanceID) override
    {
        return m_Manager.InstanceIDToSerializedReference(instanceID);
    }
    std::string InstanceIDToPathName(InstanceID instanceID) override { return m_Manager.InstanceIDToPathName(instanceID); }
    void DetachObjectFromFile(InstanceID instanceID, int mode) override
    {
        m_Manager.DetachObjectFromFile(instanceID, mode);
    }

private:
    PersistentManager& m_Manager;
};

PersistentManager* GetPersistentManager()
{
    return gPersistentManager;
}

ThreadEvent& GetLoadingHandOverEvent()
{
    // Never destroyed: a loading thread still running at exit may signal it
    // while other static data is destroyed.
    alignas(ThreadEvent) static unsigned char storage[sizeof(ThreadEvent)];
    static ThreadEvent* const handOver = new (storage) ThreadEvent();
    return *handOver;
}

PersistentManager::PersistentManager(int32_t cacheBlocksPerFile)
    : m_Remapper(std::make_unique<Remapper>()),
      m_CacheBlocksPerFile(cacheBlocksPerFile),
      m_IntegrationPool(kIntegrationNodeBlockSize, kIntegrationPoolBubbleSize),
      m_IntegrationQueue(MemoryPoolAdapter<IntegrationRecord>(m_IntegrationPool))
{
    VELTO_ASSERT(gPersistentManager == nullptr, "only one persistent manager may exist");
    gPersistentManager = this;
    m_ObjectServices = std::make_unique<ObjectServices>(*this);
    // From here on, the object model sends its loads and reference conversions to this manager.
    SetPersistentObjectServices(m_ObjectServices.get());
}

PersistentManager::~PersistentManager()
{
    {
        // Taking the file mutex waits for any reader that holds it before the files and the
        // remapper are destroyed.
        Mutex::AutoLock lock(m_FileMutex);
        m_Files.clear();
        m_Remapper.reset();
    }
    // Uninstall only if the installed services are still this manager's own.
    if (&GetPersistentObjectServices() == m_ObjectServices.get())
        SetPersistentObjectServices(nullptr);
    if (gPersistentManager == this)
        gPersistentManager = nullptr;
    // Objects read by a loading thread that never got integrated were never
    // registered: they are only freed.
    Mutex::AutoLock lock(m_IntegrationMutex);
    // The lock order here is the integration mutex, then the registry lock, the same order that
    // ActivateThreadLoadedObjects uses.
    ObjectRegistryAutoLock registryLock;
    for (IntegrationRecord& record : m_IntegrationQueue)
        DeleteObjectWithAllocator(record.object);
    m_IntegrationQueue.clear();
    m_LoadingSet.clear();
}

// ---- File indices and paths ----

void PersistentManager::AddFileSlot()
{
    // Every per-file table grows together. A file index is therefore valid in m_Files,
    // m_RefusedFiles and both ID maps alike.
    m_Files.emplace_back();
    m_RefusedFiles.push_back(false);
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

int32_t PersistentManager::FileIdentifierToFileIndex(const FileIdentifier& identifier, bool create)
{
    // Only the path name is used, so identifiers with equal paths share one index.
    return PathNameToFileIndex(identifier.pathName, create);
}

FileIdentifier PersistentManager::FileIndexToFileIdentifier(int32_t fileIndex) const
{
    FileIdentifier identifier;
    identifier.pathName = FileIndexToPathName(fileIndex);
    return identifier;
}

// Keys are lower-cased, so remaps ignore case. An empty real path removes the entry. An existing
// entry is left as it is rather than replaced.
void PersistentManager::SetPathRemap(const std::string& virtualPath, const std::string& realPath)
{
    Mutex::AutoLock lock(m_FileMutex);
    const std::string key = ToLowerString(virtualPath);
    const auto found = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), key,
                                        [](const std::pair<std::string, std::string>& entry, const std::string& k) {
                                            return entry.first < k;
                                        });
    const bool present = found != m_PathRemap.end() && found->first == key;
    if (realPath.empty()) {
        if (present)
            m_PathRemap.erase(found);
    } else if (!present) {
        m_PathRemap.insert(found, {key, realPath});
    }
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path) const
{
    const std::string key = ToLowerString(path);
    const auto found = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), key,
                                        [](const std::pair<std::string, std::string>& entry, const std::string& k) {
                                            return entry.first < k;
                                        });
    // A remapped path is returned exactly as stored; any other path is made absolute.
    if (found != m_PathRemap.end() && found->first == key)
        return found->second;
    return PathToAbsolute(path);
}

SerializedFile* PersistentManager::OpenFileForIndex(int32_t fileIndex)
{
    // An out-of-range index, an earlier refusal or an empty path all give null without touching
    // the disk.
    if (fileIndex < 0 || fileIndex >= static_cast<int32_t>(m_Files.size()))
        return nullptr;
    std::unique_ptr<SerializedFile>& entry = m_Files[static_cast<size_t>(fileIndex)];
    if (entry != nullptr)
        return entry.get();
    if (m_RefusedFiles[static_cast<size_t>(fileIndex)])
        return nullptr;
    const std::string path = FileIndexToPathName(fileIndex);
    if (path.empty())
        return nullptr;
    const std::string realPath = RemapToAbsolutePath(path);
    // A missing file is not an error: its objects simply do not load.
    if (!RegularFileExists(realPath))
        return nullptr;
    // Only the builtin resources path, compared without case, is opened with the builtin option.
    const uint32_t options =
        CompareNoCase(path.c_str(), kBuiltinResourcesPath) == 0 ? uint32_t(kSerializedFileBuiltinResources) : 0u;

    // Each resource image kind is looked for as the file's path plus that kind's extension, and a
    // kind with no such file stays null. Only the streaming kind passes true to ResourceImage.
    std::unique_ptr<ResourceImage> images[kResourceImageKindCount];
    static constexpr const char* kImageSuffixes[kResourceImageKindCount] = {"gpuResourceImage", "resourceImage",
                                                                            "streamingResourceImage"};
    for (int i = 0; i < kResourceImageKindCount; ++i) {
        const std::string imagePath = AppendPathExtension(realPath, kImageSuffixes[i]);
        if (RegularFileExists(imagePath))
            images[i] = std::make_unique<ResourceImage>(imagePath, i == kStreamingResourceImage);
    }
    auto file = std::make_unique<SerializedFile>();
    if (!file->OpenFromFile(realPath, images, kSerializedFileBlockSize, m_CacheBlocksPerFile, options)) {
        // Its refusal was reported; every later request for one of its
        // objects gets null without reading (and reporting) it again.
        m_RefusedFiles[static_cast<size_t>(fileIndex)] = true;
        return nullptr;
    }
    // Recording the references may add file slots, which moves the table.
    SerializedFile* const opened = file.get();
    // entry refers into m_Files, so it must be filled before RecordFileReferences can grow the
    // table and leave entry dangling.
    entry = std::move(file);
    RecordFileReferences(fileIndex);
    // Its objects, and the references between them, get IDs as it is read;
    // read on the main thread, they are registered there too.
    m_Remapper->ReserveEntries(opened->GetObjectTable().size());
    if (CurrentThreadIsMainThread())
        ReserveObjectRegistry(opened->GetObjectTable().size());
    // The saved pointer is returned, not entry, for the same reason.
    return opened;
}

// Local file ID 0 is the file itself, and external reference i has local file ID i + 1; both
// directions are recorded. Example: for the file at index 5, if its second external resolves to
// index 9, the maps get 9→2 and 2→9, plus 5→0 and 0→5.
void PersistentManager::RecordFileReferences(int32_t fileIndex)
{
    const std::vector<FileIdentifier>& externals = m_Files[static_cast<size_t>(fileIndex)]->GetExternalReferences();
    for (size_t i = 0; i < externals.size(); ++i) {
        const int32_t localFileID = static_cast<int32_t>(i + 1);
        // create is true, so every referenced file gets an index even if it is never opened; this
        // may add file slots.
        const int32_t globalIndex = FileIdentifierToFileIndex(externals[i], true);
        SetInMap(m_GlobalToLocal[static_cast<size_t>(fileIndex)], globalIndex, localFileID);
        SetInMap(m_LocalToGlobal[static_cast<size_t>(fileIndex)], localFileID, globalIndex);
    }
    SetInMap(m_GlobalToLocal[static_cast<size_t>(fileIndex)], fileIndex, 0);
    SetInMap(m_LocalToGlobal[static_cast<size_t>(fileIndex)], 0, fileIndex);
}

void PersistentManager::ForgetFileReferences(int32_t fileIndex)
{
    // The slot itself stays; only its maps are emptied, so a reopen records them afresh.
    m_GlobalToLocal[static_cast<size_t>(fileIndex)].clear();
    m_LocalToGlobal[static_cast<size_t>(fileIndex)].clear();
}

SerializedFile* PersistentManager::GetSerializedFile(const std::string& path)
{
    // The path is given an index even when the file then fails to open.
    return OpenFileForIndex(PathNameToFileIndex(path, true));
}

bool PersistentManager::IsFileLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_FileMutex);
    const int32_t index = PathNameToFileIndex(path, false);
    // Loaded means open right now; a refused or closed file reports false. An unknown path is not
    // given an index here.
    return index >= 0 && m_Files[static_cast<size_t>(index)] != nullptr;
}

bool PersistentManager::OpenStreamedFile(const std::string& path, uint8_t* const* blocks, uint32_t byteOffset,
                                         uint32_t totalSize)
{
    {
        Mutex::AutoLock lock(m_FileMutex);
        const int32_t index = PathNameToFileIndex(path, true);
        auto file = std::make_unique<SerializedFile>();
        // A failed open returns before the slot changes, although the path keeps its new index.
        if (!file->OpenFromMemoryBlocks(blocks, totalSize, byteOffset, 0))
            return false;
        // Any file already at that index is replaced and a previous refusal is cleared.
        m_Files[static_cast<size_t>(index)] = std::move(file);
        m_RefusedFiles[static_cast<size_t>(index)] = false;
        // The old maps are cleared first so entries from an earlier file at this index do not
        // linger among the new file's references.
        ForgetFileReferences(index);
        RecordFileReferences(index);
    }
    // The streamed set has its own mutex and is updated after the file mutex is released.
    Mutex::AutoLock lock(m_StreamedFilesMutex);
    m_StreamedFiles.insert(path);
    return true;
}

bool PersistentManager::HasStreamedFile(const std::string& path)
{
    Mutex::AutoLock lock(m_StreamedFilesMutex);
    return m_StreamedFiles.count(path) != 0;
}

void PersistentManager::CloseStreamedFile(const std::string& path)
{
    {
        Mutex::AutoLock lock(m_FileMutex);
        const int32_t index = PathNameToFileIndex(path, false);
        // Only an open file is closed; the path keeps its index.
        if (index < 0 || m_Files[static_cast<size_t>(index)] == nullptr)
            return;
        m_Files[static_cast<size_t>(index)].reset();
        ForgetFileReferences(index);
    }
    Mutex::AutoLock lock(m_StreamedFilesMutex);
    m_StreamedFiles.erase(path);
}

void PersistentManager::CloseUnusedSerializedFiles()
{
    Mutex::AutoLock lock(m_FileMutex);
    int closed = 0;
    int stillOpen = 0;
    for (size_t i = 0; i < m_Files.size(); ++i) {
        if (m_Files[i] == nullptr)
            continue;
        // Memory-backed files stay open and are counted as still loaded; every other open file is
        // closed, whether or not its objects are still in use.
        if (m_Files[i]->IsMemoryBacked()) {
            ++stillOpen;
            continue;
        }
        m_Files[i].reset();
        ForgetFileReferences(static_cast<int32_t>(i));
        ++closed;
    }
    // The dirty count is always printed as 0.
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  closed, stillOpen, 0);
}

// ---- Objects and IDs ----

InstanceID PersistentManager::InstanceIDForPathAndLocalID(const std::string& path, int32_t localID)
{
    Mutex::AutoLock lock(m_FileMutex);
    // A path never seen before gets an index here, so any path and local ID pair yields an
    // instance ID.
    return m_Remapper->GetOrCreateInstanceID({PathNameToFileIndex(path, true), localID});
}

std::string PersistentManager::InstanceIDToPathName(InstanceID instanceID)
{
    std::string path;
    int32_t localID = 0;
    InstanceIDToPathAndLocalID(instanceID, path, localID);
    return path;
}

bool PersistentManager::InstanceIDToPathAndLocalID(InstanceID instanceID, std::string& outPath, int32_t& outLocalID)
{
    Mutex::AutoLock lock(m_FileMutex);
    FileLocalID fileLocalID;
    // An ID the remapper does not know has no file: both outputs are reset and the result is
    // false.
    if (!m_Remapper->GetFileLocalID(instanceID, fileLocalID)) {
        outPath.clear();
        outLocalID = 0;
        return false;
    }
    outPath = FileIndexToPathName(fileLocalID.fileIndex);
    outLocalID = fileLocalID.localID;
    return true;
}

void PersistentManager::ReadObject(int32_t fileIndex, int32_t localID, InstanceID instanceID, Object*& object)
{
    SerializedFile* const file = OpenFileForIndex(fileIndex);
    if (file == nullptr)
        return;
    // References converted while this object is read resolve against this file's ID maps.
    ActiveFileScope active(m_ActiveFiles, fileIndex);
    // object comes in null for a fresh read, and as the existing object when RereadObjectFromFile
    // reads into it.
    file->ReadObjectByPathID(localID, instanceID, kCreateObjectOnMainThread, true, object);
}

Object* PersistentManager::LoadObjectOnMainThread(InstanceID instanceID)
{
    // A second read of a loaded object would make a twin the registry refuses.
    if (Object* const loaded = FindObjectInRegistry(instanceID))
        return loaded;
    return LoadUnregisteredObjectOnMainThread(instanceID);
}

Object* PersistentManager::LoadUnregisteredObjectOnMainThread(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_FileMutex);
    // An object that a loading thread already read is integrated and activated instead of being
    // read a second time.
    if (Object* const integrated = ActivateIfThreadLoaded(instanceID))
        return integrated;
    FileLocalID fileLocalID;
    // An ID with no file behind it gives null.
    if (!m_Remapper->GetFileLocalID(instanceID, fileLocalID))
        return nullptr;
    Object* object = nullptr;
    ReadObject(fileLocalID.fileIndex, fileLocalID.localID, instanceID, object);
    if (object != nullptr)
        object->ActivateAfterLoad(kActivateLoadedOnMainThread);
    return object;
}

bool PersistentManager::RereadObjectFromFile(Object& object)
{
    Mutex::AutoLock lock(m_FileMutex);
    FileLocalID fileLocalID;
    if (!m_Remapper->GetFileLocalID(object.GetInstanceID(), fileLocalID)) {
        VELTO_ERROR("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    if (OpenFileForIndex(fileLocalID.fileIndex) == nullptr) {
        VELTO_ERROR("Trying to reload asset but can't find object on disk");
        return false;
    }
    Object* target = &object;
    // The file's data is read into the existing object, which keeps its instance ID.
    ReadObject(fileLocalID.fileIndex, fileLocalID.localID, object.GetInstanceID(), target);
    object.ActivateAfterLoad(kActivateLoadedOnMainThread);
    return true;
}

void PersistentManager::DetachObjectFromFile(InstanceID instanceID, int mode)
{
    // A loaded object that is not persistent is already detached, so nothing happens.
    Object* const loaded = FindObjectInRegistry(instanceID);
    if (loaded != nullptr && !loaded->IsPersistent())
        return;
    Mutex::AutoLock lock(m_FileMutex);
    // Modes 1 and 2 also mark the object destroyed in its file. Any other mode only drops the ID
    // mapping.
    if (mode == 1 || mode == 2) {
        FileLocalID fileLocalID;
        if (m_Remapper->GetFileLocalID(instanceID, fileLocalID)) {
            if (SerializedFile* const file = OpenFileForIndex(fileLocalID.fileIndex))
                file->MarkDestroyed(fileLocalID.localID);
        }
    }
    // From here on, the ID no longer maps to a file, so later loads of it give null.
    m_Remapper->Remove(instanceID);
    if (loaded != nullptr)
        loaded->SetIsPersistent(false);
}

bool PersistentManager::IsObjectAvailable(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_FileMutex);
    // An object queued or being read for the loading thread counts as available without its file
    // being opened.
    if (IsThreadLoading(instanceID))
        return true;
    FileLocalID fileLocalID;
    if (!m_Remapper->GetFileLocalID(instanceID, fileLocalID))
        return false;
    SerializedFile* const file = OpenFileForIndex(fileLocalID.fileIndex);
    if (file == nullptr || !file->IsAvailable(fileLocalID.localID))
        return false;
    // An unknown class ID, or an abstract class, cannot be instantiated, so such an object is
    // reported as unavailable.
    const ClassRecord* const record = GetClassRecord(file->GetClassIDOfPathID(fileLocalID.localID));
    return record != nullptr && !record->isAbstract;
}

ClassID PersistentManager::GetClassIDOfLocalObject(const std::string& path, int32_t localID)
{
    Mutex::AutoLock lock(m_FileMutex);
    SerializedFile* const file = OpenFileForIndex(PathNameToFileIndex(path, true));
    if (file == nullptr || !file->IsAvailable(localID))
        return -1;
    return file->GetClassIDOfPathID(localID);
}

InstanceID PersistentManager::SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID)
{
    // Path ID 0 is a null reference, and with no file being read there is nothing to resolve
    // against; both give 0.
    if (pathID == 0)
        return 0;
    const int32_t current = CurrentFileIndex();
    if (current < 0)
        return 0;
    int32_t globalIndex = current;
    // File ID 0 is the current file; any other file ID is looked up in the current file's
    // local-to-global map, and an unknown one gives 0. Example: while reading file 5, whose file
    // ID 2 maps to index 9, (2, 40) becomes the ID of (9, 40).
    if (fileID != 0) {
        const int32_t* const found = FindInMap(m_LocalToGlobal[static_cast<size_t>(current)], fileID);
        if (found == nullptr)
            return 0;
        globalIndex = *found;
    }
    return m_Remapper->GetOrCreateInstanceID({globalIndex, pathID});
}

SerializedReference PersistentManager::InstanceIDToSerializedReference(InstanceID instanceID)
{
    FileLocalID fileLocalID;
    const int32_t current = CurrentFileIndex();
    // A null ID, no current file, or an ID without a file all give the empty reference.
    if (instanceID == 0 || current < 0 || !m_Remapper->GetFileLocalID(instanceID, fileLocalID))
        return {};
    FileIDMap& globalToLocal = m_GlobalToLocal[static_cast<size_t>(current)];
    if (const int32_t* const found = FindInMap(globalToLocal, fileLocalID.fileIndex))
        return {*found, fileLocalID.localID};
    SerializedFile* const file = m_Files[static_cast<size_t>(current)].get();
    if (file == nullptr)
        return {};
    // A file not yet referenced is appended to the current file's externals and takes the next
    // local file ID. With 3 externals the new one is 4, which matches the i + 1 numbering of
    // RecordFileReferences.
    file->AddExternalReference(FileIndexToFileIdentifier(fileLocalID.fileIndex));
    const int32_t localFileID = static_cast<int32_t>(file->GetExternalReferences().size());
    SetInMap(globalToLocal, fileLocalID.fileIndex, localFileID);
    SetInMap(m_LocalToGlobal[static_cast<size_t>(current)], localFileID, fileLocalID.fileIndex);
    return {localFileID, fileLocalID.localID};
}

// ---- Loading thread ----

PersistentManager::IntegrationRecord& PersistentManager::ReadObjectForIntegration(SerializedFile& file,
                                                                                  int32_t fileIndex, int32_t localID,
                                                                                  InstanceID instanceID,
                                                                                  bool persistent)
{
    IntegrationRecord* record = nullptr;
    {
        // The record is queued before the object is created, so IsThreadLoading and
        // FindIntegrationRecord see the ID during its read. A nested request for the same ID then
        // finds the record instead of reading a second copy.
        Mutex::AutoLock lock(m_IntegrationMutex);
        IntegrationRecord queued;
        queued.instanceID = instanceID;
        m_IntegrationQueue.push_back(queued);
        record = &m_IntegrationQueue.back();
        m_LoadingSet.insert(instanceID);
    }
    ActiveFileScope active(m_ActiveFiles, fileIndex);
    Object* object = nullptr;
    // An unavailable object, or one whose class cannot be produced, still leaves a completed
    // record with a null object. RegisterIntegratedObject drops such a record later.
    if (file.IsAvailable(localID)) {
        const ClassID classID = file.GetClassIDOfPathID(localID);
        object = CreateObjectOfClass(classID, instanceID, file.GetObjectAllocatorLabel(), kCreateObjectOnLoadingThread);
        if (object == nullptr) {
            VELTO_ERROR("Could not produce class with ID %i", static_cast<int>(classID));
        } else {
            // Published before the data is read: a reference back to this
            // object from an object it loads finds it.
            Mutex::AutoLock lock(m_IntegrationMutex);
            record->object = object;
        }
    }
    if (object != nullptr) {
        file.ReadObjectByPathID(localID, instanceID, kCreateObjectOnLoadingThread, persistent, object);
        object->AfterDataRead();
    }
    Mutex::AutoLock lock(m_IntegrationMutex);
    // readCompleted tells the main thread that the record may be integrated; it is set under the
    // mutex after the read has finished.
    record->readCompleted = true;
    return *record;
}

PersistentManager::IntegrationQueue::iterator PersistentManager::FindIntegrationRecord(InstanceID instanceID)
{
    // This is a linear search over the queue; every caller holds m_IntegrationMutex.
    return std::find_if(m_IntegrationQueue.begin(), m_IntegrationQueue.end(),
                        [instanceID](const IntegrationRecord& record) { return record.instanceID == instanceID; });
}

// IDs already queued for integration are zeroed first. The list then goes to
// ClearLoadedInstanceIDs under the registry lock. Readers skip the zero entries.
void PersistentManager::FilterAlreadyLoadedIDs(std::vector<InstanceID>& instanceIDs)
{
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        for (InstanceID& instanceID : instanceIDs) {
            if (instanceID != 0 && FindIntegrationRecord(instanceID) != m_IntegrationQueue.end())
                instanceID = 0;
        }
    }
    ObjectRegistryAutoLock registryLock;
    ClearLoadedInstanceIDs(instanceIDs.data(), static_cast<int>(instanceIDs.size()));
}

int PersistentManager::ReadFileObjectsForLoadingThread(const std::string& path, const std::vector<int32_t>* localIDs,
                                                       std::vector<InstanceID>& outInstanceIDs, bool preallocate)
{
    Mutex::AutoLock lock(m_FileMutex);
    const int32_t fileIndex = PathNameToFileIndex(path, true);
    SerializedFile* const file = OpenFileForIndex(fileIndex);
    // Returns 1 when the file cannot be opened, and 0 otherwise.
    if (file == nullptr)
        return 1;

    std::vector<int32_t> allObjects;
    // Without a list of local IDs, every loadable object of the file is read.
    if (localIDs == nullptr) {
        file->ListLoadableObjects(allObjects);
        localIDs = &allObjects;
    }
    const size_t count = localIDs->size();
    outInstanceIDs.assign(count, 0);

    // A level read (preallocate) takes IDs from a contiguous range and reads its objects as
    // non-persistent. Otherwise each object gets or keeps its remapper ID, and objects already
    // loaded are skipped.
    if (preallocate) {
        AssignSceneIDs(path, fileIndex, *localIDs, outInstanceIDs);
        // While this is set, ReadObjectForLoadingThread reads this file's objects as scene objects
        // even when they are reached through references.
        m_SceneFileIndex = fileIndex;
    } else {
        for (size_t i = 0; i < count; ++i)
            outInstanceIDs[i] = m_Remapper->GetOrCreateInstanceID({fileIndex, (*localIDs)[i]});
        FilterAlreadyLoadedIDs(outInstanceIDs);
    }

    for (size_t i = 0; i < count; ++i) {
        const InstanceID instanceID = outInstanceIDs[i];
        if (instanceID == 0)
            continue;
        {
            // Read already in this operation, through a reference.
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            if (m_LoadingSet.count(instanceID) != 0)
                continue;
        }
        ReadObjectForIntegration(*file, fileIndex, (*localIDs)[i], instanceID, !preallocate);
    }

    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    if (preallocate) {
        // Like the range's IDs, those the remapper gave the level's other
        // objects stop naming the file: the level's objects are scene objects.
        for (const InstanceID instanceID : m_LoadingSet) {
            FileLocalID fileLocalID;
            if (!m_Remapper->HasPreallocatedID(instanceID) && m_Remapper->GetFileLocalID(instanceID, fileLocalID) &&
                fileLocalID.fileIndex == fileIndex)
                m_Remapper->Remove(instanceID);
        }
        // The range lasts only for this read; the next level read starts a new one.
        m_Remapper->ClearPreallocatedIDs();
        m_SceneFileIndex = -1;
    }
    // The loading set lasts one operation. Queued records stay visible through
    // FindIntegrationRecord until they are integrated.
    m_LoadingSet.clear();
    return 0;
}

void PersistentManager::AssignSceneIDs(const std::string& path, int32_t fileIndex, const std::vector<int32_t>& localIDs,
                                       std::vector<InstanceID>& outInstanceIDs)
{
    // The range holds the local IDs from 0 to the largest, so it is sized by
    // that ID, not by the count of objects. A local ID the content tool never
    // writes (negative, or beyond the largest a level may use) comes from a
    // damaged object table: it would waste (or exhaust) the instance IDs, so
    // its object takes an ID of the remapper instead.
    const int32_t ceiling = std::min(kLargestLevelLocalID, m_Remapper->GetLargestPreallocatableLocalID());
    int32_t largest = -1;
    for (const int32_t localID : localIDs) {
        if (localID >= 0 && localID <= ceiling)
            largest = std::max(largest, localID);
    }
    // Example: local IDs {1, 5, 9} give largest 9 and a range for 0 to 9, and object 5 gets start
    // + 10. If no ID is valid, or PreallocateIDs fails, every object takes the other path below,
    // with an error.
    const bool ranged = largest >= 0 && m_Remapper->PreallocateIDs(fileIndex, largest);
    bool outsideRange = false;
    for (size_t i = 0; i < localIDs.size(); ++i) {
        const int32_t localID = localIDs[i];
        if (ranged && localID >= 0 && localID <= largest) {
            // IDs step by two from the start of the range.
            outInstanceIDs[i] = m_Remapper->GetPreallocatedStart() + 2 * localID;
            continue;
        }
        VELTO_ERROR("The level file '%s' lists an object under path ID %d, outside the range of a level's objects: "
                    "its object table is damaged",
                    path.c_str(), static_cast<int>(localID));
        outInstanceIDs[i] = m_Remapper->GetOrCreateInstanceID({fileIndex, localID});
        outsideRange = true;
    }
    // Only remapper IDs can already be loaded, so the filter runs only when one of them was used.
    if (outsideRange)
        FilterAlreadyLoadedIDs(outInstanceIDs);
}

void PersistentManager::ReadObjectsForLoadingThread(const InstanceID* instanceIDs, int count)
{
    if (count <= 0 || instanceIDs == nullptr)
        return;
    Mutex::AutoLock lock(m_FileMutex);
    // Copied because the filter zeroes entries in place.
    std::vector<InstanceID> remaining(instanceIDs, instanceIDs + count);
    FilterAlreadyLoadedIDs(remaining);
    for (const InstanceID instanceID : remaining) {
        // Zeroed IDs and IDs already in flight are skipped.
        if (instanceID == 0 || IsThreadLoading(instanceID))
            continue;
        FileLocalID fileLocalID;
        if (!m_Remapper->GetFileLocalID(instanceID, fileLocalID))
            continue;
        SerializedFile* const file = OpenFileForIndex(fileLocalID.fileIndex);
        if (file == nullptr)
            continue;
        ReadObjectForIntegration(*file, fileLocalID.fileIndex, fileLocalID.localID, instanceID, true);
    }
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    m_LoadingSet.clear();
}

Object* PersistentManager::ReadObjectForLoadingThread(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_FileMutex);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        const IntegrationQueue::iterator queued = FindIntegrationRecord(instanceID);
        // An ID in flight returns its queued object, which may still be null or still being read.
        // This is how a reference back to an object under construction resolves.
        if (queued != m_IntegrationQueue.end())
            return queued->object;
    }
    // The main thread may have loaded it since the caller looked.
    if (Object* const registered = FindObjectInRegistryLocked(instanceID))
        return registered;
    FileLocalID fileLocalID;
    if (!m_Remapper->GetFileLocalID(instanceID, fileLocalID))
        return nullptr;
    SerializedFile* const file = OpenFileForIndex(fileLocalID.fileIndex);
    if (file == nullptr)
        return nullptr;
    // An object of the level being read is a scene object, whatever its ID.
    const bool sceneObject = fileLocalID.fileIndex == m_SceneFileIndex;
    // Objects of other files are read as persistent; objects of the level being read are not.
    return ReadObjectForIntegration(*file, fileLocalID.fileIndex, fileLocalID.localID, instanceID, !sceneObject)
        .object;
}

void PersistentManager::AllowIntegrationAndWait()
{
    // Integration is allowed only during this wait. The hand-over event is signalled, then the
    // loop waits on m_IntegrationDrained, checking again at least every 0.1 s, until the main
    // thread has emptied the queue.
    m_AllowIntegration.store(true);
    GetLoadingHandOverEvent().Signal();
    while (HasThreadLoadedObjects())
        m_IntegrationDrained.WaitFor(kIntegrationPollSeconds);
    m_AllowIntegration.store(false);
}

// ---- Main-thread integration ----

bool PersistentManager::RegisterIntegratedObject(Object* object)
{
    // A record whose read produced no object is dropped here.
    if (object == nullptr)
        return false;
    if (AddObjectToRegistryUnlocked(object))
        return true;
    // Another object holds the ID (loaded on the main thread meanwhile): this
    // copy is dropped unregistered.
    VELTO_ERROR("Integrating an object that is already loaded (instance ID %d)", static_cast<int>(object->GetInstanceID()));
    DeleteObjectWithAllocator(object);
    return false;
}

void PersistentManager::ActivateThreadLoadedObjectsTimed(double limitSeconds)
{
    // TryLock keeps the main thread from blocking on a loading thread that holds the mutex; a busy
    // mutex just skips the work of this call.
    if (!m_AllowIntegration.load() || !m_IntegrationMutex.TryLock())
        return;
    const double start = GetPlatformServices().GetElapsedRealTime();
    while (!m_IntegrationQueue.empty()) {
        const IntegrationRecord& first = m_IntegrationQueue.front();
        // Records are integrated strictly in queue order: an unfinished read at the front stops
        // the loop even if later reads are done.
        if (!first.readCompleted) {
            VELTO_ERROR("Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        Object* const object = first.object;
        m_IntegrationQueue.pop_front();
        const bool drained = m_IntegrationQueue.empty();
        bool registered = false;
        {
            ObjectRegistryAutoLock registryLock;
            registered = RegisterIntegratedObject(object);
        }
        // The mutex is released around activation, because activation may load objects that go
        // through ActivateIfThreadLoaded, which takes it again.
        m_IntegrationMutex.Unlock();
        if (registered)
            object->ActivateAfterLoad(kActivateIntegratedFromLoadingThread);
        // The loading thread waits for the drain; the last object is active now.
        if (drained)
            m_IntegrationDrained.Signal();
        // The mutex is retaken for the next record. If integration was turned off or the mutex is
        // busy, the call returns without holding it.
        if (!m_AllowIntegration.load() || !m_IntegrationMutex.TryLock())
            return;
        // The limit is checked after each object, so at least one is integrated per call. Example:
        // a limit of 0.002 s with 0.001 s per object integrates three before elapsed time exceeds
        // it.
        if (GetPlatformServices().GetElapsedRealTime() - start > limitSeconds)
            break;
    }
    m_IntegrationMutex.Unlock();
}

// Integrates the whole queue at once, ignoring the allow flag and any time limit, then activates
// by class group, sorted by ID.
void PersistentManager::ActivateThreadLoadedObjects()
{
    LoadActivationQueue activation;
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        ObjectRegistryAutoLock registryLock;
        activation.Reserve(m_IntegrationQueue.size());
        for (const IntegrationRecord& record : m_IntegrationQueue) {
            // Only objects that were registered are activated; a duplicate or null record is
            // dropped.
            if (RegisterIntegratedObject(record.object))
                activation.Add(*record.object);
        }
        m_IntegrationQueue.clear();
    }
    // Activation may load further objects under the file mutex, so it runs
    // after the integration mutex is released.
    activation.SortAndActivateAll(kActivateIntegratedFromLoadingThread);
    // Signals even when the queue was already empty.
    m_IntegrationDrained.Signal();
}

Object* PersistentManager::ActivateIfThreadLoaded(InstanceID instanceID)
{
    Object* object = nullptr;
    bool drained = false;
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        const IntegrationQueue::iterator queued = FindIntegrationRecord(instanceID);
        if (queued == m_IntegrationQueue.end())
            return nullptr;
        // An unfinished read is left in the queue.
        if (!queued->readCompleted) {
            VELTO_ERROR("Internal thread activation error. Activating object that has not been fully thread loaded.");
            return nullptr;
        }
        object = queued->object;
        // The record is removed before activation, so a load reached from this object's activation
        // does not find it again.
        m_IntegrationQueue.erase(queued);
        drained = m_IntegrationQueue.empty();
        ObjectRegistryAutoLock registryLock;
        if (!RegisterIntegratedObject(object)) {
            // A dropped last record still wakes a waiter on the drain.
            if (drained)
                m_IntegrationDrained.Signal();
            return nullptr;
        }
    }
    object->ActivateAfterLoad(kActivateIntegratedFromLoadingThread);
    if (drained)
        m_IntegrationDrained.Signal();
    return object;
}

bool PersistentManager::HasThreadLoadedObjects()
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    return !m_IntegrationQueue.empty();
}

bool PersistentManager::HasIntegrableObjects()
{
    return m_AllowIntegration.load() && HasThreadLoadedObjects();
}

bool PersistentManager::IsThreadLoading(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    // In flight means either in the current operation's loading set, or queued and not yet
    // integrated.
    return m_LoadingSet.count(instanceID) != 0 || FindIntegrationRecord(instanceID) != m_IntegrationQueue.end();
}

Object* PersistentManager::FindThreadLoadedObject(InstanceID instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    const IntegrationQueue::iterator queued = FindIntegrationRecord(instanceID);
    return queued != m_IntegrationQueue.end() ? queued->object : nullptr;
}

void PersistentManager::ReserveStartupIDRange()
{
    {
        Mutex::AutoLock lock(m_FileMutex);
        // The remapper's highest ID is raised under the file mutex; the runtime counter is lowered
        // afterwards, outside it.
        m_Remapper->RaiseHighestInstanceID(kStartupIDFloor);
    }
    LowerRuntimeInstanceIDCounter();
}

// ---- PathNamePersistentManager ----

int32_t PathNamePersistentManager::PathNameToFileIndex(const std::string& path, bool create)
{
    // Paths are never forgotten, so the index a path was given stays its own.
    if (m_LastPathIndex >= 0 && path == m_LastPath)
        return m_LastPathIndex;
    // The cache compares the path exactly, while the map compares lower-cased keys, so paths that
    // differ only in case share one index.
    const std::string key = ToLowerString(path);
    const auto found = m_PathMap.find(key);
    int32_t index = -1;
    if (found != m_PathMap.end()) {
        index = found->second;
    } else {
        if (!create)
            return -1;
        // m_PathList keeps the path as first given, and its position is the file index.
        // AddFileSlot keeps the per-file tables the same length as this list.
        m_PathList.push_back(path);
        index = static_cast<int32_t>(m_PathList.size() - 1);
        m_PathMap.emplace(key, index);
        AddFileSlot();
    }
    m_LastPath = path;
    m_LastPathIndex = index;
    return index;
}

std::string PathNamePersistentManager::FileIndexToPathName(int32_t fileIndex) const
{
    // An out-of-range index gives an empty path, which OpenFileForIndex treats as no file.
    if (fileIndex < 0 || fileIndex >= static_cast<int32_t>(m_PathList.size()))
        return {};
    return m_PathList[static_cast<size_t>(fileIndex)];
}

} // namespace Velto
