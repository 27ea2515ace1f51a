// The network manager's state synchronisation: the periodic send of the
// synchronised views' state, and the state a view's owner sent (messages 127
// and 128), taken only from the owner.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"

#include <cmath>

namespace Velto {

void NetworkManager::SendPeriodicState()
{
    // A rate of 0 or less, or not a number, never sends.
    if (!(m_Sendrate > 0.0f) || !std::isfinite(m_Sendrate) || m_Players.IsEmpty())
        return;
    const double now = RealTimeSinceStartup();
    if (1.0 / m_Sendrate + m_LastStateSendTime >= now)
        return;
    // A copy: a script packing its state may enable or disable views. Until
    // one does, every view of the copy is still in the list. The copy's
    // buffer is kept from tick to tick (a nested call makes its own).
    std::vector<NetworkView*> views;
    views.swap(m_SyncViewsCopy);
    views.assign(m_Views.GetSynchronized().begin(), m_Views.GetSynchronized().end());
    const uint64_t edits = m_Views.GetSynchronizedEdits();
    // The tick's messages leave together at the end, not one datagram per view.
    m_Peer->BeginSendBatch();
    for (NetworkView* view : views) {
        if (m_Views.GetSynchronizedEdits() != edits && !m_Views.IsSynchronized(*view))
            continue;
        const int32_t group = view->GetGroup();
        if (group < 0 || group >= 32 || (m_SendGroupMask & (1u << group)) == 0)
            continue;
        if (IsServer())
            view->SendStateToAll();
        else if (view->GetOwnerAddress() == GetOwnAddress())
            view->SendState(m_ServerAddress, false);
    }
    m_Peer->EndSendBatch();
    views.swap(m_SyncViewsCopy);
    m_LastStateSendTime = now;
}

// Messages 127 and 128: the state of a view from its owner.
void NetworkManager::OnStateUpdate(const uint8_t* data, size_t size, const SystemAddress& sender)
{
    m_Stream = BitStream(data, size, true);
    NetworkMessageInfo info;
    uint8_t identifier = 0;
    if (!m_Stream.ReadUInt8(identifier))
        return;
    if (identifier == kIDTimestamp) {
        uint64_t milliseconds = 0;
        if (!m_Stream.ReadUInt64(milliseconds) || !m_Stream.ReadUInt8(identifier))
            return;
        info.timestamp = static_cast<double>(milliseconds) / 1000.0;
    }
    NetworkViewID viewID;
    viewID.Read(m_Stream);
    info.sender = GetPlayerID(sender);
    info.viewID = viewID;
    if (!IsFromPlayer(sender, "a state update"))
        return;
    // FindView: the refusal below is the one line about a missing view.
    NetworkView* view = FindView(viewID);
    if (view == nullptr) {
        LogBadMessage(0, "Received state update for view id' %s' but the NetworkView doesn't exist",
                      viewID.ToString().c_str());
        return;
    }
    if (!IsReceivingGroup(sender, view->GetGroup())) {
        LogInfo(view->GetInstanceID(), "Received state update for view '%s' and ignored it because the channel %d is "
                                       "disabled.",
                viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (IsServer()) {
        // Only the owner drives a view; scene views belong to the server.
        if (m_Allocator.FindOwner(viewID) != info.sender || info.sender < 0) {
            LogBadMessage(view->GetInstanceID(),
                          "State update for view '%s' was received from player %d, who does not own it. Packet was "
                          "ignored.",
                          viewID.ToString().c_str(), info.sender);
            return;
        }
    } else {
        if (view->GetOwnerAddress().host != 0) {
            LogBadMessage(view->GetInstanceID(),
                          "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (!(sender == m_ServerAddress)) {
            LogBadMessage(view->GetInstanceID(),
                          "State update was received from someone else than the server. Packet was ignored. Sender "
                          "was %s",
                          AddressToString(sender).c_str());
            return;
        }
    }
    view->UnpackState(m_Stream, info, identifier);
}

} // namespace Velto
