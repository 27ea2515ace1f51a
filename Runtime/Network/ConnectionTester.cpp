/*
 * Runs one reachability or NAT-type test at a time on a private peer connected to the tester
 * server. Start opens the connection; the game calls Update each frame, which first enforces the
 * time-out and then drains received packets through HandlePacket until one ends the test. The
 * connection-accepted event triggers the request for the chosen mode, and the server's answer, a
 * failure or the game peer's OnConnectedBack sets the final status and shuts the peer down.
 * m_TestMode going back to kNoTest marks the end, and m_Status keeps the result afterwards.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

// How long a finishing shutdown may serve disconnects so the server sees this side leave; error
// paths use 0 and close at once.
constexpr uint32_t kShutdownBlockMs = 200;

} // namespace

bool ConnectionTester::NatTypeDetectionPlugin::TakesIdentifier(uint8_t identifier) const
{
    return identifier == kIDNatTypeDetectionResult;
}

ConnectionTester::ConnectionTester(const NetworkLog& log, const SystemAddress& testerServer,
                                   const SystemAddress& facilitator)
    : m_Log(log), m_Peer(std::make_unique<NetworkPeer>()), m_TesterServer(testerServer), m_Facilitator(facilitator)
{
    // Counts this plugin for its identifier, so the peer queues the NAT-type answer as a plugin
    // packet rather than dropping it as an undeliverable message.
    m_Peer->AttachPlugin(m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    Shutdown();
}

bool ConnectionTester::Start(TestMode mode, uint16_t gamePort, double now)
{
    if (m_TestMode != kNoTest)
        return true;   // one test at a time
    if (m_TesterServer.host == 0 || m_TesterServer.port == 0) {
        m_Log.LogError(0, "Cannot test the connection: no connection tester server address is set.");
        return false;
    }
    // Clears any connection left over from an earlier test before opening a single outgoing slot
    // on an ephemeral port.
    m_Peer->Shutdown(0);
    if (!m_Peer->Startup(1, 0) || !m_Peer->Connect(HostToString(m_TesterServer.host), m_TesterServer.port, "")) {
        m_Log.LogError(0, "Cannot test the connection: the tester could not connect to the tester server.");
        m_Peer->Shutdown(0);
        m_Status = -2;
        return false;
    }
    m_TestMode = mode;
    m_GamePort = gamePort;
    m_StartTime = now;
    m_Status = -1;
    return true;
}

void ConnectionTester::EndTest(int32_t status)
{
    m_Status = status;
    m_TestMode = kNoTest;
    m_Peer->Shutdown(0);
}

int32_t ConnectionTester::Update(double now)
{
    // Checked before the peer state, so a test still times out even when its peer has stopped.
    if (m_TestMode != kNoTest && now - m_StartTime > kTimeoutSeconds) {
        VELTO_LOG("Timeout during connection test");
        EndTest(-2);
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_TestMode == kNoTest)
        return m_Status;
    // Stops at the first packet that ends the test, leaving later packets unhandled.
    while (std::unique_ptr<NetworkPacket> packet = m_Peer->Receive()) {
        if (!HandlePacket(*packet))
            break;
    }
    return m_Status;
}

bool ConnectionTester::HandlePacket(const NetworkPacket& packet)
{
    // An empty packet reads as identifier 0 and falls through to the invalid-message log.
    const uint8_t identifier = packet.data.empty() ? 0 : packet.data[0];
    const bool fromFacilitator = m_Facilitator.host != 0 && packet.sender == m_Facilitator;
    const bool fromTesterServer = packet.sender == m_TesterServer;
    switch (identifier) {
    case kIDConnectionRequestAccepted:
        if (fromFacilitator)
            return true;
        if (m_TestMode == kNatTypeTest) {
            m_Log.LogInfo(0, "Starting NAT connection test\n");
            const uint8_t request = kIDNatTypeDetectionRequest;
            m_Peer->Send(&request, 1, PacketPriority::High, PacketReliability::Reliable, 0, m_TesterServer, false);
        } else {
            BitStream stream;
            stream.WriteUInt8(kIDConnectionTestRequest);
            // The 16-bit game port is widened and sent as 32 bits after the identifier byte.
            stream.WriteUInt32(m_GamePort);
            m_Peer->Send(stream, PacketPriority::High, PacketReliability::Reliable, 0, m_TesterServer, false);
            m_Log.LogInfo(0, "Connection Tester requesting test on external IP and port %d", m_GamePort);
        }
        return true;
    case kIDConnectionAttemptFailed:
        if (fromFacilitator)
            m_Log.LogError(0, "ConnectionTester is unable to connect to the facilitator, test finished.");
        else
            m_Log.LogInfo(0, "Connection tester failed to connect to %s", AddressToString(packet.sender).c_str());
        EndTest(-2);
        return false;
    case kIDDisconnectionNotification:
    case 22:
        EndTest(-2);
        return false;
    case kIDNoFreeIncomingConnections:
        m_Log.LogError(0, "The facilitator is not accepting new connections, test finished.");
        EndTest(-2);
        return false;
    case kIDConnectionLost:
        m_Log.LogError(0, "Connection Tester lost connection with facilitator.");
        EndTest(-2);
        return false;
    case kIDNatTypeDetectionResult: {
        // Only the tester server answers this, and only to a NAT-type test.
        if (!fromTesterServer || m_TestMode != kNatTypeTest || packet.data.size() != 2)
            break;
        // Indexed by code minus 1: code 3 gives kStatusByCode[2], status 5, and code 1 gives 7.
        static constexpr int32_t kStatusByCode[] = {7, 8, 5, 6};   // codes 1-4
        const uint8_t code = packet.data[1];
        if (code >= 1 && code <= 4) {
            EndTest(kStatusByCode[code - 1]);
        } else {
            m_Log.LogError(0, "Connection Tester returned invalid NAT type.");
            EndTest(-2);
        }
        return false;
    }
    case kIDConnectionTestNoConnectBack:
        if (!fromTesterServer || m_TestMode != kReachabilityTest)
            break;
        // Status 3, unlike the error paths, shuts down with the grace period and keeps draining,
        // since the answer is a result, not a failure.
        m_Status = 3;
        m_TestMode = kNoTest;
        m_Peer->Shutdown(kShutdownBlockMs);
        return true;
    default:
        break;
    }
    m_Log.LogInfo(0, "ConnectionTester received invalid message type %d from %s", identifier,
                         AddressToString(packet.sender).c_str());
    return true;
}

void ConnectionTester::OnConnectedBack()
{
    m_Status = 2;
    m_TestMode = kNoTest;
    m_Peer->Shutdown(kShutdownBlockMs);
}

// Runs from the destructor as well; detaching first drops the plugin's identifier count on the
// peer, and m_Status is kept.
void ConnectionTester::Shutdown()
{
    if (m_Peer == nullptr)
        return;
    m_Peer->DetachPlugin(m_NatTypeDetection);
    m_Peer->Shutdown(0);
    m_TestMode = kNoTest;
}

} // namespace Velto
