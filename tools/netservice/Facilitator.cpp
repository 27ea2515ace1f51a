/*
 * Introduces peers to each other for NAT punch-through in tests. Each new connection records its
 * address and GUID in m_Peers. A punch request naming a GUID sends each side a NatConnectAt frame
 * with the other's address as seen here, and opens an Attempt that lasts kAttemptLifetimeMs.
 * Expired attempts are pruned before every packet is dispatched. When a peer leaves, the initiator
 * of each attempt aimed at it gets kIDNatTargetUnresponsive, and every attempt involving it is
 * dropped.
 */
#include "Facilitator.h"

#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

// When full, the oldest attempt is evicted, since attempts are appended in creation order.
constexpr size_t kMaxAttempts = 256;

}   // namespace

const Facilitator::RequestPlugin Facilitator::s_Plugin;

bool Facilitator::RequestPlugin::TakesIdentifier(uint8_t identifier) const
{
    return identifier == kIDNatPunchRequest;
}

Facilitator::Facilitator(const LocalServiceOptions& options) : LocalService(options, s_Plugin)
{
}

void Facilitator::HandlePacket(const NetworkPacket& packet)
{
    // Expiry is checked only when a packet arrives, so an expired attempt can linger until the
    // next one.
    const uint64_t now = NetworkPeer::GetTime();
    m_Attempts.erase(std::remove_if(m_Attempts.begin(), m_Attempts.end(),
                                    [&](const Attempt& attempt) { return attempt.expires <= now; }),
                     m_Attempts.end());
    switch (packet.data[0]) {
    case kIDNewIncomingConnection:
        // A new connection from an address already known replaces that address's GUID.
        m_Peers[packet.sender] = packet.guid;
        return;
    case kIDDisconnectionNotification:
    case kIDConnectionLost:
        OnPeerGone(packet.sender);
        return;
    case kIDNatPunchRequest:
        OnPunchRequest(packet);
        return;
    default:
        Ignore(packet, "not a facilitator message");
        return;
    }
}

void Facilitator::OnPeerGone(const SystemAddress& address)
{
    m_Peers.erase(address);
    // Initiators are notified before the erase below removes the same attempts.
    for (const Attempt& attempt : m_Attempts) {
        if (attempt.target == address) {
            std::vector<uint8_t> bytes;
            EncodeNatGuidFrame(kIDNatTargetUnresponsive, attempt.targetGuid, bytes);
            SendTo(bytes, attempt.initiator);
        }
    }
    m_Attempts.erase(std::remove_if(m_Attempts.begin(), m_Attempts.end(),
                                    [&](const Attempt& attempt) {
                                        // Attempts the departed peer started are dropped silently;
                                        // nobody else is told.
                                        return attempt.target == address || attempt.initiator == address;
                                    }),
                     m_Attempts.end());
}

void Facilitator::OnPunchRequest(const NetworkPacket& packet)
{
    uint64_t targetGuid = 0;
    auto initiator = m_Peers.find(packet.sender);
    // The requester must be a connected peer, because its GUID is needed for the target's frame.
    if (initiator == m_Peers.end() ||
        !DecodeNatGuidFrame(packet.data.data(), packet.data.size(), kIDNatPunchRequest, targetGuid)) {
        Ignore(packet, "a malformed punch request or an unknown peer");
        return;
    }
    // Linear search by GUID. If two addresses report the same GUID, the first in address order
    // wins.
    auto target = std::find_if(m_Peers.begin(), m_Peers.end(),
                               [&](const auto& peer) { return peer.second == targetGuid; });
    std::vector<uint8_t> bytes;
    // A peer asking to reach itself gets the same not-connected answer as an unknown GUID.
    if (target == m_Peers.end() || target->first == packet.sender) {
        EncodeNatGuidFrame(kIDNatTargetNotConnected, targetGuid, bytes);
        SendTo(bytes, packet.sender);
        return;
    }
    NatConnectAtFrame toInitiator;
    toInitiator.guid = targetGuid;
    toInitiator.address = target->first;
    // Only the initiator's frame sets the initiator flag; the target's frame leaves it at its
    // default.
    toInitiator.initiator = true;
    EncodeNatConnectAt(toInitiator, bytes);
    SendTo(bytes, packet.sender);
    NatConnectAtFrame toTarget;
    toTarget.guid = initiator->second;
    toTarget.address = packet.sender;
    EncodeNatConnectAt(toTarget, bytes);
    SendTo(bytes, target->first);
    if (m_Attempts.size() >= kMaxAttempts)
        m_Attempts.erase(m_Attempts.begin());
    // The lifetime is added in GetTime units: a request at time 1000 opens an attempt that expires
    // at 16000.
    m_Attempts.push_back({packet.sender, target->first, targetGuid, NetworkPeer::GetTime() + kAttemptLifetimeMs});
}

}   // namespace Velto
