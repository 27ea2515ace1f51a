#pragma once
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstdint>
#include <vector>

namespace Velto {

// Opens a path to a peer behind address translation through a facilitator
// both are connected to. The facilitator names each side's address as it
// sees it (76); both then punch from their own socket (NetworkPeer::Punch),
// and the peer reports 74 when the other side's punch arrives. This client
// keeps the attempts, resends punches and turns those that see nothing in
// time into 73.
//
// Main thread only. The manager checks that 69, 71 and 76 come from its
// facilitator before handing them here.
class NatPunchthroughClient final : public NetworkPeerPlugin {
public:
    static constexpr double kAttemptTimeoutSeconds = 10.0;
    static constexpr double kPunchIntervalSeconds = 0.25;
    static constexpr size_t kMaxAttempts = 16;

    // 69, 71 and 76, the facilitator's messages.
    bool TakesIdentifier(uint8_t identifier) const override;

    // Sends the facilitator a request for target; false when it cannot be sent.
    bool OpenNat(NetworkPeer& peer, uint64_t targetGuid, const SystemAddress& facilitator, double now);
    // A message of the facilitator: 76 starts punching (answers true), 69
    // and 71 end the attempt they name (true when there was one). False
    // for a malformed message, or one that names no attempt of this client.
    bool HandleFacilitatorPacket(NetworkPeer& peer, const NetworkPacket& packet, double now);
    // The peer reported 74 from address: its attempt is over.
    void OnPunchSucceeded(const SystemAddress& address);
    // Punches again where it is time; attempts past the time-out end as 73
    // packets (bit set on the initiator; the facilitator as sender, the
    // target's GUID).
    void Update(NetworkPeer& peer, double now, std::vector<NetworkPacket>& outFailures);
    void Clear();
    size_t GetAttemptCount() const { return m_Attempts.size(); }

private:
    struct Attempt {
        uint64_t guid = 0;
        SystemAddress address;       // unassigned until the facilitator names it
        SystemAddress facilitator;
        bool initiator = false;
        double start = 0.0;
        double lastPunch = 0.0;
    };
    Attempt* FindAttempt(uint64_t guid, const SystemAddress& facilitator);
    void AddAttempt(const Attempt& attempt);

    std::vector<Attempt> m_Attempts;
};

} // namespace Velto
