// The network manager's remote procedure calls: script RPCs with their relay
// and buffer, and the internal network instantiate and destroy. Everything
// that arrives is checked against the sender's rights before it runs, is
// relayed or is kept: a client may only create, destroy and buffer what its
// own view ID batches name. Relayed calls reach the other players with the
// server as their sender, so a relayed sender proves no authority.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Serialize/CloneObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <algorithm>
#include <set>

namespace Velto {

namespace {

constexpr const char* kNetworkInstantiate = "__RPCNetworkInstantiate";
constexpr const char* kNetworkDestroy = "__RPCNetworkDestroy";
constexpr uint8_t kChannel = 0;
constexpr int32_t kBufferedBit = 4;
constexpr int32_t kModeAllBuffered = 1 | kBufferedBit;
constexpr uint8_t kWholePrefab = 255;
// The packed form of a view ID takes at least this many bits.
constexpr uint32_t kMinViewIDBits = 16;

// Every RPC name the script host has announced, for managers made later.
std::set<std::string>& KnownRPCNames()
{
    static std::set<std::string> names;
    return names;
}

BitStream StreamOn(const RPCParameters& parameters)
{
    return BitStream(parameters.data, (static_cast<size_t>(parameters.bitLength) + 7) / 8, false);
}

// Appends the reader's unread bits to the writer.
void CopyUnreadBits(BitStream& reader, BitStream& writer)
{
    while (reader.GetNumberOfUnreadBits() > 0) {
        const uint32_t count = std::min<uint32_t>(reader.GetNumberOfUnreadBits(), 32);
        uint64_t bits = 0;
        reader.ReadBitsMsbFirst(bits, count);
        writer.WriteBitsMsbFirst(bits, count);
    }
}

// The fields of an instantiate payload.
struct InstantiatePayload {
    int32_t group = 0;
    GUID asset;
    uint8_t componentIndex = kWholePrefab;
    Vector3f position {0.0f, 0.0f, 0.0f};
    Quaternionf rotation {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t viewIDCount = 0;
    std::vector<NetworkViewID> viewIDs;
};

enum class PayloadResult { Ok, Truncated, BadCount };

// The count is bounded by the bits left (every ID takes at least 16) before
// anything is allocated for it.
PayloadResult ReadInstantiatePayload(BitStream& stream, InstantiatePayload& outPayload)
{
    StatePacker packer(stream, true);
    packer.Serialize(outPayload.group);
    for (uint32_t& word : outPayload.asset.data) {
        int32_t value = 0;
        packer.Serialize(value);
        word = static_cast<uint32_t>(value);
    }
    packer.Serialize(outPayload.componentIndex);
    packer.Serialize(outPayload.position, 0.0f);
    packer.Serialize(outPayload.rotation, 0.0f);
    packer.Serialize(outPayload.viewIDCount);
    if (!packer.IsOk())
        return PayloadResult::Truncated;
    if (outPayload.viewIDCount < 0 ||
        static_cast<uint32_t>(outPayload.viewIDCount) > stream.GetNumberOfUnreadBits() / kMinViewIDBits)
        return PayloadResult::BadCount;
    outPayload.viewIDs.resize(static_cast<size_t>(outPayload.viewIDCount));
    for (NetworkViewID& viewID : outPayload.viewIDs)
        packer.Serialize(viewID);
    return packer.IsOk() ? PayloadResult::Ok : PayloadResult::Truncated;
}

// Gives the views of the transform's game object, then of its children depth
// first, the next IDs. remaining ends at 0 when the counts matched, -1 when
// the IDs ran out.
void AssignInstantiatedViewIDs(Transform& transform, const std::vector<NetworkViewID>& viewIDs, size_t& cursor,
                               int32_t& remaining)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr()) {
        for (int index = 0; index < gameObject->GetComponentCount(); ++index) {
            NetworkView* view = DynamicObjectCast<NetworkView>(gameObject->GetComponentPtrAtIndex(index));
            if (view == nullptr)
                continue;
            if (remaining <= 0) {
                remaining = -1;
                return;
            }
            view->SetViewID(viewIDs[cursor++]);
            --remaining;
        }
    }
    for (int child = 0; child < transform.GetChildrenCount(); ++child) {
        if (Transform* next = transform.GetChild(child))
            AssignInstantiatedViewIDs(*next, viewIDs, cursor, remaining);
    }
}

void SendOnNetworkInstantiate(Transform& transform, BitStream& empty, const RPCCallContext& context)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr()) {
        for (int index = 0; index < gameObject->GetComponentCount(); ++index) {
            MonoBehaviour* script = DynamicObjectCast<MonoBehaviour>(gameObject->GetComponentPtrAtIndex(index));
            if (script == nullptr)
                continue;
            if (script->GetInstance() == nullptr) {
                VELTO_ERROR_OBJECT(gameObject->GetInstanceID(),
                                   "Network instantiated object, %s, has a missing script component attached",
                                   gameObject->GetName());
                continue;
            }
            if (MonoMethod* method = script->GetCachedMethod(kMethodOnNetworkInstantiate)) {
                empty.ResetReadPointer();
                InvokeRPCMethod(*script, method, empty, context);
            }
        }
    }
    for (int child = 0; child < transform.GetChildrenCount(); ++child) {
        if (Transform* next = transform.GetChild(child))
            SendOnNetworkInstantiate(*next, empty, context);
    }
}

} // namespace

