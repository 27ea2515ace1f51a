// The network manager's dispatch: one table from each message identifier to
// its handler. An identifier the table lacks is refused as unhandled.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

namespace {

// The connection-failure identifiers that reach "OnFailedToConnect" (23
// depends on who refused: OnInvalidPassword).
struct ConnectionFailure {
    uint8_t identifier;
    const char* text;   // may name the sender with %s
    bool reportedOnly;  // through LogError rather than the engine log
};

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

void NetworkManager::ProcessPacket(uint8_t identifier, const NetworkPacket& packet)
{
    using Manager = NetworkManager;
    struct Route {
        uint8_t identifier;
        void (*handle)(Manager& manager, uint8_t identifier, const NetworkPacket& packet);
    };
    static constexpr Route kRoutes[] = {
        {1, [](Manager&, uint8_t, const NetworkPacket&) {}},
        {kIDRPC, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnRPCPacket(p); }},
        {kIDConnectionRequestAccepted, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnConnectionAccepted(p); }},
        {kIDConnectionAttemptFailed, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {kIDAlreadyConnected, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {kIDNewIncomingConnection, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnNewIncomingConnection(p); }},
        {kIDNoFreeIncomingConnections,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {kIDDisconnectionNotification, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionEnded(id, p); }},
        {kIDConnectionLost, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionEnded(id, p); }},
        {21, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {22, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnConnectionFailure(id, p); }},
        {kIDInvalidPassword, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnInvalidPassword(p); }},
        {kIDTamperedPacket,
         [](Manager&, uint8_t, const NetworkPacket&) { VELTO_ERROR("A packet has been tampered with in transit."); }},
        {kIDPong, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnPong(p); }},
        {kIDNatTargetNotConnected, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnNatPunchthroughResult(id, p); }},
        {kIDNatTargetUnresponsive, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnNatPunchthroughResult(id, p); }},
        {kIDNatPunchthroughFailed, [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnNatPunchthroughResult(id, p); }},
        {kIDNatPunchthroughSucceeded,
         [](Manager& m, uint8_t id, const NetworkPacket& p) { m.OnNatPunchthroughResult(id, p); }},
        {kIDNatConnectAt, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnFacilitatorMessage(p); }},
        {kIDStateUpdate,
         [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnStateUpdate(p.data.data(), p.data.size(), p.sender); }},
        {kIDStateInitial,
         [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnStateUpdate(p.data.data(), p.data.size(), p.sender); }},
        {kIDServerInitialization, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnServerInitializationReply(p); }},
        {kIDRemoveRPCs, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnRemoveRPCs(p); }},
        {kIDClientInitialization,
         [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnClientInitialization(p, 0, SystemAddress {}); }},
        {kIDProxyRelayed, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnProxyRelayedMessage(p); }},
        {kIDProxyRegistration, [](Manager& m, uint8_t, const NetworkPacket& p) { m.OnProxyInitReply(p); }},
    };
    for (const Route& route : kRoutes) {
        if (route.identifier == identifier) {
            route.handle(*this, identifier, packet);
            return;
        }
    }
    LogBadMessage(0, "Unhandled message %d from %s", identifier, AddressToString(packet.sender).c_str());
}

void NetworkManager::OnRPCPacket(const NetworkPacket& packet)
{
    std::string error;
    if (!m_Peer->HandleRPCPacket(packet.data.data(), packet.data.size(), packet.sender, error))
        LogBadMessage(0, "%s", error.c_str());
}

void NetworkManager::OnConnectionFailure(uint8_t identifier, const NetworkPacket& packet)
{
    for (const ConnectionFailure& failure : kConnectionFailures) {
        if (failure.identifier != identifier)
            continue;
        m_Connecting = false;
        const std::string text = FormatString(failure.text, AddressToString(packet.sender).c_str());
        if (failure.reportedOnly)
            LogError(0, "%s", text.c_str());
        else
            VELTO_ERROR("%s", text.c_str());
        SendNetworkMessageToAll(kOnFailedToConnect, identifier);
        return;
    }
}

} // namespace Velto
