#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <compare>
#include <cstdint>
#include <sparsehash/dense_hash_map>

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
    // The largest local ID a range reserved now could hold; -1 when no ID is left.
    int32_t GetLargestPreallocatableLocalID() const;
    // Ends the range; its IDs stay used but no longer look up.
    void ClearPreallocatedIDs();
    bool HasPreallocatedIDs() const { return m_PreallocatedFileIndex != -1; }
    bool HasPreallocatedID(InstanceID instanceID) const
    {
        return HasPreallocatedIDs() && instanceID >= m_PreallocatedStart && instanceID <= m_PreallocatedEnd;
    }
    InstanceID GetPreallocatedStart() const { return m_PreallocatedStart; }
    InstanceID GetPreallocatedEnd() const { return m_PreallocatedEnd; }

    InstanceID GetHighestInstanceID() const { return m_HighestInstanceID; }
    // New IDs come after at least this floor (start-up reserves 10000 for the
    // global managers).
    void RaiseHighestInstanceID(InstanceID floor);

    size_t GetEntryCount() const { return m_ForwardMap.size(); }
    // Sizes the tables for count more entries at once (a file about to be
    // read), instead of growing them step by step while its objects come in.
    void ReserveEntries(size_t count);

private:
    bool InPreallocatedRange(const FileLocalID& fileLocalID) const;

    // Both tables are open-addressing hash tables: a lookup costs one or two
    // probes of a flat array, and an entry costs no allocation of its own.
    // Neither is ever walked, so their order does not matter.
    struct FileLocalKeyHash {
        size_t operator()(uint64_t key) const;
    };
    struct InstanceIDKeyHash {
        size_t operator()(InstanceID instanceID) const;
    };
    // (file index, local ID) packed in one word; the keys with file index
    // INT32_MIN are the tables' empty and deleted markers, never a real file.
    using ForwardMap = google::dense_hash_map<uint64_t, InstanceID, FileLocalKeyHash>;
    // Only positive IDs are entered; -1 and -2 are the markers.
    using ReverseMap = google::dense_hash_map<InstanceID, FileLocalID, InstanceIDKeyHash>;

    ForwardMap m_ForwardMap;
    ReverseMap m_ReverseMap;
    InstanceID m_HighestInstanceID = 0;
    bool m_ReportedExhaustion = false;
    InstanceID m_PreallocatedStart = 0;
    InstanceID m_PreallocatedEnd = 0;
    int32_t m_PreallocatedFileIndex = -1;
};

} // namespace Velto
