#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstdint>
#include <string>

namespace Velto {

struct NetworkPacket;

// What the network services (NetworkServices: the NAT facilitator, the relay
// proxy, the connection tester, the master server's redirections) may ask of
// the session that owns them: its role, the connection it is making, and the
// few session events a service's message causes. The network manager is the
// session. Main thread only.
class NetworkSession {
public:
    virtual bool IsServer() const = 0;
    virtual bool IsClient() const = 0;
    // The port the session listens on; 0 while it is inactive.
    virtual uint16_t GetPort() const = 0;
    // Between asking to connect to a server and being let in.
    virtual bool IsConnecting() const = 0;
    // The connection being made failed: "OnFailedToConnect" with the code.
    virtual void FailToConnect(int32_t code) = 0;
    // A NAT punch-through to the server succeeded: connects to it at address
    // with the password given when connecting.
    virtual void ConnectToPunchedServer(const SystemAddress& address) = 0;
    // The client's link to its server ended (the relay proxy went away).
    virtual void OnServerDisconnected(uint8_t identifier) = 0;
    // A message the relay proxy relayed from client: its identifier, read
    // after the relay header (kRelayHeaderSize bytes of packet).
    virtual void HandleRelayedMessage(const NetworkPacket& packet, const SystemAddress& client,
                                      uint8_t identifier) = 0;
    // A refusal of something the packet being handled carried; it counts
    // against the packet's sender.
    virtual void ReportBadMessage(InstanceID context, const std::string& text) = 0;

protected:
    ~NetworkSession() = default;
};

} // namespace Velto
