#pragma once
#include <string>

namespace Velto {

// Small values kept by string key across runs: the game's progress and
// options, the screen size last applied and the chosen quality level. On
// Linux the store is one file per player (named after the executable) in the
// preferences folder (GetPreferencesFolderPath), read on first use and written
// whole by SavePlayerPrefs. The file may hold integers, floating-point numbers
// and texts; the engine writes integers only, and an integer read treats a
// value of any other kind as absent. Main thread only.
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
// save). The file is replaced atomically, so a crash during the write leaves
// the previous values in place. A failure is logged and answers false; a
// path (or the target of a symbolic link) that is not a regular file, such as
// a device node or a FIFO, is never written or replaced.
bool SavePlayerPrefs();

// The file of the store. SetPlayerPrefsPath replaces it (null returns to the
// default in the preferences folder) and forgets the values read so far, so
// that the next call reads the new file; unsaved changes are lost.
std::string GetPlayerPrefsPath();
void SetPlayerPrefsPath(const char* path);

// Called once during every save, when half of the file's bytes are written
// and before anything is made durable; tests use it to stop the process in
// the middle of a save. Null removes it.
using PlayerPrefsWriteHook = void (*)();
void SetPlayerPrefsMidWriteHook(PlayerPrefsWriteHook hook);

// While on, every change of the store prints one console line, in the order
// of the changes: "PlayerPrefs: SetInt \"<key>\" <value>" and
// "PlayerPrefs: DeleteKey \"<key>\"": the order of the changes, which the
// file (kept in key order) does not show. For tests of the scripts' writes.
void SetPlayerPrefsTrace(bool on);

} // namespace Velto
