/*
 * Keeps a bounded list of NAT punch attempts, each keyed by target GUID and facilitator address.
 * OpenNat sends the facilitator a request and records or refreshes an attempt.
 * HandleFacilitatorPacket either learns the address to punch and starts punching, or ends the
 * attempt that a GUID frame names. Update, called repeatedly with the current time, resends
 * punches at a fixed interval and turns attempts past the time-out into failure packets for the
 * caller. OnPunchSucceeded drops attempts by the address that answered. All of these share one
 * vector, and pointers into it are valid only until the next add or erase.
 */
#include "Runtime/Network/NatPunchthroughClient.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeerFrames.h"

#include <algorithm>

namespace Velto {

bool NatPunchthroughClient::TakesIdentifier(uint8_t identifier) const
{
    // Only these three identifiers are routed here, and HandleFacilitatorPacket assumes its
    // packets carry one of them.
    return identifier == kIDNatTargetNotConnected || identifier == kIDNatTargetUnresponsive ||
           identifier == kIDNatConnectAt;
}

NatPunchthroughClient::Attempt* NatPunchthroughClient::FindAttempt(uint64_t guid, const SystemAddress& facilitator)
{
    // Linear search; the list never holds more than kMaxAttempts entries, so this stays short.
    for (Attempt& attempt : m_Attempts) {
        if (attempt.guid == guid && attempt.facilitator == facilitator)
            return &attempt;
    }
    return nullptr;
}

void NatPunchthroughClient::AddAttempt(const Attempt& attempt)
{
    // push_back always appends, so the front is the earliest added: with a limit of 16, adding a
    // 17th attempt drops the first one.
    if (m_Attempts.size() >= kMaxAttempts)
        m_Attempts.erase(m_Attempts.begin());   // the oldest gives way
    m_Attempts.push_back(attempt);
}

bool NatPunchthroughClient::OpenNat(NetworkPeer& peer, uint64_t targetGuid, const SystemAddress& facilitator,
                                    double now)
{
    std::vector<uint8_t> bytes;
    EncodeNatGuidFrame(kIDNatPunchRequest, targetGuid, bytes);
    // The request goes out before anything is recorded, so a failed send leaves the attempt list
    // unchanged.
    if (!peer.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                   facilitator, false))
        return false;
    // A second request for the same target through the same facilitator restarts its timer instead
    // of adding a duplicate entry.
    if (Attempt* known = FindAttempt(targetGuid, facilitator)) {
        known->start = now;
        known->initiator = true;
        return true;
    }
    Attempt attempt;
    attempt.guid = targetGuid;
    attempt.facilitator = facilitator;
    attempt.initiator = true;
    attempt.start = now;
    AddAttempt(attempt);
    return true;
}

bool NatPunchthroughClient::HandleFacilitatorPacket(NetworkPeer& peer, const NetworkPacket& packet, double now)
{
    const uint8_t* data = packet.data.data();
    const size_t size = packet.data.size();
    if (size == 0)
        return false;
    if (data[0] == kIDNatConnectAt) {
        NatConnectAtFrame frame;
        // A zero host or port is the unassigned address, so a frame naming one is rejected rather
        // than punched at.
        if (!DecodeNatConnectAt(data, size, frame) || frame.address.host == 0 || frame.address.port == 0)
            return false;
        Attempt* attempt = FindAttempt(frame.guid, packet.sender);
        // A frame with the initiator bit must match a request this client made; without the bit,
        // the other side asked, and a new attempt is created for it.
        if (frame.initiator && attempt == nullptr)
            return false;   // we asked for no such path
        if (attempt == nullptr) {
            Attempt incoming;
            incoming.guid = frame.guid;
            incoming.facilitator = packet.sender;
            incoming.start = now;
            AddAttempt(incoming);
            // AddAttempt may erase the front and reallocate, so the pointer is taken from back()
            // only after it returns.
            attempt = &m_Attempts.back();
        }
        attempt->address = frame.address;
        attempt->initiator = frame.initiator;
        // Recording the punch now makes Update wait a full interval before punching again.
        attempt->lastPunch = now;
        peer.Punch(frame.address, frame.initiator);
        return true;
    }
    uint64_t guid = 0;
    // Any other identifier is decoded as a GUID frame that must carry that same identifier byte.
    if (!DecodeNatGuidFrame(data, size, data[0], guid))
        return false;
    const Attempt* attempt = FindAttempt(guid, packet.sender);
    if (attempt == nullptr)
        return false;
    // An attempt that never got an address has no punch running to cancel.
    if (attempt->address.host != 0)
        peer.CancelPunch(attempt->address);
    // The pointer difference turns the found entry into an index for erase; attempt must not be
    // used afterwards.
    m_Attempts.erase(m_Attempts.begin() + (attempt - m_Attempts.data()));
    return true;
}

void NatPunchthroughClient::OnPunchSucceeded(const SystemAddress& address)
{
    // Removes every attempt with that address, which may be more than one.
    m_Attempts.erase(std::remove_if(m_Attempts.begin(), m_Attempts.end(),
                                    [&](const Attempt& attempt) { return attempt.address == address; }),
                     m_Attempts.end());
}

void NatPunchthroughClient::Update(NetworkPeer& peer, double now, std::vector<NetworkPacket>& outFailures)
{
    for (auto it = m_Attempts.begin(); it != m_Attempts.end();) {
        // The comparison is strict: an attempt started at 0.0 is still alive at now 10.0 and times
        // out at 10.01.
        if (now - it->start > kAttemptTimeoutSeconds) {
            if (it->address.host != 0)
                peer.CancelPunch(it->address);
            BitStream stream;
            stream.WriteUInt8(kIDNatPunchthroughFailed);
            // The failure packet is the identifier byte followed by one bit for the initiator
            // flag.
            stream.WriteBit(it->initiator);
            NetworkPacket failure;
            failure.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
            failure.sender = it->facilitator;
            failure.guid = it->guid;
            outFailures.push_back(std::move(failure));
            // erase returns the next element, and continue skips the increment so no element is
            // passed over.
            it = m_Attempts.erase(it);
            continue;
        }
        // Attempts without an address only wait for the time-out. With a 0.25 s interval, a punch
        // at 1.0 is repeated on the first update at or after 1.25.
        if (it->address.host != 0 && now - it->lastPunch >= kPunchIntervalSeconds) {
            it->lastPunch = now;
            peer.Punch(it->address, it->initiator);
        }
        ++it;
    }
}

void NatPunchthroughClient::Clear()
{
    // Drops attempts without cancelling their punches or reporting failures.
    m_Attempts.clear();
}

} // namespace Velto
