// The network manager's dispatch: a received packet goes to the handler of
// its identifier through one table (an identifier the table lacks is refused
// as unhandled), and what the handlers refuse counts against the packet's
// sender, whose connection ends once it passes its budget.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

namespace {

// The manager whose HandlePacket is running, for LogBadNetworkMessage.
NetworkManager* g_HandlingManager = nullptr;

// The connection-failure identifiers that reach "OnFailedToConnect" (23
// depends on who refused: OnInvalidPassword).
struct ConnectionFailure {
    // Matched against the identifier that ProcessPacket routed to OnConnectionFailure. The table
    // is searched in order, and the first matching row wins.
    uint8_t identifier;
    const char* text;   // may name the sender with %s
    bool reportedOnly;  // through LogError rather than the engine log
};

// Every identifier that kRoutes sends to OnConnectionFailure has a row here, so each such packet
// writes one line and calls FailToConnect. If a failure identifier were added to kRoutes without a
// row here, OnConnectionFailure would finish its loop and do nothing at all.
constexpr ConnectionFailure kConnectionFailures[] = {
    {kIDConnectionAttemptFailed,
     "The connection request to %s failed. Are you sure the server can be connected to?", false},
    {kIDAlreadyConnected,
     "Failed to connect to %s because this system is already connected. This can occur when the network "
     "connection is disconnected too quickly for the remote system to receive the disconnect notification, for "
     "example when using Network.Disconnect(0).",
     true},
    {kIDNoFreeIncomingConnections, "The system we attempted to connect to is not accepting new connections.", false},
    {21, "We preset an RSA public key which does not match what the system we connected to is using.", false},
    {22, "We are banned from the system we attempted to connect to.", false},
};

} // namespace

// ---- Packets ----

void NetworkManager::HandlePacket(const NetworkPacket& packet)
{
    // An empty packet has no identifier byte. It is dropped before anything else looks at it,
    // including the master server check.
    if (packet.data.empty())
        return;
    // The first byte names the message. A timestamped message carries its real identifier at
    // kTimestampedIDOffset, and that byte replaces the stamp byte. A timestamped packet too short
    // to reach that offset keeps kIDTimestamp as its identifier.
    uint8_t identifier = packet.data[0];
    if (identifier == kIDTimestamp && packet.data.size() > kTimestampedIDOffset)
        identifier = packet.data[kTimestampedIDOffset];
    // Packets from the master server's address skip the routing table, the disconnected-peer
    // filter and the bad-message accounting. The master server interface parses them itself.
    MasterServerInterface* masterServer = GetMasterServerInterface();
    if (masterServer != nullptr && masterServer->IsMasterServerAddress(packet.sender)) {
        masterServer->ProcessPacket(packet);
        return;
    }
    // What a peer disconnected for its bad messages sent before it knew is
    // dropped unread (its client initialisation would make a player of it).
    if (identifier != kIDConnectionRequestAccepted && identifier != kIDNewIncomingConnection &&
        m_BadMessages.IsDisconnected(packet.sender))
        return;
    // Refusals while the packet is handled count against its sender.
    const SystemAddress outerSender = m_HandledSender;
    // Both the sender and the global manager are saved here and restored afterwards. If a handler
    // leads to a nested HandlePacket, on this manager or another, refusals inside it count against
    // the inner packet's sender. The outer sender is back in place once the inner call returns.
    NetworkManager* const outerManager = g_HandlingManager;
    m_HandledSender = packet.sender;
    g_HandlingManager = this;
    // While the depth is above zero, ReportBadMessage knows there is a sender to charge. At depth
    // zero, refusals are only logged.
    ++m_HandlingDepth;
    ProcessPacket(identifier, packet);
    --m_HandlingDepth;
    g_HandlingManager = outerManager;
    m_HandledSender = outerSender;
    // Disconnection waits for the outermost call. That way no connection is closed and no player
    // removed while a handler further up the stack may still be using it. ReportBadMessage only
    // queues peers.
    if (m_HandlingDepth == 0)
        DisconnectBadPeers();
}

