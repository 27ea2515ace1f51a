// The network manager's connections and players: what a connection's
// events do (accepted, incoming, ended), the initialisation a client sends
// once connected (131) and the server's answer with its player ID and view ID
// batches (129), the messages the relay proxy relays from its clients, and
// the session's connections (NetworkConnection, kept in NetworkPlayerTable).
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

namespace {

// The channel the client initialisation is sent on.
constexpr uint8_t kChannel = 0;

} // namespace

// ---- Connections ----

void NetworkManager::OnConnectionAccepted(const NetworkPacket& packet)
{
    // Recorded with the limiter before the services can claim the connection, so every accepted
    // connection is known to it, the services' own included.
    m_BadMessages.Connected(packet.sender);
    // True when the connection belongs to a service; such a connection gets no client
    // initialisation.
    if (m_Services.OnConnectionAccepted(packet))
        return;
    SendClientInitialization(packet.sender);
}

void NetworkManager::SendClientInitialization(const SystemAddress& server)
{
    m_Stream.Reset();
    SystemAddress target = server;
    // Proxied, the request goes to the proxy and names the server in m_ServerAddress, with the
    // password and the NAT flag. m_ServerAddress keeps the server until the 129 reply turns it
    // into the proxy's address.
    if (m_Services.GetUseProxy()) {
        ProxyClientInitialization message;
        message.server = m_ServerAddress;
        message.hasPassword = !m_Password.empty();
        message.password = m_Password;
        message.useNat = m_Services.GetUseNat();
        WriteProxyClientInitialization(m_Stream, message);
        target = m_Services.GetProxyAddress();
        LogInfo(0, "Sending init req. to %s, relayed through proxy", AddressToString(m_ServerAddress).c_str());
    } else {
        // Direct, only the identifier 131 and the protocol version go out. The connected peer
        // becomes the server.
        m_Stream.WriteUInt8(kIDClientInitialization);
        m_Stream.WriteInt32(kProtocolVersion);
        m_ServerAddress = server;
    }
    // A failed send is only logged: the connection stays open and m_Connecting stays set.
    if (!m_Peer->Send(m_Stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel, target, false))
        VELTO_ERROR("Failed to send client init to server.");
    LogInfo(0, "Connected to %s\n", AddressToString(server).c_str());
}

void NetworkManager::OnNewIncomingConnection(const NetworkPacket& packet)
{
    m_BadMessages.Connected(packet.sender);
    if (m_Services.OnIncomingConnection(packet.sender))
        return;
    if (IsServer()) {
        LogInfo(0, "New connection established (%s)", AddressToString(packet.sender).c_str());
        return;
    }
    // Neither a service nor a server takes incoming connections, so it is closed before the error
    // is logged.
    m_Peer->CloseConnection(packet.sender, true);
    LogError(0, "New incoming connection but not a server.");
}

void NetworkManager::OnConnectionEnded(uint8_t identifier, const NetworkPacket& packet)
{
    // Services first: an ended facilitator or proxy connection ends no player or server.
    if (m_Services.OnConnectionEnded(identifier, packet))
        return;
    if (IsServer()) {
        LogInfo(0, "A client has disconnected from this server. Player ID %d, IP %s", GetPlayerID(packet.sender),
                AddressToString(packet.sender).c_str());
        OnPlayerDisconnected(packet.sender);
        return;
    }
    VELTO_LOG("The server has disconnected from the client. Most likely the server has shut down.");
    OnServerDisconnected(identifier);
}

void NetworkManager::OnServerDisconnected(uint8_t identifier)
{
    // The peer type and the table are reset only after the scripts' message, so its handlers still
    // see the client state and the server's record.
    m_Connecting = false;
    SendNetworkMessageToAll(kOnDisconnectedFromServer, identifier);
    m_PeerType = kNetworkPeerNone;
    m_Players.Clear();
}

