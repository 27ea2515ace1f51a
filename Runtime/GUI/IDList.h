#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Control IDs of one GUI pass owner (a script behaviour's OnGUI, or the
// in-game windows), handed out from hints so that the same sequence of hints
// gives the same IDs in every pass: a request scans forward from the position
// for its hint and reuses that pair's ID; a hint not found appends a pair with
// a fresh ID from the process-wide counter. A pass starts at position 0.
// Main thread only.
namespace Velto {

struct IDList {
    struct Entry {
        int32_t hint;
        int32_t controlID;
    };

    // Position := 0 (the start of a pass).
    void ResetIdx() { position = 0; }
    // The ID of the first pair with this hint at or after the position (the
    // position moves just past it); a missing hint, or a pair whose ID is 0,
    // gets a new pair at the end with the next ID of the global counter.
    int32_t NextIDFromHintList(int32_t hint);
    // Moves the position to the first pair at or after it holding the ID;
    // unchanged when there is none.
    void SkipToControlID(int32_t controlID);

    uint32_t position = 0;
    std::vector<Entry> entries;
};

// The global GUI state: the control-ID counter (1 at program start, never
// reset) and the in-game windows' ID list with the handle of its managed
// wrapper (made by the script host after the assemblies load).
struct GUIState {
    int32_t nextControlID = 1;
    IDList windowsIDList;
    uint32_t windowsIDListHandle = 0;   // ScriptingGCHandle of the managed IDList
};

GUIState& GetGlobalGUIState();

} // namespace Velto
