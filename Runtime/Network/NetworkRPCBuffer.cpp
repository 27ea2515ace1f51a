#include "Runtime/Network/NetworkRPCBuffer.h"

#include <algorithm>

namespace Velto {

int32_t NetworkRPCBuffer::CountOf(int32_t playerID) const
{
    return static_cast<int32_t>(std::count_if(m_Entries.begin(), m_Entries.end(),
                                              [&](const BufferedRPC& entry) { return entry.playerID == playerID; }));
}

std::vector<BufferedRPC> NetworkRPCBuffer::Remove(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    const auto matches = [&](const BufferedRPC& entry) {
        const bool inGroup = entry.group >= 0 && entry.group < 32 && (groupMask & (1u << entry.group)) != 0;
        return inGroup && (viewID.IsUnassigned() || entry.viewID == viewID) &&
               (playerID == -1 || entry.playerID == playerID);
    };
    std::vector<BufferedRPC> removed;
    std::vector<BufferedRPC> kept;
    for (BufferedRPC& entry : m_Entries)
        (matches(entry) ? removed : kept).push_back(std::move(entry));
    m_Entries.swap(kept);
    return removed;
}

} // namespace Velto