void NetworkManager::ProcessPacket(uint8_t identifier, const NetworkPacket& packet)
{
    using Manager = NetworkManager;
    // Plain function pointers let the table be a static constexpr array of captureless lambdas.
    // Each lambda adapts the one shared signature to its handler's own parameters, for example
    // passing the identifier only to handlers that tell failures apart.
    struct Route {
        uint8_t identifier;
        void (*handle)(Manager& manager, uint8_t identifier, const NetworkPacket& packet);
    };
    // Identifier 1 maps to a handler that does nothing. Those packets are therefore accepted
    // quietly instead of being refused as unhandled.
    static constexpr Route kRoutes[] = {
        {1, [](Manager&, uint8_t, const NetworkPacket&) {}},
        {kIDRPC, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnRPCPacket(p); }},
        {kIDConnectionRequestAccepted, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnConnectionAccepted(p); }},
        {kIDConnectionAttemptFailed,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {kIDAlreadyConnected, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {kIDNewIncomingConnection, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnNewIncomingConnection(p); }},
        {kIDNoFreeIncomingConnections,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {kIDDisconnectionNotification,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionEnded(id, p); }},
        {kIDConnectionLost, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionEnded(id, p); }},
        {21, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {22, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {kIDInvalidPassword, [](Manager& m, uint8_t, const NetworkPacket& p) { m.m_Services.OnInvalidPassword(p); }},
        {kIDTamperedPacket,
         [](Manager&, uint8_t, const NetworkPacket&) { VELTO_ERROR("A packet has been tampered with in transit."); }},
        {kIDPong, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnPong(p); }},
        {kIDNatTargetNotConnected,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.m_Services.OnNatPunchthroughResult(id, p); }},
        {kIDNatTargetUnresponsive,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.m_Services.OnNatPunchthroughResult(id, p); }},
        {kIDNatPunchthroughFailed,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.m_Services.OnNatPunchthroughResult(id, p); }},
        {kIDNatPunchthroughSucceeded,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.m_Services.OnNatPunchthroughResult(id, p); }},
        {kIDNatConnectAt, [](Manager& m, uint8_t, const NetworkPacket& p) { m.m_Services.OnFacilitatorMessage(p); }},
        {kIDStateUpdate,
         [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnStateUpdate(p.data.data(), p.data.size(), p.sender); }},
        {kIDStateInitial,
         [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnStateUpdate(p.data.data(), p.data.size(), p.sender); }},
        {kIDServerInitialization,
         [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnServerInitializationReply(p); }},
        {kIDRemoveRPCs, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnRemoveRPCs(p); }},
        {kIDClientInitialization,
         [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnClientInitialization(p, 0, SystemAddress {}); }},
        {kIDProxyRelayed, [](Manager& m, uint8_t, const NetworkPacket& p) { m.m_Services.OnProxyRelayedMessage(p); }},
        {kIDProxyRegistration, [](Manager& m, uint8_t, const NetworkPacket& p) { m.m_Services.OnProxyRegistrationReply(p); }},
    };
    // A linear search over a few dozen rows, where the first match wins. Each identifier appears
    // once, so the order of the rows has no other effect.
    for (const Route& route : kRoutes) {
        if (route.identifier == identifier) {
            route.handle(*this, identifier, packet);
            return;
        }
    }
    // Any identifier without a route is a bad message. Inside HandlePacket it counts against the
    // sender's budget, so a peer flooding unknown identifiers is eventually disconnected.
    LogBadMessage(0, "Unhandled message %d from %s", identifier, AddressToString(packet.sender).c_str());
}

void NetworkManager::OnRPCPacket(const NetworkPacket& packet)
{
    // HandleRPCPacket fills error when it rejects the frame. That text becomes a bad message
    // charged to the packet's sender.
    std::string error;
    if (!m_Peer->HandleRPCPacket(packet.data.data(), packet.data.size(), packet.sender, error))
        LogBadMessage(0, "%s", error.c_str());
}

void NetworkManager::OnConnectionFailure(uint8_t identifier, const NetworkPacket& packet)
{
    // The sender's address is formatted into every text, but only the texts containing %s show it.
    // An identifier with no row leaves the connection attempt untouched.
    for (const ConnectionFailure& failure : kConnectionFailures) {
        if (failure.identifier != identifier)
            continue;
        // For example, kIDConnectionAttemptFailed from a given address yields "The connection
        // request to <address> failed...". That line goes to VELTO_ERROR because reportedOnly is
        // false.
        const std::string text = FormatString(failure.text, AddressToString(packet.sender).c_str());
        if (failure.reportedOnly)
            LogError(0, "%s", text.c_str());
        else
            VELTO_ERROR("%s", text.c_str());
        // FailToConnect runs after the line is written and receives the same identifier, so it can
        // tell the failures apart.
        FailToConnect(identifier);
        return;
    }
}

// ---- Refused messages ----

void NetworkManager::LogBadMessage(InstanceID context, const char* format, ...)
{
    // The arguments are formatted into one string here. ReportBadMessage and LogBadNetworkMessage
    // then share the same path.
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    ReportBadMessage(context, text);
}

