#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadEvent.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/MemoryPoolAdapter.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Velto {

class Object;
class Remapper;
class SerializedFile;
struct FileIdentifier;

// The one gate between instance IDs and the serialized files on disk or in
// memory. A positive instance ID that is not in the object registry is turned
// into (file index, local ID) by the remapper, its file is opened on first
// use and the object is created from its stored class and read. Also converts
// object references between a file's (file ID, path ID) numbering and
// instance IDs while a file is read, maps virtual path names to real files and
// closes files no longer needed.
//
// Locks, always taken in this order: the file mutex (file table, maps,
// remapper, active-file stack and every read), the integration mutex (objects
// read by the loading thread), the object-registry lock; the streamed-file
// set's mutex is taken last and alone. Two main-thread paths take the registry
// lock before the file mutex: the unused-asset collection, which runs only
// while the loading thread is parked on the preload manager's integration
// semaphore, and the final teardown, after the loading thread has stopped.
//
// The loading thread reads objects without registering them: each one waits
// in the integration queue until the main thread enters it into the object
// registry and activates it (time-sliced, all at once, or on demand).
class PersistentManager {
public:
    // cacheBlocksPerFile: 16 KB blocks each open file keeps cached.
    explicit PersistentManager(int32_t cacheBlocksPerFile);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // ---- File indices and paths ----
    virtual int32_t FileIdentifierToFileIndex(const FileIdentifier& identifier, bool create);
    // -1 for a path without an index when create is false.
    virtual int32_t PathNameToFileIndex(const std::string& path, bool create) = 0;
    virtual std::string FileIndexToPathName(int32_t fileIndex) const = 0;
    // The path name with type 0.
    virtual FileIdentifier FileIndexToFileIdentifier(int32_t fileIndex) const;

    // Maps a virtual path (compared without regard to case) to a real one; the
    // first mapping of a path stays. An empty real path removes the mapping.
    void SetPathRemap(const std::string& virtualPath, const std::string& realPath);
    // The real path of a remapped path, else the path made absolute.
    std::string RemapToAbsolutePath(const std::string& path) const;

    // The open file of the index, opening it on first use; null when it
    // cannot be opened. A file that exists but is refused (damaged, another
    // version) is reported once and stays refused for the run; a missing file
    // is looked for again at the next use. The caller holds the file mutex.
    SerializedFile* OpenFileForIndex(int32_t fileIndex);
    // The open file of a path (index created when absent); no lock taken.
    SerializedFile* GetSerializedFile(const std::string& path);
    bool IsFileLoaded(const std::string& path);
    // A file that arrived as memory blocks (a web stream); it stays open
    // until CloseStreamedFile.
    bool OpenStreamedFile(const std::string& path, uint8_t* const* blocks, uint32_t byteOffset, uint32_t totalSize);
    bool HasStreamedFile(const std::string& path);
    void CloseStreamedFile(const std::string& path);
    // Closes every open file not supplied from memory; they reopen on next use.
    void CloseUnusedSerializedFiles();

    // ---- Objects and IDs ----
    InstanceID InstanceIDForPathAndLocalID(const std::string& path, int32_t localID);
    // Empty when the ID names no stored object.
    std::string InstanceIDToPathName(InstanceID instanceID);
    // The path and local ID of a stored object; false when it names none.
    bool InstanceIDToPathAndLocalID(InstanceID instanceID, std::string& outPath, int32_t& outLocalID);
    Object* LoadObjectOnMainThread(InstanceID instanceID);
    // The same for an ID the main thread has just looked up in the registry
    // without finding it (only the main thread registers file objects).
    Object* LoadUnregisteredObjectOnMainThread(InstanceID instanceID);
    bool RereadObjectFromFile(Object& object);
    // Modes: kDetachForShutdown (0) forgets the file; 1 and 2 also mark the
    // object deleted in its open file.
    void DetachObjectFromFile(InstanceID instanceID, int mode);
    bool IsObjectAvailable(InstanceID instanceID);
    // -1 when the file cannot be opened or does not hold the object.
    ClassID GetClassIDOfLocalObject(const std::string& path, int32_t localID);

