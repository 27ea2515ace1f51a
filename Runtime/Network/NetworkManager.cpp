/*
 * Runs the network session. It owns the NetworkPeer and its services, stores the debug level, send
 * rate and asset-to-prefab map, and starts the peer as a server or as a client. A client can
 * connect directly, through the relay proxy, through a NAT facilitator, or by pinging internal
 * hosts and connecting to whichever answers first. Each frame NetworkUpdate drains received
 * packets and runs timers. View ID batches move between server and client through two internal
 * RPCs. Disconnect returns every piece of session state to "none", and the constructor calls it so
 * a new manager starts from that same state.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Velto {

// "GUID": the four words as "data[0]" ... "data[3]".
template<>
struct SerializeTraits<GUID> {
    static const char* GetTypeString(const GUID*) { return "GUID"; }
    static constexpr bool kMayHoldReferences = false;
    template<class TransferFunction>
    static void Transfer(GUID& data, TransferFunction& transfer)
    {
        // The four words are written in index order under the field names data[0] to data[3].
        transfer.TransferUInt32(data.data[0], "data[0]");
        transfer.TransferUInt32(data.data[1], "data[1]");
        transfer.TransferUInt32(data.data[2], "data[2]");
        transfer.TransferUInt32(data.data[3], "data[3]");
    }
};

namespace {

constexpr const char* kRequestViewIDBatch = "__RPCRequestViewIDBatch";
constexpr const char* kReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
constexpr uint8_t kChannel = 0;

bool QuitRequested()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->ShouldQuit();
}

} // namespace

// ---- Class ----

VELTO_IMPLEMENT_OBJECT_CLASS(NetworkManager, ClassKind::Concrete)
VELTO_IMPLEMENT_TRANSFER(NetworkManager)

NetworkManager::NetworkManager(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Peer(std::make_unique<NetworkPeer>()), m_Services(*m_Peer, *this, *this)
{
    // The handlers are static functions that get this manager back through the context pointer
    // passed here.
    m_Peer->RegisterRPC(kReceiveViewIDBatch, &NetworkManager::OnReceiveViewIDBatch, this);
    m_Peer->RegisterRPC(kRequestViewIDBatch, &NetworkManager::OnRequestViewIDBatch, this);
    RegisterInternalRPCs();
    // Starting from Disconnect puts every session field into the same state a finished session
    // leaves.
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // Services and peer stop before the ping thread is joined, and queued pings are released only
    // after that join.
    m_Services.Shutdown();
    m_Peer->Shutdown(0);
    m_PingThread.WaitForExit();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
}

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", kMetaFlagMarked);
}

void NetworkManager::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    // Only the asset-to-prefab direction is stored, so the reverse map is rebuilt after every
    // load.
    RebuildPrefabAssetMap();
}

void NetworkManager::RebuildPrefabAssetMap()
{
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset.emplace(prefab.GetInstanceID(), guid);   // the first of a key stays
}

NetworkManager* GetNetworkManager()
{
    return DynamicObjectCast<NetworkManager>(GetManagerByIndex(kNetworkManagerSlot));
}

// ---- Starting and ending ----

bool NetworkManager::InitializeServer(int32_t port, int32_t maximumConnections, const std::string& bindHost,
                                      bool useNat)
{
    // The bounds keep both values unchanged by the uint16_t casts passed to Startup.
    if (port < 0 || port > 0xFFFF || maximumConnections <= 0 || maximumConnections >= 0xFFFF) {
        VELTO_ERROR("Cannot start a server on port %d for %d connections: the port must be 0-65535 and the "
                    "connections above 0",
                    port, maximumConnections);
        return false;
    }
    if (m_Peer->IsActive() || m_PeerType != kNetworkPeerNone) {
        VELTO_ERROR("Cannot start a server: this peer is already running; disconnect first");
        return false;
    }
    // A client that joins again and again, from new ports each time, is
    // held to a few joins a minute per address, and an address to a few
    // connections at once that have not finished connecting.
    m_Peer->LimitJoins(JoinLimiter::Limits {});
    if (!m_Peer->Startup(static_cast<uint16_t>(maximumConnections), static_cast<uint16_t>(port), bindHost))
        return false;   // the peer logged why
    // The server always takes player ID 0.
    m_PeerType = kNetworkPeerServer;
    m_PlayerID = 0;
    m_MaxConnections = maximumConnections;
    m_SendGroupMask = ~0u;
    m_Allocator.Configure(m_Allocator.GetBatchSize(), m_MinimumAvailableViewIDs, m_PlayerID, m_PlayerID);
    LogInfo(0, "Running as server on port %u", GetPort());
    m_Services.OnServerStarted(useNat);
    return true;
}

int32_t NetworkManager::ConnectToServer(const std::string& host, int32_t port, const std::string& password)
{
    // m_Connecting is set before any step and cleared on each failure path below.
    m_Connecting = true;
    m_Services.SetUseNat(false);
    if (m_Services.GetUseProxy()) {
        SystemAddress server;
        const SystemAddress proxy = m_Services.ResolveProxyAddress();
        // A port outside 1-65535 or an unresolved host fails the proxy path. The server address is
        // only recorded here, because the connection goes to the proxy.
        const bool named = port > 0 && port <= 0xFFFF && NetworkPeer::ResolveHost(host, server.host);
        server.port = static_cast<uint16_t>(port);
        // The peer is started with one connection on any local port only when it is not already
        // active; short-circuiting skips Startup otherwise.
        if (!named || proxy.host == 0 || !(m_Peer->IsActive() || m_Peer->Startup(1, 0)) ||
            !m_Peer->Connect(HostToString(proxy.host), proxy.port, m_Services.GetProxyPassword())) {
            m_Connecting = false;
            VELTO_ERROR("Failed to connect to proxy server at %s\n", AddressToString(proxy).c_str());
            return -2;
        }
        LogInfo(0, "Sent connect request to proxy at %s\n", AddressToString(proxy).c_str());
        m_ServerAddress = server;
        m_ConnectTarget = proxy;
        // An empty password keeps the stored one.
        if (!password.empty())
            m_Password = password;
        LogInfo(0, "Running as client. No player ID set yet.");
        return 0;
    }
    SystemAddress target;
    const bool resolved = port > 0 && port <= 0xFFFF && NetworkPeer::ResolveHost(host, target.host);
    target.port = static_cast<uint16_t>(port);
    const bool started = resolved && (m_Peer->IsActive() || m_Peer->Startup(1, 0));
    if (!started || !m_Peer->Connect(host, target.port, password)) {
        m_Connecting = false;
        VELTO_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                    "existing connections.");
        return -3;
    }
    m_ConnectTarget = target;
    LogInfo(0, "Running as client. No player ID set yet.");
    return 0;
}

int32_t NetworkManager::ConnectThroughNat(uint64_t targetGuid, const std::string& password)
{
    const SystemAddress facilitator = m_Services.BeginNatConnection(targetGuid);
    // A zero host means no facilitator was available; this returns before m_Connecting is set.
    if (facilitator.host == 0)
        return -2;
    m_Connecting = true;
    if (!(m_Peer->IsActive() || m_Peer->Startup(1, 0)) ||
        !m_Peer->Connect(HostToString(facilitator.host), facilitator.port, std::string())) {
        m_Connecting = false;
        VELTO_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                    "existing connections.");
        return -3;
    }
    m_Password = password;
    // The server's address is not known until the punch succeeds, so the target is cleared while
    // the password is kept for ConnectToPunchedServer.
    m_ConnectTarget = {};
    LogInfo(0, "Running as client. No player ID set yet.");
    return 0;
}

void NetworkManager::ConnectToPunchedServer(const SystemAddress& address)
{
    m_ServerAddress = address;
    m_ConnectTarget = address;
    // Uses the password stored by ConnectThroughNat.
    if (!m_Peer->Connect(HostToString(address.host), address.port, m_Password))
        VELTO_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                    "existing connections.");
}

void NetworkManager::FailToConnect(int32_t code)
{
    m_Connecting = false;
    SendNetworkMessageToAll(kOnFailedToConnect, code);
}

// ---- Connecting internally ----

int32_t NetworkManager::ConnectInternally(const std::vector<std::string>& hosts, int32_t port,
                                          const std::string& password)
{
    bool pinged = false;
    if (port > 0 && port <= 0xFFFF && (m_Peer->IsActive() || m_Peer->Startup(1, 0))) {
        for (const std::string& host : hosts)
            pinged = m_Peer->Ping(host, static_cast<uint16_t>(port)) || pinged;
    }
    if (!pinged) {
        VELTO_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                    "existing connections.");
        return -3;
    }
    m_Password = password;
    m_InternalConnectPending = true;
    // NetworkUpdate measures the internal-connect time-out from this moment.
    m_InternalConnectStart = RealTimeSinceStartup();
    return 0;
}

void NetworkManager::OnPong(const NetworkPacket& packet)
{
    VELTO_LOG("Received pong from %s", AddressToString(packet.sender).c_str());
    // Only the first pong after ConnectInternally connects; later pongs are just logged.
    if (!m_InternalConnectPending)
        return;
    m_InternalConnectPending = false;
    // The password is copied first because ConnectToServer may assign m_Password from its
    // argument.
    const std::string password = m_Password;
    ConnectToServer(HostToString(packet.sender.host), packet.sender.port, password);
}

void NetworkManager::Disconnect(uint32_t blockMs, bool resetPassword)
{
    // The master server registration is dropped before the peer shuts down.
    if (MasterServerInterface* masterServer = GetMasterServerInterface()) {
        masterServer->UnregisterHost();
        masterServer->Disconnect();
    }
    m_Peer->Shutdown(blockMs);
    // Passing true flushes every pending count, so nothing carries over into the next session.
    SummariseBadMessages(RealTimeSinceStartup(), true);
    SummariseLeftOutLines(RealTimeSinceStartup(), true);
    m_BadPeersToDisconnect.clear();
    // The disconnect message goes out only when a server or client was running.
    if (m_PeerType == kNetworkPeerServer || m_PeerType == kNetworkPeerClient)
        SendNetworkMessageToAll(kOnDisconnectedFromServer, kIDDisconnectionNotification);
    if (resetPassword)
        m_Peer->SetIncomingPassword(std::string());
    m_Players.Clear();
    m_ServerAddress = {};
    m_ConnectTarget = {};
    m_Password.clear();
    m_PlayerID = -1;
    m_LastPlayerID = 0;
    m_InternalConnectPending = false;
    m_Connecting = false;
    m_LastStateSendTime = -1.0;
    m_Players.ClearSlots();
    m_RPCBuffer.Clear();
    for (NetworkView* view : m_Views.GetAll())
        view->ClearNetworkState();
    m_PeerType = kNetworkPeerNone;
    m_MessageQueueRunning = true;
    // A disconnected manager sends to no group; InitializeServer sets all bits again.
    m_SendGroupMask = 0;
    m_LevelPrefix = 0;
    m_Services.OnDisconnected();
}

void NetworkManager::OnPlayerQuit()
{
    // Runs only when input reports a quit; otherwise the session is left as it is.
    if (!QuitRequested())
        return;
    Disconnect(kQuitBlockMs, true);
    m_MinimumAvailableViewIDs = kDefaultMinimumAvailableViewIDs;
    m_MaxConnections = 0;
    m_Services.Reset();
    m_PingThread.WaitForExit();
}

// ---- Ping ----

void NetworkManager::QueuePing(PingTime& ping)
{
    // The queue holds a reference, which the ping thread or the destructor later releases.
    ping.Retain();
    m_PingQueue.push_back(&ping);
}

void NetworkManager::StartQueuedPing()
{
    // Only one ping runs at a time; the next queued ping starts on a later frame, after the
    // previous thread has ended.
    if (m_PingQueue.empty() || m_PingThread.IsRunning())
        return;
    m_PingThread.WaitForExit();   // joins the finished one
    PingTime* const ping = m_PingQueue.front();
    m_PingQueue.pop_front();
    // The thread takes over the queue's reference.
    m_PingThread.Run(&PingThreadMain, ping);
    // If the thread did not start, the reference it would have taken is released here.
    if (!m_PingThread.IsRunning())
        ping->Release();   // the failure is logged
}

// ---- Per frame ----

void NetworkManager::NetworkUpdate()
{
    // The first packet is taken before the timers run and the rest after. Pausing the message
    // queue inside HandlePacket stops the loop and leaves later packets in the peer.
    std::unique_ptr<NetworkPacket> packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    if (m_InternalConnectPending && RealTimeSinceStartup() - m_InternalConnectStart > kInternalConnectTimeoutSeconds) {
        // The pending flag is cleared first, so the failure is reported once.
        m_InternalConnectPending = false;
        LogError(0, "Unable to connect internally to NAT target(s), no response.");
        SendNetworkMessageToAll(kOnFailedToConnect, -5);
    }
    m_Services.Update(RealTimeSinceStartup());
    StartQueuedPing();
    while (packet != nullptr) {
        HandlePacket(*packet);
        packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    }
    SummariseBadMessages(RealTimeSinceStartup(), false);
    SummariseLeftOutLines(RealTimeSinceStartup(), false);
    // Periodic state is sent only while the peer is active.
    if (m_Peer->IsActive())
        SendPeriodicState();
}

// ---- Network views ----

void NetworkManager::AddToAllViews(NetworkView& view)
{
    m_Views.AddToAllViews(view);
}

void NetworkManager::RegisterView(NetworkView& view)
{
    m_Views.Register(view);
}

void NetworkManager::UnregisterView(NetworkView& view)
{
    m_Views.Unregister(view);
}

void NetworkManager::ForgetView(NetworkView& view)
{
    m_Views.Forget(view);
}

NetworkView* NetworkManager::FindView(const NetworkViewID& viewID) const
{
    return m_Views.Find(viewID);
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& viewID) const
{
    NetworkView* view = FindView(viewID);
    // Unlike FindView, this lookup reports a missing view before returning null.
    if (view == nullptr)
        VELTO_ERROR("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return view;
}

NetworkViewID NetworkManager::AllocateSceneViewID() const
{
    return m_Views.AllocateSceneViewID();
}

NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& viewID) const
{
    return m_Views.ValidateSceneViewID(view, viewID);
}

// ---- View ID batches ----

void NetworkManager::OnRequestViewIDBatch(const RPCParameters& parameters, void* manager)
{
    static_cast<NetworkManager*>(manager)->GrantViewIDBatch(parameters.sender);
}

void NetworkManager::OnReceiveViewIDBatch(const RPCParameters& parameters, void* manager)
{
    static_cast<NetworkManager*>(manager)->ReceiveViewIDBatch(parameters);
}

void NetworkManager::GrantViewIDBatch(const SystemAddress& sender)
{
    // Only a server grants batches, and only to a sender already in the player table.
    const NetworkConnection* player = IsServer() ? FindPlayerByAddress(sender) : nullptr;
    if (player == nullptr) {
        LogBadMessage(0, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int32_t playerID = player->GetPlayerID();
    const int32_t held = m_Allocator.CountBatchesOf(playerID);
    // A player holding kMaxBatchesPerPlayer batches gets no more.
    if (held >= kMaxBatchesPerPlayer) {
        LogBadMessage(0, "Refused a view ID batch to player %d: it already holds %d batches", playerID, held);
        return;
    }
    const int32_t batch = m_Allocator.AllocateBatch(playerID);
    // A negative batch means the allocator could not hand one out.
    if (batch < 0)
        return;   // logged by the allocator
    BitStream stream;
    stream.WriteInt32(batch);
    if (m_Peer->RPC(kReceiveViewIDBatch, &stream, PacketPriority::High, PacketReliability::ReliableOrdered, kChannel,
                    sender, false, nullptr))
        LogFull(0, "Sent batch %d of size %d to %d", batch, m_Allocator.GetBatchSize(), playerID);
    else
        VELTO_ERROR("Failed to send RPC batch to client!");
}

void NetworkManager::ReceiveViewIDBatch(const RPCParameters& parameters)
{
    BitStream stream = StreamOnParameters(parameters);
    uint32_t batch = 0;
    // The batch is accepted only on a client, from the server's address, with a readable index
    // that the allocator takes; any failure counts as a bad message.
    if (!IsClient() || !stream.ReadUInt32(batch) || !(parameters.sender == m_ServerAddress) ||
        !m_Allocator.FeedAvailableBatch(batch)) {
        LogBadMessage(0, "Failed receiving RPC batch index");
        return;
    }
    // The outstanding request count is lowered without going below zero.
    if (m_Allocator.GetOutstandingRequests() > 0)
        m_Allocator.SetOutstandingRequests(m_Allocator.GetOutstandingRequests() - 1);
}


void RegisterNetworkClasses()
{
    NetworkView::DeclareClass();
    NetworkManager::DeclareClass();
    MasterServerInterface::DeclareClass();
}

} // namespace Velto