void NetworkManager::ReportBadMessage(InstanceID context, const std::string& text)
{
    // Outside packet handling, m_HandledSender names no current packet, so nobody is charged and
    // the line is simply written.
    if (m_HandlingDepth == 0) {
        LogError(context, "%s", text.c_str());
        return;
    }
    // Refuse charges the current sender with one bad message at this time and returns how to
    // react. Log writes the line, Disconnect queues the peer with an error line to follow, and
    // DisconnectQuietly queues it without one. Any other verdict drops the text unwritten.
    const double now = RealTimeSinceStartup();
    const BadMessageLimiter::Verdict verdict = m_BadMessages.Refuse(m_HandledSender, now);
    // Each refusal also flushes periods that have already ended. Summaries therefore appear even
    // while the same peer keeps sending.
    SummariseBadMessages(now, false);
    if (verdict == BadMessageLimiter::Verdict::Log)
        LogError(context, "%s", text.c_str());
    else if (verdict == BadMessageLimiter::Verdict::Disconnect)
        m_BadPeersToDisconnect.push_back({m_HandledSender, false});
    else if (verdict == BadMessageLimiter::Verdict::DisconnectQuietly)
        m_BadPeersToDisconnect.push_back({m_HandledSender, true});
}

void NetworkManager::SummariseBadMessages(double now, bool all)
{
    // With all set, every open period is closed now. Otherwise only periods that have ended by now
    // are taken. Each summary gives one line covering the refusals that got no line of their own.
    const std::vector<BadMessageLimiter::Summary> summaries =
        all ? m_BadMessages.EndAllPeriods(now) : m_BadMessages.TakeEndedPeriods(now);
    for (const BadMessageLimiter::Summary& summary : summaries) {
        std::string disconnected;
        // Several disconnections are counted in the line. A single one is mentioned only if it was
        // not announced already. For example, disconnections 1 with announced false adds "; it was
        // disconnected for them", while announced true adds nothing.
        if (summary.disconnections > 1)
            disconnected = FormatString("; it was disconnected %d times", summary.disconnections);
        else if (summary.disconnections == 1 && !summary.announced)
            disconnected = "; it was disconnected for them";
        LogError(0, "%d more bad messages from %s were refused without a line each (%d in %.0f seconds)%s",
                 summary.unlogged, HostToString(summary.host).c_str(), summary.refusals, summary.seconds,
                 disconnected.c_str());
    }
    // Lines held back by the rate limit shared by all addresses are reported as one count. Zero
    // means nothing was left out, and no line is written.
    const int32_t leftOut = m_BadMessages.TakeHeldBackLines(now, all);
    if (leftOut == 0)
        return;
    const BadMessageLimiter::Limits& limits = m_BadMessages.GetLimits();
    LogError(0, "Left out %d lines about bad messages: at most %d are written every %.0f seconds for all addresses "
             "together",
             leftOut, limits.linesPerInterval, limits.logIntervalSeconds);
}

void NetworkManager::DisconnectBadPeers()
{
    // Swapping the queue out empties m_BadPeersToDisconnect before the loop. Anything queued by
    // the callbacks below lands in the member for a later call, instead of changing the vector
    // being iterated.
    std::vector<BadPeerDisconnection> disconnections;
    disconnections.swap(m_BadPeersToDisconnect);
    const BadMessageLimiter::Limits& limits = m_BadMessages.GetLimits();
    for (const BadPeerDisconnection& disconnection : disconnections) {
        const SystemAddress& peer = disconnection.peer;
        // Service addresses held by m_Services are never cut off here. A peer that is no longer
        // connected is skipped as well.
        if (m_Services.IsServiceAddress(peer) || !m_Peer->IsConnected(peer))
            continue;
        if (!disconnection.quietly)
            VELTO_ERROR("Disconnecting %s: it sent more than %d bad messages within %.0f seconds",
                        AddressToString(peer).c_str(), limits.budgetPerPeriod, limits.periodSeconds);
        // After closing, the limiter records the disconnection, so HandlePacket's IsDisconnected
        // check drops the peer's later packets. Then the usual bookkeeping runs. A server removes
        // the player, and a client whose server was cut off treats it as a disconnection
        // notification.
        m_Peer->CloseConnection(peer, true);
        m_BadMessages.Disconnected(peer);
        if (IsServer() && FindPlayerByAddress(peer) != nullptr)
            OnPlayerDisconnected(peer);
        else if (IsClient() && peer == m_ServerAddress)
            OnServerDisconnected(kIDDisconnectionNotification);
    }
}

// This serves code that holds no manager. While some manager is inside HandlePacket, the message
// goes through that manager's ReportBadMessage and counts against the current sender. Otherwise it
// is written as a plain error tagged with this file and line.
void LogBadNetworkMessage(InstanceID context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    if (g_HandlingManager != nullptr)
        g_HandlingManager->ReportBadMessage(context, text);
    else
        LogMessageString(text, 0, __FILE__, __LINE__, kLogModeError, context);
}

} // namespace Velto
