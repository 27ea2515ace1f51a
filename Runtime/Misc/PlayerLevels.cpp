/*
 * Turns a level, given by name or by build index, into the paths of its level file and its
 * shared-assets file, then queues its load with the preload manager. A level streamed in under a
 * name is checked before the build settings' list, and a name is otherwise turned into an index
 * through the build settings. LoadFirstLevel loads the main data at once by waiting on every
 * pending operation. The other queries read the loaded-level record, the build settings and the
 * preload manager's pending work, and fall back to empty or zero answers when the build settings
 * are absent.
 */
#include "Runtime/Misc/Player.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

constexpr const char* kFirstSharedAssetsPath = "sharedassets0.assets";
constexpr const char* kStreamedLevelPrefix = "BuildPlayer-";
constexpr const char* kStreamedSharedAssetsSuffix = ".sharedAssets";

// Example: index 3 gives "sharedassets3.assets"; index 0 gives the same path as
// kFirstSharedAssetsPath, the main data's shared file.
std::string SharedAssetsPathOfLevel(int32_t levelIndex)
{
    return "sharedassets" + std::to_string(levelIndex) + ".assets";
}

// A null name gives the bare prefix "BuildPlayer-", so a null name and an empty name resolve
// alike.
std::string StreamedLevelPath(const char* levelName)
{
    return std::string(kStreamedLevelPrefix) + (levelName != nullptr ? levelName : "");
}

} // namespace

// False without a persistent manager, so every name is then looked up in the build settings only.
bool HasStreamedLevel(const char* levelName)
{
    PersistentManager* const persistent = GetPersistentManager();
    return persistent != nullptr && persistent->HasStreamedFile(StreamedLevelPath(levelName));
}

// The outputs are cleared first, with the index set to -1, so a caller sees empty paths on
// failure. A streamed level is tried only when levelIndex is -1, so an explicit index always goes
// to the build list. Example: a streamed "Menu" gives "BuildPlayer-Menu" and
// "BuildPlayer-Menu.sharedAssets", and the output index stays -1.
bool ResolveLevelFiles(const char* levelName, int32_t levelIndex, std::string& outLevelPath,
                       std::string& outSharedAssetsPath, int32_t& outLevelIndex)
{
    outLevelPath.clear();
    outSharedAssetsPath.clear();
    outLevelIndex = -1;
    const char* const name = levelName != nullptr ? levelName : "";
    // A level streamed in by name is read from memory, outside the build's list.
    if (levelIndex == -1 && HasStreamedLevel(name)) {
        outLevelPath = StreamedLevelPath(name);
        outSharedAssetsPath = outLevelPath + kStreamedSharedAssetsSuffix;
        return true;
    }
    const BuildSettings* const buildSettings = GetBuildSettings();
    int32_t index = levelIndex;
    if (index == -1)
        index = buildSettings != nullptr ? buildSettings->GetLevelIndexByName(name) : -1;
    // Without build settings the path is empty and the call falls through to the not-in-build
    // error.
    const std::string levelPath = buildSettings != nullptr ? buildSettings->GetLevelFileName(index) : std::string();
    std::string shownName = name;
    if (!levelPath.empty()) {
        const std::string problem = DescribeUnreadableFile(levelPath);
        if (problem.empty()) {
            outLevelPath = levelPath;
            outLevelIndex = index;
            outSharedAssetsPath = SharedAssetsPathOfLevel(index);
            return true;
        }
        // In the build, but its file is gone or unreadable: that is the cause.
        if (shownName.empty())
            shownName = buildSettings->GetLevelName(index);
        VELTO_ERROR("Level '%s' (%d) is in the build settings, but its file '%s' cannot be loaded: %s",
                    shownName.c_str(), static_cast<int>(index), levelPath.c_str(), problem.c_str());
    }
    // Also reached after the unreadable-file error, so that case logs two errors. It prints the
    // index that was passed in, which is -1 for a load by name.
    VELTO_ERROR("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\nTo add a "
                "level to the build settings use the menu File->Build Settings...",
                shownName.c_str(), static_cast<int>(levelIndex));
    return false;
}

// Returns null when resolution fails; the reason has already been logged. Otherwise it returns the
// queued operation.
AsyncOperation* LoadLevelAsync(const char* levelName, int32_t levelIndex, bool additive, bool mustCompleteNextFrame)
{
    std::string levelPath;
    std::string sharedAssetsPath;
    int32_t resolvedIndex = -1;
    if (!ResolveLevelFiles(levelName, levelIndex, levelPath, sharedAssetsPath, resolvedIndex))
        return nullptr;
    return QueueLevelLoadOperation(levelPath, sharedAssetsPath, resolvedIndex,
                                   additive ? kLoadLevelAdditive : kLoadLevelReplacing, mustCompleteNextFrame);
}

// The level record is reset to index 0 before the main data is queued as kLoadLevelMainData.
// Waiting for every preload operation means the first level is fully in place on return, and the
// clock is reset only after that wait.
void LoadFirstLevel()
{
    ResetLevelRecord(0);
    CollectGlobalManagers({});
    PreloadLevelOperation* const operation =
        QueueLevelLoadOperation(kMainDataPath, kFirstSharedAssetsPath, 0, kLoadLevelMainData, true);
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
    if (TimeManager* const timeManager = GetTimeManager())
        timeManager->ResetTime();
}

int32_t GetLoadedLevel()
{
    return GetLoadedLevelRecord().loadedLevelIndex;
}

std::string GetLoadedLevelName()
{
    const BuildSettings* const buildSettings = GetBuildSettings();
    // Empty when there are no build settings.
    return buildSettings != nullptr ? buildSettings->GetLevelName(GetLoadedLevel()) : std::string();
}

int32_t GetLevelCount()
{
    const BuildSettings* const buildSettings = GetBuildSettings();
    return buildSettings != nullptr ? buildSettings->GetLevelCount() : 0;
}

// True while the preload manager has any pending operation.
bool IsLoadingLevel()
{
    return GetPreloadManager().HasPendingOperations();
}

} // namespace Velto
