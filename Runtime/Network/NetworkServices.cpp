/*
 * Connects the session to its helper services and screens their traffic. Three
 * NetworkServiceAddress members hold the facilitator, proxy and tester addresses, and Is matches
 * only resolved ones, so an unset service never claims a packet. The NAT client is attached to the
 * peer only while NAT is on, through SetUseNat, while the refusal plugin stays attached from
 * construction to destruction. OnFacilitatorMessage and the proxy handlers first check that the
 * sender is the service they expect in the session's current role, and otherwise report the packet
 * through LogBadMessage and drop it. Update advances the connection test and the NAT attempts once
 * per frame.
 */
#include "Runtime/Network/NetworkServices.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NatPunchthroughClient.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkSession.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdarg>
#include <vector>

namespace Velto {

namespace {

constexpr uint8_t kChannel = 0;

std::string GuidToString(uint64_t guid)
{
    // The cast makes the argument match %llu whatever type uint64_t is on the platform.
    return FormatString("%llu", static_cast<unsigned long long>(guid));
}

} // namespace

NetworkServices::NetworkServices(NetworkPeer& peer, NetworkSession& session, const NetworkLog& log)
    : m_Peer(peer), m_Session(session), m_Log(log), m_NatClient(std::make_unique<NatPunchthroughClient>())
{
    // The NAT client is created here but attached to the peer only by SetUseNat(true).
    m_Peer.AttachPlugin(m_ProxyRefusalPlugin);
}

NetworkServices::~NetworkServices()
{
    // Shutdown runs first so the NAT client is detached before the refusal plugin; after an
    // earlier Shutdown it does nothing more, as the tester is gone and SetUseNat returns early.
    Shutdown();
    m_Peer.DetachPlugin(m_ProxyRefusalPlugin);
}

void NetworkServices::Shutdown()
{
    if (m_ConnectionTester != nullptr)
        m_ConnectionTester->Shutdown();
    m_ConnectionTester.reset();
    SetUseNat(false);
}

void NetworkServices::LogBadMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    m_Session.ReportBadMessage(0, text);
}

// ---- Addresses ----

bool NetworkServices::ProxyRefusalPlugin::TakesIdentifier(uint8_t identifier) const
{
    // Only the password refusal is let through; OnInvalidPassword then decides whether its sender
    // may send one.
    return identifier == kIDInvalidPassword;
}

bool NetworkServices::IsServiceAddress(const SystemAddress& address) const
{
    return m_Facilitator.Is(address) || m_Proxy.Is(address) || m_Tester.Is(address);
}

void NetworkServices::SetFacilitator(const std::string& host, uint16_t port)
{
    m_Facilitator.Set(host, port);
}

SystemAddress NetworkServices::ResolveFacilitatorAddress(bool resolve)
{
    // Without resolve, whatever is known is answered, host 0 before any lookup; a failed lookup is
    // logged but host 0 is still returned, so callers test the host.
    if (resolve && !m_Facilitator.Resolve())
        VELTO_ERROR("Cannot resolve facilitator address, make sure you are connected to the internet before "
                    "attempting operations which require access to the facilitator (like connection testing) or "
                    "set the address to something accessible to you.");
    return m_Facilitator.GetAddress();
}

void NetworkServices::ChangeFacilitator(const SystemAddress& facilitator)
{
    const SystemAddress previous = m_Facilitator.GetAddress();
    // Read before the close, because only a facilitator that was connected gets replaced by a
    // connection to the new one.
    const bool wasConnected = previous.host != 0 && m_Peer.IsConnected(previous);
    if (previous.host != 0)
        m_Peer.CloseConnection(previous, true);
    // Remembered so that a server ignores the old facilitator's disconnect in OnConnectionEnded.
    m_PreviousFacilitatorAddress = previous;
    m_Facilitator.SetAddress(facilitator);
    if (wasConnected && !m_Peer.Connect(HostToString(facilitator.host), facilitator.port, std::string()))
        VELTO_ERROR("Internal problem connecting to new facilitator address");
}

void NetworkServices::SetProxy(const std::string& host, uint16_t port)
{
    m_Proxy.Set(host, port);
}

