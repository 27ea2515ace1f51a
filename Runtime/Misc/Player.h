#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <string>

namespace Velto {

class AsyncOperation;

// The level file of the first level, which also holds the global managers.
inline constexpr const char* kMainDataPath = "mainData";

// The files of a level, by index, or by name when the index is -1: "mainData"
// or "level<index - 1>", and "sharedassets<index>.assets". False (logged, the
// paths empty and the index -1) for a level that is not in the build settings
// or whose file does not exist.
bool ResolveLevelFiles(const char* levelName, int32_t levelIndex, std::string& outLevelPath,
                       std::string& outSharedAssetsPath, int32_t& outLevelIndex);

// Starts loading a level on the loading thread (by name when the index is
// -1): added to the scene or replacing it, integrated in the next pass when it
// must complete by then. The caller owns one reference of the operation; null
// when the level cannot be resolved.
AsyncOperation* LoadLevelAsync(const char* levelName, int32_t levelIndex, bool additive, bool mustCompleteNextFrame);

// Loads level 0 from "mainData" before the first frame, synchronously through
// the preload manager: the loaded-level record is reset to level 0, every
// manager slot filled, the level read and integrated, and the game clock reset.
void LoadFirstLevel();

// The index of the last level loaded without adding (0 after start-up).
int32_t GetLoadedLevel();
// The build-settings name of that level; empty without build settings.
std::string GetLoadedLevelName();
// The number of levels in the build settings (0 without them).
int32_t GetLevelCount();
// True while the preload manager has work queued, performed or waiting.
bool IsLoadingLevel();

} // namespace Velto
