// The network services on their own, against a session that records what
// it is asked: which messages of the facilitator, the relay proxy and the
// master server's redirections reach the session, and which are refused as
// bad messages before they do. No socket is opened.
#include "Runtime/Network/NetworkServices.h"

#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkSession.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/Word.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto::Testing {
namespace {

// All service addresses share the loopback host, so the test resolves them without touching a real
// network.
constexpr uint32_t kLoopbackHost = 0x7F000001u;
constexpr uint16_t kProxyPort = 10746;
const SystemAddress kProxy {kLoopbackHost, kProxyPort};
// A peer that is none of the services, used to show that a message is refused when it comes from
// the wrong sender.
const SystemAddress kStranger {0x0A000001u, 4000};
const SystemAddress kClient {0x0A000009u, 7000};
// Given to SetPreviousMasterServerAddress in each case, so that losing this connection can count
// as a service connection ending.
const SystemAddress kOldMaster {0x0A000002u, 23466};

// Each call the services make, as a line.
class RecordingSession final : public NetworkSession {
public:
    // The test sets these flags per case, before calling the handler, to choose the role the
    // services see.
    bool server = false;
    bool client = false;
    bool connecting = false;
    // Each line records one call the services made, in order, and is compared whole against the
    // case's expected calls.
    std::vector<std::string> calls;

