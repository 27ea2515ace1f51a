#include "PlatformDependent/LinuxPlayer/GameServicesBridge.h"

#include "Runtime/Mono/NativeEntryPoints.h"

#include <cstdint>

// The bridge's functions as scripts call them. Booleans cross as 32-bit
// integers (the runtime's default marshalling of bool); a returned text is
// null, which the runtime turns into a null string without freeing anything.
extern "C" {

// ---- Advertising banner ----
static void VeltoBannerCreate(int32_t) {}
static void VeltoBannerDestroy() {}
static void VeltoBannerRotate(int32_t) {}
static void VeltoBannerEnableEvents(int32_t) {}

// ---- Leaderboards and achievements ----
static int32_t VeltoGameCenterIsAvailable() { return 0; }
static void VeltoGameCenterAuthenticateLocalPlayer() {}
static int32_t VeltoGameCenterIsLocalPlayerAuthenticated() { return 0; }
static const char* VeltoGameCenterGetLocalPlayerID() { return nullptr; }
static const char* VeltoGameCenterGetLocalPlayerAlias() { return nullptr; }
static int32_t VeltoGameCenterIsLocalPlayerUnderage() { return 0; }
static void VeltoGameCenterLoadFriends() {}
static void VeltoGameCenterLoadPlayerData(const char*) {}
static void VeltoGameCenterLoadLeaderboardTitles() {}
static void VeltoGameCenterReportScore(int64_t, const char*) {}
static void VeltoGameCenterShowLeaderboard(int32_t) {}
static void VeltoGameCenterShowLeaderboardWithID(const char*, int32_t) {}
static void VeltoGameCenterRetrieveTopScores(const char*, int32_t, int32_t) {}
static void VeltoGameCenterRetrieveFriendScores(const char*, int32_t, int32_t) {}
static void VeltoGameCenterRetrieveScoresInRange(const char*, int32_t, int32_t, int32_t) {}
static void VeltoGameCenterRetrieveScoresForPlayers(const char*, const char*) {}
static void VeltoGameCenterReportAchievement(const char*, double) {}
static void VeltoGameCenterLoadAchievements() {}
static void VeltoGameCenterResetAchievements() {}
static void VeltoGameCenterShowAchievements() {}
static void VeltoGameCenterLoadAchievementDescriptions() {}
static void VeltoGameCenterShowCompletionBanner(int32_t) {}

} // extern "C"

namespace Velto {

namespace {

template <typename Function>
NativeEntryPoint Entry(const char* name, Function* function)
{
    return NativeEntryPoint{name, reinterpret_cast<void*>(function)};
}

} // namespace

void RegisterGameServicesBridge()
{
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
    static_assert(std::size(kEntries) == 26);
    RegisterNativeEntryPoints(kGameServicesLibraryName, kEntries);
}

} // namespace Velto
