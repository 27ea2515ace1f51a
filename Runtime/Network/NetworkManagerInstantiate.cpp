// The network manager's network instantiate and destroy: who may ask for a
// clone of a prefab (NetworkInstantiator makes it) or for the destruction of
// a view's game object. A server takes them only from the owner of the view
// IDs, relays them to the other players and buffers the instantiation for
// later ones; a client takes them only from its server.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Network/NetworkInstantiator.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"

#include <algorithm>

namespace Velto {

namespace {

// Local short names for the two internal RPC names. kModeAllBuffered is mode 1 with the buffered
// bit, which RelayRPC both sends to the other players and keeps in the RPC buffer.
constexpr const char* kNetworkInstantiate = NetworkManager::kNetworkInstantiateRPC;
constexpr const char* kNetworkDestroy = NetworkManager::kNetworkDestroyRPC;
constexpr int32_t kModeAllBuffered = 1 | NetworkManager::kBufferedRPCModeBit;

} // namespace

// These static trampolines are registered with the peer in RegisterInternalRPCs, which passes this
// manager as the void* context.
void NetworkManager::OnNetworkInstantiate(const RPCParameters& parameters, void* manager)
{
    static_cast<NetworkManager*>(manager)->ReceiveNetworkInstantiate(parameters);
}

void NetworkManager::OnNetworkDestroy(const RPCParameters& parameters, void* manager)
{
    static_cast<NetworkManager*>(manager)->ReceiveNetworkDestroy(parameters);
}

// ---- Network instantiate and destroy ----

bool NetworkManager::IsFromServer(const RPCParameters& parameters, const char* what)
{
    // A server accepts here from any sender, because its per-player rights are checked afterwards.
    // A client accepts only from the address of its own server. A peer that is neither refuses.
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
    // The whole payload is parsed here to vet it before anything is created. The caller rewinds
    // the stream afterwards.
    NetworkInstantiator::Payload payload;
    const NetworkInstantiator::PayloadResult read = NetworkInstantiator::ReadPayload(stream, payload);
    const char* refusal = nullptr;
    if (read == NetworkInstantiator::PayloadResult::Truncated)
        refusal = "its payload is truncated";
    else if (read == NetworkInstantiator::PayloadResult::BadCount)
        refusal = "its view ID count does not fit the payload";
    else if (senderPlayerID < 0)
        refusal = "the sender is not a connected player";
    else if (!IsFiniteNetworkVector(payload.position) || !IsUsableNetworkRotation(payload.rotation))
        refusal = "its position or rotation is not finite or the rotation is zero";
    // The loop does not start if a refusal was already found, and it stops at the first refusal. A
    // payload with no view IDs passes. An ID equal to an earlier one in the list is refused, for
    // example the third of three IDs that matches the first.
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
    BitStream stream = StreamOnParameters(parameters);
    int32_t group = 0;
    // The group is read first because the group check below needs it on clients as well. A message
    // without it counts as truncated.
    if (!stream.ReadInt32(group)) {
        LogBadMessage(0, "Ignored Network.Instantiate from %s: its payload is truncated",
                      AddressToString(parameters.sender).c_str());
        return;
    }
    // Both checks must pass. Each one logs its own refusal.
    if (!IsFromServer(parameters, "Network.Instantiate") || !IsFromPlayer(parameters.sender, "Network.Instantiate"))
        return;
    // A disabled receiving group only writes an info line. It is not counted as a bad message.
    if (!IsReceivingGroup(parameters.sender, group)) {
        LogInfo(0, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    const int32_t senderPlayerID = GetPlayerID(parameters.sender);
    int32_t relayMode = kModeAllBuffered;
    // Only the server vets rights and buffer room. On a client, RelayRPC returns early, so nothing
    // is relayed.
    if (IsServer()) {
        stream.ResetReadPointer();
        if (!CheckInstantiateRights(stream, senderPlayerID))
            return;
        // The return value is -1 to refuse the call entirely. Otherwise it is the mode to relay
        // with, possibly without the buffered bit when other hosts have filled the buffer; in that
        // case the object is still created and relayed, just not kept.
        relayMode = AdmitToRPCBuffer(kNetworkInstantiate, kModeAllBuffered, parameters.sender,
                                     stream.GetNumberOfBytesUsed());
        if (relayMode < 0)
            return;
    }
    // Each reader starts from the beginning of the stream. CheckInstantiateRights and
    // InstantiateFromMessage both parse the payload, so the read pointer is rewound before each of
    // them and before the relay.
    stream.ResetReadPointer();
    InstantiateFromMessage(stream, senderPlayerID, parameters.remoteTimestamp);
    stream.ResetReadPointer();
    RelayRPC(kNetworkInstantiate, relayMode, NetworkViewID {}, group, parameters.remoteTimestamp, parameters.sender,
             stream);
}

GameObject* NetworkManager::InstantiateFromMessage(BitStream& stream, int32_t senderPlayerID, uint64_t timestamp)
{
    // A failure is an ordinary error of the instantiation. A refusal means the message itself was
    // bad and counts against the sender.
    const NetworkInstantiator::Outcome outcome =
        NetworkInstantiator(m_AssetToPrefab).Instantiate(stream, senderPlayerID, timestamp);
    if (outcome.failure != nullptr)
        LogError(0, "%s", outcome.failure);
    if (outcome.refusal != nullptr)
        LogBadMessage(0, "%s", outcome.refusal);
    return outcome.root;
}

void NetworkManager::ReceiveNetworkDestroy(const RPCParameters& parameters)
{
    BitStream stream = StreamOnParameters(parameters);
    NetworkViewID viewID;
    // A missing view ID is the only parse failure here. It is charged to the sender.
    if (!viewID.Read(stream)) {
        LogBadMessage(0, "Ignored Network.Destroy from %s: its view ID is truncated",
                      AddressToString(parameters.sender).c_str());
        return;
    }
    LogFull(0, "Network destroying view ID '%s'", viewID.ToString().c_str());
    if (!IsFromServer(parameters, "Network.Destroy"))
        return;
    const int32_t senderPlayerID = GetPlayerID(parameters.sender);
    // On the server, the view ID must belong to the sending player. A sender with no player ID
    // (below zero) is refused too. A client got this far only by passing IsFromServer.
    if (IsServer() && (senderPlayerID < 0 || m_Allocator.FindOwner(viewID) != senderPlayerID)) {
        LogBadMessage(0, "Refused Network.Destroy of view '%s' from player %d: the view ID is not theirs",
                      viewID.ToString().c_str(), senderPlayerID);
        return;
    }
    int32_t group = 0;
    // The group used for the relay stays 0 when the view cannot be found. The server still
    // forwards the destroy to the other players in that case.
    if (NetworkView* view = FindView(viewID)) {
        group = view->GetGroup();
        if (GameObject* gameObject = view->GetGameObjectPtr())
            GetScriptHost().DestroyObjectFromScript(gameObject->GetInstanceID(), -1.0f);
    } else {
        LogBadMessage(0, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                      viewID.ToString().c_str());
    }
    // The stream is rewound so the relay carries the view ID again. It goes to every player except
    // the sender, with no timestamp.
    if (IsServer()) {
        stream.ResetReadPointer();
        SendRPCToPlayers(kNetworkDestroy, stream, parameters.sender, group, nullptr);
    }
}

} // namespace Velto
