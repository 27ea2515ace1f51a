/*
 * Performs a level load for the preload manager: Perform runs on the loading thread, and
 * IntegrateMainThread runs on the main thread after the hand-over. Perform reads the PreloadData
 * asset list and those assets, then the whole shared-assets file, then the level objects chosen by
 * ListLevelObjectsToRead. It keeps every loaded instance ID and the leading manager IDs.
 * IntegrateMainThread hands those IDs to the integration call of the load mode and finishes the
 * operation.
 */
#include "Runtime/Misc/PreloadLevelOperation.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>

namespace Velto {

namespace {

// Perform stops at 0.9 when a level must still be integrated; only the completing step sets 1.0.
constexpr float kProgressRead = 0.9f;
constexpr float kProgressDone = 1.0f;
// The local ID of a shared-assets file's PreloadData.
constexpr int32_t kPreloadDataLocalID = 1;

} // namespace

PreloadLevelOperation::PreloadLevelOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                             int32_t levelIndex, LevelLoadMode loadMode, bool mustCompleteNextFrame)
    : m_LevelIndex(levelIndex),
      m_LevelPath(levelPath),
      m_SharedAssetsPath(sharedAssetsPath),
      m_LoadMode(loadMode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

void PreloadLevelOperation::ReadPreloadList()
{
    PersistentManager& manager = *GetPersistentManager();
    // The PreloadData is found by its fixed local ID. An object already in the registry is used,
    // otherwise it is read on this thread. A null object or one of another class leaves the
    // preload list empty.
    const InstanceID preloadID = manager.InstanceIDForPathAndLocalID(m_SharedAssetsPath, kPreloadDataLocalID);
    Object* object = FindObjectInRegistryLocked(preloadID);
    if (object == nullptr)
        object = manager.ReadObjectForLoadingThread(preloadID);
    // Read here, before the main thread can integrate it: its list is plain data.
    if (const PreloadData* const preload = DynamicObjectCast<PreloadData>(object)) {
        m_PreloadList.reserve(preload->m_Assets.size());
        for (const PPtr<Object>& asset : preload->m_Assets)
            m_PreloadList.push_back(asset.GetInstanceID());
    }
}

std::vector<int32_t> PreloadLevelOperation::ListLevelObjects(int& outManagerCount) const
{
    // The persistent manager is locked only while the file's object list and classes are copied. A
    // missing level file leaves both lists empty, which yields no objects and a manager count of
    // zero.
    outManagerCount = 0;
    std::vector<int32_t> localIDs;
    std::vector<ClassID> classIDs;
    PersistentManager& manager = *GetPersistentManager();
    manager.Lock();
    if (const SerializedFile* const file = manager.GetSerializedFile(m_LevelPath)) {
        file->ListLoadableObjects(localIDs);
        classIDs.reserve(localIDs.size());
        for (const int32_t localID : localIDs)
            classIDs.push_back(file->GetClassIDOfPathID(localID));
    }
    manager.Unlock();
    std::vector<int32_t> levelObjects;
    ListLevelObjectsToRead(localIDs, classIDs, m_LoadMode, levelObjects, outManagerCount);
    return levelObjects;
}

void PreloadLevelOperation::Perform()
{
    PersistentManager* const manager = GetPersistentManager();
    if (manager == nullptr) {
        // Nothing can be read; the main thread still completes the operation.
        SetProgress(kProgressRead);
        if (m_LevelPath.empty()) {
            SetProgress(kProgressDone);
            SetDone();
        }
        return;
    }
    if (!m_SharedAssetsPath.empty())
        ReadPreloadList();
    // This read runs even with an empty preload list (no shared-assets path or no PreloadData),
    // passing a count of zero.
    manager->ReadObjectsForLoadingThread(m_PreloadList.data(), static_cast<int>(m_PreloadList.size()));

    // Without a level path the operation ends here on the loading thread, matching
    // HasIntegrateMainThread answering false.
    if (m_LevelPath.empty()) {
        manager->AllowIntegrationAndWait();
        SetProgress(kProgressDone);
        SetDone();
        return;
    }

    if (!m_SharedAssetsPath.empty()) {
        std::vector<InstanceID> sharedIDs;
        manager->ReadFileObjectsForLoadingThread(m_SharedAssetsPath, nullptr, sharedIDs, false);
    }
    manager->AllowIntegrationAndWait();

    int managerCount = 0;
    const std::vector<int32_t> levelObjects = ListLevelObjects(managerCount);
    // When the level yields no objects nothing is read, and both ID lists end empty.
    m_LoadedIDs.clear();
    if (!levelObjects.empty())
        manager->ReadFileObjectsForLoadingThread(m_LevelPath, &levelObjects, m_LoadedIDs, true);
    // The managers are read first, so they are the leading loaded IDs. The count is clamped to
    // what was loaded, e.g. 3 managers but 2 loaded IDs gives 2.
    m_ManagerIDs.assign(m_LoadedIDs.begin(),
                        m_LoadedIDs.begin() + std::min<std::ptrdiff_t>(managerCount, std::ssize(m_LoadedIDs)));
    SetProgress(kProgressRead);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    // Pending textures are uploaded before the integration of any mode runs.
    UploadPendingTextures();
    switch (m_LoadMode) {
    case kLoadLevelReplacing:
        LoadLevelOnMainThreadForPlayer(m_LevelIndex, m_LevelPath, m_ManagerIDs);
        break;
    // Additive loads activate thread-loaded objects first and integrate every loaded ID, not only
    // the managers.
    case kLoadLevelAdditive:
        if (PersistentManager* const manager = GetPersistentManager())
            manager->ActivateThreadLoadedObjects();
        IntegrateAdditiveLevel(m_LevelPath, m_LoadedIDs);
        break;
    case kLoadLevelMainData:
        IntegrateMainDataLevel(m_LevelPath, m_ManagerIDs);
        break;
    }
    SetProgress(kProgressDone);
    SetDone();
}

void ListLevelObjectsToRead(const std::vector<int32_t>& localIDs, const std::vector<ClassID>& classIDs,
                            LevelLoadMode loadMode, std::vector<int32_t>& outLocalIDs, int& outManagerCount)
{
    outLocalIDs.clear();
    outManagerCount = 0;
    // Lists of different sizes are cut to the shorter one. Example: classes global manager, level
    // manager, lightmap settings, other, level manager stop the loop at i = 3. Replacing gives IDs
    // at positions 1, 2, 3, 4 with count 2. Additive gives 2, 3, 4 with count 1, and the late
    // manager stays in the tail.
    const size_t count = std::min(localIDs.size(), classIDs.size());
    size_t i = 0;
    // The leading managers: level managers are taken (of an additive level
    // only its lightmaps), global managers skipped; the first other object
    // ends them.
    for (; i < count; ++i) {
        const ClassID classID = classIDs[i];
        if (IsDerivedFromClassID(classID, ClassIDs::LevelGameManager)) {
            if (loadMode != kLoadLevelAdditive || classID == ClassIDs::LightmapSettings) {
                outLocalIDs.push_back(localIDs[i]);
                ++outManagerCount;
            }
        } else if (!IsDerivedFromClassID(classID, ClassIDs::GlobalGameManager)) {
            break;
        }
    }
    // Everything from the first non-manager on is kept in file order. When every object is a
    // manager, i equals count and nothing is added.
    outLocalIDs.insert(outLocalIDs.end(), localIDs.begin() + static_cast<std::ptrdiff_t>(i),
                       localIDs.begin() + static_cast<std::ptrdiff_t>(count));
}

PreloadLevelOperation* QueueLevelLoadOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                               int32_t levelIndex, LevelLoadMode loadMode, bool mustCompleteNextFrame)
{
    // AddToQueue retains its own reference, so the returned pointer stays the caller's.
    PreloadLevelOperation* const operation =
        new PreloadLevelOperation(levelPath, sharedAssetsPath, levelIndex, loadMode, mustCompleteNextFrame);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

} // namespace Velto
