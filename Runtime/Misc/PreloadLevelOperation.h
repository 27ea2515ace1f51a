#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Misc/PreloadManager.h"

#include <string>
#include <vector>

namespace Velto {

// How a level load changes the scene.
enum LevelLoadMode : int32_t {
    kLoadLevelReplacing = 0,   // destroys the previous scene (except what is kept)
    kLoadLevelAdditive = 1,    // adds to the current scene
    kLoadLevelMainData = 2,    // the first level, from "mainData"
};

// Loads a level: the loading thread reads the assets listed by its
// shared-assets file's PreloadData, then that whole file, then the level
// file's objects (its level managers first); the main thread then switches
// or extends the scene. Without a level path it only reads and integrates
// the assets. Progress: 0 queued, 0.9 read, 1 integrated.
class PreloadLevelOperation final : public PreloadManagerOperation {
public:
    PreloadLevelOperation(const std::string& levelPath, const std::string& sharedAssetsPath, int32_t levelIndex,
                          LevelLoadMode loadMode, bool mustCompleteNextFrame);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool GetMustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    int32_t GetLevelIndex() const { return m_LevelIndex; }
    LevelLoadMode GetLoadMode() const { return m_LoadMode; }
    // Valid once the loading thread has read the level (progress 0.9).
    const std::vector<InstanceID>& GetManagerIDs() const { return m_ManagerIDs; }
    const std::vector<InstanceID>& GetLoadedIDs() const { return m_LoadedIDs; }

private:
    ~PreloadLevelOperation() override = default;

    // Reads the PreloadData of the shared-assets file into the preload list.
    void ReadPreloadList();
    // The local IDs of the level file to read, level managers first; sets
    // the number of managers among them.
    std::vector<int32_t> ListLevelObjects(int& outManagerCount) const;

    std::vector<InstanceID> m_PreloadList;
    int32_t m_LevelIndex = -1;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    LevelLoadMode m_LoadMode = kLoadLevelReplacing;
    bool m_MustCompleteNextFrame = false;
    std::vector<InstanceID> m_ManagerIDs;
    std::vector<InstanceID> m_LoadedIDs;
};

// The local IDs a level read takes from a level file whose loadable objects
// have these local IDs and stored classes, in the order read: the leading
// level managers (of an additive level only its lightmap settings; global
// managers skipped), then every object from the first object that is no
// manager on. outManagerCount: how many of them are level managers.
void ListLevelObjectsToRead(const std::vector<int32_t>& localIDs, const std::vector<ClassID>& classIDs,
                            LevelLoadMode loadMode, std::vector<int32_t>& outLocalIDs, int& outManagerCount);

// Queues a level load on the preload manager and returns it; the caller owns
// one reference (AsyncOperation::Release).
PreloadLevelOperation* QueueLevelLoadOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                               int32_t levelIndex, LevelLoadMode loadMode,
                                               bool mustCompleteNextFrame);

} // namespace Velto
