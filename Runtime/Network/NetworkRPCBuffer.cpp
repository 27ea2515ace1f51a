#include "Runtime/Network/NetworkRPCBuffer.h"

#include <algorithm>

namespace Velto {

NetworkRPCBuffer::Room NetworkRPCBuffer::Check(int32_t playerID, uint32_t host, const std::string& name,
                                               size_t payloadBytes) const
{
    if (payloadBytes > m_Limits.bytesPerCall)
        return Room::CallTooLarge;
    if (CountOf(playerID) >= m_Limits.callsPerPlayer)
        return Room::PlayerFull;
    const size_t cost = CostOf(name, payloadBytes);
    if (BytesOf(host) + cost > m_Limits.bytesPerHost)
        return Room::HostFull;
    if (m_Bytes + cost > m_Limits.bytesInAll)
        return Room::BufferFull;
    return Room::Fits;
}

int32_t NetworkRPCBuffer::CountOf(int32_t playerID) const
{
    return static_cast<int32_t>(std::count_if(m_Entries.begin(), m_Entries.end(),
                                              [&](const BufferedRPC& entry) { return entry.playerID == playerID; }));
}

size_t NetworkRPCBuffer::BytesOf(uint32_t host) const
{
    const auto found = m_BytesByHost.find(host);
    return found != m_BytesByHost.end() ? found->second : 0;
}

void NetworkRPCBuffer::Add(BufferedRPC entry)
{
    const size_t cost = CostOf(entry.name, entry.data.size());
    m_BytesByHost[entry.host] += cost;
    m_Bytes += cost;
    m_Entries.push_back(std::move(entry));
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
    for (const BufferedRPC& entry : removed)
        Forget(entry);
    return removed;
}

void NetworkRPCBuffer::Clear()
{
    m_Entries.clear();
    m_BytesByHost.clear();
    m_Bytes = 0;
}

void NetworkRPCBuffer::Forget(const BufferedRPC& entry)
{
    const size_t cost = CostOf(entry.name, entry.data.size());
    m_Bytes -= cost;
    const auto found = m_BytesByHost.find(entry.host);
    found->second -= cost;
    if (found->second == 0)
        m_BytesByHost.erase(found);
}

} // namespace Velto
