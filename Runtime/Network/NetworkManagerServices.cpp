// The network manager's side of the NAT facilitator, the relay proxy and the
// connection tester.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NatPunchthroughClient.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

namespace {

// Handles the network manager's dealings with three outside services: a NAT facilitator, a relay
// proxy and a connection tester. Each service address lives in its own member (m_Facilitator,
// m_Proxy, m_Tester), is set by host and port, and is resolved only when an operation needs it.
// Handlers compare a packet's sender against these addresses before acting, and report connection
// failures to scripts through SendNetworkMessageToAll. A server reaches its proxied players by
// wrapping outgoing bytes in a relay header and sending them to the proxy. UpdateServices advances
// the connection tester and the NAT client each frame, and feeds NAT attempts that have ended back
// into ProcessPacket as punch-through failures.
constexpr uint8_t kChannel = 0;

// Prints the 64-bit guid as an unsigned decimal; the cast makes the argument match %llu even where
// uint64_t is a different unsigned type.
std::string GuidToString(uint64_t guid)
{
    return FormatString("%llu", static_cast<unsigned long long>(guid));
}

} // namespace

// ---- Addresses ----

bool NetworkManager::ProxyRefusalPlugin::TakesIdentifier(uint8_t identifier) const
{
    // The plugin claims only the password-refusal identifier and lets every other identifier pass.
    return identifier == kIDInvalidPassword;
}

bool NetworkManager::FromFacilitator(const NetworkPacket& packet) const
{
    // These sender checks are what the handlers below use to drop service messages that arrive
    // from any other address.
    return m_Facilitator.Is(packet.sender);
}

bool NetworkManager::FromProxy(const NetworkPacket& packet) const
{
    return m_Proxy.Is(packet.sender);
}

bool NetworkManager::FromTesterServer(const NetworkPacket& packet) const
{
    return m_Tester.Is(packet.sender);
}

void NetworkManager::SetFacilitator(const std::string& host, uint16_t port)
{
    m_Facilitator.Set(host, port);
}

SystemAddress NetworkManager::ResolveFacilitatorAddress(bool resolve)
{
    // With resolve false the stored address is returned without a lookup. A failed lookup only
    // logs; the caller still gets the address and must check host == 0 itself, as the connect
    // methods below do.
    if (resolve && !m_Facilitator.Resolve())
        VELTO_ERROR("Cannot resolve facilitator address, make sure you are connected to the internet before "
                    "attempting operations which require access to the facilitator (like connection testing) or "
                    "set the address to something accessible to you.");
    return m_Facilitator.GetAddress();
}

void NetworkManager::SetProxy(const std::string& host, uint16_t port)
{
    m_Proxy.Set(host, port);
}

