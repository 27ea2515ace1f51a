#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velto {

// The levels in the build and the version of the engine that wrote the data.
// Read from "mainData" before the graphics context exists.
class BuildSettings : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    BuildSettings(AllocatorLabel label, ObjectCreationMode mode);

    // Derives the level file names and the packed version.
    void ActivateAfterLoad(int loadMode) override;

    int GetLevelCount() const { return static_cast<int>(levels.size()); }
    // "mainData" for level 0, "level<index - 1>" after it; empty outside the list.
    std::string GetLevelFileName(int index) const;
    // The last path component of the level's entry without its extension;
    // empty outside the list.
    std::string GetLevelName(int index) const;
    // The first level whose name equals the name ignoring case; -1 when none.
    int GetLevelIndexByName(std::string_view name) const;
    uint32_t GetPackedVersion() const { return m_PackedVersion; }

    std::vector<std::string> levels;   // scene paths in level order
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    std::string m_Version = "1.6.0";

protected:
    ~BuildSettings() override = default;

private:
    bool m_ReservedFlags[6] = {};     // read and ignored
    std::string m_ReservedString;     // read and ignored
    std::vector<std::string> m_LevelFileNames;
    uint32_t m_PackedVersion;
};

// The manager of slot 11, or null.
BuildSettings* GetBuildSettings();

// Packs a version text such as "3.4.2f2" (major, minor and fix numbers
// separated by dots, a release letter, a build number) into one comparable
// number: one nibble per digit, the letter as d < a < b < f = r. Characters
// that should be digits but are not count as 0; an empty text gives 0.
uint32_t PackVersionString(std::string_view version);

} // namespace Velto
