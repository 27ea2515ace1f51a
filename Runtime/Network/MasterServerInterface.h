#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/LightweightDatabase.h"
#include "Runtime/Network/NetworkTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velto {

class NetworkPeer;
struct NetworkPacket;

// "OnMasterServerEvent" values.
enum MasterServerEvent : int32_t {
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

// "OnFailedToConnectToMasterServer" values of our own (the others are the
// peer's identifiers 15, 16 and 22).
enum MasterServerConnectionError : int32_t {
    kMasterServerPeerStartFailed = -2,   // the query peer did not start
    kMasterServerQueryConnectFailed = -3,   // the query peer's connection request was refused
    kMasterServerRegisterConnectFailed = -5,   // the registration's connection request was refused
};

// Messages the master server sends besides the database replies.
enum MasterServerMessageID : uint8_t {
    kIDMasterServerIdentifier = 200,   // [u32 row ID of our host]
    kIDMasterServerRedirect = 201,   // [address: new master server][address: new facilitator]
    kIDMasterServerMessage = 202,   // [u32 length][text]
};

// One game of a host list.
struct HostData {
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> ip;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;   // the host's GUID text, as the master server knows it
};

// The master server's database cells of one host, in column order.
constexpr int kHostCellCount = 8;
using HostCells = std::array<DatabaseColumnCell, kHostCellCount>;

// Reads the hosts of a query reply (message 78): rows whose cells 4-12 hold a
// host. Malformed rows are logged and skipped; false when the reply itself
// cannot be read. gameType fills every record's type.
bool ParseHostListReply(const uint8_t* data, size_t size, const std::string& gameType, std::vector<HostData>& outHosts);

// The master server's own messages. False for a truncated or malformed one
// (a redirection to an unassigned address or port 0 included).
bool DecodeMasterServerIdentifier(const uint8_t* data, size_t size, uint32_t& outIdentifier);
bool DecodeMasterServerRedirect(
    const uint8_t* data, size_t size, SystemAddress& outMaster, SystemAddress& outFacilitator);
// The text of a message of the day, bounded by the bytes received (and 4096
// bytes), with control characters replaced by '?'; false when there is none.
bool DecodeMasterServerMessage(const uint8_t* data, size_t size, std::string& outText);

// Connects the game to a master server that lists running games. A server
// registers a row of its game in the table of its game type over the network
// manager's own peer (so the master server sees the game's address and port)
// and keeps it up to date; a client asks for the rows of a game type over a
// peer of its own and gets them as HostData. Scripts hear of the outcome
// through "OnMasterServerEvent", "OnFailedToConnectToMasterServer" and
// "OnDisconnectedFromMasterServer".
//
// There is no default master server: until SetMasterServerAddress names one,
// registrations and queries fail with the address error and nothing is
// contacted. Main thread only; times are real seconds since start-up.
class MasterServerInterface : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
public:
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr int32_t kDefaultUpdateInterval = 10;
    static constexpr double kRegistrationThrottleSeconds = 2.0;
    static constexpr double kQueryIdleSeconds = 20.0;
    static constexpr DatabaseProtocolVersion kProtocolVersion {2, 0, 0};

    MasterServerInterface(AllocatorLabel label, ObjectCreationMode mode);

    // ---- Player loop ----
    void NetworkUpdate() override;
    // Closes the query link (100 ms) and restores the defaults.
    void OnPlayerQuit() override;

    // ---- Hosts and queries ----
    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    // Closes the query link (200 ms).
    void Disconnect();
    // A packet from the master server: from this manager's query peer or the
    // network manager's peer.
    void ProcessPacket(const NetworkPacket& packet);
    bool IsMasterServerAddress(const SystemAddress& address) const;

    // ---- Settings ----
    // The master server's host (an IPv4 address or a name; empty: none) and port.
    void SetMasterServerAddress(const std::string& host, uint16_t port);
    const std::string& GetMasterServerHost() const { return m_Host; }
    uint16_t GetMasterServerPort() const { return m_Port; }
    // The resolved address; unassigned until resolved.
    const SystemAddress& GetMasterServerAddress() const { return m_Address; }
    int32_t GetUpdateInterval() const { return m_UpdateInterval; }
    void SetUpdateInterval(int32_t seconds) { m_UpdateInterval = seconds; }
    bool IsDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }

    // ---- State ----
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    int32_t GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsConnectingForRegistration() const { return m_ConnectingForRegistration; }
    bool IsQueryPending() const { return m_QueryPending; }
    NetworkPeer& GetQueryPeer() { return *m_QueryPeer; }
    const HostCells& GetHostCells() const { return m_HostCells; }

protected:
    ~MasterServerInterface() override;

private:
    // RegisterHost without the throttle: a registration resumed once its
    // connection is made.
    void RegisterHostNow(const std::string& gameType, const std::string& gameName, const std::string& comment);
    bool ResolveAddress();
    bool EnsureRegistrationConnection();
    void ConnectForRegistration();
    void ConnectForQuery();
    bool FillHostCells();
    void SendQuery();
    void OnConnected(const NetworkPacket& packet);
    void OnConnectionEnded(uint8_t identifier);
    void OnHostList(const NetworkPacket& packet);
    void OnIdentifier(const NetworkPacket& packet);
    void OnRedirect(const NetworkPacket& packet);
    void OnMessage(const NetworkPacket& packet);
    void ResetState();

    std::unique_ptr<NetworkPeer> m_QueryPeer;
    LightweightDatabaseClient m_QueryClient;
    LightweightDatabaseClient m_RegistrationClient;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    HostCells m_HostCells;
    std::string m_Host;   // empty: no master server set
    uint16_t m_Port = kDefaultPort;
    SystemAddress m_Address;   // m_Host:m_Port once resolved
    int32_t m_HostIdentifier = -1;
    int32_t m_UpdateInterval = kDefaultUpdateInterval;
    double m_LastUpdateTime = -1.0;   // below 0: never registered
    double m_LastQueryTime = 0.0;
    bool m_ConnectingForRegistration = false;
    bool m_QueryPending = false;
    bool m_Registered = false;
    bool m_DedicatedServer = false;
};

// The manager of slot 16, or null.
MasterServerInterface* GetMasterServerInterface();

}   // namespace Velto
