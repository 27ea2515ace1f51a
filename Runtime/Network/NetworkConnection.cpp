/*
 * Implements the connection's group masks as 32-bit sets and its send paths. Each send either goes
 * straight to the connection's address or, when proxied, goes to the proxy with a relay header
 * naming that address in front.
 */
#include "Runtime/Network/NetworkConnection.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

namespace {

// Every send from a connection uses channel 0.
constexpr uint8_t kChannel = 0;

bool HasGroupBit(uint32_t mask, int32_t group)
{
    // The range is checked before the shift, because shifting a 32-bit value by 32 or more is
    // undefined. Example: group 3 tests bit value 8.
    return group >= 0 && group < 32 && (mask & (1u << group)) != 0;
}

void SetGroupBit(uint32_t& mask, int32_t group, bool enabled)
{
    // Out-of-range groups are ignored rather than clamped, so the masks keep their old value.
    if (group < 0 || group >= 32)
        return;
    if (enabled)
        mask |= 1u << group;
    else
        mask &= ~(1u << group);
}

} // namespace

NetworkConnection::NetworkConnection(int32_t playerID, int32_t slot, const SystemAddress& address, bool proxied,
                                     uint64_t guid)
    : m_PlayerID(playerID), m_Slot(slot), m_Address(address), m_Proxied(proxied),
      m_Guid(FormatString("%llu", static_cast<unsigned long long>(guid)))
{
}

bool NetworkConnection::IsReceivingGroup(int32_t group) const
{
    return HasGroupBit(m_ReceiveGroupMask, group);
}

bool NetworkConnection::IsSendingGroup(int32_t group) const
{
    return HasGroupBit(m_SendGroupMask, group);
}

void NetworkConnection::SetReceivingGroup(int32_t group, bool enabled)
{
    SetGroupBit(m_ReceiveGroupMask, group, enabled);
}

void NetworkConnection::SetSendingGroup(int32_t group, bool enabled)
{
    SetGroupBit(m_SendGroupMask, group, enabled);
}

bool NetworkConnection::Send(NetworkPeer& peer, const SystemAddress& proxy, const uint8_t* data, size_t size,
                             PacketReliability reliability) const
{
    if (!m_Proxied)
        return peer.Send(data, size, PacketPriority::High, reliability, kChannel, m_Address, false);
    std::vector<uint8_t> bytes;
    // Reserving header plus payload lets both appends proceed without reallocating.
    bytes.reserve(kRelayHeaderSize + size);
    // The header comes first and the caller's bytes follow unchanged, so the proxy can forward the
    // payload to m_Address.
    AppendRelayHeader(kIDProxyRelay, m_Address, bytes);
    bytes.insert(bytes.end(), data, data + size);
    return peer.Send(bytes.data(), bytes.size(), PacketPriority::High, reliability, kChannel, proxy, false);
}

bool NetworkConnection::SendRPC(NetworkPeer& peer, const SystemAddress& proxy, const char* name,
                                const BitStream& stream, const uint64_t* timestamp) const
{
    // Proxied RPCs name both the proxy, to send to, and the player's address, to relay to.
    if (m_Proxied)
        return peer.ProxiedRPC(name, &stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel, proxy,
                               m_Address, timestamp);
    return peer.RPC(name, &stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel, m_Address,
                    false, timestamp);
}

bool NetworkConnection::SendServerInitialization(NetworkPeer& peer, const SystemAddress& proxy,
                                                 int32_t protocolVersion, int32_t serverPlayerID, int32_t batchSize,
                                                 const std::vector<int32_t>& batches) const
{
    BitStream stream;
    stream.WriteUInt8(kIDServerInitialization);
    stream.WriteInt32(protocolVersion);
    stream.WriteInt32(serverPlayerID);
    stream.WriteInt32(m_PlayerID);
    stream.WriteInt32(batchSize);
    // The batch count precedes the batches so the reader knows how many Int32 values follow. The
    // full order is version, server ID, this player's ID, batch size, count, batches.
    stream.WriteInt32(static_cast<int32_t>(batches.size()));
    for (const int32_t batch : batches)
        stream.WriteInt32(batch);
    return Send(peer, proxy, stream.GetData(), stream.GetNumberOfBytesUsed(), PacketReliability::ReliableOrdered);
}

} // namespace Velto