void RegisterRemoteProcedureName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    KnownRPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManager())
        manager->RegisterRPC(name);
}

// ---- Registration ----

void NetworkManager::RegisterInternalRPCs()
{
    m_Peer->RegisterRPC(kNetworkInstantiate, &NetworkManager::OnNetworkInstantiate, this);
    m_Peer->RegisterRPC(kNetworkDestroy, &NetworkManager::OnNetworkDestroy, this);
    for (const std::string& name : KnownRPCNames())
        RegisterRPC(name);
}

void NetworkManager::RegisterRPC(const std::string& name)
{
    if (!m_Peer->IsRPCRegistered(name))
        m_Peer->RegisterRPC(name, &NetworkManager::OnScriptRPC, this);
}

void NetworkManager::OnScriptRPC(const RPCParameters& parameters, void* manager)
{
    static_cast<NetworkManager*>(manager)->ReceiveScriptRPC(parameters);
}

void NetworkManager::OnNetworkInstantiate(const RPCParameters& parameters, void* manager)
{
    static_cast<NetworkManager*>(manager)->ReceiveNetworkInstantiate(parameters);
}

void NetworkManager::OnNetworkDestroy(const RPCParameters& parameters, void* manager)
{
    static_cast<NetworkManager*>(manager)->ReceiveNetworkDestroy(parameters);
}

// ---- Script RPCs ----

