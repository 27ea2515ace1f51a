#pragma once
#include <cstdint>
#include <string>

namespace Velto {

// Far beyond what the preferences (or the scores kept beside them) take: a
// larger file is not one of them, and reading it whole could take the
// process's memory.
inline constexpr int64_t kLargestPlayerPrefsFile = 16 * 1024 * 1024;

// Small values kept by string key across runs: the game's progress and
// options, the screen size last applied and the chosen quality level. On
// Linux the store is one file per player (named after the executable) in the
// preferences folder (GetPreferencesFolderPath), read on first use and written
// whole by SavePlayerPrefs and, with background saves on, soon after every
// change. The file may hold integers, floating-point numbers and texts; the
// engine writes integers only, and an integer read treats a value of any
// other kind as absent. A file too large to be a preferences file (over
// 16 MB) is not read: the store starts empty, as with a file it cannot read,
// and the next save moves the file aside ("<file>.corrupt") before it writes
// a new one. Main thread only.
class PlayerPrefs {
public:
    // Stores the integer under the key; always true.
    static bool SetInt(const std::string& key, int value);
    // The integer under the key; defaultValue when there is none or the value
    // is not an integer.
    static int GetInt(const std::string& key, int defaultValue = 0);
    // True when any value is stored under the key.
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
};

// Writes the store to its file now (nothing when unchanged since the last
// save), after a background save in progress. The file is replaced
// atomically, so a crash during the write leaves the previous values in
// place. A failure is logged and answers false; a path (or the target of a
// symbolic link) that is not a regular file, such as a device node or a FIFO,
// is never written or replaced.
bool SavePlayerPrefs();

// Background saves (off at first; the player turns them on for its run): a
// thread writes the file as SavePlayerPrefs does, half a second after a
// change, so that a killed or crashed player keeps what changed until then.
// A failure there is logged once, not again at every change, until a save
// succeeds. Turning them off waits for a save in progress.
void SetPlayerPrefsBackgroundSaves(bool on);

// The file of the store. SetPlayerPrefsPath replaces it (null returns to the
// default in the preferences folder) and forgets the values read so far, so
// that the next call reads the new file; unsaved changes are lost (after a
// background save in progress).
std::string GetPlayerPrefsPath();
void SetPlayerPrefsPath(const char* path);

// Called once during every save, when half of the file's bytes are written
// and before anything is made durable, on the thread that saves; tests use it
// to stop the process in the middle of a save. Null removes it.
using PlayerPrefsWriteHook = void (*)();
void SetPlayerPrefsMidWriteHook(PlayerPrefsWriteHook hook);

// While on, every change of the store prints one console line, in the order
// of the changes: "PlayerPrefs: SetInt \"<key>\" <value>" and
// "PlayerPrefs: DeleteKey \"<key>\"": the order of the changes, which the
// file (kept in key order) does not show. For tests of the scripts' writes.
void SetPlayerPrefsTrace(bool on);

} // namespace Velto
