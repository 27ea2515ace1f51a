// The network manager's network instantiate and destroy: a clone of a
// prefab named by its asset GUID, its views given the IDs the sender sent,
// and the destruction of a view's game object. A server takes them only from
// the owner of the view IDs, relays them to the other players and buffers the
// instantiation for later ones; a client takes them only from its server.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ScriptHost.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Serialize/CloneObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <algorithm>

namespace Velto {

namespace {

constexpr const char* kNetworkInstantiate = NetworkManager::kNetworkInstantiateRPC;
constexpr const char* kNetworkDestroy = NetworkManager::kNetworkDestroyRPC;
constexpr int32_t kModeAllBuffered = 1 | NetworkManager::kBufferedRPCModeBit;
constexpr uint8_t kWholePrefab = 255;
// The packed form of a view ID takes at least this many bits.
constexpr uint32_t kMinViewIDBits = 16;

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
    BitStream stream = StreamOnParameters(parameters);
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
    BitStream stream = StreamOnParameters(parameters);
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
