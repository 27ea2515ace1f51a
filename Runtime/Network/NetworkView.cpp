/*
 * Ties one observed component of a game object to the network manager. A view holds its ID, the
 * address of the player that owns it, and, for each player slot, whether the view is in scope and
 * whether that slot has received its initial state. SendState sorts in-scope players into those
 * still needing an initial state, which is sent reliably and packed against nothing, and those
 * getting updates. PackState writes a timestamped header, the ID and the observed state through a
 * StatePacker. In reliable delta-compressed mode, the last sent and last received packed states
 * are the bases each later update is compared with. UnpackState refuses updates that arrive before
 * an initial state and keeps the old base when a read fails.
 */
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptNetworkSerialization.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/ObservedBodyState.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Quaternion.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

namespace Velto {

namespace {

constexpr TransferMetaFlags kViewIDMetaFlags = 0x10;
constexpr uint8_t kChannel = 0;

// Transform: local position, rotation and scale; applied together, and only
// once the whole message has read well.
bool SerializeTransformState(Transform& transform, StatePacker& packer, InstanceID context)
{
    // The current values go in first: when writing they are what gets packed, and when reading the
    // packer overwrites them.
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, NetworkView::kPositionThreshold);
    packer.Serialize(rotation, NetworkView::kRotationThreshold);
    // Scale uses the position threshold.
    packer.Serialize(scale, NetworkView::kPositionThreshold);
    // Writing needs nothing more, and a failed read returns before any value reaches the
    // transform.
    if (!packer.IsReading() || !packer.IsOk())
        return packer.IsOk();
    // A non-finite value or a zero rotation such as (0,0,0,0) is refused, and the transform keeps
    // its old pose.
    if (!IsFiniteNetworkVector(position) || !IsFiniteNetworkVector(scale) || !IsUsableNetworkRotation(rotation)) {
        LogBadNetworkMessage(context, "Refused a state update for a transform: it holds a value that is not a finite "
                                      "number or a zero rotation");
        return false;
    }
    transform.SetLocalRotationPositionScale(rotation, position, scale);
    return true;
}

// Animation: enabled, weight and time of every state, in state order (the
// count is not sent: both sides hold the same states). Applied only once the
// whole message has read well.
bool SerializeAnimationState(Animation& animation, StatePacker& packer, InstanceID context)
{
    animation.EnsureAnimationStates();
    const Animation::States& states = animation.GetStates();
    struct Values {
        bool enabled;
        float weight;
        float time;
    };
    std::vector<Values> values;
    values.reserve(states.size());
    for (const std::unique_ptr<AnimationState>& state : states) {
        // Time is narrowed to float for packing. Each entry is both the source when writing and
        // the target when reading.
        Values v {state->enabled, state->weight, static_cast<float>(state->time)};
        packer.Serialize(v.enabled);
        packer.Serialize(v.weight, NetworkView::kAnimationThreshold);
        packer.Serialize(v.time, NetworkView::kAnimationThreshold);
        values.push_back(v);
    }
    if (!packer.IsReading() || !packer.IsOk())
        return packer.IsOk();
    // Every value is checked before any state changes, so a bad value in the last state also
    // leaves the first state untouched.
    for (const Values& v : values) {
        if (!std::isfinite(v.weight) || !std::isfinite(v.time)) {
            LogBadNetworkMessage(context, "Refused a state update for an animation: it holds a value that is not a "
                                          "finite number");
            return false;
        }
    }
    for (size_t index = 0; index < states.size(); ++index) {
        AnimationState& state = *states[index];
        // Enabled and time go through their setters, while weight is assigned directly; values
        // holds one entry per state, so the indexes match.
        state.SetEnabled(values[index].enabled);
        state.weight = values[index].weight;
        state.SetTime(values[index].time);
    }
    return true;
}

// The managed NetworkMessageInfo is handed over byte for byte.
static_assert(sizeof(NetworkMessageInfo) == sizeof(ManagedNetworkMessageInfo) &&
              offsetof(NetworkMessageInfo, sender) == offsetof(ManagedNetworkMessageInfo, sender) &&
              offsetof(NetworkMessageInfo, viewID) == offsetof(ManagedNetworkMessageInfo, viewID) &&
              sizeof(NetworkViewID) == sizeof(ManagedNetworkViewID));

// A script packs and reads its own state in OnSerializeNetworkView.
bool SerializeScriptState(MonoBehaviour& script, StatePacker& packer, const NetworkMessageInfo& info)
{
    ManagedNetworkMessageInfo managed;
    // This byte copy depends on the matching layouts that the static_assert above checks.
    std::memcpy(&managed, &info, sizeof(managed));
    InvokeSerializeNetworkView(script, &packer, managed);
    // The result is the packer's state after the script ran, so a read or write that failed inside
    // the script counts as a failure.
    return packer.IsOk();
}

} // namespace

