#pragma once
#include "Runtime/Utilities/AtomicFileWrite.h"

#include <cstdint>
#include <string>

namespace Velto {

// The library name under which scripts declare the game-services bridge's
// native calls: [DllImport("VeltoGameServices")].
inline constexpr const char* kGameServicesLibraryName = "VeltoGameServices";

// The file of the bundle's Data folder (the base folder) that switches the
// bridge's local mode on: its first word is "local".
inline constexpr const char* kGameServicesSwitchFile = "game-services.txt";

// Where the local mode delivers the banner's change events through the
// native-plugin queue: the method of that name of the scripts of the object
// of that name, with "1" when a banner was loaded and "0" when it went away.
inline constexpr const char* kBannerEventObject = "Ad Banner";
inline constexpr const char* kBannerEventMethod = "OnBannerEvent";

// Registers the 26 native entry points of the game-services bridge (4 of the
// advertising banner, 22 of the leaderboards and achievements service) with
// the script host's native-call lookup. Linux has neither service. Unless the
// local mode is on, every availability and authentication test answers false
// (unavailable), texts and counts are empty, and every other call does
// nothing. In the local mode the service is available and never contacts the
// network: a login completes on the frame after its request, score and
// achievement reports of the logged-in player are kept in a local file
// beside the preferences (the best value of each leaderboard and
// achievement; written whole and atomically, as the preferences are: at once
// after a change, or soon after it with background saves on), the
// leaderboard view is a log line, and the banner's change events travel
// through the native-plugin queue. A scores file that cannot be read, or one
// larger than kLargestPlayerPrefsFile, is moved aside ("<file>.corrupt", or
// the first free "<file>.corrupt.N") and the values start empty.
void RegisterGameServicesBridge();

// The local mode: off until the bridge's first call reads the switch file of
// the bundle's Data folder; SetGameServicesLocalMode sets it instead (tests)
// and forgets the login and the banner.
bool IsGameServicesLocalMode();
void SetGameServicesLocalMode(bool on);

// The local mode's file: the preferences file's path with ".scores" appended.
std::string GetGameServicesScoresPath();

// Writes the scores file now when the values changed since its last write
// (after a background write in progress); a failure is logged and answers
// false. The player calls it at pause, resume and exit.
bool SaveGameServicesScores();

// Background saves of the scores file (off at first; the player turns them
// on for its run): a change is written by a thread of its own half a second
// later instead of at once on the reporting call. Turning them off waits for
// a write in progress.
void SetGameServicesBackgroundSaves(bool on);

// Where the local mode reads the frame number (the time manager's unless
// replaced; tests); null restores it.
using GameServicesFrameSource = int32_t (*)();
void SetGameServicesFrameSource(GameServicesFrameSource source);

// Called once during every write of the scores file (tests).
void SetGameServicesMidWriteHook(SaveWriteHook hook);

} // namespace Velto
