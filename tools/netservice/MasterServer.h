#pragma once
#include "Runtime/Network/LightweightDatabase.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A local master server for tests and the demo: host tables by game type kept
// in memory and served over the lightweight-database protocol. It does the
// least the engine's master-server client needs, nothing more.
namespace Velto {

struct MasterServerOptions {
    std::string bindHost = "127.0.0.1";
    uint16_t port = 0;   // 0: any free port
    uint16_t maxConnections = 64;
    std::string messageOfTheDay;   // sent as 202 to every new peer when not empty
    bool redirect = false;   // send 201 to every new peer
    SystemAddress redirectMaster;
    SystemAddress redirectFacilitator;
};

// Serves its peer from Service(); single-threaded apart from the peer's own
// service thread.
//
// Tables: a row insert (an update without a row ID) gets a new row ID, sent
// back as 200. Only the peer that inserted a row may update or remove it, and
// its rows go when it disconnects. A query of a known table is answered by 78
// with the columns: 0 row ID, 1 the owner's address text, 2 the update time
// (seconds since the server started), 3 the owner's GUID, 4-11 the first 8
// cells of the inserts, 12 the owner's GUID text; of an unknown table by 79.
class MasterServer {
public:
    explicit MasterServer(const MasterServerOptions& options);
    ~MasterServer();
    MasterServer(const MasterServer&) = delete;
    MasterServer& operator=(const MasterServer&) = delete;

    // Opens the socket; false (logged) when the address cannot be bound.
    bool Start();
    void Stop();
    // The port listened on; 0 before Start.
    uint16_t GetPort() const;
    SystemAddress GetAddress() const;
    // Handles every packet waiting on the peer.
    void Service();
    // Rows of a table; -1 when there is no such table.
    int GetRowCount(const std::string& table) const;

private:
    struct Row {
        uint32_t rowID = 0;
        SystemAddress owner;
        uint64_t ownerGuid = 0;
        double updateTime = 0.0;
        std::vector<DatabaseColumnCell> cells;   // the host cells, in insert order
    };
    struct RequestPlugin final : NetworkPeerPlugin {
        bool TakesIdentifier(uint8_t identifier) const override;
    };

    void HandlePacket(const NetworkPacket& packet);
    void OnNewPeer(const NetworkPacket& packet);
    void OnPeerGone(const NetworkPacket& packet);
    void OnQuery(const NetworkPacket& packet);
    void OnUpdateRow(const NetworkPacket& packet);
    void OnRemoveRow(const NetworkPacket& packet);
    Row* FindOwnRow(const std::string& table, uint32_t rowID, const SystemAddress& sender);
    bool SendTo(const std::vector<uint8_t>& bytes, const SystemAddress& target);
    double Now() const;

    MasterServerOptions m_Options;
    std::unique_ptr<NetworkPeer> m_Peer;
    RequestPlugin m_Plugin;
    std::map<std::string, std::vector<Row>> m_Tables;
    uint32_t m_NextRowID = 1;
    uint64_t m_StartTime = 0;   // NetworkPeer::GetTime() at construction
};

// "HOST:PORT" (or "PORT", bound to 127.0.0.1) with a port of 0-65535.
bool ParseServiceAddress(const std::string& text, std::string& outHost, uint16_t& outPort);

}   // namespace Velto
