#pragma once
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstdint>
#include <memory>

namespace Velto {

class NetworkLog;

// Finds out how reachable this machine is with a tester server: either the
// server tries to connect back to the game peer's port (reachability test),
// or it reports the type of address translation it sees (NAT-type test).
// The tester has a peer of its own; the game peer tells it when the tester
// server connected back (OnConnectedBack).
//
// Status: -1 while undetermined, -2 error or time-out, 2 the server connected
// back, 3 it could not, 5-8 from the NAT type codes 3, 4, 1, 2.
// Main thread only.
class ConnectionTester {
public:
    enum TestMode : int32_t { kNoTest = 0, kNatTypeTest = 1, kReachabilityTest = 2 };
    static constexpr double kTimeoutSeconds = 10.0;

    // testerServer: where the tester server listens; facilitator: whose
    // accepted connections and failures the tester tells apart.
    // log: the session's, whose debug level the tester logs at.
    ConnectionTester(const NetworkLog& log, const SystemAddress& testerServer,
                     const SystemAddress& facilitator);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts a test (mode 1 or 2) reporting gamePort: the tester's peer
    // connects to the tester server. False (logged) when it cannot.
    bool Start(TestMode mode, uint16_t gamePort, double now);
    // The current status, after handling what the tester's peer received.
    int32_t Update(double now);
    void OnConnectedBack();
    void Shutdown();

    int32_t GetStatus() const { return m_Status; }
    TestMode GetTestMode() const { return m_TestMode; }
    const SystemAddress& GetTesterServerAddress() const { return m_TesterServer; }
    // For tests: the tester's own peer.
    NetworkPeer& GetPeer() { return *m_Peer; }

private:
    // Lets the NAT-type answer (108) through the tester's peer.
    struct NatTypeDetectionPlugin final : NetworkPeerPlugin {
        bool TakesIdentifier(uint8_t identifier) const override;
    };

    // Handles one packet; false once the test is over.
    bool HandlePacket(const NetworkPacket& packet);
    void EndTest(int32_t status);

    const NetworkLog& m_Log;
    std::unique_ptr<NetworkPeer> m_Peer;
    NatTypeDetectionPlugin m_NatTypeDetection;
    SystemAddress m_TesterServer;
    SystemAddress m_Facilitator;
    TestMode m_TestMode = kNoTest;
    int32_t m_Status = -1;
    uint16_t m_GamePort = 0;
    double m_StartTime = 0.0;
};

} // namespace Velto