void NetworkManager::ReceiveScriptRPC(const RPCParameters& parameters)
{
    const char* name = parameters.name;
    const std::string sender = AddressToString(parameters.sender);
    BitStream stream = StreamOn(parameters);
    NetworkViewID viewID;
    uint32_t modeField = 0;
    if (!viewID.Read(stream) || !stream.ReadBitsRightAligned(modeField, 3)) {
        LogBadMessage(0, "Dropped RPC '%s' from %s: its view ID or mode is truncated", name, sender.c_str());
        return;
    }
    const int32_t mode = static_cast<int32_t>(modeField);
    LogFull(0, "Received RPC '%s'- mode %d - sender %s", name, mode, sender.c_str());
    bool toOnePlayer = false;
    int32_t target = -1;
    if ((mode & 3) == 3 && (!stream.ReadBit(toOnePlayer) || (toOnePlayer && !stream.ReadInt32(target)))) {
        LogBadMessage(0, "Dropped RPC '%s' from %s: its target player is truncated", name, sender.c_str());
        return;
    }
    if (!IsFromPlayer(parameters.sender, "an RPC"))
        return;
    NetworkView* view = FindView(viewID);
    if (view == nullptr) {
        LogBadMessage(0, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                      viewID.ToString().c_str());
        return;
    }
    if (!IsReceivingGroup(parameters.sender, view->GetGroup())) {
        LogInfo(view->GetInstanceID(), "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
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
    if (!HasRoomInRPCBuffer(name, mode, senderPlayerID))
        return;
    const uint32_t afterHeader = stream.GetReadOffset();
    RelayRPC(name, mode, viewID, view->GetGroup(), parameters.remoteTimestamp, parameters.sender, stream);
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

bool NetworkManager::HasRoomInRPCBuffer(const char* name, int32_t modeField, int32_t playerID)
{
    if (!IsServer() || (modeField & kBufferedBit) == 0)
        return true;
    const auto held = std::count_if(m_RPCBuffer.begin(), m_RPCBuffer.end(),
                                    [&](const BufferedRPC& entry) { return entry.playerID == playerID; });
    if (held < m_MaxBufferedRPCsPerPlayer)
        return true;
    LogBadMessage(0, "Refused buffered RPC '%s' from player %d: it already holds %d buffered RPCs", name, playerID,
                  static_cast<int32_t>(held));
    return false;
}

void NetworkManager::RelayRPC(const char* name, int32_t modeField, const NetworkViewID& viewID, int32_t group,
                              uint64_t timestamp, const SystemAddress& sender, const BitStream& stream)
{
    LogFull(0, "Relay RPC - name: %s - mode %d - sender %s", name, modeField, AddressToString(sender).c_str());
    if (!IsServer())
        return;
    const int32_t mode = modeField & 3;
    if (mode == 1 || mode == 2)
        SendRPCToPlayers(name, stream, sender, group, &timestamp);
    if ((modeField & kBufferedBit) != 0)
        BufferRPC(name, GetPlayerID(sender), viewID, group, stream);
}

int32_t NetworkManager::SendRPCToPlayers(const char* name, const BitStream& stream, const SystemAddress& sender,
                                         int32_t group, const uint64_t* timestamp)
{
    for (const NetworkPlayerRecord& player : m_Players) {
        if (player.address == sender || player.disconnecting || !IsSendingGroup(player.address, group))
            continue;
        if (player.proxied) {
            if (!m_Peer->ProxiedRPC(name, &stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                                    m_ProxyAddress, player.address, timestamp))
                LogError(0, "Couldn't send RPC function '%s' through proxy\n", name);
        } else if (!m_Peer->RPC(name, &stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                                player.address, false, timestamp)) {
            LogError(0, "Couldn't send RPC function '%s'\n", name);
        }
    }
    return GetPlayerCount();
}

void NetworkManager::RelayRPCToPlayer(const char* name, const BitStream& stream, int32_t playerID)
{
    const NetworkPlayerRecord* player = FindPlayer(playerID);
    if (player == nullptr) {
        LogBadMessage(0, "Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID);
        return;
    }
    const uint64_t now = NetworkPeer::GetTime();
    bool sent = false;
    if (player->proxied) {
        LogFull(0, "Server sending proxied relay specific target RPC '%s' to %s", name,
                AddressToString(player->address).c_str());
        sent = m_Peer->ProxiedRPC(name, &stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                                  m_ProxyAddress, player->address, &now);
    } else {
        sent = m_Peer->RPC(name, &stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                           player->address, false, &now);
    }
    if (!sent)
        LogError(0, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::BufferRPC(const char* name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                               const BitStream& stream)
{
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    entry.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(entry));
    LogInfo(0, "Added RPC '%s' to buffer.", name);
}

void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    const uint64_t now = NetworkPeer::GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer) {
        const BitStream stream(entry.data.data(), entry.data.size(), false);
        if (player.proxied) {
            if (!m_Peer->ProxiedRPC(entry.name, &stream, PacketPriority::High, PacketReliability::ReliableOrdered,
                                    kChannel, m_ProxyAddress, player.address, &now))
                VELTO_ERROR("Couldn't send buffered RPCs to proxied client");
        } else if (!m_Peer->RPC(entry.name, &stream, PacketPriority::High, PacketReliability::ReliableOrdered,
                                kChannel, player.address, false, &now)) {
            VELTO_ERROR("Couldn't send buffered RPCs to client");
        }
    }
}

void NetworkManager::RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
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
    int32_t removed = 0;
    auto matches = [&](const BufferedRPC& entry) {
        const bool inGroup = entry.group >= 0 && entry.group < 32 && (groupMask & (1u << entry.group)) != 0;
        return inGroup && (viewID.IsUnassigned() || entry.viewID == viewID) &&
               (playerID == -1 || entry.playerID == playerID);
    };
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();) {
        if (!matches(*it)) {
            ++it;
            continue;
        }
        LogInfo(0, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                it->viewID.ToString().c_str(), it->playerID, it->group);
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    LogInfo(0, "%d RPC function were removed with RemoveRPC", removed);
}

// Message 130: a client may only remove its own buffered calls, whatever
// player it names.
void NetworkManager::OnRemoveRPCs(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    const int32_t senderPlayerID = GetPlayerID(packet.sender);
    if (!IsServer() || senderPlayerID < 0) {
        LogBadMessage(0, "Ignored a remove-RPCs message from %s: only a server takes it, from a connected player",
                      sender.c_str());
        return;
    }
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
    if (playerID != senderPlayerID)
        LogInfo(0, "Player %d asked to remove the buffered RPCs of player %d; only its own are removed",
                senderPlayerID, playerID);
    RemoveRPCs(senderPlayerID, viewID, groupMask);
}

// ---- Network instantiate and destroy ----

bool NetworkManager::IsFromServer(const RPCParameters& parameters, const char* what)
{
    if (IsServer() || (IsClient() && parameters.sender == m_ServerAddress))
        return true;
    LogBadMessage(0, "Ignored %s from %s: only the server may send it", what,
                  AddressToString(parameters.sender).c_str());
    return false;
}

// The server takes an instantiate only with view IDs from the sender's own
// batches, none zero, repeated or held by a live view, and a finite pose.
bool NetworkManager::CheckInstantiateRights(BitStream& stream, int32_t senderPlayerID)
{
    InstantiatePayload payload;
    const PayloadResult read = ReadInstantiatePayload(stream, payload);
    const char* refusal = nullptr;
    if (read == PayloadResult::Truncated)
        refusal = "its payload is truncated";
    else if (read == PayloadResult::BadCount)
        refusal = "its view ID count does not fit the payload";
    else if (senderPlayerID < 0)
        refusal = "the sender is not a connected player";
    else if (!IsFiniteNetworkVector(payload.position) || !IsUsableNetworkRotation(payload.rotation))
        refusal = "its position or rotation is not finite or the rotation is zero";
    for (size_t index = 0; refusal == nullptr && index < payload.viewIDs.size(); ++index) {
        const NetworkViewID& viewID = payload.viewIDs[index];
        if (viewID.m_Type != NetworkViewID::kTypeAllocated || viewID.m_ID == 0)
            refusal = "a view ID is not an allocated one";
        else if (m_Allocator.FindOwner(viewID) != senderPlayerID)
            refusal = "a view ID is not from the sender's batches";
        else if (FindView(viewID) != nullptr)
            refusal = "a view ID is held by a live view";
        else if (std::find(payload.viewIDs.begin(), payload.viewIDs.begin() + static_cast<std::ptrdiff_t>(index),
                           viewID) != payload.viewIDs.begin() + static_cast<std::ptrdiff_t>(index))
            refusal = "a view ID is repeated";
    }
    if (refusal == nullptr)
        return true;
    LogBadMessage(0, "Refused Network.Instantiate from player %d: %s", senderPlayerID, refusal);
    return false;
}

void NetworkManager::ReceiveNetworkInstantiate(const RPCParameters& parameters)
{
    BitStream stream = StreamOn(parameters);
    int32_t group = 0;
    if (!stream.ReadInt32(group)) {
        LogBadMessage(0, "Ignored Network.Instantiate from %s: its payload is truncated",
                      AddressToString(parameters.sender).c_str());
        return;
    }
    if (!IsFromServer(parameters, "Network.Instantiate") || !IsFromPlayer(parameters.sender, "Network.Instantiate"))
        return;
    if (!IsReceivingGroup(parameters.sender, group)) {
        LogInfo(0, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    const int32_t senderPlayerID = GetPlayerID(parameters.sender);
    if (IsServer()) {
        stream.ResetReadPointer();
        if (!CheckInstantiateRights(stream, senderPlayerID) ||
            !HasRoomInRPCBuffer(kNetworkInstantiate, kModeAllBuffered, senderPlayerID))
            return;
    }
    stream.ResetReadPointer();
    InstantiateFromMessage(stream, senderPlayerID, parameters.remoteTimestamp);
    stream.ResetReadPointer();
    RelayRPC(kNetworkInstantiate, kModeAllBuffered, NetworkViewID {}, group, parameters.remoteTimestamp,
             parameters.sender, stream);
}

GameObject* NetworkManager::InstantiateFromMessage(BitStream& stream, int32_t senderPlayerID, uint64_t timestamp)
{
    InstantiatePayload payload;
    const PayloadResult read = ReadInstantiatePayload(stream, payload);
    if (read != PayloadResult::Ok) {
        LogBadMessage(0, "Network.Instantiate failed: %s",
                      read == PayloadResult::BadCount ? "its view ID count does not fit the payload"
                                                      : "its payload is truncated");
        return nullptr;
    }
    if (!IsFiniteNetworkVector(payload.position) || !IsUsableNetworkRotation(payload.rotation)) {
        LogBadMessage(0, "Network.Instantiate failed: its position or rotation is not finite or the rotation is zero");
        return nullptr;
    }
    const auto entry = m_AssetToPrefab.find(payload.asset);
    if (entry == m_AssetToPrefab.end()) {
        LogBadMessage(0, "Network.Instantiate on the receiving client failed because the asset couldn't be found in "
                         "the project");
        return nullptr;
    }
    GameObject* prefab = entry->second;
    if (prefab == nullptr) {
        LogBadMessage(0, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (payload.componentIndex != kWholePrefab) {
        if (payload.componentIndex >= prefab->GetComponentCount()) {
            LogBadMessage(0, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(payload.componentIndex);
    }
    InstanceIDVectorMap cloneMap;
    Object* clone = CloneObjectWithPlacement(*source, payload.position, payload.rotation, cloneMap);
    GameObject* root = DynamicObjectCast<GameObject>(clone);
    if (Component* component = DynamicObjectCast<Component>(clone))
        root = component->GetGameObjectPtr();
    Transform* transform = root != nullptr ? root->GetTransformPtr() : nullptr;
    if (transform == nullptr) {
        LogError(0, "Network.Instantiate failed: the prefab could not be cloned");
        return nullptr;
    }
    size_t cursor = 0;
    int32_t remaining = payload.viewIDCount;
    AssignInstantiatedViewIDs(*transform, payload.viewIDs, cursor, remaining);
    if (remaining != 0)
        LogBadMessage(0, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    AwakeClonedObjects(cloneMap);
    BitStream empty;
    RPCCallContext context;
    context.senderPlayerID = senderPlayerID;
    context.timestampMs = timestamp;
    SendOnNetworkInstantiate(*transform, empty, context);
    return root;
}

void NetworkManager::ReceiveNetworkDestroy(const RPCParameters& parameters)
{
    BitStream stream = StreamOn(parameters);
    NetworkViewID viewID;
    if (!viewID.Read(stream)) {
        LogBadMessage(0, "Ignored Network.Destroy from %s: its view ID is truncated",
                      AddressToString(parameters.sender).c_str());
        return;
    }
    LogFull(0, "Network destroying view ID '%s'", viewID.ToString().c_str());
    if (!IsFromServer(parameters, "Network.Destroy"))
        return;
    const int32_t senderPlayerID = GetPlayerID(parameters.sender);
    if (IsServer() && (senderPlayerID < 0 || m_Allocator.FindOwner(viewID) != senderPlayerID)) {
        LogBadMessage(0, "Refused Network.Destroy of view '%s' from player %d: the view ID is not theirs",
                      viewID.ToString().c_str(), senderPlayerID);
        return;
    }
    int32_t group = 0;
    if (NetworkView* view = FindView(viewID)) {
        group = view->GetGroup();
        if (GameObject* gameObject = view->GetGameObjectPtr())
            GetScriptHost().DestroyObjectFromScript(gameObject->GetInstanceID(), -1.0f);
    } else {
        LogBadMessage(0, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                      viewID.ToString().c_str());
    }
    if (IsServer()) {
        stream.ResetReadPointer();
        SendRPCToPlayers(kNetworkDestroy, stream, parameters.sender, group, nullptr);
    }
}

} // namespace Velto