SystemAddress NetworkManager::ResolveProxyAddress()
{
    if (!m_Proxy.Resolve())
        VELTO_ERROR("Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                    "to a server.");
    return m_Proxy.GetAddress();
}

void NetworkManager::SetConnectionTester(const std::string& host, uint16_t port)
{
    m_Tester.Set(host, port);
}

void NetworkManager::SetUseNat(bool useNat)
{
    // Returning early on an unchanged value means the NAT plugin is attached or detached only when
    // the setting actually changes.
    if (useNat == m_UseNat)
        return;
    m_UseNat = useNat;
    if (useNat) {
        m_Peer->AttachPlugin(*m_NatClient);
    } else {
        m_Peer->DetachPlugin(*m_NatClient);
        // Detaching alone keeps the client's pending attempts; Clear drops them so a later
        // re-enable starts fresh.
        m_NatClient->Clear();
    }
}

void NetworkManager::ResetServices()
{
    // Disabling NAT first detaches the plugin and clears its attempts before the addresses it used
    // are reset.
    SetUseNat(false);
    SetFacilitator(std::string(), kDefaultFacilitatorPort);
    SetConnectionTester(std::string(), kDefaultConnectionTesterPort);
    // The tester is shut down before the pointer is released, so it can finish any teardown while
    // the manager's state is still intact.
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

// ---- Connecting ----

bool NetworkManager::ConnectToFacilitator()
{
    // Host 0 is how a failed resolution shows up here; the error has already been logged.
    const SystemAddress facilitator = ResolveFacilitatorAddress(true);
    if (facilitator.host == 0)
        return false;
    if (m_Peer->Connect(HostToString(facilitator.host), facilitator.port, std::string()))
        return true;
    VELTO_ERROR("Failed to connect to NAT facilitator at %s\n", AddressToString(facilitator).c_str());
    return false;
}

// Returns -2 when the facilitator cannot be resolved, -3 when the peer cannot start or connect,
// and 0 otherwise. NAT stays enabled and m_NatTarget stays set even on failure. The server
// connection itself is made later, once punch-through succeeds, using the m_Password stored here.
int32_t NetworkManager::ConnectThroughNat(uint64_t targetGuid, const std::string& password)
{
    SetUseNat(true);
    m_NatTarget = targetGuid;
    const SystemAddress facilitator = ResolveFacilitatorAddress(true);
    if (facilitator.host == 0)
        return -2;
    m_Connecting = true;
    // Startup runs only when the peer is not already active; the facilitator connection is made
    // without a password.
    if (!(m_Peer->IsActive() || m_Peer->Startup(1, 0)) ||
        !m_Peer->Connect(HostToString(facilitator.host), facilitator.port, std::string())) {
        m_Connecting = false;
        VELTO_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                    "existing connections.");
        return -3;
    }
    m_Password = password;
    // The server address is not known yet; it is filled in when a punch-through succeeds.
    m_ConnectTarget = {};
    LogInfo(0, "Running as client. No player ID set yet.");
    return 0;
}

int32_t NetworkManager::ConnectInternally(const std::vector<std::string>& hosts, int32_t port,
                                          const std::string& password)
{
    bool pinged = false;
    // An out-of-range port such as 70000 skips every ping and returns -3 without starting the
    // peer.
    if (port > 0 && port <= 0xFFFF && (m_Peer->IsActive() || m_Peer->Startup(1, 0))) {
        for (const std::string& host : hosts)
            pinged = m_Peer->Ping(host, static_cast<uint16_t>(port)) || pinged;
    }
    if (!pinged) {
        VELTO_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                    "existing connections.");
        return -3;
    }
    m_Password = password;
    m_InternalConnectPending = true;
    m_InternalConnectStart = RealTimeSinceStartup();
    return 0;
}

// Only the first pong after ConnectInternally leads to a connection, because the pending flag is
// cleared here. Pongs from the other pinged hosts are only logged.
void NetworkManager::OnPong(const NetworkPacket& packet)
{
    VELTO_LOG("Received pong from %s", AddressToString(packet.sender).c_str());
    if (!m_InternalConnectPending)
        return;
    m_InternalConnectPending = false;
    // ConnectToServer is given a local copy of the password instead of a reference to the member.
    const std::string password = m_Password;
    ConnectToServer(HostToString(packet.sender.host), packet.sender.port, password);
}

// ---- Connection events ----

bool NetworkManager::OnServiceConnectionAccepted(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    // Returns true when the accepted connection was a service link handled here. A server only
    // logs its facilitator link; a client with NAT asks the facilitator to punch through to
    // m_NatTarget; a client without NAT returns false.
    if (FromFacilitator(packet)) {
        if (IsServer()) {
            LogInfo(0, "Connected to facilitator at %s\n", sender.c_str());
            return true;
        }
        if (m_UseNat) {
            LogInfo(0, "Connected to facilitator at %s\n", sender.c_str());
            LogInfo(0, "Doing NAT punch through to %s using %s\n", GuidToString(m_NatTarget).c_str(),
                    sender.c_str());
            if (!m_NatClient->OpenNat(*m_Peer, m_NatTarget, packet.sender, RealTimeSinceStartup()))
                VELTO_ERROR("Failed to ask the facilitator at %s for a NAT punch-through", sender.c_str());
            return true;
        }
        return false;
    }
    // For a server, the proxy link is registered by sending the registration identifier and a
    // 32-bit value; OnProxyInitReply handles the answer.
    if (FromProxy(packet) && IsServer()) {
        if (!m_UseProxy) {
            VELTO_ERROR("Connected to proxy server but proxy support not enabled.");
            // The packet still counts as handled, so a proxy link is never taken for an ordinary
            // client connection.
            return true;
        }
        m_Stream.Reset();
        m_Stream.WriteUInt8(kIDProxyRegistration);
        m_Stream.WriteUInt32(1);
        if (m_Peer->Send(m_Stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                         m_Proxy.GetAddress(), false))
            LogInfo(0, "Sending init req. to proxy server at %s", sender.c_str());
        else
            VELTO_ERROR("Failed to send server init to proxy server.");
        return true;
    }
    return false;
}

