#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/MemoryPoolAdapter.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>

namespace Velto {

// An object's place in the serialized files: the persistent manager's file
// index and the object's local ID (path ID) in that file.
struct FileLocalID {
    int32_t fileIndex = -1;
    int32_t localID = 0;

    auto operator<=>(const FileLocalID&) const = default;
};

// Two-way table between instance IDs and the (file index, local ID) of stored
// objects. Hands out positive even IDs that only grow, so a stored object
// keeps its ID for the life of the process whether or not it is loaded. For a
// whole-file read it can reserve a contiguous range instead of entering every
// object. Owned by the persistent manager and used under its file mutex only.
class Remapper {
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // 0 (no object; logged once) for a new entry when every positive even ID
    // has been handed out.
    InstanceID GetOrCreateInstanceID(const FileLocalID& fileLocalID);
    // False (and (-1, 0)) for an ID that names no stored object.
    bool GetFileLocalID(InstanceID instanceID, FileLocalID& outFileLocalID) const;
    void Remove(InstanceID instanceID);
    bool IsKnown(InstanceID instanceID) const;

    // ---- Preallocated range of one whole-file read ----
    // Local ID k of the file (0 <= k <= largestLocalID) gets range start + 2k
    // without a map entry until the range is cleared; false (nothing
    // reserved) when the range would not fit below the largest instance ID.
    bool PreallocateIDs(int32_t fileIndex, int32_t largestLocalID);
    // Ends the range; its IDs stay used but no longer look up.
    void ClearPreallocatedIDs();
    bool HasPreallocatedIDs() const { return m_PreallocatedFileIndex != -1; }
    InstanceID GetPreallocatedStart() const { return m_PreallocatedStart; }
    InstanceID GetPreallocatedEnd() const { return m_PreallocatedEnd; }

    InstanceID GetHighestInstanceID() const { return m_HighestInstanceID; }
    // New IDs come after at least this floor (start-up reserves 10000 for the
    // global managers).
    void RaiseHighestInstanceID(InstanceID floor);

    size_t GetEntryCount() const { return m_ForwardMap.size(); }

private:
    bool InPreallocatedRange(const FileLocalID& fileLocalID) const;
    using ForwardMap = std::map<FileLocalID, InstanceID, std::less<FileLocalID>,
                                MemoryPoolAdapter<std::pair<const FileLocalID, InstanceID>>>;
    using ReverseMap = std::map<InstanceID, FileLocalID, std::less<InstanceID>,
                                MemoryPoolAdapter<std::pair<const InstanceID, FileLocalID>>>;
    // The forward entry at or after fileLocalID (lower bound). Objects are read
    // and refer to each other mostly in file order, so the entry after the
    // last one found is tried before the tree is searched.
    ForwardMap::iterator FindForward(const FileLocalID& fileLocalID);

    // One node of either map per pool block.
    static constexpr size_t kNodeBlockSize = 48;

    MemoryPool m_Pool;
    ForwardMap m_ForwardMap;
    ReverseMap m_ReverseMap;
    ForwardMap::iterator m_LastForward;   // end() when none
    InstanceID m_HighestInstanceID = 0;
    bool m_ReportedExhaustion = false;
    InstanceID m_PreallocatedStart = 0;
    InstanceID m_PreallocatedEnd = 0;
    int32_t m_PreallocatedFileIndex = -1;
};

} // namespace Velto