SystemAddress NetworkServices::ResolveProxyAddress()
{
    if (!m_Proxy.Resolve())
        VELTO_ERROR("Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                    "to a server.");
    return m_Proxy.GetAddress();
}

void NetworkServices::SetConnectionTester(const std::string& host, uint16_t port)
{
    m_Tester.Set(host, port);
}

void NetworkServices::SetUseNat(bool useNat)
{
    // The early return keeps attach and detach paired, so the client is never attached twice;
    // detaching also drops its attempts in progress.
    if (useNat == m_UseNat)
        return;
    m_UseNat = useNat;
    if (useNat) {
        m_Peer.AttachPlugin(*m_NatClient);
    } else {
        m_Peer.DetachPlugin(*m_NatClient);
        m_NatClient->Clear();
    }
}

void NetworkServices::Reset()
{
    // Unlike Shutdown, also unsets the three addresses and the proxy settings, forgets the NAT
    // target and sets the test status back to -1.
    SetUseNat(false);
    SetFacilitator(std::string(), kDefaultFacilitatorPort);
    SetConnectionTester(std::string(), kDefaultConnectionTesterPort);
    if (m_ConnectionTester != nullptr)
        m_ConnectionTester->Shutdown();
    m_ConnectionTester.reset();
    m_TestStatus = -1;
    SetProxy(std::string(), kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
    m_RelayPort = 0;
    m_NatTarget = 0;
}

void NetworkServices::OnDisconnected()
{
    m_NatClient->Clear();
}

// ---- Connecting ----

bool NetworkServices::ConnectToFacilitator()
{
    // Answers false without a second message when resolving fails, as ResolveFacilitatorAddress
    // has logged already.
    const SystemAddress facilitator = ResolveFacilitatorAddress(true);
    if (facilitator.host == 0)
        return false;
    if (m_Peer.Connect(HostToString(facilitator.host), facilitator.port, std::string()))
        return true;
    VELTO_ERROR("Failed to connect to NAT facilitator at %s\n", AddressToString(facilitator).c_str());
    return false;
}

void NetworkServices::OnServerStarted(bool useNat)
{
    // NAT and the proxy are set up independently, so a server may connect to both; failures here
    // are only logged.
    SetUseNat(useNat);
    if (useNat)
        ConnectToFacilitator();
    if (m_UseProxy) {
        const SystemAddress proxy = ResolveProxyAddress();
        // The proxy password is the connection password; a proxy that does not resolve is reported
        // like a failed connect.
        if (proxy.host == 0 || !m_Peer.Connect(HostToString(proxy.host), proxy.port, m_ProxyPassword))
            VELTO_ERROR("Failed to connect to proxy server at %s\n", AddressToString(proxy).c_str());
    }
}

SystemAddress NetworkServices::BeginNatConnection(uint64_t targetGuid)
{
    SetUseNat(true);
    // Kept for OnConnectionAccepted, which asks the facilitator for a punch-through to this GUID
    // once it accepts the connection.
    m_NatTarget = targetGuid;
    return ResolveFacilitatorAddress(true);
}

// ---- Connection events ----

bool NetworkServices::OnConnectionAccepted(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    // A server only logs the facilitator's acceptance; a client with NAT on starts its
    // punch-through to m_NatTarget; a client with NAT off answers false and leaves the connection
    // to the caller.
    if (m_Facilitator.Is(packet.sender)) {
        if (m_Session.IsServer()) {
            m_Log.LogInfo(0, "Connected to facilitator at %s\n", sender.c_str());
            return true;
        }
        if (m_UseNat) {
            m_Log.LogInfo(0, "Connected to facilitator at %s\n", sender.c_str());
            m_Log.LogInfo(0, "Doing NAT punch through to %s using %s\n", GuidToString(m_NatTarget).c_str(),
                          sender.c_str());
            if (!m_NatClient->OpenNat(m_Peer, m_NatTarget, packet.sender, RealTimeSinceStartup()))
                VELTO_ERROR("Failed to ask the facilitator at %s for a NAT punch-through", sender.c_str());
            return true;
        }
        return false;
    }
    // Only a server registers with the proxy; a client's proxy acceptance answers false.
    if (m_Proxy.Is(packet.sender) && m_Session.IsServer()) {
        if (!m_UseProxy) {
            VELTO_ERROR("Connected to proxy server but proxy support not enabled.");
            return true;
        }
        BitStream stream;
        // The registration is the identifier followed by a 32-bit 1, sent reliably and in order on
        // channel 0 to the resolved proxy address.
        stream.WriteUInt8(kIDProxyRegistration);
        stream.WriteUInt32(1);
        if (m_Peer.Send(stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                        m_Proxy.GetAddress(), false))
            m_Log.LogInfo(0, "Sending init req. to proxy server at %s", sender.c_str());
        else
            VELTO_ERROR("Failed to send server init to proxy server.");
        return true;
    }
    return false;
}

bool NetworkServices::OnIncomingConnection(const SystemAddress& address)
{
    // Any other incoming connection, or one while no tester exists, is left to the caller.
    if (m_ConnectionTester == nullptr || !m_Tester.Is(address))
        return false;
    m_TestStatus = 2;
    m_ConnectionTester->OnConnectedBack();
    return true;
}

bool NetworkServices::OnConnectionEnded(uint8_t identifier, const NetworkPacket& packet)
{
    // A server hears no more of the master server and facilitator it moved away from.
    const auto isPrevious = [&](const SystemAddress& previous) {
        return previous.host != 0 && packet.sender == previous;
    };
    // isPrevious rejects host 0, so an unset former address never matches a sender.
    if (m_Session.IsServer() &&
        (isPrevious(m_PreviousMasterServerAddress) || isPrevious(m_PreviousFacilitatorAddress)))
        return true;
    const std::string sender = AddressToString(packet.sender);
    // A tester connection ending needs no action here; the test's outcome is read from the tester
    // in Update.
    if (m_Tester.Is(packet.sender))
        return true;
    if (m_Facilitator.Is(packet.sender)) {
        if (!m_Session.IsServer()) {
            // A client's link to its server does not depend on the facilitator.
            m_Log.LogInfo(0, "Connection to NAT facilitator at %s ended", sender.c_str());
            return true;
        }
        const SystemAddress& facilitator = m_Facilitator.GetAddress();
        // The address is known, as Is matched it, so the reconnect needs no lookup.
        if (m_Peer.Connect(HostToString(facilitator.host), facilitator.port, std::string()))
            VELTO_LOG("Connection lost to NAT facilitator, reconnecting.\n");
        else
            VELTO_ERROR("Failed to reconnect to NAT facilitator at %s\n", sender.c_str());
        return true;
    }
    if (m_Proxy.Is(packet.sender)) {
        m_Log.LogFull(0, "Lost connection to proxy server at %s", sender.c_str());
        // A client reaches its server through the proxy, so losing the proxy is reported to the
        // session as losing the server, with the same identifier.
        if (!m_Session.IsServer())
            m_Session.OnServerDisconnected(identifier);
        return true;
    }
    return false;
}

void NetworkServices::OnInvalidPassword(const NetworkPacket& packet)
{
    // A refusal over an accepted connection is a remote message: only the
    // proxy passes one on, from the server it relays to.
    if (m_Peer.IsConnected(packet.sender)) {
        // Over an accepted connection a refusal is taken only from the proxy in use, while this
        // peer is connecting and is neither server nor client yet; anything else is reported and
        // the connect attempt goes on.
        if (!(m_UseProxy && m_Proxy.Is(packet.sender) && m_Session.IsConnecting() && !m_Session.IsServer() &&
              !m_Session.IsClient())) {
            LogBadMessage("Ignored a password refusal from %s: only the relay proxy relays one while connecting",
                          AddressToString(packet.sender).c_str());
            return;
        }
        VELTO_ERROR("The remote system is using a password and has refused our connection because we did not set "
                    "the correct password.");
        m_Peer.CloseConnection(packet.sender, true);
    } else if (m_Proxy.Is(packet.sender)) {
        VELTO_ERROR("The proxy server is using a password and has refused our connection because we did not set it "
                    "correctly.");
    } else {
        VELTO_ERROR("The remote system is using a password and has refused our connection because we did not set "
                    "the correct password.");
    }
    // Every refusal taken ends the connect attempt with the refusal's identifier.
    m_Session.FailToConnect(kIDInvalidPassword);
}

// ---- NAT punch-through ----

void NetworkServices::OnFacilitatorMessage(const NetworkPacket& packet)
{
    if (!m_UseNat || !m_Facilitator.Is(packet.sender)) {
        LogBadMessage("Ignored a NAT punch-through message from %s: it is not this peer's facilitator",
                      AddressToString(packet.sender).c_str());
        return;
    }
    // HandleFacilitatorPacket answers false for a message it cannot parse or does not expect; that
    // is reported, and nothing else changes here.
    if (!m_NatClient->HandleFacilitatorPacket(m_Peer, packet, RealTimeSinceStartup()))
        LogBadMessage("Ignored a malformed or unexpected NAT punch-through message from %s",
                      AddressToString(packet.sender).c_str());
}

void NetworkServices::OnNatPunchthroughResult(uint8_t identifier, const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    if (identifier == kIDNatTargetNotConnected || identifier == kIDNatTargetUnresponsive) {
        uint64_t guid = 0;
        // The frame must decode to a GUID, used only in the log, and the NAT client must accept it
        // as one of its attempts before the session's connect is failed.
        if (!m_UseNat || !m_Facilitator.Is(packet.sender) ||
            !DecodeNatGuidFrame(packet.data.data(), packet.data.size(), identifier, guid) ||
            !m_NatClient->HandleFacilitatorPacket(m_Peer, packet, RealTimeSinceStartup())) {
            LogBadMessage("Ignored NAT punch-through result %d from %s: it is not this peer's facilitator, is "
                          "malformed or names no attempt",
                          identifier, sender.c_str());
            return;
        }
        if (identifier == kIDNatTargetNotConnected)
            VELTO_ERROR("NAT target %s not connected to NAT facilitator %s\n", GuidToString(guid).c_str(),
                        sender.c_str());
        else
            VELTO_ERROR("Connection to target %s lost\n", GuidToString(guid).c_str());
        m_Session.FailToConnect(identifier);
        return;
    }
    if (identifier == kIDNatPunchthroughFailed) {
        BitStream stream(packet.data.data(), packet.data.size(), false);
        bool initiator = false;
        // Byte 0 is the identifier and the next bit tells whether this peer started the attempt; a
        // truncated frame is dropped silently.
        if (!stream.IgnoreBits(8) || !stream.ReadBit(initiator))
            return;
        // Only the initiator's connect attempt fails; a failed incoming attempt is just logged.
        if (initiator) {
            VELTO_ERROR("Initiating NAT punchthrough attempt to target %s failed\n", GuidToString(packet.guid).c_str());
            m_Session.FailToConnect(identifier);
        } else {
            VELTO_ERROR("Receiving NAT punchthrough attempt from target %s failed\n", GuidToString(packet.guid).c_str());
        }
        return;
    }
    // 74: the other side's punch arrived; the sender is the other side.
    if (packet.data.size() < 2)
        return;
    m_NatClient->OnPunchSucceeded(packet.sender);
    // Byte 1 tells the side: 0 means this peer accepted the other side's punch and needs to do
    // nothing more; otherwise this peer punched out and now connects to the server at the punched
    // address.
    if (packet.data[1] == 0) {
        m_Log.LogInfo(0, "Successfully accepted NAT punchthrough connection from %s\n", sender.c_str());
        return;
    }
    m_Log.LogInfo(0, "Successfully performed NAT punchthrough to %s\n", sender.c_str());
    m_Session.ConnectToPunchedServer(packet.sender);
}

// ---- Relay proxy ----

void NetworkServices::OnProxyRegistrationReply(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    // Only a server using the proxy takes a reply, and only from its own resolved proxy.
    if (!m_Session.IsServer() || !m_UseProxy || !m_Proxy.Is(packet.sender)) {
        LogBadMessage("Ignored a proxy registration reply from %s: it is not this server's relay proxy",
                      sender.c_str());
        return;
    }
    ProxyRegistrationReply reply;
    if (!ReadProxyRegistrationReply(packet.data.data(), packet.data.size(), reply)) {
        LogBadMessage("Dropped a truncated proxy registration reply from %s", sender.c_str());
        return;
    }
    m_Log.LogFull(0, "Proxy version %d", static_cast<int32_t>(reply.version));
    // A relay port of 0 means the proxy gave none, and m_RelayPort keeps its value;
    // kOnServerInitialized is sent either way, with -2 when a port came and -1 when not.
    if (reply.relayPort != 0) {
        m_RelayPort = reply.relayPort;
        m_Log.LogFull(0, "Successfully initialized relay service from proxy server. Using port %u.",
                      reply.relayPort);
        SendNetworkMessageToAll(kOnServerInitialized, -2);
    } else {
        m_Log.LogFull(0, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkMessageToAll(kOnServerInitialized, -1);
    }
}

void NetworkServices::OnProxyRelayedMessage(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    if (!m_Session.IsServer() || !m_UseProxy || !m_Proxy.Is(packet.sender)) {
        LogBadMessage("Ignored a relayed message from %s: only this server's relay proxy relays messages",
                      sender.c_str());
        return;
    }
    const uint8_t* data = packet.data.data();
    const size_t size = packet.data.size();
    SystemAddress client;
    uint8_t identifier = 0;
    // The relay header names the original client and the identifier is that of the message inside
    // it; a header naming host 0 is dropped like a short one.
    if (!ReadRelayHeader(data, size, kIDProxyRelayed, client) || !RelayedMessageIdentifier(data, size, identifier) ||
        client.host == 0) {
        LogBadMessage("Dropped a relayed message of %zu bytes from %s: it is too short or names no client", size,
                      sender.c_str());
        return;
    }
    // The session receives the unchanged packet together with the client's address and the inner
    // identifier.
    m_Session.HandleRelayedMessage(packet, client, identifier);
}

bool NetworkServices::HasProxiedClientPassword(const SystemAddress& relay, BitStream& stream)
{
    const std::string expected = m_Peer.GetIncomingPassword();
    bool hasPassword = false;
    std::string password;
    if (!ReadPasswordBlock(stream, hasPassword, password))
        hasPassword = false;   // no block, or a broken one: no password
    // With no incoming password set every proxied client passes; otherwise ConstantTimeEquals
    // compares without stopping at the first difference.
    if (expected.empty() || (hasPassword && ConstantTimeEquals(password, expected)))
        return true;
    LogBadMessage("Refused the proxied client %s: it did not give this server's password",
                  AddressToString(relay).c_str());
    std::vector<uint8_t> refusal;
    // The refusal goes back through the proxy: a relay header naming the client, then the refusal
    // identifier, which the client's OnInvalidPassword takes as relayed from its server.
    AppendRelayHeader(kIDProxyRelay, relay, refusal);
    refusal.push_back(kIDInvalidPassword);
    m_Peer.Send(refusal.data(), refusal.size(), PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                m_Proxy.GetAddress(), false);
    return false;
}

// ---- Connection tester ----

int32_t NetworkServices::TestConnection(bool natTypeTest)
{
    // While a test runs, its current status is answered and nothing restarts.
    if (m_ConnectionTester != nullptr && m_ConnectionTester->GetTestMode() != ConnectionTester::kNoTest)
        return m_TestStatus;
    if (!m_Tester.Resolve()) {
        m_Log.LogError(0, "Cannot test the connection: the connection tester server address is not set or does not "
                          "resolve.");
        // Both failures before a start set -2, so GetTestStatus reports the error too.
        m_TestStatus = -2;
        return m_TestStatus;
    }
    if (!m_Peer.IsActive()) {
        m_Log.LogError(0, "Cannot test the connection: start a server or a connection first.");
        m_TestStatus = -2;
        return m_TestStatus;
    }
    // The tester is reused only while it points at the current resolved tester address; otherwise
    // a new one is made with the facilitator address as known now, host 0 when unresolved.
    if (m_ConnectionTester == nullptr || !(m_ConnectionTester->GetTesterServerAddress() == m_Tester.GetAddress()))
        m_ConnectionTester =
            std::make_unique<ConnectionTester>(m_Log, m_Tester.GetAddress(), m_Facilitator.GetAddress());
    const auto mode = natTypeTest ? ConnectionTester::kNatTypeTest : ConnectionTester::kReachabilityTest;
    // A failed start is -2; a started test stays -1 until Update reads its result.
    m_TestStatus = m_ConnectionTester->Start(mode, m_Session.GetPort(), RealTimeSinceStartup()) ? -1 : -2;
    return m_TestStatus;
}

// ---- Per frame ----

void NetworkServices::Update(double now)
{
    if (m_ConnectionTester != nullptr)
        m_TestStatus = m_ConnectionTester->Update(now);
    // NAT attempts advance only while NAT is on, the only time the client is attached.
    if (!m_UseNat)
        return;
    std::vector<NetworkPacket> failures;
    m_NatClient->Update(m_Peer, now, failures);
    // Attempts the client gives up on go through the same path as a received failure, so an
    // initiator's time-out fails its connect.
    for (const NetworkPacket& failure : failures)
        OnNatPunchthroughResult(kIDNatPunchthroughFailed, failure);
}

} // namespace Velto
