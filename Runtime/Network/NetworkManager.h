#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/BadMessageLimiter.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkInstantiator.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPlayerTable.h"
#include "Runtime/Network/NetworkRPCBuffer.h"
#include "Runtime/Network/NetworkServices.h"
#include "Runtime/Network/NetworkSession.h"
#include "Runtime/Network/NetworkTypes.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Network/NetworkViewRegistry.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/GUID.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velto {

class NetworkPeer;
class NetworkView;
class PingTime;
struct NetworkPacket;
struct RPCParameters;

enum NetworkPeerType : int32_t {
    kNetworkPeerNone = 0,
    kNetworkPeerServer = 1,
    kNetworkPeerClient = 2,
};

// The script host tells it the names of RPC methods (a listener of
// AddRemoteProcedureNameListener). Names seen before the manager exists are kept and
// registered when it is made.
void RegisterRemoteProcedureName(const char* name);

// The engine's single multiplayer endpoint, the session: owns the network
// peer, knows whether this process is a server, a client or neither, owns
// its connections (NetworkConnection, one per connected player, kept in a
// NetworkPlayerTable), the network views (NetworkViewRegistry), the view ID
// batches and the RPC buffer (NetworkRPCBuffer), and the services
// (NetworkServices), and once per frame dispatches what the peer received
// through one table from message identifier to handler. Scripts learn of
// connections and failures through engine messages to every active game
// object. Its members are defined by concern: the session (starting, ending,
// the frame) in NetworkManager.cpp, connections and players in
// NetworkManagerConnections.cpp, the dispatch and the refusal accounting in
// NetworkManagerDispatch.cpp, state synchronisation in
// NetworkManagerState.cpp, script RPCs in NetworkManagerRPC.cpp, network
// instantiate and destroy in NetworkManagerInstantiate.cpp. The services
// (the facilitator, the relay proxy, the connection tester and the master
// server's redirections) reach the session only through NetworkSession; the
// log by debug level is NetworkLog.
//
// Main thread only (the peer runs its own service thread). Creating the
// manager opens no socket: only InitializeServer and ConnectToServer do.
class NetworkManager : public GlobalGameManager, public NetworkLog, private NetworkSession {
    VELTO_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    static constexpr int32_t kProtocolVersion = 1;
    // A player asking for more view ID batches than this is refused.
    static constexpr int32_t kMaxBatchesPerPlayer = 64;
    // A server granting more batches than this at connection is not believed.
    static constexpr int32_t kMaxInitialBatches = 16;
    static constexpr int32_t kDefaultMinimumAvailableViewIDs = 100;
    static constexpr uint32_t kQuitBlockMs = 100;
    static constexpr double kInternalConnectTimeoutSeconds = 5.0;

    NetworkManager(AllocatorLabel label, ObjectCreationMode mode);

    void ActivateAfterLoad(int loadMode) override;
    bool SkipsReferenceScan() const override { return true; }

    // ---- Player loop ----
    void NetworkUpdate() override;
    // Disconnects (100 ms) and restores the defaults when the player quits.
    void OnPlayerQuit() override;

    // ---- Starting and ending ----
    // Starts a server on port (0: any free port) for up to maximumConnections
    // clients, listening on bindHost (an IPv4 address; empty: every
    // interface). False, with the reason logged, when the values are out of
    // range, this peer is already running or the port cannot be opened.
    // With useNat the server keeps a connection to the facilitator, through
    // which clients punch to it; with the relay proxy in use it registers
    // with the proxy.
    bool InitializeServer(int32_t port, int32_t maximumConnections, const std::string& bindHost = std::string(),
                          bool useNat = false);
    // 0; -2 when the proxy cannot be reached (proxy in use); -3 when the
    // connection request could not be made.
    int32_t ConnectToServer(const std::string& host, int32_t port, const std::string& password);
    // Connects to the server with that GUID through the facilitator, punching
    // through address translation: 0, -2 when the facilitator address is not
    // known, -3 when the request could not be made.
    int32_t ConnectThroughNat(uint64_t targetGuid, const std::string& password);
    // Pings each host at port and connects to the first that answers (the
    // pong, 28); after 5 s without one, "OnFailedToConnect" -5.
    int32_t ConnectInternally(const std::vector<std::string>& hosts, int32_t port, const std::string& password);
    void Disconnect(uint32_t blockMs, bool resetPassword);

