/*
 * Hands out stable control IDs by replaying a pass's hints against a per-owner list, falling back
 * to the process-wide counter in the lazily built global state.
 */
#include "Runtime/GUI/IDList.h"

namespace Velto {

GUIState& GetGlobalGUIState()
{
    // Built on the first call and kept for the whole process, so the counter is never reset.
    static GUIState state;
    return state;
}

int32_t IDList::NextIDFromHintList(int32_t hint)
{
    for (size_t index = position; index < entries.size(); ++index) {
        if (entries[index].hint != hint)
            continue;
        position = static_cast<uint32_t>(index + 1);
        if (entries[index].controlID != 0)
            return entries[index].controlID;
        // A matched pair whose ID is 0 is not reused; fall through and append a fresh pair.
        break;
    }
    GUIState& state = GetGlobalGUIState();
    // Post-increment: starting from 1, the first ID handed out is 1.
    const int32_t id = state.nextControlID++;
    entries.push_back(Entry{hint, id});
    // The new pair is last, so later requests in this pass scan only past it.
    position = static_cast<uint32_t>(entries.size());
    return id;
}

void IDList::SkipToControlID(int32_t controlID)
{
    for (size_t index = position; index < entries.size(); ++index) {
        if (entries[index].controlID == controlID) {
            position = static_cast<uint32_t>(index);
            return;
        }
    }
}

} // namespace Velto
