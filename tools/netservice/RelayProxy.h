#pragma once
#include "LocalService.h"

#include <map>
#include <vector>

// A local relay proxy for tests: servers register (136) and get a relay port
// from a range; a client's 132 names a registered server, by its address or
// by this proxy's host and the server's relay port. The client's messages go
// to its server wrapped as 135 with the client's address (its 133 state
// unwrapped, its RPC frames as they are, its departure as 19); a server's 134
// is unwrapped and sent to the client it names. The client's initialisation
// reaches the server as 131 with the proxy version, the protocol version and
// the client's password block, for the server to check.
namespace Velto {

struct RelayProxyOptions : LocalServiceOptions {
    bool relayPorts = true;   // false: every registration is answered with port 0
    uint16_t firstRelayPort = 20000;
    uint16_t lastRelayPort = 20099;
};

class RelayProxy final : public LocalService {
public:
    static constexpr uint32_t kProxyVersion = 1;

    explicit RelayProxy(const RelayProxyOptions& options);
    size_t GetServerCount() const { return m_Servers.size(); }
    size_t GetClientCount() const { return m_Clients.size(); }

private:
    struct RelayPlugin final : NetworkPeerPlugin {
        bool TakesIdentifier(uint8_t identifier) const override;
    };

    void HandlePacket(const NetworkPacket& packet) override;
    void OnPeerGone(const NetworkPacket& packet);
    void OnRegistration(const NetworkPacket& packet);
    void OnClientInitialization(const NetworkPacket& packet);
    void OnServerRelay(const NetworkPacket& packet);
    // Wraps bytes from a client as 135 for its server.
    void RelayToServer(const SystemAddress& client, const uint8_t* data, size_t size);
    uint16_t AllocateRelayPort() const;
    const SystemAddress* FindServer(const SystemAddress& named) const;

    static const RelayPlugin s_Plugin;
    RelayProxyOptions m_Options;
    std::map<SystemAddress, uint16_t, AddressLess> m_Servers;        // server: its relay port
    std::map<SystemAddress, SystemAddress, AddressLess> m_Clients;   // client: its server
};

}   // namespace Velto