bool NetworkManager::OnServiceConnectionEnded(uint8_t identifier, const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    // Losing the tester's connection needs no action here and is swallowed.
    if (FromTesterServer(packet))
        return true;
    if (FromFacilitator(packet)) {
        if (!IsServer()) {
            // A client's link to its server does not depend on the facilitator.
            LogInfo(0, "Connection to NAT facilitator at %s ended", sender.c_str());
            return true;
        }
        // The server reconnects to the stored address without resolving it again.
        const SystemAddress& facilitator = m_Facilitator.GetAddress();
        if (m_Peer->Connect(HostToString(facilitator.host), facilitator.port, std::string()))
            VELTO_LOG("Connection lost to NAT facilitator, reconnecting.\n");
        else
            VELTO_ERROR("Failed to reconnect to NAT facilitator at %s\n", sender.c_str());
        return true;
    }
    if (FromProxy(packet)) {
        LogFull(0, "Lost connection to proxy server at %s", sender.c_str());
        // A client that loses the proxy is treated as having lost its server.
        if (!IsServer())
            OnServerDisconnected(identifier);
        return true;
    }
    return false;
}

void NetworkManager::OnInvalidPassword(const NetworkPacket& packet)
{
    // A refusal can come in three ways. Over an already accepted connection it is honoured only
    // when a client is using the proxy, mid-connect and neither server nor client yet; that
    // connection is then closed. Otherwise the refusal answers our own connection attempt, to the
    // proxy or directly. Every honoured case clears m_Connecting and reports kOnFailedToConnect.
    const bool wasConnecting = m_Connecting;
    // A refusal over an accepted connection is a remote message: only the
    // proxy passes one on, from the server it relays to.
    if (m_Peer->IsConnected(packet.sender)) {
        if (!(m_UseProxy && FromProxy(packet) && wasConnecting && !IsServer() && !IsClient())) {
            LogBadMessage(0, "Ignored a password refusal from %s: only the relay proxy relays one while connecting",
                          AddressToString(packet.sender).c_str());
            return;
        }
        VELTO_ERROR("The remote system is using a password and has refused our connection because we did not set "
                    "the correct password.");
        m_Peer->CloseConnection(packet.sender, true);
    } else if (FromProxy(packet)) {
        VELTO_ERROR("The proxy server is using a password and has refused our connection because we did not set it "
                    "correctly.");
    } else {
        VELTO_ERROR("The remote system is using a password and has refused our connection because we did not set "
                    "the correct password.");
    }
    m_Connecting = false;
    SendNetworkMessageToAll(kOnFailedToConnect, kIDInvalidPassword);
}

// ---- NAT punch-through ----

void NetworkManager::OnFacilitatorMessage(const NetworkPacket& packet)
{
    // Facilitator traffic is accepted only while NAT is enabled and only from the configured
    // facilitator.
    if (!m_UseNat || !FromFacilitator(packet)) {
        LogBadMessage(0, "Ignored a NAT punch-through message from %s: it is not this peer's facilitator",
                      AddressToString(packet.sender).c_str());
        return;
    }
    // The NAT client returns false for packets it cannot parse or that match none of its attempts.
    if (!m_NatClient->HandleFacilitatorPacket(*m_Peer, packet, RealTimeSinceStartup()))
        LogBadMessage(0, "Ignored a malformed or unexpected NAT punch-through message from %s",
                      AddressToString(packet.sender).c_str());
}

