#include "Runtime/Serialize/Remapper.h"

#include "Runtime/Utilities/LogAssert.h"

#include <iterator>
#include <limits>

namespace Velto {

Remapper::Remapper()
    : m_Pool(kNodeBlockSize, 16384),
      m_ForwardMap(MemoryPoolAdapter<std::pair<const FileLocalID, InstanceID>>(m_Pool)),
      m_ReverseMap(MemoryPoolAdapter<std::pair<const InstanceID, FileLocalID>>(m_Pool)),
      m_LastForward(m_ForwardMap.end())
{
}

Remapper::ForwardMap::iterator Remapper::FindForward(const FileLocalID& fileLocalID)
{
    if (m_LastForward != m_ForwardMap.end()) {
        // The last entry, or the one after it, when the key lies between them.
        if (m_LastForward->first == fileLocalID)
            return m_LastForward;
        if (m_LastForward->first < fileLocalID) {
            const ForwardMap::iterator next = std::next(m_LastForward);
            if (next == m_ForwardMap.end() || !(next->first < fileLocalID))
                return next;
        }
    }
    return m_ForwardMap.lower_bound(fileLocalID);
}

Remapper::~Remapper()
{
    // Nodes go back to the pool before the pool itself goes.
    m_LastForward = m_ForwardMap.end();
    m_ForwardMap.clear();
    m_ReverseMap.clear();
}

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
    // Look first: most calls (every reference read) find an existing entry,
    // and emplace would build a node before it knows.
    const ForwardMap::iterator found = FindForward(fileLocalID);
    if (found != m_ForwardMap.end() && found->first == fileLocalID) {
        m_LastForward = found;
        return found->second;
    }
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
    m_LastForward = m_ForwardMap.emplace_hint(found, fileLocalID, m_HighestInstanceID);
    // New IDs are the largest so far: they go at the end of the reverse map.
    m_ReverseMap.emplace_hint(m_ReverseMap.end(), m_HighestInstanceID, fileLocalID);
    return m_HighestInstanceID;
}

bool Remapper::GetFileLocalID(InstanceID instanceID, FileLocalID& outFileLocalID) const
{
    if (m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedStart && instanceID <= m_PreallocatedEnd) {
        outFileLocalID = {m_PreallocatedFileIndex, (instanceID - m_PreallocatedStart) / 2};
        return true;
    }
    const auto found = m_ReverseMap.find(instanceID);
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
    const auto found = m_ReverseMap.find(instanceID);
    if (found == m_ReverseMap.end())
        return;
    m_LastForward = m_ForwardMap.end();
    m_ForwardMap.erase(found->second);
    m_ReverseMap.erase(found);
}

bool Remapper::PreallocateIDs(int32_t fileIndex, int32_t largestLocalID)
{
    if (largestLocalID < 0)
        return false;
    const int64_t start = static_cast<int64_t>(m_HighestInstanceID) + 2;
    const int64_t end = start + 2 * static_cast<int64_t>(largestLocalID);
    if (end > std::numeric_limits<InstanceID>::max() - 2)
        return false;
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
