// The network manager's remote procedure calls: script RPCs with their relay
// and buffer (the network instantiate and destroy are in
// NetworkManagerInstantiate.cpp). Everything that arrives is checked against
// the sender's rights before it runs, is relayed or is kept: a client may only
// buffer calls for what its own view ID batches name. Relayed calls reach the
// other players with the server as their sender, so a relayed sender proves
// no authority.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <set>

namespace Velto {

namespace {

// The channel on which a client sends the remove-RPCs command to its server.
constexpr uint8_t kChannel = 0;
constexpr int32_t kBufferedBit = NetworkManager::kBufferedRPCModeBit;

// Every RPC name the script host has announced, for managers made later.
std::set<std::string>& KnownRPCNames()
{
    // A function-local static is built on first use, so it cannot run into static initialisation
    // order problems. It outlives every manager, and RegisterInternalRPCs replays it into each new
    // one.
    static std::set<std::string> names;
    return names;
}

// Appends the reader's unread bits to the writer.
void CopyUnreadBits(BitStream& reader, BitStream& writer)
{
    // Bits are copied in chunks of at most 32, most significant bit first, so the writer receives
    // the same bit sequence even when it is not byte aligned. For example, 45 unread bits go
    // across as 32 and then 13.
    while (reader.GetNumberOfUnreadBits() > 0) {
        const uint32_t count = std::min<uint32_t>(reader.GetNumberOfUnreadBits(), 32);
        uint64_t bits = 0;
        reader.ReadBitsMsbFirst(bits, count);
        writer.WriteBitsMsbFirst(bits, count);
    }
}

} // namespace

void RegisterRemoteProcedureName(const char* name)
{
    // Null or empty names are ignored. The name is always remembered. If a manager exists now, the
    // name is also registered with its peer at once; managers made later pick it up in
    // RegisterInternalRPCs.
    if (name == nullptr || name[0] == '\0')
        return;
    KnownRPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManager())
        manager->RegisterRPC(name);
}

// ---- Registration ----

void NetworkManager::RegisterInternalRPCs()
{
    // The two internal RPCs get their own handlers first. Every known script name then goes to
    // OnScriptRPC, where RegisterRPC skips names the peer already has.
    m_Peer->RegisterRPC(kNetworkInstantiateRPC, &NetworkManager::OnNetworkInstantiate, this);
    m_Peer->RegisterRPC(kNetworkDestroyRPC, &NetworkManager::OnNetworkDestroy, this);
    for (const std::string& name : KnownRPCNames())
        RegisterRPC(name);
}

void NetworkManager::RegisterRPC(const std::string& name)
{
    // A name that is already registered is left alone. Repeated announcements register only once,
    // and a script name equal to an internal RPC name keeps the internal handler.
    if (!m_Peer->IsRPCRegistered(name))
        m_Peer->RegisterRPC(name, &NetworkManager::OnScriptRPC, this);
}

void NetworkManager::OnScriptRPC(const RPCParameters& parameters, void* manager)
{
    static_cast<NetworkManager*>(manager)->ReceiveScriptRPC(parameters);
}

// ---- Script RPCs ----

