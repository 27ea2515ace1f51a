#include "Runtime/Serialize/Remapper.h"

#include "Runtime/Utilities/LogAssert.h"

#include <limits>

namespace Velto {

namespace {

constexpr uint64_t kEmptyForwardKey = uint64_t(0x80000000u) << 32;
constexpr uint64_t kDeletedForwardKey = kEmptyForwardKey | 1u;
constexpr InstanceID kEmptyReverseKey = -1;
constexpr InstanceID kDeletedReverseKey = -2;

uint64_t PackFileLocalID(const FileLocalID& fileLocalID)
{
    return (uint64_t(static_cast<uint32_t>(fileLocalID.fileIndex)) << 32) | static_cast<uint32_t>(fileLocalID.localID);
}

// The markers' file index: no file of the persistent manager has it.
bool IsMarkerFileIndex(int32_t fileIndex)
{
    return fileIndex == std::numeric_limits<int32_t>::min();
}

} // namespace

// Objects are read, and refer to each other, mostly in file order, and a
// file's local IDs are mostly small and sequential: the local ID stays the
// low part of the hash, so neighbours in the file are neighbours in the table
// (a load touches the table front to back instead of at random), and each
// file starts at its own scattered offset.
size_t Remapper::FileLocalKeyHash::operator()(uint64_t key) const
{
    const uint64_t fileIndex = key >> 32;
    return static_cast<size_t>((key & 0xffffffffu) + fileIndex * 0x9e3779b97f4a7c15ull);
}

// IDs are handed out two apart: halved, consecutive IDs take consecutive buckets.
size_t Remapper::InstanceIDKeyHash::operator()(InstanceID instanceID) const
{
    return static_cast<size_t>(static_cast<uint32_t>(instanceID) >> 1);
}

Remapper::Remapper()
{
    m_ForwardMap.set_empty_key(kEmptyForwardKey);
    m_ForwardMap.set_deleted_key(kDeletedForwardKey);
    m_ReverseMap.set_empty_key(kEmptyReverseKey);
    m_ReverseMap.set_deleted_key(kDeletedReverseKey);
}

Remapper::~Remapper() = default;

bool Remapper::InPreallocatedRange(const FileLocalID& fileLocalID) const
{
    // Only local IDs inside the reserved range map through it: a larger one
    // would land on IDs handed out after the range.
    if (m_PreallocatedFileIndex == -1 || fileLocalID.fileIndex != m_PreallocatedFileIndex || fileLocalID.localID < 0)
        return false;
    const int64_t id = static_cast<int64_t>(m_PreallocatedStart) + 2 * static_cast<int64_t>(fileLocalID.localID);
    return id <= m_PreallocatedEnd;
}

InstanceID Remapper::GetOrCreateInstanceID(const FileLocalID& fileLocalID)
{
    if (InPreallocatedRange(fileLocalID))
        return m_PreallocatedStart + 2 * fileLocalID.localID;
    if (IsMarkerFileIndex(fileLocalID.fileIndex))
        return 0;
    // Look first: most calls (every reference read) find an existing entry.
    const uint64_t key = PackFileLocalID(fileLocalID);
    const ForwardMap::const_iterator found = m_ForwardMap.find(key);
    if (found != m_ForwardMap.end())
        return found->second;
    // A file can name local IDs high enough for its whole-file read to reserve
    // nearly every ID; past the last even ID there is none left, and the
    // object is answered as none instead of wrapping into negative IDs.
    if (m_HighestInstanceID > std::numeric_limits<InstanceID>::max() - 2) {
        if (!m_ReportedExhaustion)
            VELTO_ERROR("No instance IDs are left for stored objects (file %d, local ID %d is not loaded)",
                        fileLocalID.fileIndex, fileLocalID.localID);
        m_ReportedExhaustion = true;
        return 0;
    }
    m_HighestInstanceID += 2;
    m_ForwardMap.insert({key, m_HighestInstanceID});
    m_ReverseMap.insert({m_HighestInstanceID, fileLocalID});
    return m_HighestInstanceID;
}

bool Remapper::GetFileLocalID(InstanceID instanceID, FileLocalID& outFileLocalID) const
{
    if (m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedStart && instanceID <= m_PreallocatedEnd) {
        outFileLocalID = {m_PreallocatedFileIndex, (instanceID - m_PreallocatedStart) / 2};
        return true;
    }
    const auto found = instanceID > 0 ? m_ReverseMap.find(instanceID) : m_ReverseMap.end();
    if (found == m_ReverseMap.end()) {
        outFileLocalID = {-1, 0};
        return false;
    }
    outFileLocalID = found->second;
    return true;
}

bool Remapper::IsKnown(InstanceID instanceID) const
{
    FileLocalID ignored;
    return GetFileLocalID(instanceID, ignored);
}

void Remapper::Remove(InstanceID instanceID)
{
    if (instanceID <= 0)
        return;
    const auto found = m_ReverseMap.find(instanceID);
    if (found == m_ReverseMap.end())
        return;
    m_ForwardMap.erase(PackFileLocalID(found->second));
    m_ReverseMap.erase(found);
}

void Remapper::ReserveEntries(size_t count)
{
    if (count == 0)
        return;
    m_ForwardMap.resize(m_ForwardMap.size() + count);
    m_ReverseMap.resize(m_ReverseMap.size() + count);
}

int32_t Remapper::GetLargestPreallocatableLocalID() const
{
    // The range runs from highest + 2 to start + 2k, which must stay at or
    // below the largest even ID less 2.
    const int64_t room = static_cast<int64_t>(std::numeric_limits<InstanceID>::max()) - 4 - m_HighestInstanceID;
    return room < 0 ? -1 : static_cast<int32_t>(room / 2);
}

bool Remapper::PreallocateIDs(int32_t fileIndex, int32_t largestLocalID)
{
    if (largestLocalID < 0 || largestLocalID > GetLargestPreallocatableLocalID())
        return false;
    const int64_t start = static_cast<int64_t>(m_HighestInstanceID) + 2;
    const int64_t end = start + 2 * static_cast<int64_t>(largestLocalID);
    m_PreallocatedStart = static_cast<InstanceID>(start);
    m_PreallocatedEnd = static_cast<InstanceID>(end);
    m_HighestInstanceID = m_PreallocatedEnd;
    m_PreallocatedFileIndex = fileIndex;
    return true;
}

void Remapper::ClearPreallocatedIDs()
{
    m_PreallocatedStart = 0;
    m_PreallocatedEnd = 0;
    m_PreallocatedFileIndex = -1;
}

void Remapper::RaiseHighestInstanceID(InstanceID floor)
{
    if (m_HighestInstanceID < floor)
        m_HighestInstanceID = floor;
}

} // namespace Velto
