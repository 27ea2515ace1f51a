#pragma once
#include "LocalService.h"

#include <map>
#include <vector>

// A local NAT facilitator for tests: knows its connected peers by GUID and
// answers punch requests (75) by telling both sides the other's address as
// it sees it (76), or 69 when the target is not connected. A target that
// leaves while an attempt is open gives its initiator 71.
namespace Velto {

class Facilitator final : public LocalService {
public:
    static constexpr uint64_t kAttemptLifetimeMs = 15000;

    explicit Facilitator(const LocalServiceOptions& options);
    size_t GetPeerCount() const { return m_Peers.size(); }

private:
    struct RequestPlugin final : NetworkPeerPlugin {
        bool TakesIdentifier(uint8_t identifier) const override;
    };
    struct Attempt {
        SystemAddress initiator;
        SystemAddress target;
        uint64_t targetGuid = 0;
        uint64_t expires = 0;   // NetworkPeer::GetTime()
    };

    void HandlePacket(const NetworkPacket& packet) override;
    void OnPeerGone(const SystemAddress& address);
    void OnPunchRequest(const NetworkPacket& packet);

    static const RequestPlugin s_Plugin;
    std::map<SystemAddress, uint64_t, AddressLess> m_Peers;
    std::vector<Attempt> m_Attempts;
};

}   // namespace Velto