    // Reference conversions in the numbering of the file being read (the top
    // of the active-file stack); they run inside a read that holds the file mutex.
    InstanceID SerializedReferenceToInstanceID(int32_t fileID, int32_t pathID);
    SerializedReference InstanceIDToSerializedReference(InstanceID instanceID);

    // ---- Loading thread ----
    // These take the file mutex for their whole run. Objects they read are
    // created with their instance IDs but not registered; they wait in the
    // integration queue.
    //
    // Reads the objects of a file: the local IDs given, or (null) every
    // loadable object of the file. outInstanceIDs gets one ID per local ID (0
    // for an object already queued or registered). With preallocation (a
    // level's read) the objects are scene objects, not persistent: they take
    // a fresh contiguous ID range, and after the read none of their IDs names
    // the file any more. 0 on success, 1 when the file cannot be opened
    // (nothing queued).
    int ReadFileObjectsForLoadingThread(const std::string& path, const std::vector<int32_t>* localIDs,
                                        std::vector<InstanceID>& outInstanceIDs, bool preallocate);
    // Reads the stored objects of the IDs that are neither queued nor registered.
    void ReadObjectsForLoadingThread(const InstanceID* instanceIDs, int count);
    // The object of an ID that a loading-thread read refers to: the queued one
    // (possibly still being read), else read now; null when it cannot be.
    Object* ReadObjectForLoadingThread(InstanceID instanceID);
    // Lets the main thread's timed integration drain the queue (waking a
    // main thread that waits for loading progress) and returns once it is
    // empty: the main thread's drain wakes it, a 0.1 s bound re-tests. Holds
    // no lock while it waits.
    void AllowIntegrationAndWait();

    // ---- Main-thread integration ----
    // Integrates completed objects in queue order for about limitSeconds (at
    // least one when the first is complete); only while the loading thread
    // allows it, and never waiting for the integration mutex.
    void ActivateThreadLoadedObjectsTimed(double limitSeconds);
    // Registers every queued object, then activates them by class group.
    void ActivateThreadLoadedObjects();
    // Takes a completed queued object out of the queue and activates it; null
    // when it is not queued (or not complete, logged).
    Object* ActivateIfThreadLoaded(InstanceID instanceID);
    bool HasThreadLoadedObjects();
    // Thread-loaded objects wait and the loading thread lets them be integrated.
    bool HasIntegrableObjects();
    // Queued, or read in the current loading-thread operation.
    bool IsThreadLoading(InstanceID instanceID);
    // The queued object, or null.
    Object* FindThreadLoadedObject(InstanceID instanceID);

    // ---- Locking and start-up ----
    void Lock() { m_FileMutex.Lock(); }
    void Unlock() { m_FileMutex.Unlock(); }
    Mutex& GetFileMutex() { return m_FileMutex; }
    // Level and asset IDs start above 10000 (and runtime IDs below -10000)
    // whatever the global managers used.
    void ReserveStartupIDRange();
    // The remapper; the caller holds the file mutex.
    Remapper& GetRemapper() { return *m_Remapper; }

protected:
    // A new file-table slot with empty maps; derived classes call it for every new index.
    void AddFileSlot();

private:
    using FileIDMap = std::vector<std::pair<int32_t, int32_t>>;   // sorted by first

    // One object the loading thread read (or is reading). Fields are written
    // under the integration mutex.
    struct IntegrationRecord {
        InstanceID instanceID = 0;
        Object* object = nullptr;    // null while not created, or when the read failed
        bool readCompleted = false;  // set once AfterDataRead has run
    };
    using IntegrationQueue = std::list<IntegrationRecord, MemoryPoolAdapter<IntegrationRecord>>;

