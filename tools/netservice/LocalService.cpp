/*
 * Wraps one NetworkPeer with a plugin attached for the whole life of the service. During Service,
 * each received non-empty packet goes to the subclass's HandlePacket. Every reply sent through
 * SendTo is high priority and reliable ordered on channel 0. The destructor stops the peer first,
 * then detaches the plugin.
 */
#include "LocalService.h"

#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

LocalService::LocalService(const LocalServiceOptions& options, const NetworkPeerPlugin& plugin)
    : m_Options(options), m_Peer(std::make_unique<NetworkPeer>()), m_Plugin(plugin)
{
    m_Peer->AttachPlugin(m_Plugin);
    m_Peer->SetIncomingPassword(options.password);
}

LocalService::~LocalService()
{
    // Stop runs first, so the peer is already shut down when its plugin is detached.
    Stop();
    m_Peer->DetachPlugin(m_Plugin);
}

bool LocalService::Start()
{
    return m_Peer->Startup(m_Options.maxConnections, m_Options.port, m_Options.bindHost);
}

void LocalService::Stop()
{
    m_Peer->Shutdown(100);
}

uint16_t LocalService::GetPort() const
{
    return m_Peer->GetOwnAddress().port;
}

SystemAddress LocalService::GetAddress() const
{
    return m_Peer->GetOwnAddress();
}

void LocalService::Service()
{
    while (std::unique_ptr<NetworkPacket> packet = m_Peer->Receive()) {
        // Empty packets never reach HandlePacket, so handlers may read data[0] without checking.
        if (!packet->data.empty())
            HandlePacket(*packet);
    }
}

bool LocalService::SendTo(const uint8_t* data, size_t size, const SystemAddress& target)
{
    return m_Peer->Send(data, size, PacketPriority::High, PacketReliability::ReliableOrdered, 0, target, false);
}

void LocalService::Ignore(const NetworkPacket& packet, const char* why) const
{
    // An empty packet is logged with message number 0.
    VELTO_WARNING("velto-netservice: ignored message %d from %s: %s", packet.data.empty() ? 0 : packet.data[0],
                  AddressToString(packet.sender).c_str(), why);
}

}   // namespace Velto
