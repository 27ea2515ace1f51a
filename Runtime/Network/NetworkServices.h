#pragma once
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkServiceAddress.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velto {

class BitStream;
class ConnectionTester;
class NatPunchthroughClient;
class NetworkLog;
class NetworkSession;

// The services a session may use besides its players: the NAT facilitator
// (punch-through to a server behind address translation), the relay proxy
// (a server reached through it; clients' messages come relayed), the
// connection tester, and the master server's and facilitator's former
// addresses after a redirection. It owns the services' addresses and state
// and handles their messages; it reaches the session only through
// NetworkSession and sends through the session's peer.
//
// Main thread only. The peer must outlive it.
class NetworkServices {
public:
    static constexpr uint16_t kDefaultFacilitatorPort = 50005;
    static constexpr uint16_t kDefaultProxyPort = 10746;
    static constexpr uint16_t kDefaultConnectionTesterPort = 10737;

    NetworkServices(NetworkPeer& peer, NetworkSession& session, const NetworkLog& log);
    ~NetworkServices();
    NetworkServices(const NetworkServices&) = delete;
    NetworkServices& operator=(const NetworkServices&) = delete;

    // ---- Master server and facilitator ----
    // Disconnects from the master server this server was redirected away
    // from are ignored.
    void SetPreviousMasterServerAddress(const SystemAddress& address) { m_PreviousMasterServerAddress = address; }
    // Moves to a new facilitator: the old one is closed and remembered; the
    // new one is connected only when the old one was.
    void ChangeFacilitator(const SystemAddress& facilitator);
    const SystemAddress& GetFacilitatorAddress() const { return m_Facilitator.GetAddress(); }
    // An empty host unsets it; the address is resolved on first use.
    void SetFacilitator(const std::string& host, uint16_t port);
    // The facilitator's address, resolving its host when unset and resolve
    // is given; unassigned (logged) when there is none.
    SystemAddress ResolveFacilitatorAddress(bool resolve);
    // Attaches (true) or detaches the NAT punch-through client.
    void SetUseNat(bool useNat);
    bool GetUseNat() const { return m_UseNat; }
    // A client about to punch through to the server with that GUID: NAT on,
    // the target kept; the facilitator's address (unassigned when unknown).
    SystemAddress BeginNatConnection(uint64_t targetGuid);

    // ---- Relay proxy ----
    void SetProxy(const std::string& host, uint16_t port);
    SystemAddress ResolveProxyAddress();
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    const SystemAddress& GetProxyAddress() const { return m_Proxy.GetAddress(); }
    // The relay port the proxy gave this server; 0 without one.
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // Whether a proxied client's initialisation, read up to its password
    // block, gives this server's password; when not, it is refused (logged,
    // and told through the proxy).
    bool HasProxiedClientPassword(const SystemAddress& relay, BitStream& stream);

    // ---- Connection tester ----
    void SetConnectionTester(const std::string& host, uint16_t port);
    // Starts a test when none runs (natTypeTest: the NAT-type test, else
    // the reachability test) and answers the test status: -1 undetermined,
    // -2 error or time-out, 2 reachable, 3 not reachable, 5-8 the NAT type.
    int32_t TestConnection(bool natTypeTest);
    int32_t GetTestStatus() const { return m_TestStatus; }
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }

    // ---- The session's events ----
    // A server started: with useNat it connects to the facilitator; with the
    // proxy in use it connects to the proxy.
    void OnServerStarted(bool useNat);
    // Whether the address is one of the services', which are never
    // disconnected for bad messages.
    bool IsServiceAddress(const SystemAddress& address) const;
    // True when the accepted connection was the facilitator's or the proxy's business.
    bool OnConnectionAccepted(const NetworkPacket& packet);
    // True when the tester server connected back (the test succeeded).
    bool OnIncomingConnection(const SystemAddress& address);
    // True when the ended connection was a service's (or, on a server, the
    // master server's or facilitator's it was redirected away from).
    bool OnConnectionEnded(uint8_t identifier, const NetworkPacket& packet);
    // The session disconnected: punch-through attempts are forgotten.
    void OnDisconnected();
    // Per frame: the test status and the punch-through attempts.
    void Update(double now);
    // Every service unset and off, as at start.
    void Reset();
    // Ends the test and detaches the NAT client (before the peer shuts down).
    void Shutdown();

    // ---- Messages ----
    // 23: the server or the proxy refused the password.
    void OnInvalidPassword(const NetworkPacket& packet);
    // 76, a facilitator's message.
    void OnFacilitatorMessage(const NetworkPacket& packet);
    // 69, 71, 73 and 74: how a punch-through ended.
    void OnNatPunchthroughResult(uint8_t identifier, const NetworkPacket& packet);
    // The proxy's answer to this server's registration.
    void OnProxyRegistrationReply(const NetworkPacket& packet);
    // A client's message relayed by the proxy: handed to the session.
    void OnProxyRelayedMessage(const NetworkPacket& packet);

private:
    // Lets a password refusal (23) through over an accepted connection: the
    // relay proxy passes on its server's; OnInvalidPassword takes it from
    // the proxy only.
    struct ProxyRefusalPlugin final : NetworkPeerPlugin {
        bool TakesIdentifier(uint8_t identifier) const override;
    };

    bool ConnectToFacilitator();
    void LogBadMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    NetworkPeer& m_Peer;
    NetworkSession& m_Session;
    const NetworkLog& m_Log;
    ProxyRefusalPlugin m_ProxyRefusalPlugin;
    std::unique_ptr<NatPunchthroughClient> m_NatClient;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    NetworkServiceAddress m_Facilitator {kDefaultFacilitatorPort};
    NetworkServiceAddress m_Proxy {kDefaultProxyPort};
    NetworkServiceAddress m_Tester {kDefaultConnectionTesterPort};
    SystemAddress m_PreviousMasterServerAddress;
    SystemAddress m_PreviousFacilitatorAddress;
    std::string m_ProxyPassword;
    uint64_t m_NatTarget = 0;
    uint16_t m_RelayPort = 0;
    int32_t m_TestStatus = -1;
    bool m_UseNat = false;
    bool m_UseProxy = false;
};

} // namespace Velto