    // Reads one object of an open file for the loading thread: queues its
    // record, creates and reads the object, runs AfterDataRead and completes
    // the record. The caller holds the file mutex.
    IntegrationRecord& ReadObjectForIntegration(SerializedFile& file, int32_t fileIndex, int32_t localID,
                                                InstanceID instanceID, bool persistent);
    // Sets to 0 the IDs already queued or registered.
    void FilterAlreadyLoadedIDs(std::vector<InstanceID>& instanceIDs);
    // The queued record of an ID; the caller holds the integration mutex.
    IntegrationQueue::iterator FindIntegrationRecord(InstanceID instanceID);
    // Enters a removed record's object into the registry; the caller holds
    // the registry lock. False for null, and for an object whose ID another
    // object took meanwhile (logged; the copy is freed).
    static bool RegisterIntegratedObject(Object* object);

    // Records the global index of every external of an opened file.
    void RecordFileReferences(int32_t fileIndex);
    void ForgetFileReferences(int32_t fileIndex);
    int32_t CurrentFileIndex() const { return m_ActiveFiles.empty() ? -1 : m_ActiveFiles.back(); }
    // Reads the object of (file, local ID) into object (creating it when null).
    void ReadObject(int32_t fileIndex, int32_t localID, InstanceID instanceID, Object*& object);
    // Gives the objects of a level's read their IDs: from a fresh range, or
    // (a local ID no range should hold, reported) from the remapper; 0 for
    // one already queued or registered.
    void AssignSceneIDs(const std::string& path, int32_t fileIndex, const std::vector<int32_t>& localIDs,
                        std::vector<InstanceID>& outInstanceIDs);

    std::vector<std::unique_ptr<SerializedFile>> m_Files;
    std::vector<bool> m_RefusedFiles;   // by file index: opening it failed once
    std::vector<FileIDMap> m_GlobalToLocal;
    std::vector<FileIDMap> m_LocalToGlobal;
    std::unique_ptr<Remapper> m_Remapper;
    // Installed as the object model's persistent object services while this lives.
    class ObjectServices;
    std::unique_ptr<ObjectServices> m_ObjectServices;
    std::vector<std::pair<std::string, std::string>> m_PathRemap;   // sorted by lower-cased virtual path
    int32_t m_CacheBlocksPerFile;
    std::deque<int32_t> m_ActiveFiles;
    int32_t m_SceneFileIndex = -1;   // the file a level's read is reading as scene objects, else -1
    std::set<std::string> m_StreamedFiles;
    Mutex m_FileMutex;
    Mutex m_IntegrationMutex;
    Mutex m_StreamedFilesMutex;
    // One integration-queue node per block.
    MemoryPool m_IntegrationPool;
    IntegrationQueue m_IntegrationQueue;
    std::set<InstanceID> m_LoadingSet;
    // Raised while the loading thread waits for the queue to drain.
    std::atomic<bool> m_AllowIntegration{false};
    // Signalled by the main thread when it empties the integration queue.
    ThreadEvent m_IntegrationDrained;
};

// The persistent manager of the player: file indices come from path names,
// compared without regard to case; a path keeps the letter case it was first given in.
class PathNamePersistentManager final : public PersistentManager {
public:
    explicit PathNamePersistentManager(int32_t cacheBlocksPerFile) : PersistentManager(cacheBlocksPerFile) {}

    int32_t PathNameToFileIndex(const std::string& path, bool create) override;
    std::string FileIndexToPathName(int32_t fileIndex) const override;

private:
    std::map<std::string, int32_t> m_PathMap;   // lower-cased path -> index
    std::vector<std::string> m_PathList;
    // The path last looked up as given, and its index (-1: none yet): a
    // file's objects are looked up one after another under the same path.
    std::string m_LastPath;
    int32_t m_LastPathIndex = -1;
};

// The single persistent manager; null before start-up creates it and after it is destroyed.
PersistentManager* GetPersistentManager();

// Wakes the main thread's synchronous wait for loading: signalled by the
// loading side whenever it hands the main thread something to do (objects to
// integrate, an operation to integrate or finished). One per process, since
// there is one main thread and one loading thread.
ThreadEvent& GetLoadingHandOverEvent();

// The path of the built-in resources file, opened with the built-in options.
inline constexpr const char* kBuiltinResourcesPath = "library/velto default resources";

} // namespace Velto
