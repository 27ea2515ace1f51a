/*
 * Packs engine version text into one comparable number and holds the build's level list.
 * BuildSettings is serialized in a fixed field order; after loading, ActivateAfterLoad derives the
 * level file names and the packed version. The level lookups by index and by name read those
 * results.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

namespace {

// The digit at the position; 0 past the end and for anything but a digit.
uint32_t DigitAt(std::string_view text, size_t position)
{
    if (position >= text.size() || text[position] < '0' || text[position] > '9')
        return 0;
    return static_cast<uint32_t>(text[position] - '0');
}

// Any other letter gives 0, ranking below 'd'.
uint32_t ReleaseLetterValue(char letter)
{
    switch (letter) {
    case 'a': case 'A': return 0x4000;
    case 'b': case 'B': return 0x6000;
    case 'd': case 'D': return 0x2000;
    case 'f': case 'F': case 'r': case 'R': return 0x8000;
    default: return 0;
    }
}

} // namespace

uint32_t PackVersionString(std::string_view version)
{
    if (version.empty())
        return 0;
    // "3.4.2f2": major 3, minor 4, fix 2, letter 'f', build 2, which packs to 0x03420000 + 0x8000
    // + 0x002 = 0x03428002.
    uint32_t major = DigitAt(version, 0);
    size_t position = 1;
    // A second digit 9 is not taken.
    if (position < version.size() && version[position] >= '0' && version[position] <= '8')
        major = major * 10 + DigitAt(version, position++);
    uint32_t minor = 0;
    uint32_t fix = 0;
    // Minor and fix each read exactly the one character after their dot.
    if (position < version.size() && version[position] == '.') {
        minor = DigitAt(version, position + 1);
        position += 2;
        if (position < version.size() && version[position] == '.') {
            fix = DigitAt(version, position + 1);
            position += 2;
        }
    }
    // A text without a suffix counts as release 'r' build 0, so "3.4.2" and "3.4.2r0" pack alike.
    char letter = 'r';
    uint32_t build = 0;
    if (position < version.size()) {
        letter = version[position++];
        // At most three build characters are read; anything after them is ignored.
        for (int i = 0; i < 3 && position < version.size(); ++i)
            build = build * 10 + DigitAt(version, position++);
    }
    // Each number keeps one decimal digit per nibble in bits 16 to 31. The letter, at most 0x8000,
    // and the build digits, at most 0x999, fill lower bits without overlap, so the additions act
    // as ORs.
    const uint32_t numbers = ((major / 10 % 10) << 28) | ((major % 10) << 24) | ((minor % 10) << 20) |
                             ((fix % 10) << 16);
    const uint32_t buildDigits = ((build / 100 % 10) << 8) | ((build / 10 % 10) << 4) | (build % 10);
    return numbers + ReleaseLetterValue(letter) + buildDigits;
}

VELTO_IMPLEMENT_OBJECT_CLASS(BuildSettings, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(BuildSettings)

BuildSettings::BuildSettings(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_PackedVersion(PackVersionString(m_Version))
{
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(levels, "levels");
    // The order of these calls is the serialized layout, so moving any of them changes what is
    // read.
    for (int i = 0; i < 6; ++i) {
        static const char* const kReservedNames[6] = {"m_Reserved0", "m_Reserved1", "m_Reserved2",
                                                      "m_Reserved3", "m_Reserved4", "m_Reserved5"};
        transfer.Transfer(m_ReservedFlags[i], kReservedNames[i]);
    }
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_ReservedString, "m_ReservedString");
}

void BuildSettings::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // The copy gives the file-name list the same length as levels.
    m_LevelFileNames = levels;
    if (levels.empty()) {
        // A build without levels plays "mainData" as its one unnamed level.
        m_LevelFileNames.assign(1, "mainData");
        // levels becomes one empty entry, so GetLevelCount returns 1 and matches the single file
        // name.
        levels.assign(1, std::string());
    } else {
        // With three levels: "mainData", "level0", "level1".
        m_LevelFileNames[0] = "mainData";
        for (size_t i = 1; i < m_LevelFileNames.size(); ++i)
            m_LevelFileNames[i] = FormatString("level%d", static_cast<int>(i - 1));
    }
    // Repacked because loading may have replaced m_Version.
    m_PackedVersion = PackVersionString(m_Version);
}

std::string BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_LevelFileNames.size())
        return std::string();
    return m_LevelFileNames[static_cast<size_t>(index)];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return std::string();
    return PathWithoutExtension(PathLastComponent(levels[static_cast<size_t>(index)]));
}

int BuildSettings::GetLevelIndexByName(std::string_view name) const
{
    const std::string wanted(name);
    for (int index = 0; index < GetLevelCount(); ++index) {
        // Copying into std::string gives CompareNoCase a null-terminated text, which a string_view
        // need not be.
        if (CompareNoCase(GetLevelName(index).c_str(), wanted.c_str()) == 0)
            return index;
    }
    return -1;
}

BuildSettings* GetBuildSettings()
{
    return DynamicObjectCast<BuildSettings>(GetManagerByIndex(kBuildSettingsSlot));
}

} // namespace Velto
