/*
 * Caches a service's resolved address: Set drops the cache, and Resolve looks the host up only
 * while the cached host is 0.
 */
#include "Runtime/Network/NetworkServiceAddress.h"

#include "Runtime/Network/NetworkPeer.h"

namespace Velto {

void NetworkServiceAddress::Set(const std::string& host, uint16_t port)
{
    m_Host = host;
    m_Port = port;
    m_Address = {};
}

bool NetworkServiceAddress::Resolve()
{
    if (m_Address.host != 0)
        return true;
    uint32_t resolved = 0;
    if (m_Host.empty() || !NetworkPeer::ResolveHost(m_Host, resolved))
        return false;
    m_Address = {resolved, m_Port};
    return true;
}

} // namespace Velto