bool IsFiniteNetworkVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsUsableNetworkRotation(const Quaternionf& q)
{
    // NaN or infinity fails isfinite, and the squared-length test rules out the all-zero
    // quaternion, which cannot be normalized.
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 0.0f;
}

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(NetworkView, ClassKind::Concrete, &NetworkView::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(NetworkView)

NetworkView::NetworkView(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode) {}

void NetworkView::InitializeClass()
{
    AddRemoteProcedureNameListener(&RegisterRemoteProcedureName);
}

NetworkView::~NetworkView()
{
    // The manager drops this view so it keeps no pointer to a destroyed object.
    if (NetworkManager* manager = GetNetworkManager())
        manager->ForgetView(*this);
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    // After the base class, the fields transfer in this order.
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlags);
}

void NetworkView::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return;
    // Every loaded view joins the manager's list of all views, but only a view on an active game
    // object gets a scene ID.
    manager->AddToAllViews(*this);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        SetupSceneViewID();
    // When bit 0 of loadMode is set, a scene ID takes the manager's current level prefix;
    // allocated IDs keep theirs.
    if ((loadMode & 1) != 0 && m_ViewID.IsScene())
        m_ViewID.m_LevelPrefix = static_cast<uint32_t>(manager->GetLevelPrefix());
}

void NetworkView::ResetToDefaults()
{
    // A new view observes its own transform unless something is already observed.
    if (GetObserved() == nullptr && GetGameObjectPtr() != nullptr)
        m_Observed = GetTransformPtr();
}

void NetworkView::RegisterWithManagers()
{
    if (NetworkManager* manager = GetNetworkManager()) {
        manager->RegisterView(*this);
        // m_Registered records that the manager knows the view, which lets SetStateSynchronization
        // re-register it; without a manager it stays false.
        m_Registered = true;
    }
}

void NetworkView::UnregisterFromManagers()
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->UnregisterView(*this);
    // The flag is cleared even when there is no manager.
    m_Registered = false;
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    // The mode changes while the view is out of the manager, and only a view that was registered
    // is put back, so an unregistered view stays unregistered.
    const bool registered = m_Registered;
    if (registered)
        UnregisterFromManagers();
    m_StateSynchronization = mode;
    if (registered)
        RegisterWithManagers();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Component* observed)
{
    m_Observed = observed;
}

// ---- Identity ----

void NetworkView::SetupSceneViewID()
{
    NetworkManager* manager = GetNetworkManager();
    // Network-instantiated views keep the allocated ID they were given.
    if (manager == nullptr || IsWorldPlaying() || (!m_ViewID.IsUnassigned() && !m_ViewID.IsScene()))
        return;
    // Outside play only: an unassigned ID gets a new scene ID, and an existing scene ID is handed
    // to the manager for checking.
    if (m_ViewID.IsUnassigned()) {
        if (manager->GetDebugLevel() > 0)
            VELTO_LOG("Allocating scene view ID to new object");
        m_ViewID = manager->AllocateSceneViewID();
    } else {
        // Whatever ID the manager answers is kept, even if it differs from the stored one.
        m_ViewID = manager->ValidateSceneViewID(*this, m_ViewID);
    }
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr) {
        m_ViewID = viewID;
        return;
    }
    // Logged before the change, so the message shows both the old and the new ID.
    manager->LogFull(GetInstanceID(), "Assigning a view ID: old view ID '%s', new view ID '%s'",
                     m_ViewID.ToString().c_str(), viewID.ToString().c_str());
    // The owning player is looked up from the new ID, before m_ViewID is replaced.
    const int32_t owner = manager->GetViewIDAllocator().FindOwner(viewID);
    // For the view's own player the owner address is its own address. On a server it is the
    // owner's connection address, or the zero address if there is no such player. On a client only
    // the host is zeroed and the port is kept.
    if (owner == manager->GetOwnPlayerID()) {
        m_OwnerAddress = manager->GetOwnAddress();
    } else if (manager->IsServer()) {
        const NetworkConnection* player = manager->FindPlayer(owner);
        m_OwnerAddress = player != nullptr ? player->GetAddress() : SystemAddress {};
    } else {
        m_OwnerAddress.host = 0;
    }
    // Sizes the scope list to the player slot count, with new slots in scope. Existing entries
    // keep their values, and a longer list is cut to that count.
    m_Scope.resize(manager->GetPlayerSlotCount(), true);
    m_ViewID = viewID;
}

