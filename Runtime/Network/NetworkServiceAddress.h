#pragma once
#include "Runtime/Network/NetworkTypes.h"

#include <cstdint>
#include <string>

namespace Velto {

// Where one of the services a peer may use (the NAT facilitator, the relay
// proxy, the connection tester's server) is: a host, by address or name, and
// a port, resolved on first use. Main thread only.
class NetworkServiceAddress {
public:
    explicit NetworkServiceAddress(uint16_t port) : m_Port(port) {}

    // An empty host unsets it; either way the address is resolved again on
    // its next use.
    void Set(const std::string& host, uint16_t port);
    // Resolves the host (a name is looked up, blocking) when the address is
    // not known yet; false when there is no host or it does not resolve.
    bool Resolve();
    // Replaces the resolved address (the master server redirects a server).
    void SetAddress(const SystemAddress& address) { m_Address = address; }
    // Host 0 until resolved.
    const SystemAddress& GetAddress() const { return m_Address; }
    // Whether the address is known and is this one.
    bool Is(const SystemAddress& address) const { return m_Address.host != 0 && m_Address == address; }

private:
    std::string m_Host;   // empty: unset
    uint16_t m_Port;
    SystemAddress m_Address;
};

} // namespace Velto