void NetworkManager::OnPlayerDisconnected(const SystemAddress& address)
{
    NetworkConnection* record = FindPlayerByAddress(address);
    // A connection that ended before its client initialisation made a
    // player of it: a connection line, like the others at debug level 1.
    if (record == nullptr) {
        LogInfo(0, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Marked before the scripts hear of it, so their handlers can tell the player is leaving.
    record->SetDisconnecting();
    const int32_t playerID = record->GetPlayerID();
    SendNetworkMessageToAll(kOnPlayerDisconnected, playerID);
    // The scripts may have changed the table: the record is found again.
    m_Players.Remove(playerID);
    // The player's buffered calls are only marked as left; they go first when the whole buffer is
    // full.
    m_RPCBuffer.PlayerLeft(playerID);
}

void NetworkManager::EndConnection(const SystemAddress& address, const char* reason)
{
    VELTO_ERROR("Closing the connection to %s: %s", AddressToString(address).c_str(), reason);
    m_Peer->CloseConnection(address, true);
}

// Message 131, on the server: a connected client asks for its player ID. A
// proxied client's comes relayed: relay is its address behind the proxy, and
// the proxy's version precedes the message's own fields.
void NetworkManager::OnClientInitialization(const NetworkPacket& packet, size_t offset, const SystemAddress& relay)
{
    // The direct path passes an unassigned relay with host 0. Proxied, the client is the relayed
    // address, not the proxy that sent the packet.
    const bool proxied = relay.host != 0;
    const SystemAddress client = proxied ? relay : packet.sender;
    const std::string sender = AddressToString(client);
    if (!IsServer()) {
        LogBadMessage(0, "Ignored a client initialisation from %s: this peer is not a server", sender.c_str());
        return;
    }
    // A second 131 from an existing player would make a duplicate record, so it is refused.
    if (FindPlayerByAddress(client) != nullptr) {
        LogBadMessage(0, "Ignored a second client initialisation from %s: it is already player %d", sender.c_str(),
                      GetPlayerID(client));
        return;
    }
    m_Stream = BitStream(packet.data.data() + offset, packet.data.size() - offset, true);
    int32_t version = 0;
    // Skips the identifier byte. Proxied, it reads the proxy's version into version; the protocol
    // version read next overwrites it.
    if (!m_Stream.IgnoreBits(8) || (proxied && !m_Stream.ReadInt32(version))) {
        LogBadMessage(0, "Ignored a relayed client initialisation from %s: it is truncated", sender.c_str());
        return;
    }
    if (proxied)
        LogFull(0, "Proxy version %d", version);
    // Only a direct client's connection is closed. For a proxied one, packet.sender is the proxy
    // itself, and services are never disconnected.
    if (!m_Stream.ReadInt32(version) || version != kProtocolVersion) {
        if (proxied)
            LogBadMessage(0, "Ignored a relayed client initialisation from %s: it does not carry network protocol "
                             "version 1",
                          sender.c_str());
        else
            EndConnection(packet.sender, "its client initialisation does not carry network protocol version 1");
        return;
    }
    // A proxied client whose password the services reject gets no player record.
    if (proxied && !m_Services.HasProxiedClientPassword(relay, m_Stream))
        return;
    // IDs count up from m_LastPlayerID and are not reused while it grows. With it at 0, the first
    // client is player 1, the server being 0.
    const int32_t playerID = ++m_LastPlayerID;
    LogFull(0, "Network protocol version %d connected", version);

    // The slot comes before the record is added; AllocatePlayerSlot puts every view in scope of
    // it.
    const NetworkConnection connection(playerID, AllocatePlayerSlot(), client, proxied, packet.guid);
    if (proxied)
        LogInfo(0, "Registering new proxied client %s", sender.c_str());
    m_Players.Add(connection);

    // The player stays in the table even when the reply fails to send.
    if (SendServerInitialization(connection))
        LogInfo(0, "Sent initalization to player %d", playerID);
    else
        VELTO_ERROR("Failed to send initialization message to new client");
    // Looked up again to get the table's own record rather than the local copy. Buffered calls
    // follow the 129 reply, and only then do the scripts hear of the player.
    if (const NetworkConnection* player = FindPlayer(playerID))
        SendBufferedRPCs(*player);
    SendNetworkMessageToAll(kOnPlayerConnected, playerID);
}

// The 129 reply with the view ID batches granted to the new player.
bool NetworkManager::SendServerInitialization(const NetworkConnection& connection)
{
    const int32_t playerID = connection.GetPlayerID();
    const int32_t batchSize = m_Allocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with size 30 gives 99/30+1 = 4 batches (120
    // IDs), and with size 50 gives 2. batchSize must be positive.
    const int32_t wanted = (m_MinimumAvailableViewIDs - 1) / batchSize + 1;
    std::vector<int32_t> batches;
    for (int32_t i = 0; i < wanted; ++i) {
        const int32_t batch = m_Allocator.AllocateBatch(playerID);
        // Once the allocator runs out, the player gets fewer batches than wanted.
        if (batch < 0)
            break;   // logged by the allocator
        batches.push_back(batch);
    }
    LogFull(0, "Allocated %d batches of size %d for player %d", static_cast<int32_t>(batches.size()), batchSize,
            playerID);
    // m_PlayerID goes out as the server's player ID: 0 on a server.
    return connection.SendServerInitialization(*m_Peer, m_Services.GetProxyAddress(), kProtocolVersion, m_PlayerID,
                                               batchSize, batches);
}

// Message 129, on a client: the server's answer to 131.
void NetworkManager::OnServerInitializationReply(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    // Only a client mid-connect, not yet typed, accepts 129, and only from the address
    // ConnectToServer targeted.
    if (IsServer() || !m_Connecting || m_PeerType != kNetworkPeerNone || !(packet.sender == m_ConnectTarget)) {
        LogBadMessage(0, "Ignored a server initialisation from %s: this peer is not connecting to it", sender.c_str());
        return;
    }
    m_Stream = BitStream(packet.data.data(), packet.data.size(), true);
    int32_t protocol = 0;
    int32_t serverPlayerID = 0;
    int32_t ownPlayerID = 0;
    int32_t batchSize = 0;
    int32_t batchCount = 0;
    // Field order: identifier byte, protocol, server player ID, own player ID, batch size, batch
    // count, then count unsigned batches.
    if (!m_Stream.IgnoreBits(8) || !m_Stream.ReadInt32(protocol) || !m_Stream.ReadInt32(serverPlayerID) ||
        !m_Stream.ReadInt32(ownPlayerID) || !m_Stream.ReadInt32(batchSize) || !m_Stream.ReadInt32(batchCount)) {
        EndConnection(packet.sender, "its server initialisation is truncated");
        return;
    }
    // The count is bounded (16) before the vector is sized from it. A positive size is needed to
    // configure the allocator.
    if (batchSize <= 0 || batchCount < 0 || batchCount > kMaxInitialBatches) {
        EndConnection(packet.sender,
                      FormatString("its server initialisation grants %d view ID batches of size %d", batchCount,
                                   batchSize)
                          .c_str());
        return;
    }
    std::vector<uint32_t> batches(static_cast<size_t>(batchCount));
    // A scratch allocator checks every batch first, so a bad reply ends the connection with
    // m_Allocator and the session untouched.
    NetworkViewIDAllocator check;
    check.Configure(batchSize, m_MinimumAvailableViewIDs, serverPlayerID, ownPlayerID);
    for (uint32_t& batch : batches) {
        if (!m_Stream.ReadUInt32(batch)) {
            EndConnection(packet.sender, "its server initialisation is truncated");
            return;
        }
        if (!check.IsBatchWritable(batch)) {
            EndConnection(packet.sender,
                          FormatString("view ID batch %u of size %d passes the largest view ID", batch, batchSize)
                              .c_str());
            return;
        }
    }

    m_Allocator.Configure(batchSize, m_MinimumAvailableViewIDs, serverPlayerID, ownPlayerID);
    for (const uint32_t batch : batches)
        m_Allocator.FeedAvailableBatch(batch);
    // The server becomes this client's only record, in slot 0.
    m_Players.Add(NetworkConnection(serverPlayerID, 0, packet.sender));
    m_PlayerID = ownPlayerID;
    m_PeerType = kNetworkPeerClient;
    // A client starts sending in every group.
    m_SendGroupMask = ~0u;
    m_Connecting = false;
    // With the proxy in use, later sends to the server go to the proxy.
    if (m_Services.GetUseProxy())
        m_ServerAddress = m_Services.GetProxyAddress();
    // Sent last, so the scripts see the finished client state.
    SendNetworkMessageToAll(kOnConnectedToServer);
    LogInfo(0, "Set player ID to %d", ownPlayerID);
}

// A client's message the relay proxy relayed: its initialisation, or a
// proxied player's RPC, disconnection or state.
void NetworkManager::HandleRelayedMessage(const NetworkPacket& packet, const SystemAddress& client,
                                          uint8_t identifier)
{
    const uint8_t* data = packet.data.data();
    const size_t size = packet.data.size();
    const std::string clientText = AddressToString(client);
    const NetworkConnection* player = FindPlayerByAddress(client);
    const bool proxiedPlayer = player != nullptr && player->IsProxied();
    // Checked before the player test, since an initialising client is not a player yet.
    if (identifier == kIDClientInitialization) {
        if (player != nullptr) {
            LogBadMessage(0, "Ignored a relayed client initialisation for %s: it is already player %d",
                          clientText.c_str(), player->GetPlayerID());
            return;
        }
        // The initialisation's fields start after the relay header.
        OnClientInitialization(packet, kRelayHeaderSize, client);
        return;
    }
    const bool known = identifier == kIDRPC || identifier == kIDDisconnectionNotification ||
                       identifier == kIDStateUpdate || identifier == kIDStateInitial;
    if (!known) {
        LogBadMessage(0, "Unhandled relayed message %d from %s", identifier, clientText.c_str());
        return;
    }
    // Only a player registered as proxied may send through the proxy. A direct player's address
    // inside a relay is refused.
    if (!proxiedPlayer) {
        LogBadMessage(0, "Ignored relayed message %d for %s: it is not a proxied player", identifier,
                      clientText.c_str());
        return;
    }
    switch (identifier) {
    case kIDRPC: {
        std::string error;
        // The RPC payload follows the relay header and runs as the client's, not the proxy's.
        if (!m_Peer->HandleRPCPacket(data + kRelayHeaderSize, size - kRelayHeaderSize, client, error))
            LogBadMessage(0, "Error receiving proxy RPC: %s", error.c_str());
        return;
    }
    case kIDDisconnectionNotification:
        LogInfo(0, "A proxied client has disconnected from this server. Player ID %d, IP %s", player->GetPlayerID(),
                clientText.c_str());
        OnPlayerDisconnected(client);
        return;
    // Reached only for state updates 127 and 128; the identifier checks above leave nothing else.
    default:
        LogFull(0, "State update from client %s, through proxy", clientText.c_str());
        OnStateUpdate(data + kRelayHeaderSize, size - kRelayHeaderSize, client);
        return;
    }
}

// ---- Players ----

int32_t NetworkManager::GetPlayerID(const SystemAddress& address) const
{
    return m_Players.GetPlayerID(address);
}

NetworkConnection* NetworkManager::FindPlayer(int32_t playerID)
{
    return m_Players.Find(playerID);
}

NetworkConnection* NetworkManager::FindPlayerByAddress(const SystemAddress& address)
{
    return m_Players.FindByAddress(address);
}

bool NetworkManager::IsReceivingGroup(const SystemAddress& address, int32_t group) const
{
    return m_Players.IsReceivingGroup(address, group);
}

bool NetworkManager::IsFromPlayer(const SystemAddress& address, const char* what)
{
    // On a client every message is taken as its server's.
    if (!IsServer() || GetPlayerID(address) >= 0)
        return true;
    LogBadMessage(0, "Ignored %s from %s: it is not a connected player", what, AddressToString(address).c_str());
    return false;
}

bool NetworkManager::IsSendingGroup(const SystemAddress& address, int32_t group) const
{
    // An unknown address sends in no group.
    if (const NetworkConnection* record = m_Players.FindByAddress(address))
        return record->IsSendingGroup(group);
    LogInfo(0, "NetworkPlayer instance not found for address %s, probably not connected",
            AddressToString(address).c_str());
    return false;
}

int32_t NetworkManager::AllocatePlayerSlot()
{
    // A reused slot's initial states go out again; every view is in scope of a new player.
    const NetworkPlayerTable::Slot slot = m_Players.AllocateSlot();
    for (NetworkView* view : m_Views.GetAll()) {
        // An appended slot was never used. A reused one may still mark the last player's initial
        // states as sent.
        if (!slot.appended)
            view->SetInitialStateSent(slot.index, false);
        view->SetScope(slot.index, true);
    }
    return slot.index;
}

bool NetworkManager::SendToPlayer(const NetworkConnection& player, const uint8_t* data, size_t size,
                                  PacketReliability reliability)
{
    // A proxied player's bytes go through this proxy address.
    return player.Send(*m_Peer, m_Services.GetProxyAddress(), data, size, reliability);
}

SystemAddress NetworkManager::GetOwnAddress() const
{
    return m_Peer->GetOwnAddress();
}

uint16_t NetworkManager::GetPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetOwnAddress().port : 0;
}

} // namespace Velto