void NetworkManager::OnNatPunchthroughResult(uint8_t identifier, const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    // For these two results the guid is decoded only for the log. The packet must also be accepted
    // by the NAT client, which means it must name an attempt that is still in progress.
    if (identifier == kIDNatTargetNotConnected || identifier == kIDNatTargetUnresponsive) {
        uint64_t guid = 0;
        if (!m_UseNat || !FromFacilitator(packet) || !DecodeNatGuidFrame(packet.data.data(), packet.data.size(),
                                                                         identifier, guid) ||
            !m_NatClient->HandleFacilitatorPacket(*m_Peer, packet, RealTimeSinceStartup())) {
            LogBadMessage(0, "Ignored NAT punch-through result %d from %s: it is not this peer's facilitator, is "
                             "malformed or names no attempt",
                          identifier, sender.c_str());
            return;
        }
        m_Connecting = false;
        if (identifier == kIDNatTargetNotConnected)
            VELTO_ERROR("NAT target %s not connected to NAT facilitator %s\n", GuidToString(guid).c_str(),
                        sender.c_str());
        else
            VELTO_ERROR("Connection to target %s lost\n", GuidToString(guid).c_str());
        SendNetworkMessageToAll(kOnFailedToConnect, identifier);
        return;
    }
    if (identifier == kIDNatPunchthroughFailed) {
        // The failure is read as the identifier byte followed by one bit that says whether this
        // peer started the attempt. A packet too short for that bit is dropped silently.
        BitStream stream(packet.data.data(), packet.data.size(), false);
        bool initiator = false;
        if (!stream.IgnoreBits(8) || !stream.ReadBit(initiator))
            return;
        // Only the side that started the attempt was trying to connect, so only that side clears
        // m_Connecting and reports the failure; the receiving side just logs.
        if (initiator) {
            m_Connecting = false;
            VELTO_ERROR("Initiating NAT punchthrough attempt to target %s failed\n", GuidToString(packet.guid).c_str());
            SendNetworkMessageToAll(kOnFailedToConnect, identifier);
        } else {
            VELTO_ERROR("Receiving NAT punchthrough attempt from target %s failed\n", GuidToString(packet.guid).c_str());
        }
        return;
    }
    // 74: the other side's punch arrived; the sender is the other side.
    if (packet.data.size() < 2)
        return;
    // The NAT client is told which address the punch reached before this peer decides whether to
    // connect.
    m_NatClient->OnPunchSucceeded(packet.sender);
    // A second byte of 0 means the other side started the punch and will connect to us. Any other
    // value means we started it: for [74, 1] this peer connects to the sender with the password
    // kept by ConnectThroughNat.
    if (packet.data[1] == 0) {
        LogInfo(0, "Successfully accepted NAT punchthrough connection from %s\n", sender.c_str());
        return;
    }
    LogInfo(0, "Successfully performed NAT punchthrough to %s\n", sender.c_str());
    m_ServerAddress = packet.sender;
    m_ConnectTarget = packet.sender;
    if (!m_Peer->Connect(HostToString(packet.sender.host), packet.sender.port, m_Password))
        VELTO_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                    "existing connections.");
}

// ---- Relay proxy ----