// ---- Per player slot ----

void NetworkView::SetScope(int32_t slot, bool inScope)
{
    if (slot < 0)
        return;
    // A slot past the end grows the list, with out-of-scope entries in between. For example, size
    // 2 and slot 4 give five entries, with slots 2 and 3 false.
    const bool known = static_cast<size_t>(slot) < m_Scope.size();
    if (!known)
        m_Scope.resize(static_cast<size_t>(slot) + 1, false);
    m_Scope[static_cast<size_t>(slot)] = inScope;
    if (NetworkManager* manager = GetNetworkManager())
        manager->LogInfo(GetInstanceID(), known ? "Scope index %d is now %s scope for %s"
                                                : "New scope index %d is now %s scope for %s",
                         slot, inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

bool NetworkView::GetScope(int32_t slot)
{
    if (slot < 0)
        return false;
    if (static_cast<size_t>(slot) >= m_Scope.size()) {
        // An unseen slot starts in scope, and SetScope also records and logs it, which is why this
        // method is not const.
        SetScope(slot, true);
        return true;
    }
    return m_Scope[static_cast<size_t>(slot)];
}

void NetworkView::SetInitialStateSent(int32_t slot, bool sent)
{
    if (slot < 0)
        return;
    // A known slot takes either value and is logged.
    if (static_cast<size_t>(slot) < m_InitialStateSent.size()) {
        m_InitialStateSent[static_cast<size_t>(slot)] = sent;
        if (NetworkManager* manager = GetNetworkManager())
            manager->LogInfo(GetInstanceID(), "Initial state being sent to index %d", slot);
    } else if (sent) {
        // An unknown slot grows the list only when being marked sent. Clearing it needs no entry,
        // because IsInitialStateSent already answers false past the end.
        m_InitialStateSent.resize(static_cast<size_t>(slot) + 1, false);
        m_InitialStateSent[static_cast<size_t>(slot)] = true;
    }
}

bool NetworkView::IsInitialStateSent(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_InitialStateSent.size() &&
           m_InitialStateSent[static_cast<size_t>(slot)];
}

void NetworkView::ClearNetworkState()
{
    // After this, every player is treated as needing an initial state again, and the owner's host
    // is zeroed while its port is kept.
    m_InitialStateSent.clear();
    m_OwnerAddress.host = 0;
}

// ---- State ----

bool NetworkView::CanSerializeObserved() const
{
    Component* observed = GetObserved();
    // Checks the same kinds SerializeObserved handles, so SendState can avoid packing anything
    // else.
    return observed != nullptr &&
           (GetObservedBodyState().Accepts(*observed) || DynamicObjectCast<Transform>(observed) != nullptr ||
            DynamicObjectCast<Animation>(observed) != nullptr || DynamicObjectCast<MonoBehaviour>(observed) != nullptr);
}

bool NetworkView::SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool reading)
{
    Component* observed = GetObserved();
    if (observed == nullptr) {
        if (reading)
            VELTO_LOG("Receiving state for an object whose network view exists but the observed object no longer "
                      "exists");
        return false;
    }
    // The body state handler is asked first, then the casts in order. The first match decides, so
    // a component the handler accepts is never packed as a script.
    if (GetObservedBodyState().Accepts(*observed))
        return GetObservedBodyState().Serialize(*observed, packer, GetInstanceID());
    if (Transform* transform = DynamicObjectCast<Transform>(observed))
        return SerializeTransformState(*transform, packer, GetInstanceID());
    if (Animation* animation = DynamicObjectCast<Animation>(observed))
        return SerializeAnimationState(*animation, packer, GetInstanceID());
    if (MonoBehaviour* script = DynamicObjectCast<MonoBehaviour>(observed))
        return SerializeScriptState(*script, packer, info);
    // For an unsupported kind, the reading side logs an error about the packet, and the writing
    // side logs through the manager.
    if (reading) {
        VELTO_ERROR_OBJECT(GetInstanceID(), "Network View synchronization error. Received packet but the observed "
                                            "class is not supported as a synchronization type");
    } else if (NetworkManager* manager = GetNetworkManager()) {
        manager->LogError(GetInstanceID(),
                          "Network View synchronization of  %s is not supported. Pack the state manually from a "
                          "script.",
                          observed->GetClassName().c_str());
    }
    return false;
}

bool NetworkView::PackState(BitStream& stream, std::vector<uint8_t>* newState,
                            const std::vector<uint8_t>& previousState, uint8_t identifier)
{
    // The stream is emptied first, so one stream can be reused for several packs.
    stream.Reset();
    // A client reaching its server through the relay proxy marks its state for relaying.
    if (const NetworkManager* manager = GetNetworkManager(); manager != nullptr && manager->IsClient() &&
                                                            manager->GetServices().GetUseProxy())
        stream.WriteUInt8(kIDProxyStatePrefix);
    // The header is an optional relay prefix, the timestamp marker and the 64-bit peer time, the
    // identifier, then the view ID; the observed state follows.
    stream.WriteUInt8(kIDTimestamp);
    stream.WriteUInt64(NetworkPeer::GetTime());
    stream.WriteUInt8(identifier);
    // A view ID that cannot be written ends packing with false, so nothing is sent.
    if (!m_ViewID.Write(stream))
        return false;
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    // Without a buffer, the state is packed whole with no delta base.
    if (newState == nullptr) {
        StatePacker packer(stream, false);
        // True only when the state serialized and the packer reports a change; false keeps the
        // caller from sending.
        return SerializeObserved(packer, info, false) && packer.IsChanged();
    }
    newState->clear();
    bool changed = false;
    {
        // The packer compares against previousState and records the newly packed bytes in
        // newState.
        StatePacker packer(stream, newState, previousState.data(), static_cast<uint32_t>(previousState.size()), false);
        changed = SerializeObserved(packer, info, false) && packer.IsChanged();
    }
    return changed;
}

void NetworkView::SendToPlayers(BitStream& stream, const std::vector<const NetworkConnection*>& recipients,
                                bool reliable, bool initial)
{
    NetworkManager* manager = GetNetworkManager();
    // Delta-mode updates and all initial states go reliable and ordered; everything else goes
    // unreliable and sequenced.
    const PacketReliability reliability =
        reliable ? PacketReliability::ReliableOrdered : PacketReliability::UnreliableSequenced;
    for (const NetworkConnection* recipient : recipients) {
        const NetworkConnection& player = *recipient;
        // A manager is required here; SendState checks for one before calling.
        const bool sent = manager->SendToPlayer(player, stream.GetData(), stream.GetNumberOfBytesUsed(), reliability);
        // Proxied players have their own log path: failures, and at full logging the relay
        // destination.
        if (player.IsProxied()) {
            if (!sent)
                manager->LogError(GetInstanceID(), initial ? "Failed to send relayed initial update"
                                                           : "Failed to send relayed state update");
            if (manager->IsLoggingFull())
                manager->LogFull(GetInstanceID(),
                                 initial ? "Sending initial state relay message through proxy, destination is %s"
                                         : "Sending state update relay message through proxy, destination is %s",
                                 AddressToString(player.GetAddress()).c_str());
        } else if (!sent) {
            manager->LogError(GetInstanceID(), initial ? "Failed to send initial update" : "Failed to send state update");
        }
    }
}

void NetworkView::SendState(const SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return;
    // A copy, which the recipients point into: a log message may reach a
    // script that changes the players.
    const std::vector<NetworkConnection> players = manager->GetPlayers();
    std::vector<const NetworkConnection*> updates;
    std::vector<const NetworkConnection*> initials;
    for (const NetworkConnection& player : players) {
        const bool inGroup = player.IsSendingGroup(m_Group);
        // With broadcast, target is the one address excluded; without it, target is the only
        // address sent to. SendStateToAll passes the owner's address with broadcast, so every
        // player except the owner is addressed.
        const bool addressed = broadcast ? !(player.GetAddress() == target) : player.GetAddress() == target;
        // A client sends to every entry in its player list regardless of address and group, while
        // a server requires both to match.
        if (!manager->IsClient() && !(addressed && inGroup))
            continue;
        // Out-of-scope slots get nothing, and an unseen slot is put in scope by GetScope.
        if (!GetScope(player.GetSlot()))
            continue;
        // Slots that already have an initial state get updates. The rest get an initial state,
        // which is marked as sent here, before sending.
        if (IsInitialStateSent(player.GetSlot())) {
            updates.push_back(&player);
        } else {
            initials.push_back(&player);
            SetInitialStateSent(player.GetSlot(), true);
        }
    }
    // Only reliable delta-compressed mode keeps a packed base.
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    BitStream stream;
    // For an unsupported kind, packing still runs once so the kind is reported, and nothing is
    // sent.
    if (!CanSerializeObserved()) {
        if (!updates.empty() || !initials.empty())
            PackState(stream, nullptr, m_LastSentState, kIDStateUpdate);   // reports the unsupported kind
        return;
    }
    if (!updates.empty()) {
        // Packed into the spare buffer, which becomes the last sent state when sent.
        std::vector<uint8_t>& newState = m_PackedState;
        newState.clear();
        // Sent only when packing reports a change; an unchanged state sends nothing and the base
        // stays as it was.
        if (PackState(stream, delta ? &newState : nullptr, m_LastSentState, kIDStateUpdate)) {
            SendToPlayers(stream, updates, delta, false);
            if (manager->IsLoggingFull())
                manager->LogFull(GetInstanceID(), "Sending generic state update, broadcast %s, view ID '%s'",
                                 broadcast ? "on" : "off", m_ViewID.ToString().c_str());
            // Swapping makes the new state the base and keeps the old buffer as the spare; outside
            // delta mode newState is empty, so the base becomes empty.
            m_LastSentState.swap(newState);
        }
    }
    if (!initials.empty()) {
        std::vector<uint8_t> newState;
        const std::vector<uint8_t> none;
        // The initial state is packed against an empty base, so all of it is written.
        PackState(stream, delta ? &newState : nullptr, none, kIDStateInitial);
        {
            SendToPlayers(stream, initials, true, true);
            if (manager->IsLoggingFull())
                manager->LogFull(GetInstanceID(), "Sending generic initial state update, broadcast %s, view ID '%s'",
                                 broadcast ? "on" : "off", m_ViewID.ToString().c_str());
            // The initial state becomes the base for later updates, replacing any base the updates
            // above just set.
            m_LastSentState = std::move(newState);
        }
    }
}

void NetworkView::SendStateToAll()
{
    SendState(m_OwnerAddress, true);
}

void NetworkView::UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t identifier)
{
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    // In delta mode an update before any initial state has no base to read against, so it is
    // refused as a bad message.
    if (identifier == kIDStateUpdate && delta && !m_ReceivedInitialState) {
        LogBadNetworkMessage(GetInstanceID(),
                             "Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                             "message.",
                             m_ViewID.ToString().c_str());
        return;
    }
    // An initial state is read against nothing.
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& previous = identifier == kIDStateInitial ? none : m_LastReceivedState;
    std::vector<uint8_t> newState;
    bool applied = false;
    // Delta mode reads against the base and records the new packed bytes; otherwise the state is
    // read whole.
    if (delta) {
        StatePacker packer(stream, &newState, previous.data(), static_cast<uint32_t>(previous.size()), true);
        applied = SerializeObserved(packer, info, true);
    } else {
        StatePacker packer(stream, true);
        applied = SerializeObserved(packer, info, true);
    }
    if (!applied)
        return;   // the last received state stays the delta base
    // Only a successfully applied initial state allows delta updates to be read.
    if (identifier == kIDStateInitial)
        m_ReceivedInitialState = true;
    if (NetworkManager* manager = GetNetworkManager())
        manager->LogFull(GetInstanceID(), "Received state update for view ID %s", m_ViewID.ToString().c_str());
    // The new bytes become the base for the next update; outside delta mode the base is left
    // empty.
    m_LastReceivedState = std::move(newState);
}

} // namespace Velto