    // ---- Packets ----
    // Dispatches one received packet on its identifier (the byte after a
    // timestamp when it has one).
    void HandlePacket(const NetworkPacket& packet);
    // Packets are taken from the peer only while the queue runs; a stopped
    // queue leaves them there for a later frame.
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }

    // ---- Services ----
    // The facilitator, the relay proxy, the connection tester and the
    // master server's redirections.
    NetworkServices& GetServices() { return m_Services; }
    const NetworkServices& GetServices() const { return m_Services; }

    // ---- Ping ----
    // Queues a ping (the queue holds a reference); one ping thread runs at a
    // time, started from the per-frame update.
    void QueuePing(PingTime& ping);
    bool IsPingThreadRunning() const { return m_PingThread.IsRunning(); }
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }

    // ---- Players ----
    int32_t GetPlayerID(const SystemAddress& address) const;
    NetworkConnection* FindPlayer(int32_t playerID);
    NetworkConnection* FindPlayerByAddress(const SystemAddress& address);
    bool IsReceivingGroup(const SystemAddress& address, int32_t group) const;
    // On a server, true for a connected player's address, and otherwise the
    // message named by what is refused as a bad message (the group masks of
    // the later checks are a player's). Always true on a client, whose
    // messages each check against its server.
    bool IsFromPlayer(const SystemAddress& address, const char* what);
    bool IsSendingGroup(const SystemAddress& address, int32_t group) const;
    // The lowest free slot (appending one when all are in use).
    int32_t AllocatePlayerSlot();
    const std::vector<NetworkConnection>& GetPlayers() const { return m_Players.GetAll(); }
    // Sends bytes to a player: directly, or through the relay proxy behind a
    // relay header (134) for a proxied player.
    bool SendToPlayer(const NetworkConnection& player, const uint8_t* data, size_t size,
                      PacketReliability reliability);
    int32_t GetPlayerCount() const { return m_Players.GetCount(); }

    // ---- Queries ----
    int32_t GetPeerType() const { return m_PeerType; }
    bool IsServer() const override { return m_PeerType == kNetworkPeerServer; }
    bool IsClient() const override { return m_PeerType == kNetworkPeerClient; }
    // This peer's player ID: 0 on a server, the announced one on a client, else -1.
    int32_t GetOwnPlayerID() const { return m_PlayerID; }
    SystemAddress GetOwnAddress() const;
    // The port the peer listens on; 0 while it is inactive.
    uint16_t GetPort() const override;
    const SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    int32_t GetLevelPrefix() const { return m_LevelPrefix; }
    uint32_t GetSendGroupMask() const { return m_SendGroupMask; }
    int32_t GetMinimumAvailableViewIDs() const { return m_MinimumAvailableViewIDs; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_Allocator; }
    NetworkPeer& GetPeer() { return *m_Peer; }
    // Real time of the last periodic state send; -1 before the first.
    double GetLastStateSendTime() const { return m_LastStateSendTime; }

    // ---- Network views ----
    // Every activated view; the registered (enabled) ones are also in the
    // synchronised list (state synchronisation on) or the other list.
    void AddToAllViews(NetworkView& view);
    void RegisterView(NetworkView& view);
    void UnregisterView(NetworkView& view);
    // Leaves every list (destruction).
    void ForgetView(NetworkView& view);
    // The registered view with the ID; never one for the unassigned ID.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& viewID) const;
    // The same without the error when there is none.
    NetworkView* FindView(const NetworkViewID& viewID) const;
    NetworkViewID AllocateSceneViewID() const;
    NetworkViewID ValidateSceneViewID(const NetworkView& view, const NetworkViewID& viewID) const;
    size_t GetPlayerSlotCount() const { return m_Players.GetSlotCount(); }
    const std::vector<NetworkView*>& GetSynchronizedViews() const { return m_Views.GetSynchronized(); }

    // ---- Remote procedure calls ----
    static constexpr const char* kNetworkInstantiateRPC = "__RPCNetworkInstantiate";
    static constexpr const char* kNetworkDestroyRPC = "__RPCNetworkDestroy";
    // The bit of an RPC's mode field that asks the server to buffer the call.
    static constexpr int32_t kBufferedRPCModeBit = 4;
    // Script RPC names reach OnScriptRPC; a name already registered keeps its handler.
    void RegisterRPC(const std::string& name);
    // Server: relays modes 1-2 to every player but the sender and buffers
    // when the buffered bit (4) is set. Clients and mode 0 relay nothing.
    void RelayRPC(const char* name, int32_t modeField, const NetworkViewID& viewID, int32_t group,
                  uint64_t timestamp, const SystemAddress& sender, const BitStream& stream);
    // The number of player records.
    int32_t SendRPCToPlayers(const char* name, const BitStream& stream, const SystemAddress& sender, int32_t group,
                             const uint64_t* timestamp);
    void RelayRPCToPlayer(const char* name, const BitStream& stream, int32_t playerID);
    void BufferRPC(const char* name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                   const BitStream& stream);
    void SendBufferedRPCs(const NetworkConnection& player);
    // A client asks the server (message 130); the server removes every
    // buffered call matching all three (-1, the all-zero ID: any).
    void RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetBufferedRPCs() const { return m_RPCBuffer.GetEntries(); }
    // What the buffer holds, in bytes (NetworkRPCBuffer::CostOf).
    size_t GetBufferedRPCBytes() const { return m_RPCBuffer.GetBytes(); }
    // A buffered call past the bound of one player, one call or one address
    // is refused whole (not run, not relayed), as a bad message of its
    // sender; when the whole buffer is full, the calls of players that have
    // left give way, and failing that the call is run and relayed but not
    // kept, and not held against its sender.
    const NetworkRPCBuffer::Limits& GetRPCBufferLimits() const { return m_RPCBuffer.GetLimits(); }
    void SetRPCBufferLimits(const NetworkRPCBuffer::Limits& limits) { m_RPCBuffer.SetLimits(limits); }

    // ---- Network instantiate and destroy ----
    // Clones the prefab the payload names and gives its views the IDs; the
    // clone's root game object, or null.
    GameObject* InstantiateFromMessage(BitStream& stream, int32_t senderPlayerID, uint64_t timestamp);

    // ---- Settings ----
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    const std::map<GUID, PPtr<GameObject>, GUIDLess>& GetAssetToPrefab() const { return m_AssetToPrefab; }
    void SetAssetToPrefab(const std::map<GUID, PPtr<GameObject>, GUIDLess>& map) { m_AssetToPrefab = map; }
    // Prefab instance ID to asset GUID, rebuilt from m_AssetToPrefab after loading.
    const std::map<InstanceID, GUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }
    void RebuildPrefabAssetMap();

    // ---- Refused messages ----
    // Logs, as LogError does, that something the packet being handled
    // carried is refused. The refusal counts against the packet's sender:
    // past the first few of a period only one summary line per period is
    // logged, and a sender past its budget is disconnected, with one line
    // saying why, once the packet is handled (BadMessageLimiter; the relay
    // proxy and the other services are never disconnected). The lines of
    // all senders together are bounded too, with one line a log interval for
    // those left out. Outside packet handling it is LogError.
    void LogBadMessage(InstanceID context, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void ReportBadMessage(InstanceID context, const std::string& text) override;
    void SetBadMessageLimits(const BadMessageLimiter::Limits& limits) { m_BadMessages.SetLimits(limits); }
    const BadMessageLimiter& GetBadMessageLimiter() const { return m_BadMessages; }

protected:
    ~NetworkManager() override;

private:
    // ---- Session: starting and ending, the frame, view ID batches (NetworkManager.cpp) ----
    void StartQueuedPing();
    static void OnRequestViewIDBatch(const RPCParameters& parameters, void* manager);
    static void OnReceiveViewIDBatch(const RPCParameters& parameters, void* manager);
    void GrantViewIDBatch(const SystemAddress& sender);
    void ReceiveViewIDBatch(const RPCParameters& parameters);

    // ---- Connections and players (NetworkManagerConnections.cpp) ----
    void OnConnectionAccepted(const NetworkPacket& packet);
    void SendClientInitialization(const SystemAddress& server);
    void OnNewIncomingConnection(const NetworkPacket& packet);
    void OnConnectionEnded(uint8_t identifier, const NetworkPacket& packet);
    void OnServerDisconnected(uint8_t identifier) override;
    void OnPlayerDisconnected(const SystemAddress& address);
    // Message 131 read from byte offset, for a direct client (relay
    // unassigned) or a proxied one (relay: its address behind the proxy).
    void OnClientInitialization(const NetworkPacket& packet, size_t offset, const SystemAddress& relay);
    void OnServerInitializationReply(const NetworkPacket& packet);
    void HandleRelayedMessage(const NetworkPacket& packet, const SystemAddress& client, uint8_t identifier) override;
    bool SendServerInitialization(const NetworkConnection& connection);
    void EndConnection(const SystemAddress& address, const char* reason);

    // ---- Dispatch and refused messages (NetworkManagerDispatch.cpp) ----
    // Hands the packet to the handler of its identifier.
    void ProcessPacket(uint8_t identifier, const NetworkPacket& packet);
    void OnRPCPacket(const NetworkPacket& packet);
    // Identifiers 15, 16, 18, 21 and 22: "OnFailedToConnect" with the identifier.
    void OnConnectionFailure(uint8_t identifier, const NetworkPacket& packet);
    // The summaries of the hosts' periods over at now (every period with
    // all), and one line for the lines left out for all hosts together.
    void SummariseBadMessages(double now, bool all);
    // Ends the connections of the senders that spent their budget.
    void DisconnectBadPeers();

    // ---- State synchronisation (NetworkManagerState.cpp) ----
    void SendPeriodicState();
    // Messages 127 and 128.
    void OnStateUpdate(const uint8_t* data, size_t size, const SystemAddress& sender);

    // ---- Script RPCs and the RPC buffer (NetworkManagerRPC.cpp) ----
    static void OnScriptRPC(const RPCParameters& parameters, void* manager);
    void ReceiveScriptRPC(const RPCParameters& parameters);
    // Message 130.
    void OnRemoveRPCs(const NetworkPacket& packet);
    void RegisterInternalRPCs();
    // The mode field to relay a call of that payload from the sender with:
    // the buffered bit cleared when the whole buffer is full (the call is
    // run and relayed, only not kept); -1 (logged) when a buffered call is
    // refused.
    int32_t AdmitToRPCBuffer(const char* name, int32_t modeField, const SystemAddress& sender, size_t payloadBytes);

    // ---- Network instantiate and destroy (NetworkManagerInstantiate.cpp) ----
    static void OnNetworkInstantiate(const RPCParameters& parameters, void* manager);
    static void OnNetworkDestroy(const RPCParameters& parameters, void* manager);
    void ReceiveNetworkInstantiate(const RPCParameters& parameters);
    void ReceiveNetworkDestroy(const RPCParameters& parameters);
    bool IsFromServer(const RPCParameters& parameters, const char* what);
    bool CheckInstantiateRights(BitStream& stream, int32_t senderPlayerID);

    // ---- Connecting: what the services and pings end in (NetworkManager.cpp) ----
    bool IsConnecting() const override { return m_Connecting; }
    void FailToConnect(int32_t code) override;
    void ConnectToPunchedServer(const SystemAddress& address) override;
    void OnPong(const NetworkPacket& packet);

    std::unique_ptr<NetworkPeer> m_Peer;
    BitStream m_Stream;   // reused for building and parsing messages
    NetworkPlayerTable m_Players;
    NetworkViewRegistry m_Views;
    // SendPeriodicState's copy of the synchronised views, kept for its buffer.
    std::vector<NetworkView*> m_SyncViewsCopy;
    NetworkViewIDAllocator m_Allocator;
    std::map<GUID, PPtr<GameObject>, GUIDLess> m_AssetToPrefab;   // "m_AssetToPrefab"
    std::map<InstanceID, GUID> m_PrefabToAsset;
    NetworkRPCBuffer m_RPCBuffer;   // server only
    // Calls not kept because the whole buffer is full: other hosts filled
    // it, so the sender is not blamed; one line per period says so.
    LogLineBudget m_BufferFullLines {LogLineBudget::Limits {1, 10.0}};
    SystemAddress m_ServerAddress;     // clients: the server
    SystemAddress m_ConnectTarget;     // where ConnectToServer asked to connect
    std::deque<PingTime*> m_PingQueue;   // each holds one reference
    Thread m_PingThread;
    std::string m_Password;
    double m_LastStateSendTime = -1.0;
    double m_InternalConnectStart = 0.0;
    float m_Sendrate = 15.0f;          // "m_Sendrate": state sends per second
    int32_t m_PeerType = kNetworkPeerNone;
    int32_t m_PlayerID = -1;
    int32_t m_LastPlayerID = 0;
    int32_t m_MinimumAvailableViewIDs = kDefaultMinimumAvailableViewIDs;
    int32_t m_LevelPrefix = 0;
    int32_t m_MaxConnections = 0;
    uint32_t m_SendGroupMask = 0;
    bool m_MessageQueueRunning = true;
    // Refusals of received messages per sender; the sender of the packet
    // being handled (while m_HandlingDepth > 0) and the senders to disconnect
    // once it is handled.
    struct BadPeerDisconnection {
        SystemAddress peer;
        bool quietly = false;   // not the first of the period: no line of its own
    };
    BadMessageLimiter m_BadMessages;
    SystemAddress m_HandledSender;
    int32_t m_HandlingDepth = 0;
    std::vector<BadPeerDisconnection> m_BadPeersToDisconnect;
    bool m_Connecting = false;         // between ConnectToServer and message 129
    bool m_InternalConnectPending = false;

    // Declared after the peer, which must outlive it.
    NetworkServices m_Services;
};

// The manager of slot 15, or null.
NetworkManager* GetNetworkManager();

// NetworkManager::LogBadMessage of the manager that is handling a packet
// right now; a plain error when none is. For the refusals of received
// state and RPCs made outside the manager (views, RPC invocation).
void LogBadNetworkMessage(InstanceID context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Registers the networking classes with the class registry.
void RegisterNetworkClasses();

} // namespace Velto
