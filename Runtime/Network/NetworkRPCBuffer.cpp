/*
 * Holds buffered RPCs in arrival order and keeps their costs summed per sending host, in all, and
 * for senders that have left. Add records a call without testing any bound, so callers run Check
 * first. Every removal passes through RemoveIf, whose Forget call takes each removed entry's cost
 * back out of the sums.
 */
#include "Runtime/Network/NetworkRPCBuffer.h"

#include <algorithm>

namespace Velto {

NetworkRPCBuffer::Room NetworkRPCBuffer::Check(int32_t playerID, uint32_t host, const std::string& name,
                                               size_t payloadBytes) const
{
    // The first bound passed decides the answer: a 70000-byte payload against the default 65536 is
    // CallTooLarge even when the buffer is also full.
    if (payloadBytes > m_Limits.bytesPerCall)
        return Room::CallTooLarge;
    if (CountOf(playerID) >= m_Limits.callsPerPlayer)
        return Room::PlayerFull;
    const size_t cost = CostOf(name, payloadBytes);
    // A call named Jump with 10 payload bytes costs sizeof(BufferedRPC) + 14, counted against its
    // host and against the whole buffer.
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

template<class Predicate>
std::vector<BufferedRPC> NetworkRPCBuffer::RemoveIf(Predicate matches)
{
    std::vector<BufferedRPC> removed;
    std::vector<BufferedRPC> kept;
    for (BufferedRPC& entry : m_Entries)
        (matches(entry) ? removed : kept).push_back(std::move(entry));
    m_Entries.swap(kept);
    for (const BufferedRPC& entry : removed)
        Forget(entry);
    return removed;
}

std::vector<BufferedRPC> NetworkRPCBuffer::Remove(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    return RemoveIf([&](const BufferedRPC& entry) {
        // Groups outside 0..31 never match; group 3 matches only when groupMask has the bit 1u <<
        // 3 set.
        const bool inGroup = entry.group >= 0 && entry.group < 32 && (groupMask & (1u << entry.group)) != 0;
        return inGroup && (viewID.IsUnassigned() || entry.viewID == viewID) &&
               (playerID == -1 || entry.playerID == playerID);
    });
}

void NetworkRPCBuffer::PlayerLeft(int32_t playerID)
{
    for (BufferedRPC& entry : m_Entries) {
        // Skipping entries already marked keeps a repeated call for the same player from counting
        // their bytes twice.
        if (entry.playerID != playerID || entry.senderLeft)
            continue;
        entry.senderLeft = true;
        m_BytesOfPlayersThatLeft += CostOf(entry.name, entry.data.size());
    }
}

std::vector<BufferedRPC> NetworkRPCBuffer::MakeRoom(size_t cost)
{
    size_t room = m_Limits.bytesInAll > m_Bytes ? m_Limits.bytesInAll - m_Bytes : 0;
    // Nothing is removed when the call already fits or when all left players' bytes would not free
    // enough: with 100 bytes of room, a cost of 500 needs at least 400 of them.
    if (room >= cost || room + m_BytesOfPlayersThatLeft < cost)
        return {};
    return RemoveIf([&](const BufferedRPC& entry) {
        // Entries are seen oldest first, so the oldest left players' calls go until room reaches
        // cost, and every later entry is kept.
        if (room >= cost || !entry.senderLeft)
            return false;
        room += CostOf(entry.name, entry.data.size());
        return true;
    });
}

void NetworkRPCBuffer::Clear()
{
    m_Entries.clear();
    m_BytesByHost.clear();
    m_Bytes = 0;
    m_BytesOfPlayersThatLeft = 0;
}

void NetworkRPCBuffer::Forget(const BufferedRPC& entry)
{
    const size_t cost = CostOf(entry.name, entry.data.size());
    m_Bytes -= cost;
    if (entry.senderLeft)
        m_BytesOfPlayersThatLeft -= cost;
    const auto found = m_BytesByHost.find(entry.host);
    found->second -= cost;
    if (found->second == 0)
        m_BytesByHost.erase(found);
}

} // namespace Velto