void NetworkManager::ReceiveScriptRPC(const RPCParameters& parameters)
{
    const char* name = parameters.name;
    const std::string sender = AddressToString(parameters.sender);
    BitStream stream = StreamOnParameters(parameters);
    NetworkViewID viewID;
    uint32_t modeField = 0;
    // The header is the view ID followed by a 3-bit mode field. Below, mode & 3 selects the
    // delivery, and kBufferedRPCModeBit marks the call for the buffer.
    if (!viewID.Read(stream) || !stream.ReadBitsRightAligned(modeField, 3)) {
        LogBadMessage(0, "Dropped RPC '%s' from %s: its view ID or mode is truncated", name, sender.c_str());
        return;
    }
    const int32_t mode = static_cast<int32_t>(modeField);
    LogFull(0, "Received RPC '%s'- mode %d - sender %s", name, mode, sender.c_str());
    bool toOnePlayer = false;
    int32_t target = -1;
    // Only delivery 3 carries a target: one bit saying whether the call goes to one player, then
    // that player's ID. For example, bit 1 and ID 4 relay the call to player 4 alone, while bit 0
    // means no ID follows.
    if ((mode & 3) == 3 && (!stream.ReadBit(toOnePlayer) || (toOnePlayer && !stream.ReadInt32(target)))) {
        LogBadMessage(0, "Dropped RPC '%s' from %s: its target player is truncated", name, sender.c_str());
        return;
    }
    // Parsing comes first, so a truncated call is charged before the sender's standing is checked.
    if (!IsFromPlayer(parameters.sender, "an RPC"))
        return;
    NetworkView* view = FindView(viewID);
    if (view == nullptr) {
        LogBadMessage(0, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                      viewID.ToString().c_str());
        return;
    }
    // The group of the local view decides reception. A disabled group only writes an info line.
    if (!IsReceivingGroup(parameters.sender, view->GetGroup())) {
        LogInfo(view->GetInstanceID(), "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // A targeted call is only relayed, never run here or buffered. The copy is rebuilt with the
    // target bit cleared and no ID, so the target runs it as an untargeted delivery-3 call.
    if (toOnePlayer) {
        BitStream relay;
        viewID.Write(relay);
        relay.WriteBitsRightAligned(modeField, 3);
        relay.WriteBit(false);
        CopyUnreadBits(stream, relay);
        RelayRPCToPlayer(name, relay, target);
        return;
    }
    const int32_t senderPlayerID = GetPlayerID(parameters.sender);
    // Buffer admission happens before anything else. A result of -1 drops the call: it is not
    // relayed, kept or run.
    const int32_t relayMode = AdmitToRPCBuffer(name, mode, parameters.sender, stream.GetNumberOfBytesUsed());
    if (relayMode < 0)
        return;
    // The offset just after the header is saved and restored before invoking, so the arguments are
    // read from there whatever the relay did. RelayRPC and BufferRPC use the whole stream.
    const uint32_t afterHeader = stream.GetReadOffset();
    RelayRPC(name, relayMode, viewID, view->GetGroup(), parameters.remoteTimestamp, parameters.sender, stream);
    // A view without a game object still gets the relay and the buffer entry. Only the local call
    // is skipped.
    GameObject* gameObject = view->GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    stream.SetReadOffset(afterHeader);
    RPCCallContext context;
    context.senderPlayerID = senderPlayerID;
    context.viewID = viewID;
    context.timestampMs = parameters.remoteTimestamp;
    context.view = view;
    InvokeRPCOnGameObject(*gameObject, name, stream, context);
}

int32_t NetworkManager::AdmitToRPCBuffer(const char* name, int32_t modeField, const SystemAddress& sender,
                                         size_t payloadBytes)
{
    // Clients and unbuffered calls pass through unchanged, so only a server's buffered calls are
    // checked. The result is the mode to relay with, or -1 to refuse.
    if (!IsServer() || (modeField & kBufferedBit) == 0)
        return modeField;
    const int32_t playerID = GetPlayerID(sender);
    const NetworkRPCBuffer::Limits& limits = m_RPCBuffer.GetLimits();
    // A player over its count, a call over the per-call size and a host over its byte share are
    // bad messages of the sender. A buffer that is full overall is handled below.
    switch (m_RPCBuffer.Check(playerID, sender.host, name, payloadBytes)) {
    case NetworkRPCBuffer::Room::Fits:
        return modeField;
    case NetworkRPCBuffer::Room::PlayerFull:
        LogBadMessage(0, "Refused buffered RPC '%s' from player %d: it already holds %d buffered RPCs", name, playerID,
                      m_RPCBuffer.CountOf(playerID));
        return -1;
    case NetworkRPCBuffer::Room::CallTooLarge:
        LogBadMessage(0, "Refused buffered RPC '%s' from player %d: its %zu bytes pass the %zu a buffered call may "
                         "hold",
                      name, playerID, payloadBytes, limits.bytesPerCall);
        return -1;
    case NetworkRPCBuffer::Room::HostFull:
        LogBadMessage(0, "Refused buffered RPC '%s' from player %d: the players of %s already hold %zu of the %zu "
                         "bytes the buffer keeps for one address",
                      name, playerID, HostToString(sender.host).c_str(), m_RPCBuffer.BytesOf(sender.host),
                      limits.bytesPerHost);
        return -1;
    case NetworkRPCBuffer::Room::BufferFull:
        break;
    }
    // The calls of players that have left give way to a present player's.
    const std::vector<BufferedRPC> dropped = m_RPCBuffer.MakeRoom(NetworkRPCBuffer::CostOf(name, payloadBytes));
    if (!dropped.empty()) {
        LogInfo(0, "Removed the %d oldest buffered RPCs of players that have left to keep RPC '%s' from player %d: "
                   "the buffer was full",
                static_cast<int32_t>(dropped.size()), name, playerID);
        return modeField;
    }
    // Other hosts filled the buffer: the call is run and relayed as an
    // unbuffered one would be, only not kept. It is no bad message of its
    // sender's, which a well-behaved player could otherwise be disconnected
    // for; one line per period counts such calls.
    const double now = RealTimeSinceStartup();
    // TakeHeldBack returns how many such calls got no line since the last one, and Allow decides
    // whether this call may write a line. For example, 3 earlier calls show as "(3 more were
    // delivered ...)".
    const int32_t earlier = m_BufferFullLines.TakeHeldBack(now);
    if (m_BufferFullLines.Allow(now)) {
        const std::string more = earlier > 0
            ? FormatString(" (%d more were delivered without being kept since the last such line)", earlier)
            : std::string();
        LogError(0, "Delivered buffered RPC '%s' from player %d without keeping it: the buffer already holds %zu of "
                    "its %zu bytes%s",
                 name, playerID, m_RPCBuffer.GetBytes(), limits.bytesInAll, more.c_str());
    }
    // Clearing the buffered bit makes RelayRPC send the call without storing it.
    return modeField & ~kBufferedBit;
}

void NetworkManager::RelayRPC(const char* name, int32_t modeField, const NetworkViewID& viewID, int32_t group,
                              uint64_t timestamp, const SystemAddress& sender, const BitStream& stream)
{
    LogFull(0, "Relay RPC - name: %s - mode %d - sender %s", name, modeField, AddressToString(sender).c_str());
    if (!IsServer())
        return;
    // Deliveries 1 and 2 go to the other players, while 0 and 3 are not sent here. The buffered
    // bit stores the call independently of that, so a buffered delivery-0 call is kept but not
    // sent now.
    const int32_t mode = modeField & 3;
    if (mode == 1 || mode == 2)
        SendRPCToPlayers(name, stream, sender, group, &timestamp);
    if ((modeField & kBufferedBit) != 0)
        BufferRPC(name, GetPlayerID(sender), viewID, group, stream);
}

int32_t NetworkManager::SendRPCToPlayers(const char* name, const BitStream& stream, const SystemAddress& sender,
                                         int32_t group, const uint64_t* timestamp)
{
    // The sender, players being disconnected and players whose sending group is off are skipped. A
    // failed send is logged, and the loop goes on. The return is the total player count, not the
    // number of players actually sent to.
    for (const NetworkConnection& player : m_Players.GetAll()) {
        if (player.GetAddress() == sender || player.IsDisconnecting() || !IsSendingGroup(player.GetAddress(), group))
            continue;
        if (player.SendRPC(*m_Peer, m_Services.GetProxyAddress(), name, stream, timestamp))
            continue;
        if (player.IsProxied())
            LogError(0, "Couldn't send RPC function '%s' through proxy\n", name);
        else
            LogError(0, "Couldn't send RPC function '%s'\n", name);
    }
    return GetPlayerCount();
}

void NetworkManager::RelayRPCToPlayer(const char* name, const BitStream& stream, int32_t playerID)
{
    const NetworkConnection* player = FindPlayer(playerID);
    if (player == nullptr) {
        LogBadMessage(0, "Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID);
        return;
    }
    // A targeted relay is stamped with the server's current time, not with the original sender's
    // timestamp.
    const uint64_t now = NetworkPeer::GetTime();
    if (player->IsProxied())
        LogFull(0, "Server sending proxied relay specific target RPC '%s' to %s", name,
                AddressToString(player->GetAddress()).c_str());
    if (!player->SendRPC(*m_Peer, m_Services.GetProxyAddress(), name, stream, &now))
        LogError(0, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::BufferRPC(const char* name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                               const BitStream& stream)
{
    // The host is taken from the player's connection when the player is found; otherwise it keeps
    // its default. The whole stream is copied, header included, so SendBufferedRPCs can replay the
    // bytes as they arrived.
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    if (const NetworkConnection* player = FindPlayer(playerID))
        entry.host = player->GetAddress().host;
    entry.group = group;
    entry.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    m_RPCBuffer.Add(std::move(entry));
    LogInfo(0, "Added RPC '%s' to buffer.", name);
}

void NetworkManager::SendBufferedRPCs(const NetworkConnection& player)
{
    // All buffered calls go out in buffer order with one shared timestamp. A failed send is
    // logged, and the remaining entries are still tried.
    const uint64_t now = NetworkPeer::GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer.GetEntries()) {
        const BitStream stream(entry.data.data(), entry.data.size(), false);
        if (player.SendRPC(*m_Peer, m_Services.GetProxyAddress(), entry.name.c_str(), stream, &now))
            continue;
        if (player.IsProxied())
            VELTO_ERROR("Couldn't send buffered RPCs to proxied client");
        else
            VELTO_ERROR("Couldn't send buffered RPCs to client");
    }
}

void NetworkManager::RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    // A client cannot touch the buffer, so it sends the request to its server. The fields are
    // written in the order OnRemoveRPCs reads them: player ID, view ID, group mask.
    if (IsClient()) {
        m_Stream.Reset();
        m_Stream.WriteUInt8(kIDRemoveRPCs);
        m_Stream.WriteInt32(playerID);
        viewID.Write(m_Stream);
        m_Stream.WriteUInt32(groupMask);
        if (m_Peer->Send(m_Stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                         m_ServerAddress, false))
            LogInfo(0, "Sent remove RPCs player command to server");
        else
            LogError(0, "Failed to send remove RPCs command to network");
        return;
    }
    // On the server, the matching entries are removed and each one gets an info line, followed by
    // a total that may be 0.
    const std::vector<BufferedRPC> removed = m_RPCBuffer.Remove(playerID, viewID, groupMask);
    for (const BufferedRPC& entry : removed)
        LogInfo(0, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry.name.c_str(),
                entry.viewID.ToString().c_str(), entry.playerID, entry.group);
    LogInfo(0, "%d RPC function were removed with RemoveRPC", static_cast<int32_t>(removed.size()));
}

// Message 130: a client may only remove its own buffered calls, whatever
// player it names.
void NetworkManager::OnRemoveRPCs(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    const int32_t senderPlayerID = GetPlayerID(packet.sender);
    // Only a server handles this message, and only from a connected player. Any other sender is
    // charged with a bad message.
    if (!IsServer() || senderPlayerID < 0) {
        LogBadMessage(0, "Ignored a remove-RPCs message from %s: only a server takes it, from a connected player",
                      sender.c_str());
        return;
    }
    // The shared m_Stream is replaced by a stream over the packet. This path runs only on a
    // server, so the client-side use of m_Stream in RemoveRPCs does not meet it.
    m_Stream = BitStream(packet.data.data(), packet.data.size(), true);
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    // The identifier byte, after the stamp when the message has one.
    const uint32_t header = packet.data[0] == kIDTimestamp ? static_cast<uint32_t>(kTimestampedIDOffset + 1) * 8 : 8;
    if (!m_Stream.IgnoreBits(header) || !m_Stream.ReadInt32(playerID) || !viewID.Read(m_Stream) ||
        !m_Stream.ReadUInt32(groupMask)) {
        LogBadMessage(0, "Ignored a remove-RPCs message from %s: it is truncated", sender.c_str());
        return;
    }
    // The named player only appears in an info line. The removal always uses the sender's own
    // player ID.
    if (playerID != senderPlayerID)
        LogInfo(0, "Player %d asked to remove the buffered RPCs of player %d; only its own are removed",
                senderPlayerID, playerID);
    RemoveRPCs(senderPlayerID, viewID, groupMask);
}

} // namespace Velto
