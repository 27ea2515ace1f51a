#include "Runtime/Serialize/Remapper.h"

#include <limits>

namespace Velto {

Remapper::Remapper()
    : m_Pool(kNodeBlockSize, 16384),
      m_ForwardMap(MemoryPoolAdapter<std::pair<const FileLocalID, InstanceID>>(m_Pool)),
      m_ReverseMap(MemoryPoolAdapter<std::pair<const InstanceID, FileLocalID>>(m_Pool))
{
}

Remapper::~Remapper()
{
    // Nodes go back to the pool before the pool itself goes.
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
    const auto [entry, inserted] = m_ForwardMap.emplace(fileLocalID, 0);
    if (!inserted)
        return entry->second;
    m_HighestInstanceID += 2;
    entry->second = m_HighestInstanceID;
    m_ReverseMap.emplace(m_HighestInstanceID, fileLocalID);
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
