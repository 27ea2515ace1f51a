/*
 * Implements a script-facing bridge for advertising banners, leaderboards and achievements that
 * does anything only in a local mode, switched on by a file in the base folder whose text starts
 * with the word "local". In that mode, banner calls set flags and post plugin messages, and a
 * login completes one frame after it is asked for. The best score of each leaderboard and the best
 * percentage of each achievement are kept in a text file next to the player preferences.
 * LocalServices holds all of this state: reports load the file once, update the maps under its
 * mutex, then hand the write to a BackgroundSaver, which calls WriteScores later in the background
 * or at once. RegisterGameServicesBridge publishes the extern "C" functions to scripts, and the
 * Set functions let callers reset the mode, swap the frame source or hook into a write.
 */
#include "PlatformDependent/LinuxPlayer/GameServicesBridge.h"

#include "PlatformDependent/LinuxPlayer/BackgroundSaver.h"
#include "PlatformDependent/LinuxPlayer/PlayerPrefs.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PluginMessages.h"
#include "Runtime/Mono/NativeEntryPoints.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <cstdio>

namespace Velto {

namespace {

// The scores file: a header line, then one line per leaderboard and
// achievement in name order:
//   score <leaderboard> <best score>
//   achievement <identifier> <best percent>
// Identifiers are single words of printable characters.
constexpr const char* kScoresHeader = "VeltoGameServices 1";

// Declared ahead because the saver member of LocalServices is built with this function's address
// before its body appears below.
bool WriteScores(std::string& outError);

// The one shared state of the bridge, reached through Services(): the mode, the login and banner
// flags, and the two maps of best values with the file they are kept in.
struct LocalServices {
    std::optional<bool> localMode;   // unknown until read
    // A login asked for in frame loginFrame turns into authenticated on the first check made in a
    // later frame; see LoggedIn.
    bool loginRequested = false;
    int32_t loginFrame = 0;
    bool authenticated = false;
    // bannerEvents decides whether creating or destroying a banner posts a message; bannerCreated
    // keeps a repeated destroy silent.
    bool bannerCreated = false;
    bool bannerEvents = false;
    // Set before the file is read, so a missing or bad file is not read again on every report;
    // SetGameServicesLocalMode clears it.
    bool loaded = false;
    // Guards the file's path and the values: a save in the background takes
    // its snapshot under it.
    std::mutex mutex;
    std::string path;   // the scores file, chosen when it is read
    std::map<std::string, int64_t> scores;
    std::map<std::string, double> achievements;
    // Atomic because WriteScores may read it during a background save while the setter runs
    // elsewhere.
    std::atomic<SaveWriteHook> midWriteHook{nullptr};
    // Replaces the time manager's frame count when set.
    GameServicesFrameSource frameSource = nullptr;
    BackgroundSaver saver{&WriteScores};
};

// A function-local static built on first use, so the state exists before any bridge call whatever
// the order of static initialisation.
LocalServices& Services()
{
    static LocalServices services;
    return services;
}

// The frame number used for the login delay: the injected source, else the time manager's count,
// else 0 when there is no time manager.
int32_t CurrentFrame()
{
    if (Services().frameSource != nullptr)
        return Services().frameSource();
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Decides the mode once and caches it. The switch file must be a regular file whose text starts
// with "local" followed by its end or whitespace: "local" and "local\n" turn the mode on, "locale"
// and "Local" do not. Without a base folder the mode is off.
bool Local()
{
    LocalServices& services = Services();
    if (!services.localMode) {
        std::string text;
        const std::string path = AppendPathComponent(GetBaseFolderPath(), kGameServicesSwitchFile);
        services.localMode = !GetBaseFolderPath().empty() && RegularFileExists(path) && ReadFileToString(text, path) &&
                             text.compare(0, 5, "local") == 0 &&
                             (text.size() == 5 || std::isspace(static_cast<unsigned char>(text[5])));
        if (*services.localMode)
            VELTO_LOG("Game services: local mode (scores in '%s')", GetGameServicesScoresPath().c_str());
    }
    return *services.localMode;
}

// Example: with a request made in frame 10, checks in frame 10 return false, and the first check
// in frame 11 or later sets authenticated, which then stays true until the mode is reset.
bool LoggedIn()
{
    LocalServices& services = Services();
    if (!services.authenticated && services.loginRequested && CurrentFrame() > services.loginFrame)
        services.authenticated = true;
    return services.authenticated;
}

// A leaderboard or achievement identifier the file can hold: one word of
// printable characters.
bool ValidIdentifier(const char* identifier)
{
    // A null, empty or longer-than-256-character identifier is refused.
    if (identifier == nullptr || identifier[0] == '\0' || std::strlen(identifier) > 256)
        return false;
    for (const char* c = identifier; *c != '\0'; ++c) {
        // Space, control characters and anything above '~' are refused whatever the signedness of
        // char: a byte of 0x80 or more is negative (so <= ' ') when char is signed and above '~'
        // when it is not. The identifier thus stays one whitespace-free word in the file.
        if (*c <= ' ' || *c > '~')
            return false;
    }
    return true;
}

// Fills the maps from the file's text and returns false at the first bad line: a header other than
// kScoresHeader, a line without exactly three words, an invalid identifier, an unknown kind, or a
// value that does not parse whole. Values stored before the failure stay in the maps; LoadScores
// clears them. A repeated identifier keeps the value of its last line.
bool ParseScores(const std::string& text, LocalServices& services)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kScoresHeader)
        return false;
    while (std::getline(lines, line)) {
        // Blank lines, such as a trailing one, are skipped.
        if (line.empty())
            continue;
        std::istringstream words(line);
        std::string kind;
        std::string identifier;
        std::string value;
        std::string rest;
        if (!(words >> kind >> identifier >> value) || (words >> rest) || !ValidIdentifier(identifier.c_str()))
            return false;
        char* end = nullptr;
        // errno is cleared so that an out-of-range value (ERANGE from strtoll or strtod) fails the
        // line; *end must be the terminator, so "12x" fails as well.
        errno = 0;
        if (kind == "score") {
            const long long score = std::strtoll(value.c_str(), &end, 10);
            if (errno != 0 || *end != '\0')
                return false;
            services.scores[identifier] = score;
        } else if (kind == "achievement") {
            const double percent = std::strtod(value.c_str(), &end);
            if (errno != 0 || *end != '\0')
                return false;
            services.achievements[identifier] = percent;
        } else {
            return false;
        }
    }
    return true;
}

// Reads the file once; an unreadable one, or one too large to be a scores
// file, is moved aside (never overwritten) and the values start empty.
void LoadScores()
{
    LocalServices& services = Services();
    if (services.loaded)
        return;
    services.loaded = true;
    const std::string path = GetGameServicesScoresPath();
    // The path and maps are written under the mutex that WriteScores takes for its snapshot.
    std::lock_guard<std::mutex> lock(services.mutex);
    services.path = path;
    // With no preferences folder nothing is read and the values start empty; later saves then
    // report the missing folder.
    if (path.empty())
        return;
    RemoveStaleSaveFiles(path);
    if (!RegularFileExists(path))
        return;
    const int64_t length = GetFileLength(path);
    std::string text;
    // A file larger than kLargestPlayerPrefsFile is not read at all and is treated like one that
    // does not parse.
    if (length <= kLargestPlayerPrefsFile && ReadFileToString(text, path) && ParseScores(text, services))
        return;
    // A failed parse may have stored some lines; they are dropped so the run starts from empty
    // values, not from part of a file.
    services.scores.clear();
    services.achievements.clear();
    std::string aside;
    if (MoveFileAside(path, aside))
        VELTO_ERROR("Game services: the scores file '%s' could not be read%s; it was moved to '%s'", path.c_str(),
                    length > kLargestPlayerPrefsFile ? " (too large to be a scores file)" : "", aside.c_str());
    else
        VELTO_ERROR("Game services: the scores file '%s' could not be read or moved aside: %s", path.c_str(),
                    std::strerror(errno));
}

// The file's write (BackgroundSaver::WriteFunction): a snapshot of the
// values, written whole over the file.
bool WriteScores(std::string& outError)
{
    LocalServices& services = Services();
    std::string path;
    std::string text = std::string(kScoresHeader) + "\n";
    {
        std::lock_guard<std::mutex> lock(services.mutex);
        path = services.path;
        // std::map iterates in identifier order, which gives the file its name order.
        for (const auto& [board, score] : services.scores)
            text += "score " + board + " " + std::to_string(score) + "\n";
        char percent[64];
        for (const auto& [identifier, value] : services.achievements) {
            // %.17g prints enough digits for strtod to read back the same double, e.g.
            // 33.333333333333336 for 100.0/3.
            std::snprintf(percent, sizeof(percent), "%.17g", value);
            text += "achievement " + identifier + " " + percent + "\n";
        }
    }
    if (path.empty()) {
        outError = "Game services: there is no preferences folder for the scores file";
        return false;
    }
    // A path that exists as something other than a regular file is left untouched, and the save
    // fails.
    if (!IsReplaceableFile(path)) {
        outError = FormatString("Game services: failed to save the scores: '%s' is not a regular file; it is left as "
                                "it is",
                                path.c_str());
        return false;
    }
    // The parent folder is created as needed, for a first save into a folder that does not exist
    // yet.
    MakeDirectoryPath(PathParentDirectory(path));
    RemoveStaleSaveFiles(path);
    // errno is cleared so that the message reports the replace's own failure, not an earlier one.
    errno = 0;
    if (!ReplaceFileAtomically(path, text, services.midWriteHook.load())) {
        outError = FormatString("Game services: failed to save the scores to '%s': %s; the previous scores stay on "
                                "disk",
                                path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The values changed: written soon by the background saves, or at once
// without them.
void ScoresChanged()
{
    BackgroundSaver& saver = Services().saver;
    saver.MarkChanged();
    if (!saver.HasBackgroundSaves())
        saver.SaveNow();
}

// Keeps the value when it is the identifier's first or best, and then saves.
template<typename Value>
void KeepBest(std::map<std::string, Value>& best, const char* identifier, Value value)
{
    // Loads first so that a report is compared with the best value kept on disk, not with an empty
    // map; otherwise the first report of a run could overwrite a higher stored value.
    LoadScores();
    {
        std::lock_guard<std::mutex> lock(Services().mutex);
        // Example: with 500 stored, a report of 300 or 500 returns without a save, and 700
        // replaces it and saves. A new identifier is added with its value.
        auto [entry, added] = best.try_emplace(identifier, value);
        if (!added && entry->second >= value)
            return;
        entry->second = value;
    }
    ScoresChanged();
}

// Sends "1" when a banner is shown and "0" when one is destroyed.
void PostBannerEvent(bool loaded)
{
    PluginSendMessage(kBannerEventObject, kBannerEventMethod, loaded ? "1" : "0");
}

} // namespace

} // namespace Velto

using Velto::Local;
using Velto::LoggedIn;
using Velto::Services;

// The bridge's functions as scripts call them. Booleans cross as 32-bit
// integers (the runtime's default marshalling of bool); a returned text is
// null, which the runtime turns into a null string without freeing anything.
extern "C" {

// ---- Advertising banner ----
static void VeltoBannerCreate(int32_t)
{
    // Outside local mode every banner call does nothing; the argument is ignored.
    if (!Local())
        return;
    Services().bannerCreated = true;
    if (Services().bannerEvents)
        Velto::PostBannerEvent(true);
}
// Only a created banner can be destroyed, so a second destroy posts no "0".
static void VeltoBannerDestroy()
{
    if (!Local() || !Services().bannerCreated)
        return;
    Services().bannerCreated = false;
    if (Services().bannerEvents)
        Velto::PostBannerEvent(false);
}
// Rotation does nothing, even in local mode.
static void VeltoBannerRotate(int32_t) {}
static void VeltoBannerEnableEvents(int32_t enable)
{
    if (!Local())
        return;
    const bool wasEnabled = Services().bannerEvents;
    Services().bannerEvents = enable != 0;
    // Turning events on while a banner exists posts "1" at once, so a script that enables events
    // after creating the banner still hears of it; turning them off posts nothing.
    if (enable != 0 && !wasEnabled && Services().bannerCreated)
        Velto::PostBannerEvent(true);
}

// ---- Leaderboards and achievements ----
static int32_t VeltoGameCenterIsAvailable() { return Local() ? 1 : 0; }
// Only the first request records its frame, so later requests do not push the login back.
static void VeltoGameCenterAuthenticateLocalPlayer()
{
    if (!Local() || Services().loginRequested)
        return;
    Services().loginRequested = true;
    Services().loginFrame = Velto::CurrentFrame();
}
// Availability is the mode itself; being logged in also needs the delayed login to have completed.
static int32_t VeltoGameCenterIsLocalPlayerAuthenticated() { return Local() && LoggedIn() ? 1 : 0; }
// These return null or zero, and the load, show and retrieve calls below do nothing, in either
// mode.
static const char* VeltoGameCenterGetLocalPlayerID() { return nullptr; }
static const char* VeltoGameCenterGetLocalPlayerAlias() { return nullptr; }
static int32_t VeltoGameCenterIsLocalPlayerUnderage() { return 0; }
static void VeltoGameCenterLoadFriends() {}
static void VeltoGameCenterLoadPlayerData(const char*) {}
static void VeltoGameCenterLoadLeaderboardTitles() {}
// A report before login is dropped silently; an invalid identifier is refused with an error.
static void VeltoGameCenterReportScore(int64_t score, const char* leaderboard)
{
    if (!Local() || !LoggedIn())
        return;
    if (!Velto::ValidIdentifier(leaderboard)) {
        VELTO_ERROR("Game services: a score for an invalid leaderboard identifier was refused");
        return;
    }
    Velto::KeepBest(Services().scores, leaderboard, score);
}
// Only logs, with the scope as passed.
static void VeltoGameCenterShowLeaderboard(int32_t timeScope)
{
    if (Local() && LoggedIn())
        VELTO_LOG("Game services: leaderboard view (time scope %d)", timeScope);
}
static void VeltoGameCenterShowLeaderboardWithID(const char*, int32_t) {}
static void VeltoGameCenterRetrieveTopScores(const char*, int32_t, int32_t) {}
static void VeltoGameCenterRetrieveFriendScores(const char*, int32_t, int32_t) {}
static void VeltoGameCenterRetrieveScoresInRange(const char*, int32_t, int32_t, int32_t) {}
static void VeltoGameCenterRetrieveScoresForPlayers(const char*, const char*) {}
static void VeltoGameCenterReportAchievement(const char* identifier, double percent)
{
    if (!Local() || !LoggedIn())
        return;
    // The negated range test also refuses NaN, for which both comparisons are false; 0 and 100 are
    // accepted.
    if (!Velto::ValidIdentifier(identifier) || !(percent >= 0.0 && percent <= 100.0)) {
        VELTO_ERROR("Game services: an achievement report with an invalid identifier or percentage was refused");
        return;
    }
    Velto::KeepBest(Services().achievements, identifier, percent);
}
static void VeltoGameCenterLoadAchievements() {}
// Clears every achievement but leaves the scores.
static void VeltoGameCenterResetAchievements()
{
    if (!Local() || !LoggedIn())
        return;
    Velto::LoadScores();
    {
        std::lock_guard<std::mutex> lock(Services().mutex);
        // With nothing to clear, nothing is saved.
        if (Services().achievements.empty())
            return;
        Services().achievements.clear();
    }
    Velto::ScoresChanged();
}
static void VeltoGameCenterShowAchievements() {}
static void VeltoGameCenterLoadAchievementDescriptions() {}
static void VeltoGameCenterShowCompletionBanner(int32_t) {}

} // extern "C"

namespace Velto {

namespace {

// Pairs a script-visible name with the function's address as void*, the form NativeEntryPoint
// holds.
template <typename Function>
NativeEntryPoint Entry(const char* name, Function* function)
{
    return NativeEntryPoint{name, reinterpret_cast<void*>(function)};
}

} // namespace

void RegisterGameServicesBridge()
{
    // Static storage keeps the table alive past this call; each name is the function's name with a
    // leading underscore.
    static const NativeEntryPoint kEntries[] = {
        Entry("_VeltoBannerCreate", &VeltoBannerCreate),
        Entry("_VeltoBannerDestroy", &VeltoBannerDestroy),
        Entry("_VeltoBannerRotate", &VeltoBannerRotate),
        Entry("_VeltoBannerEnableEvents", &VeltoBannerEnableEvents),
        Entry("_VeltoGameCenterIsAvailable", &VeltoGameCenterIsAvailable),
        Entry("_VeltoGameCenterAuthenticateLocalPlayer", &VeltoGameCenterAuthenticateLocalPlayer),
        Entry("_VeltoGameCenterIsLocalPlayerAuthenticated", &VeltoGameCenterIsLocalPlayerAuthenticated),
        Entry("_VeltoGameCenterGetLocalPlayerID", &VeltoGameCenterGetLocalPlayerID),
        Entry("_VeltoGameCenterGetLocalPlayerAlias", &VeltoGameCenterGetLocalPlayerAlias),
        Entry("_VeltoGameCenterIsLocalPlayerUnderage", &VeltoGameCenterIsLocalPlayerUnderage),
        Entry("_VeltoGameCenterLoadFriends", &VeltoGameCenterLoadFriends),
        Entry("_VeltoGameCenterLoadPlayerData", &VeltoGameCenterLoadPlayerData),
        Entry("_VeltoGameCenterLoadLeaderboardTitles", &VeltoGameCenterLoadLeaderboardTitles),
        Entry("_VeltoGameCenterReportScore", &VeltoGameCenterReportScore),
        Entry("_VeltoGameCenterShowLeaderboard", &VeltoGameCenterShowLeaderboard),
        Entry("_VeltoGameCenterShowLeaderboardWithID", &VeltoGameCenterShowLeaderboardWithID),
        Entry("_VeltoGameCenterRetrieveTopScores", &VeltoGameCenterRetrieveTopScores),
        Entry("_VeltoGameCenterRetrieveFriendScores", &VeltoGameCenterRetrieveFriendScores),
        Entry("_VeltoGameCenterRetrieveScoresInRange", &VeltoGameCenterRetrieveScoresInRange),
        Entry("_VeltoGameCenterRetrieveScoresForPlayers", &VeltoGameCenterRetrieveScoresForPlayers),
        Entry("_VeltoGameCenterReportAchievement", &VeltoGameCenterReportAchievement),
        Entry("_VeltoGameCenterLoadAchievements", &VeltoGameCenterLoadAchievements),
        Entry("_VeltoGameCenterResetAchievements", &VeltoGameCenterResetAchievements),
        Entry("_VeltoGameCenterShowAchievements", &VeltoGameCenterShowAchievements),
        Entry("_VeltoGameCenterLoadAchievementDescriptions", &VeltoGameCenterLoadAchievementDescriptions),
        Entry("_VeltoGameCenterShowCompletionBanner", &VeltoGameCenterShowCompletionBanner),
    };
    // Fails the build when an entry is added or removed without the count being updated.
    static_assert(std::size(kEntries) == 26);
    RegisterNativeEntryPoints(kGameServicesLibraryName, kEntries);
}

bool IsGameServicesLocalMode()
{
    // Reads the switch file on the first call, unless the mode was set.
    return Local();
}

void SetGameServicesLocalMode(bool on)
{
    LocalServices& services = Services();
    // The reset runs through the saver's Forget, and the lock keeps a snapshot in WriteScores from
    // seeing half-cleared values. Setting localMode means the switch file is no longer consulted,
    // and with loaded false and an empty path the next report reads the scores file again.
    services.saver.Forget([&] {
        std::lock_guard<std::mutex> lock(services.mutex);
        services.localMode = on;
        services.loginRequested = false;
        services.authenticated = false;
        services.bannerCreated = false;
        services.bannerEvents = false;
        services.loaded = false;
        services.path.clear();
        services.scores.clear();
        services.achievements.clear();
    });
}

bool SaveGameServicesScores()
{
    return Services().saver.SaveNow();
}

void SetGameServicesBackgroundSaves(bool on)
{
    // With background saves off, ScoresChanged writes every change at once.
    Services().saver.SetBackgroundSaves(on);
}

std::string GetGameServicesScoresPath()
{
    // Example: a preferences path P gives P.scores; no preferences path gives an empty path, which
    // LoadScores and WriteScores treat as having no file.
    const std::string prefs = GetPlayerPrefsPath();
    return prefs.empty() ? std::string() : prefs + ".scores";
}

void SetGameServicesFrameSource(GameServicesFrameSource source)
{
    // Null returns to the time manager's frame count.
    Services().frameSource = source;
}

void SetGameServicesMidWriteHook(SaveWriteHook hook)
{
    Services().midWriteHook.store(hook);
}

} // namespace Velto