    bool IsServer() const override { return server; }
    bool IsClient() const override { return client; }
    uint16_t GetPort() const override { return 0; }
    bool IsConnecting() const override { return connecting; }
    void FailToConnect(int32_t code) override { calls.push_back(FormatString("fail %d", code)); }
    void ConnectToPunchedServer(const SystemAddress& address) override
    {
        calls.push_back("punched " + AddressToString(address));
    }
    void OnServerDisconnected(uint8_t identifier) override
    {
        calls.push_back(FormatString("server gone %d", identifier));
    }
    void HandleRelayedMessage(const NetworkPacket&, const SystemAddress& from, uint8_t identifier) override
    {
        calls.push_back(FormatString("relayed %d from ", identifier) + AddressToString(from));
    }
    // The instance and text are dropped, so a case sees only that a message was refused.
    void ReportBadMessage(InstanceID, const std::string&) override { calls.push_back("bad"); }
};

// Chooses which NetworkServices handler a case calls with its packet.
enum class Event { Relayed, RegistrationReply, InvalidPassword, NatResult, FacilitatorMessage, ConnectionEnded };

// Builds a proxy-relayed packet: the relay header naming the client, followed by the inner
// message. The expected "relayed ... from" line shows the session receives the client from the
// header as the sender, not the proxy.
std::vector<uint8_t> Relayed(const SystemAddress& client, std::vector<uint8_t> message)
{
    std::vector<uint8_t> bytes;
    AppendRelayHeader(kIDProxyRelayed, client, bytes);
    bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

struct ServicesCase {
    const char* name;
    bool server;
    bool client;
    bool useProxy;
    bool connecting;
    Event event;
    SystemAddress sender;
    std::vector<uint8_t> data;
    bool handled;   // what OnConnectionEnded answers
    std::vector<std::string> calls;
};

TEST(NetworkServicesSession, MessagesReachTheSessionOnlyFromTheirService)
{
    const std::string client = AddressToString(kClient);
    const std::string proxy = AddressToString(kProxy);
    // A relayed message reaches the session only when the session is a server using the proxy, the
    // sender is the proxy, and the header is complete, names a client and carries a message. Any
    // other relayed message is reported as bad. A refused password fails the connection with code
    // 23 whether it comes from the proxy or from a server.
    const ServicesCase cases[] = {
        {"a relayed RPC from the proxy", true, false, true, false, Event::Relayed, kProxy,
         Relayed(kClient, {kIDRPC, 0}), false, {"relayed 11 from " + client}},
        {"a relayed message from another peer", true, false, true, false, Event::Relayed, kStranger,
         Relayed(kClient, {kIDRPC, 0}), false, {"bad"}},
        {"a relayed message to a server not using the proxy", true, false, false, false, Event::Relayed, kProxy,
         Relayed(kClient, {kIDRPC, 0}), false, {"bad"}},
        {"a relayed message to a client", false, true, true, false, Event::Relayed, kProxy,
         Relayed(kClient, {kIDRPC, 0}), false, {"bad"}},
        {"a relay header without a message", true, false, true, false, Event::Relayed, kProxy,
         Relayed(kClient, {}), false, {"bad"}},
        {"a relayed message naming no client", true, false, true, false, Event::Relayed, kProxy,
         Relayed(SystemAddress {}, {kIDRPC, 0}), false, {"bad"}},
        {"a truncated relay header", true, false, true, false, Event::Relayed, kProxy,
         {kIDProxyRelayed, 1, 2}, false, {"bad"}},
        {"a registration reply from another peer", true, false, true, false, Event::RegistrationReply, kStranger,
         {kIDProxyRegistration, 0, 0, 0, 1, 0x4E, 0x20}, false, {"bad"}},
        {"a truncated registration reply", true, false, true, false, Event::RegistrationReply, kProxy,
         {kIDProxyRegistration, 0}, false, {"bad"}},
        {"the proxy refusing the password", false, false, true, true, Event::InvalidPassword, kProxy,
         {kIDInvalidPassword}, false, {"fail 23"}},
        {"a server refusing the password", false, false, false, true, Event::InvalidPassword, kStranger,
         {kIDInvalidPassword}, false, {"fail 23"}},
        {"a NAT result without NAT", false, false, false, true, Event::NatResult, kStranger,
         {kIDNatTargetNotConnected, 0, 0, 0, 0, 0, 0, 0, 1}, false, {"bad"}},
        {"a facilitator message without NAT", false, false, false, false, Event::FacilitatorMessage, kStranger,
         {kIDNatConnectAt}, false, {"bad"}},
        {"the proxy lost by a client", false, false, true, false, Event::ConnectionEnded, kProxy,
         {kIDConnectionLost}, true, {"server gone 20"}},
        {"the proxy lost by a server", true, false, true, false, Event::ConnectionEnded, kProxy,
         {kIDConnectionLost}, true, {}},
        {"the former master server lost by a server", true, false, false, false, Event::ConnectionEnded,
         kOldMaster, {kIDConnectionLost}, true, {}},
        {"the former master server lost by a client", false, true, false, false, Event::ConnectionEnded,
         kOldMaster, {kIDConnectionLost}, false, {}},
        {"a player's connection ending", true, false, true, false, Event::ConnectionEnded, kStranger,
         {kIDConnectionLost}, false, {}},
    };
    ConsoleCapture console;
    for (const ServicesCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case builds a new peer, session and log, so recorded calls and service state never
        // carry over between cases.
        NetworkPeer peer;
        RecordingSession session;
        NetworkLog log;
        NetworkServices services(peer, session, log);
        session.server = test.server;
        session.client = test.client;
        session.connecting = test.connecting;
        services.SetProxy("127.0.0.1", kProxyPort);
        // ASSERT stops the test if resolution fails, since every case compares its sender with
        // kProxy.
        ASSERT_EQ(services.ResolveProxyAddress(), kProxy) << proxy;
        // Set after SetProxy and resolution, so that cases without the proxy still have it
        // resolved and can only be refused because it is not in use.
        services.SetUseProxy(test.useProxy);
        // Set in every case, which lets the ended-connection cases test kOldMaster against a known
        // address.
        services.SetPreviousMasterServerAddress(kOldMaster);

        NetworkPacket packet;
        packet.sender = test.sender;
        packet.data = test.data;
        bool handled = false;
        switch (test.event) {
        case Event::Relayed: services.OnProxyRelayedMessage(packet); break;
        case Event::RegistrationReply: services.OnProxyRegistrationReply(packet); break;
        case Event::InvalidPassword: services.OnInvalidPassword(packet); break;
        // The identifier is taken from the packet's first byte, and every case's data has at least
        // one byte, so data[0] is in range.
        case Event::NatResult: services.OnNatPunchthroughResult(packet.data[0], packet); break;
        case Event::FacilitatorMessage: services.OnFacilitatorMessage(packet); break;
        case Event::ConnectionEnded: handled = services.OnConnectionEnded(packet.data[0], packet); break;
        }
        EXPECT_EQ(session.calls, test.calls);
        EXPECT_EQ(handled, test.handled);
        // No case sets the relay port, not even the registration replies, both of which are
        // refused.
        EXPECT_EQ(services.GetRelayPort(), 0);
    }
}

// Service addresses are known only once resolved, and Reset clears both the resolved proxy and the
// use flag without calling the session.
TEST(NetworkServicesSession, ServiceAddressesAreKnownOnlyOnceResolved)
{
    NetworkPeer peer;
    RecordingSession session;
    NetworkLog log;
    NetworkServices services(peer, session, log);
    services.SetProxy("127.0.0.1", kProxyPort);
    // SetProxy only stores the host and port, so the address is not a service address until
    // ResolveProxyAddress runs.
    EXPECT_FALSE(services.IsServiceAddress(kProxy)) << "not resolved yet";
    services.ResolveProxyAddress();
    EXPECT_TRUE(services.IsServiceAddress(kProxy));
    EXPECT_FALSE(services.IsServiceAddress(kStranger));
    services.Reset();
    EXPECT_FALSE(services.IsServiceAddress(kProxy)) << "reset unsets the proxy";
    EXPECT_FALSE(services.GetUseProxy());
    EXPECT_TRUE(session.calls.empty());
}

} // namespace
} // namespace Velto::Testing
