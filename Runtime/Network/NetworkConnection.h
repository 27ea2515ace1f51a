#pragma once
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class BitStream;

// One connection of the session: on a server a connected player, reached
// directly or through the relay proxy; on a client its server. It owns the
// connection's state (player ID, player slot, address, group masks, whether
// it is leaving) and sends to its peer, the session's NetworkPeer and relay
// proxy given. The session (NetworkManager) keeps its connections in a
// NetworkPlayerTable. Main thread only.
class NetworkConnection {
public:
    NetworkConnection(int32_t playerID, int32_t slot, const SystemAddress& address, bool proxied = false,
                      uint64_t guid = 0);

    int32_t GetPlayerID() const { return m_PlayerID; }
    // An index into every view's per-player bits.
    int32_t GetSlot() const { return m_Slot; }
    // Where the player's packets come from (behind the proxy when proxied).
    const SystemAddress& GetAddress() const { return m_Address; }
    bool IsProxied() const { return m_Proxied; }
    // The connection's GUID as text.
    const std::string& GetGuid() const { return m_Guid; }
    // Set while the scripts hear that the player leaves: nothing more is relayed to it.
    bool IsDisconnecting() const { return m_Disconnecting; }
    void SetDisconnecting() { m_Disconnecting = true; }
    // The group's bit of the receive or send mask; false for a group outside 0-31.
    bool IsReceivingGroup(int32_t group) const;
    bool IsSendingGroup(int32_t group) const;
    // Sets or clears the group's bit; a group outside 0-31 changes nothing.
    void SetReceivingGroup(int32_t group, bool enabled);
    void SetSendingGroup(int32_t group, bool enabled);

    // Sends bytes: directly, or to proxy behind a relay header (134) when proxied.
    bool Send(NetworkPeer& peer, const SystemAddress& proxy, const uint8_t* data, size_t size,
              PacketReliability reliability) const;
    // Sends an RPC by name, reliable and ordered, stamped with timestamp when
    // given: directly, or through proxy when proxied.
    bool SendRPC(NetworkPeer& peer, const SystemAddress& proxy, const char* name, const BitStream& stream,
                 const uint64_t* timestamp) const;
    // The server's answer to the player's client initialisation (129): the
    // protocol version, the server's and this player's IDs and the view ID
    // batches granted; through proxy when proxied.
    bool SendServerInitialization(NetworkPeer& peer, const SystemAddress& proxy, int32_t protocolVersion,
                                  int32_t serverPlayerID, int32_t batchSize, const std::vector<int32_t>& batches) const;

private:
    int32_t m_PlayerID;
    int32_t m_Slot;
    SystemAddress m_Address;
    uint32_t m_ReceiveGroupMask = ~0u;
    uint32_t m_SendGroupMask = ~0u;
    bool m_Proxied;
    bool m_Disconnecting = false;
    std::string m_Guid;
};

} // namespace Velto
