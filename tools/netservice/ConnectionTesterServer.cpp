/*
 * Runs a connection tester for tests. A test request carrying a port makes the peer connect back
 * to the sender's host at that port. m_ConnectBacks maps each pending target to the requester, so
 * later connection events from that target can be matched to it. An accepted connect-back is
 * closed, and a failed one sends the requester kIDConnectionTestNoConnectBack. HandlePacket is
 * reached only through LocalService::Service, which skips empty packets, so data[0] always exists
 * here.
 */
#include "ConnectionTesterServer.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"

namespace Velto {

namespace {

// Counts distinct pending targets; a request beyond this gets a refusal instead of a new
// connection.
constexpr size_t kMaxConnectBacks = 64;

}   // namespace

// Static, because LocalService keeps only a reference to the plugin, so it must outlive every
// instance.
const ConnectionTesterServer::TesterPlugin ConnectionTesterServer::s_Plugin;

bool ConnectionTesterServer::TesterPlugin::TakesIdentifier(uint8_t identifier) const
{
    return identifier == kIDNatTypeDetectionRequest;
}

ConnectionTesterServer::ConnectionTesterServer(const ConnectionTesterServerOptions& options)
    : LocalService(options, s_Plugin), m_Options(options)
{
}

void ConnectionTesterServer::HandlePacket(const NetworkPacket& packet)
{
    switch (packet.data[0]) {
    case kIDNewIncomingConnection:
        return;
    case kIDDisconnectionNotification:
    case kIDConnectionLost:
        // A target that drops before answering loses its pending entry here, and no refusal is
        // sent for it.
        m_ConnectBacks.erase(packet.sender);
        return;
    // Only a sender found in m_ConnectBacks is closed; any other accepted connection is left as it
    // is.
    case kIDConnectionRequestAccepted:
        // The connect-back went through: the game peer has seen us; we are done.
        if (m_ConnectBacks.erase(packet.sender) != 0)
            Peer().CloseConnection(packet.sender, true);
        return;
    case kIDConnectionAttemptFailed:
    case kIDAlreadyConnected:
    case kIDNoFreeIncomingConnections:
    case kIDInvalidPassword: {
        auto found = m_ConnectBacks.find(packet.sender);
        if (found == m_ConnectBacks.end())
            return;
        // The requester is copied out before the erase, which invalidates found.
        const SystemAddress requester = found->second;
        m_ConnectBacks.erase(found);
        RefuseConnectBack(requester);
        return;
    }
    case kIDConnectionTestRequest:
        OnTestRequest(packet);
        return;
    case kIDNatTypeDetectionRequest: {
        // Two bytes: the result identifier, then the configured code.
        const uint8_t reply[] = {kIDNatTypeDetectionResult, m_Options.natType};
        SendTo(reply, sizeof(reply), packet.sender);
        return;
    }
    default:
        Ignore(packet, "not a tester message");
        return;
    }
}

void ConnectionTesterServer::RefuseConnectBack(const SystemAddress& requester)
{
    const uint8_t refusal = kIDConnectionTestNoConnectBack;
    SendTo(&refusal, 1, requester);
}

void ConnectionTesterServer::OnTestRequest(const NetworkPacket& packet)
{
    // The first 8 bits are the message identifier, skipped before the port is read.
    BitStream stream(packet.data.data(), packet.data.size(), false);
    uint32_t port = 0;
    // Exactly 5 bytes: the identifier plus a 32-bit port. Port 0 and anything above 65535 (e.g.
    // 70000) are refused, so the cast to uint16_t below loses nothing.
    if (packet.data.size() != 5 || !stream.IgnoreBits(8) || !stream.ReadUInt32(port) || port == 0 || port > 0xFFFF) {
        Ignore(packet, "a malformed test request");
        return;
    }
    // The target reuses the requester's host, so a connect-back can only reach the sender's own
    // machine.
    const SystemAddress target {packet.sender.host, static_cast<uint16_t>(port)};
    // A Connect that fails at once is refused now; otherwise its outcome arrives later as one of
    // the connection packets handled above.
    if (!m_Options.connectBack || m_ConnectBacks.size() >= kMaxConnectBacks ||
        !Peer().Connect(HostToString(target.host), target.port, std::string())) {
        RefuseConnectBack(packet.sender);
        return;
    }
    // Keyed by target: a second request naming the same host and port replaces the earlier
    // requester.
    m_ConnectBacks[target] = packet.sender;
}

}   // namespace Velto
