#pragma once
#include "LocalService.h"

#include <map>

// A local connection-tester server for tests: on 253 it connects back to the
// sender's host at the port given, from its listening socket, and closes that
// connection once it is accepted; when it cannot, or with connect-back off,
// it answers 254. A NAT-type request is answered with the configured code
// (loopback has no address translation to detect).
namespace Velto {

struct ConnectionTesterServerOptions : LocalServiceOptions {
    bool connectBack = true;
    uint8_t natType = 1;
};

class ConnectionTesterServer final : public LocalService {
public:
    explicit ConnectionTesterServer(const ConnectionTesterServerOptions& options);

private:
    struct TesterPlugin final : NetworkPeerPlugin {
        bool TakesIdentifier(uint8_t identifier) const override;
    };

    void HandlePacket(const NetworkPacket& packet) override;
    void OnTestRequest(const NetworkPacket& packet);
    void RefuseConnectBack(const SystemAddress& requester);

    static const TesterPlugin s_Plugin;
    ConnectionTesterServerOptions m_Options;
    std::map<SystemAddress, SystemAddress, AddressLess> m_ConnectBacks;   // target: who asked
};

}   // namespace Velto
