/*
 * Relays traffic between clients and registered servers through one LocalService peer. m_Servers
 * maps each registered server's address to its relay port, and m_Clients maps each client's
 * address to the server it chose. A server must register before a client can name it. After a
 * client's initialisation binds it, its state and RPC messages are wrapped with a relay header
 * carrying its address and sent to that server. A server's relay messages have the header stripped
 * and go to the client they name, and departures unbind clients or unregister servers.
 */
#include "RelayProxy.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

// One static plugin is shared by every instance and handed to the LocalService base.
const RelayProxy::RelayPlugin RelayProxy::s_Plugin;

// Clients' RPC frames are relayed whatever their names.
bool RelayProxy::RelayPlugin::TakesIdentifier(uint8_t identifier) const
{
    return identifier == kIDRPC;
}

RelayProxy::RelayProxy(const RelayProxyOptions& options)
    : LocalService(options, s_Plugin), m_Options(options)
{
}

void RelayProxy::HandlePacket(const NetworkPacket& packet)
{
    switch (packet.data[0]) {
    case kIDNewIncomingConnection:
        // A new connection needs nothing until it registers or sends its client initialisation.
        return;
    case kIDDisconnectionNotification:
    case kIDConnectionLost:
        OnPeerGone(packet);
        return;
    case kIDProxyRegistration:
        OnRegistration(packet);
        return;
    case kIDProxyClientInitialization:
        OnClientInitialization(packet);
        return;
    case kIDProxyRelay:
        OnServerRelay(packet);
        return;
    case kIDProxyStatePrefix:
    case kIDRPC: {
        if (m_Clients.count(packet.sender) == 0) {
            Ignore(packet, "not from a client of a registered server");
            return;
        }
        // The state prefix byte is stripped, and RPC frames keep their identifier; for example, a
        // 10-byte state message relays 9 bytes, and a lone prefix byte is rejected.
        const size_t skip = packet.data[0] == kIDProxyStatePrefix ? 1 : 0;
        if (packet.data.size() <= skip) {
            Ignore(packet, "an empty state message");
            return;
        }
        RelayToServer(packet.sender, packet.data.data() + skip, packet.data.size() - skip);
        return;
    }
    default:
        Ignore(packet, "not a proxy message");
        return;
    }
}

void RelayProxy::RelayToServer(const SystemAddress& client, const uint8_t* data, size_t size)
{
    // Bytes from an address bound to no server are dropped silently.
    auto server = m_Clients.find(client);
    if (server == m_Clients.end())
        return;
    std::vector<uint8_t> bytes;
    bytes.reserve(kRelayHeaderSize + size);
    AppendRelayHeader(kIDProxyRelayed, client, bytes);
    bytes.insert(bytes.end(), data, data + size);
    SendTo(bytes, server->second);
}

void RelayProxy::OnPeerGone(const NetworkPacket& packet)
{
    auto client = m_Clients.find(packet.sender);
    if (client != m_Clients.end()) {
        // The server learns of the departure as a wrapped one-byte disconnection notification. It
        // must be sent before the entry is erased, because RelayToServer looks the client up.
        const uint8_t goodbye = kIDDisconnectionNotification;
        RelayToServer(packet.sender, &goodbye, 1);
        m_Clients.erase(client);
        return;
    }
    // Clients are checked first, so only an address that is not a client can unregister a server.
    if (m_Servers.erase(packet.sender) == 0)
        return;
    // The server's clients have nobody to talk to any more.
    for (auto it = m_Clients.begin(); it != m_Clients.end();) {
        if (it->second == packet.sender) {
            // erase returns the next iterator, keeping the loop valid while entries are removed.
            Peer().CloseConnection(it->first, true);
            it = m_Clients.erase(it);
        } else {
            ++it;
        }
    }
}

