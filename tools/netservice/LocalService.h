#pragma once
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The common part of the local facilitator, relay proxy and tester server:
// one peer on a bound address, served from Service() on one thread apart from
// the peer's own service thread.
namespace Velto {

// Orders addresses for the services' maps.
struct AddressLess {
    bool operator()(const SystemAddress& a, const SystemAddress& b) const
    {
        return a.host != b.host ? a.host < b.host : a.port < b.port;
    }
};

struct LocalServiceOptions {
    std::string bindHost = "127.0.0.1";
    uint16_t port = 0;   // 0: any free port
    uint16_t maxConnections = 64;
    std::string password;   // asked of every peer that connects; empty: none
};

class LocalService {
public:
    LocalService(const LocalServiceOptions& options, const NetworkPeerPlugin& plugin);
    virtual ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Opens the socket; false (logged) when the address cannot be bound.
    bool Start();
    void Stop();
    // The port listened on; 0 before Start.
    uint16_t GetPort() const;
    SystemAddress GetAddress() const;
    // Handles every packet waiting on the peer.
    void Service();

protected:
    virtual void HandlePacket(const NetworkPacket& packet) = 0;
    bool SendTo(const uint8_t* data, size_t size, const SystemAddress& target);
    bool SendTo(const std::vector<uint8_t>& bytes, const SystemAddress& target)
    {
        return SendTo(bytes.data(), bytes.size(), target);
    }
    void Ignore(const NetworkPacket& packet, const char* why) const;
    NetworkPeer& Peer() { return *m_Peer; }
    const LocalServiceOptions& Options() const { return m_Options; }

private:
    LocalServiceOptions m_Options;
    std::unique_ptr<NetworkPeer> m_Peer;
    const NetworkPeerPlugin& m_Plugin;
};

}   // namespace Velto