void NetworkManager::OnProxyInitReply(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    // Only a server that has the proxy enabled accepts a registration reply, and only from its own
    // proxy.
    if (!IsServer() || !m_UseProxy || !FromProxy(packet)) {
        LogBadMessage(0, "Ignored a proxy registration reply from %s: it is not this server's relay proxy",
                      sender.c_str());
        return;
    }
    ProxyRegistrationReply reply;
    if (!ReadProxyRegistrationReply(packet.data.data(), packet.data.size(), reply)) {
        LogBadMessage(0, "Dropped a truncated proxy registration reply from %s", sender.c_str());
        return;
    }
    LogFull(0, "Proxy version %d", static_cast<int32_t>(reply.version));
    // A relay port of 0 means the proxy had none to give. Scripts receive kOnServerInitialized
    // with -2 when a port was granted and -1 when none was.
    if (reply.relayPort != 0) {
        m_RelayPort = reply.relayPort;
        LogFull(0, "Successfully initialized relay service from proxy server. Using port %u.", reply.relayPort);
        SendNetworkMessageToAll(kOnServerInitialized, -2);
    } else {
        LogFull(0, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkMessageToAll(kOnServerInitialized, -1);
    }
}

void NetworkManager::OnProxyRelayedMessage(const NetworkPacket& packet)
{
    const std::string sender = AddressToString(packet.sender);
    if (!IsServer() || !m_UseProxy || !FromProxy(packet)) {
        LogBadMessage(0, "Ignored a relayed message from %s: only this server's relay proxy relays messages",
                      sender.c_str());
        return;
    }
    const uint8_t* data = packet.data.data();
    const size_t size = packet.data.size();
    SystemAddress client;
    uint8_t identifier = 0;
    // The relay header carries the original client's address, and the client's own message starts
    // kRelayHeaderSize bytes into the packet. A header naming host 0 is dropped along with
    // truncated packets.
    if (!ReadRelayHeader(data, size, kIDProxyRelayed, client) || !RelayedMessageIdentifier(data, size, identifier) ||
        client.host == 0) {
        LogBadMessage(0, "Dropped a relayed message of %zu bytes from %s: it is too short or names no client", size,
                      sender.c_str());
        return;
    }
    const std::string clientText = AddressToString(client);
    const NetworkPlayerRecord* player = FindPlayerByAddress(client);
    const bool proxiedPlayer = player != nullptr && player->proxied;
    // A client initialisation is accepted only from an address that is not yet a player; every
    // other message requires a player that is already marked as proxied.
    if (identifier == kIDClientInitialization) {
        if (player != nullptr) {
            LogBadMessage(0, "Ignored a relayed client initialisation for %s: it is already player %d",
                          clientText.c_str(), player->playerID);
            return;
        }
        OnClientInitialization(packet, kRelayHeaderSize, client);
        return;
    }
    // Because of this list, the default case of the switch below receives only kIDStateUpdate and
    // kIDStateInitial.
    const bool known = identifier == kIDRPC || identifier == kIDDisconnectionNotification ||
                       identifier == kIDStateUpdate || identifier == kIDStateInitial;
    if (!known) {
        LogBadMessage(0, "Unhandled relayed message %d from %s", identifier, clientText.c_str());
        return;
    }
    if (!proxiedPlayer) {
        LogBadMessage(0, "Ignored relayed message %d for %s: it is not a proxied player", identifier,
                      clientText.c_str());
        return;
    }
    switch (identifier) {
    case kIDRPC: {
        std::string error;
        // The RPC handler is given only the bytes after the relay header, with the client's
        // address as the sender.
        if (!m_Peer->HandleRPCPacket(data + kRelayHeaderSize, size - kRelayHeaderSize, client, error))
            LogBadMessage(0, "Error receiving proxy RPC: %s", error.c_str());
        return;
    }
    case kIDDisconnectionNotification:
        LogInfo(0, "A proxied client has disconnected from this server. Player ID %d, IP %s", player->playerID,
                clientText.c_str());
        OnPlayerDisconnected(client);
        return;
    default:
        LogFull(0, "State update from client %s, through proxy", clientText.c_str());
        OnStateUpdate(data + kRelayHeaderSize, size - kRelayHeaderSize, client);
        return;
    }
}

// Reads the password block from the client initialisation and accepts the client when this server
// has no incoming password or the passwords match in constant time. A missing or broken block
// counts as no password. On refusal, the invalid-password identifier is wrapped in a relay header
// for that client and sent to the proxy, and false is returned.
bool NetworkManager::HasPlayerPassword(const SystemAddress& relay, BitStream& stream)
{
    const std::string expected = m_Peer->GetIncomingPassword();
    bool hasPassword = false;
    std::string password;
    if (!ReadPasswordBlock(stream, hasPassword, password))
        hasPassword = false;   // no block, or a broken one: no password
    if (expected.empty() || (hasPassword && ConstantTimeEquals(password, expected)))
        return true;
    LogBadMessage(0, "Refused the proxied client %s: it did not give this server's password",
                  AddressToString(relay).c_str());
    std::vector<uint8_t> refusal;
    AppendRelayHeader(kIDProxyRelay, relay, refusal);
    refusal.push_back(kIDInvalidPassword);
    m_Peer->Send(refusal.data(), refusal.size(), PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                 m_Proxy.GetAddress(), false);
    return false;
}

// A direct player is sent the bytes as given. A proxied player's bytes are prefixed with a relay
// header naming the player and sent to the proxy instead.
bool NetworkManager::SendToPlayer(const NetworkPlayerRecord& player, const uint8_t* data, size_t size,
                                  PacketReliability reliability)
{
    if (!player.proxied)
        return m_Peer->Send(data, size, PacketPriority::High, reliability, kChannel, player.address, false);
    std::vector<uint8_t> bytes;
    // Reserving header plus payload lets the two appends below fill the buffer in one allocation.
    bytes.reserve(kRelayHeaderSize + size);
    AppendRelayHeader(kIDProxyRelay, player.address, bytes);
    bytes.insert(bytes.end(), data, data + size);
    return m_Peer->Send(bytes.data(), bytes.size(), PacketPriority::High, reliability, kChannel, m_Proxy.GetAddress(),
                        false);
}

// ---- Connection tester ----

int32_t NetworkManager::TestConnection(bool natTypeTest)
{
    // While a test is running, the current status is returned and no new test is started.
    if (m_ConnectionTester != nullptr && m_ConnectionTester->GetTestMode() != ConnectionTester::kNoTest)
        return m_TestStatus;
    if (!m_Tester.Resolve()) {
        LogError(0, "Cannot test the connection: the connection tester server address is not set or does not "
                    "resolve.");
        // -2 marks a test that could not be started; it is also stored so that later calls see it.
        m_TestStatus = -2;
        return m_TestStatus;
    }
    if (!m_Peer->IsActive()) {
        LogError(0, "Cannot test the connection: start a server or a connection first.");
        m_TestStatus = -2;
        return m_TestStatus;
    }
    // A tester is built only when there is none or when the tester server address has changed, so
    // a finished tester is reused for the same server.
    if (m_ConnectionTester == nullptr || !(m_ConnectionTester->GetTesterServerAddress() == m_Tester.GetAddress()))
        m_ConnectionTester =
            std::make_unique<ConnectionTester>(*this, m_Tester.GetAddress(), m_Facilitator.GetAddress());
    const auto mode = natTypeTest ? ConnectionTester::kNatTypeTest : ConnectionTester::kReachabilityTest;
    // A started test reports -1 until the tester's Update reports its result.
    m_TestStatus = m_ConnectionTester->Start(mode, GetPort(), RealTimeSinceStartup()) ? -1 : -2;
    return m_TestStatus;
}

// ---- Per frame ----

void NetworkManager::UpdateServices()
{
    const double now = RealTimeSinceStartup();
    if (m_ConnectionTester != nullptr)
        m_TestStatus = m_ConnectionTester->Update(now);
    if (!m_UseNat)
        return;
    std::vector<NetworkPacket> failures;
    // The NAT client collects a packet for each attempt that has ended without success. Each one
    // is fed back through ProcessPacket as a punch-through failure, which lets it reach the same
    // handler as a failure received from the network.
    m_NatClient->Update(*m_Peer, now, failures);
    for (const NetworkPacket& failure : failures)
        ProcessPacket(kIDNatPunchthroughFailed, failure);
}

} // namespace Velto