uint16_t RelayProxy::AllocateRelayPort() const
{
    if (!m_Options.relayPorts)
        return 0;
    // A 32-bit counter lets a range ending at 65535 terminate, and a range starting at 0 yields no
    // port. The scan returns the lowest free port; for example, with 20000 and 20002 taken, it
    // returns 20001.
    for (uint32_t port = m_Options.firstRelayPort; port <= m_Options.lastRelayPort && port != 0; ++port) {
        bool taken = false;
        for (const auto& [server, relayPort] : m_Servers)
            taken = taken || relayPort == port;
        if (!taken)
            return static_cast<uint16_t>(port);
    }
    return 0;
}

void RelayProxy::OnRegistration(const NetworkPacket& packet)
{
    BitStream request(packet.data.data(), packet.data.size(), false);
    uint32_t version = 0;
    // A registration is exactly the identifier byte and a 32-bit version that must be 1, and a
    // bound client may not register.
    if (packet.data.size() != 5 || !request.IgnoreBits(8) || !request.ReadUInt32(version) || version != 1 ||
        m_Clients.count(packet.sender) != 0) {
        Ignore(packet, "a malformed registration, or one from a client");
        return;
    }
    auto known = m_Servers.find(packet.sender);
    // A server that registers again keeps its port.
    const uint16_t relayPort = known != m_Servers.end() ? known->second : AllocateRelayPort();
    // With port 0 (relaying off or the range used up), the server is answered but not recorded, so
    // no client can name it.
    if (relayPort != 0)
        m_Servers[packet.sender] = relayPort;
    ProxyRegistrationReply reply;
    reply.version = kProxyVersion;
    reply.relayPort = relayPort;
    BitStream stream;
    WriteProxyRegistrationReply(stream, reply);
    SendTo(stream.GetData(), stream.GetNumberOfBytesUsed(), packet.sender);
}

const SystemAddress* RelayProxy::FindServer(const SystemAddress& named) const
{
    const SystemAddress own = GetAddress();
    for (const auto& [server, relayPort] : m_Servers) {
        if (server == named)
            return &server;
        // A server matches by its own address, or by its relay port on this proxy's host; a proxy
        // whose host is 0 accepts any host with that port. The first match in address order wins.
        if (named.port == relayPort && (named.host == own.host || own.host == 0))
            return &server;
    }
    return nullptr;
}

void RelayProxy::OnClientInitialization(const NetworkPacket& packet)
{
    ProxyClientInitialization message;
    if (!ReadProxyClientInitialization(packet.data.data(), packet.data.size(), message) ||
        m_Servers.count(packet.sender) != 0 || m_Clients.count(packet.sender) != 0) {
        Ignore(packet, "a malformed client initialisation, or a second one");
        return;
    }
    const SystemAddress* server = FindServer(message.server);
    if (server == nullptr) {
        VELTO_WARNING("velto-netservice: closing %s: it asked for %s, which is not registered here",
                      AddressToString(packet.sender).c_str(), AddressToString(message.server).c_str());
        // A client naming an unknown server has its connection closed rather than just being
        // ignored.
        Peer().CloseConnection(packet.sender, true);
        return;
    }
    // The client is bound before relaying, because RelayToServer looks up this entry.
    m_Clients[packet.sender] = *server;
    BitStream inner;
    inner.WriteUInt8(kIDClientInitialization);
    inner.WriteUInt32(kProxyVersion);
    inner.WriteUInt32(1);   // the network protocol version
    WritePasswordBlock(inner, message.hasPassword, message.password);
    RelayToServer(packet.sender, inner.GetData(), inner.GetNumberOfBytesUsed());
}

void RelayProxy::OnServerRelay(const NetworkPacket& packet)
{
    SystemAddress client;
    if (!ReadRelayHeader(packet.data.data(), packet.data.size(), kIDProxyRelay, client) ||
        packet.data.size() == kRelayHeaderSize) {
        Ignore(packet, "a relay message too short to hold a message");
        return;
    }
    auto found = m_Clients.find(client);
    // The named client must be bound to the server that sent the message.
    if (found == m_Clients.end() || !(found->second == packet.sender)) {
        Ignore(packet, "it names no client of this server");
        return;
    }
    // Forwards only the payload after the header.
    SendTo(packet.data.data() + kRelayHeaderSize, packet.data.size() - kRelayHeaderSize, client);
}

}   // namespace Velto
