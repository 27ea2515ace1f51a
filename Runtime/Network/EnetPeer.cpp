// NetworkPeer over ENet: the only file that sees the transport.
#include "Runtime/Network/NetworkPeer.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <utility>

#include <enet/enet.h>

namespace Velto {

namespace {

// ENet channel 0 carries the handshake; then kOrderingChannels channels for
// each reliability, so no reliability waits for another. ENet delivers every
// reliable channel in order: reliable messages that need no order take the
// channels of their reliability in turn (lanes), so a lost one holds back
// only those that follow it on its own lane.
constexpr size_t kControlChannel = 0;
constexpr size_t kChannelCount = 1 + 3 * NetworkPeer::kOrderingChannels;
constexpr size_t kMaxWaitingData = 1024 * 1024;
// How long the service thread waits for the socket between passes.
constexpr uint32_t kServiceWaitMs = 5;
// How many pinged addresses are remembered for their pongs, and how many
// punch-through partners for their punch frames.
constexpr size_t kMaxPingedAddresses = 64;
constexpr size_t kMaxPunchPartners = 16;

// Disconnect data: ENet reports a time-out with 0, so every disconnect we
// make carries a non-zero code.
constexpr uint32_t kDisconnectGraceful = 1;
constexpr uint32_t kDisconnectRefused = 2;

SystemAddress ToSystemAddress(const ENetAddress& address)
{
    return {ntohl(address.host), address.port};
}

ENetAddress ToEnetAddress(const SystemAddress& address)
{
    ENetAddress result {};
    result.host = htonl(address.host);
    result.port = address.port;
    return result;
}

// A datagram that asks the transport for a new connection: its header names
// no peer, which the transport takes from a connect command only (this peer
// sets no checksum and no compressor, so neither precedes the command). A
// command too short for the transport to read is none. connectID: the
// connect's ID as the transport keeps it (as sent).
bool IsTransportConnect(const uint8_t* data, size_t size, uint32_t& connectID)
{
    if (size < sizeof(enet_uint16))
        return false;
    const uint16_t peerField = static_cast<uint16_t>((data[0] << 8) | data[1]);
    const uint16_t peerID = peerField & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerID != ENET_PROTOCOL_MAXIMUM_PEER_ID || (peerField & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
        return false;
    const size_t header = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader)
                                                                                  : sizeof(enet_uint16);
    if (size < header + sizeof(ENetProtocolConnect) ||
        (data[header] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return false;
    std::memcpy(&connectID, data + header + offsetof(ENetProtocolConnect, connectID), sizeof(connectID));
    return true;
}

// An incoming transport peer whose transport connect has not finished.
bool IsIncomingConnect(const ENetPeer& peer)
{
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.state == ENET_PEER_STATE_CONNECTION_PENDING;
}

size_t EnetChannel(PacketReliability reliability, uint8_t channel)
{
    return 1 + static_cast<size_t>(reliability) * NetworkPeer::kOrderingChannels + channel;
}

// Our hold on a transport packet while it waits in a send queue: the
// transport frees a packet when its last holder lets go.
class HeldPacket {
public:
    explicit HeldPacket(ENetPacket* packet)
        : m_Packet(packet)
    {
        ++m_Packet->referenceCount;
    }
    HeldPacket(HeldPacket&& other) noexcept
        : m_Packet(std::exchange(other.m_Packet, nullptr))
    {
    }
    HeldPacket& operator=(HeldPacket&& other) noexcept
    {
        std::swap(m_Packet, other.m_Packet);
        return *this;
    }
    HeldPacket(const HeldPacket&) = delete;
    HeldPacket& operator=(const HeldPacket&) = delete;
    ~HeldPacket()
    {
        if (m_Packet != nullptr && --m_Packet->referenceCount == 0)
            enet_packet_destroy(m_Packet);
    }
    ENetPacket* Get() const { return m_Packet; }

private:
    ENetPacket* m_Packet;
};

// A message waiting for room in the transport's send window.
struct QueuedMessage {
    HeldPacket packet;
    PacketReliability reliability;
    uint8_t channel;
};

void InitializeEnetOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0)
            VELTO_ERROR("The network transport failed to initialise");
    });
}

uint64_t MakeGuid()
{
    std::random_device device;
    uint64_t guid = 0;
    while (guid == 0)
        guid = (static_cast<uint64_t>(device()) << 32) ^ device();
    return guid;
}

} // namespace

// ---- State ----

struct NetworkPeer::Impl {
    // What the layer knows of one transport peer.
    struct PeerState {
        bool outgoing = false;              // we connected to it
        bool transportConnected = false;    // the transport's own connect completed
        bool accepted = false;              // the handshake completed
        bool finished = false;              // refused or closed here: its disconnect is no event
        bool loggedBadFrame = false;        // one report per peer
        bool closeWhenSent = false;         // closed with notification: once the queues are sent
        uint8_t nextLane = 0;               // the lane of the next reliable message without order
        uint64_t guid = 0;
        uint64_t handshakeDeadline = 0;     // incoming: GetTime() by which the handshake must come
        std::string password;               // outgoing: sent in the handshake
        SystemAddress address;
        // Messages waiting for the send window, by priority (High, Low).
        std::array<std::deque<QueuedMessage>, 2> queues;
    };
    struct RegisteredRPC {
        RPCFunction function = nullptr;
        void* userData = nullptr;
    };
    // An incoming transport peer whose transport connect has not finished:
    // since when (GetTime()) it is known, for the connect it was made by.
    struct PendingConnect {
        uint32_t connectID = 0;
        uint64_t since = 0;
    };
    // An incoming connection that has not finished connecting (the
    // transport's connect, then the handshake).
    struct UnfinishedConnection {
        ENetPeer* peer = nullptr;
        uint32_t host = 0;
        uint64_t since = 0;   // GetTime() of its first datagram, as far as known
    };

    explicit Impl(uint64_t ownGuid) : guid(ownGuid) { SetJoinLimits(JoinLimiter::Limits {}); }

    void ServiceLocked();
    void HandleEvent(const ENetEvent& event);
    void HandleControlFrame(ENetPeer* peer, PeerState& state, const uint8_t* data, size_t size);
    void HandleHandshake(ENetPeer* peer, PeerState& state, const uint8_t* data, size_t size);
    void HandleHandshakeReply(ENetPeer* peer, PeerState& state, const uint8_t* data, size_t size);
    void HandleDisconnect(ENetPeer* peer, uint32_t data);
    // Closes the incoming connections that have not finished connecting
    // (the transport's connect, then the handshake) within the time allowed.
    void ExpireUnfinishedLocked();
    uint64_t UnfinishedTimeoutMs() const;
    // Every incoming connection that has not finished connecting, into
    // unfinished: by host, the oldest of each first.
    void ListUnfinished();
    // False when the host of a new incoming connection has used up its
    // joins: the connection is dropped before its handshake.
    bool AdmitJoin(const SystemAddress& address);
    // False when a transport connect from the address is to be dropped: the
    // host has as many unfinished connections as it may, or those of all
    // hosts have no room left and none can give way to it.
    bool AdmitConnect(const SystemAddress& address, uint32_t connectID);
    // Whether the transport already has the connect (a datagram it repeated).
    bool IsKnownConnect(const SystemAddress& address, uint32_t connectID) const;
    // Whether unfinished (listed) leaves room for one more.
    bool HasRoomForUnfinished() const;
    // Closes the oldest unfinished connection of the host that has the most,
    // when it has at least two more than a host with own of them.
    bool PushOutUnfinished(int own);
    void RefuseUnfinished(const SystemAddress& address, JoinLimiter::Refusal refusal);
    void SetJoinLimits(const JoinLimiter::Limits& limits);
    // One line for the refusals, and one for the dropped messages, held back
    // by the bounds on the lines of all hosts, once their interval is over.
    void LogHeldBackLines();
    // One line for a refused connection, with the host's refusals counted
    // since its last one; only when the verdict says to log.
    void LogJoinRefusal(uint32_t host, JoinLimiter::Refusal refusal, const JoinLimiter::Verdict& verdict) const;
    void ReportBadFrame(PeerState& state, const char* what);
    void QueueEvent(uint8_t id, const PeerState& state);
    void QueuePacket(std::vector<uint8_t> data, const SystemAddress& sender, uint64_t senderGuid);
    bool SendLocked(const uint8_t* data, size_t size, PacketPriority priority, PacketReliability reliability,
                    uint8_t channel, const SystemAddress& target, bool broadcast);
    static void Enqueue(PeerState& state, QueuedMessage message, PacketPriority priority);
    // Hands queued messages to the transport while it has room, high
    // priority first, and sends them; inside a send batch it leaves them
    // queued for the batch's end.
    void PumpLocked();
    void PumpPeer(ENetPeer* peer, PeerState& state);
    // Closes with notification once the queued messages went out.
    void CloseWhenSent(ENetPeer* peer, PeerState& state);
    void SendControl(ENetPeer* peer, const std::vector<uint8_t>& bytes);
    PeerState* FindAccepted(const SystemAddress& address);
    bool IsPluginPacket(const uint8_t* data, size_t size) const;
    // The transport's hook for every datagram, before its own parsing.
    static int Intercept(ENetHost* host, ENetEvent* event);
    int InterceptPing(ENetHost* host, const SystemAddress& from, PingKind kind, uint64_t time);
    static void* ServiceThreadEntry(void* userData);

    // The peer whose host the current thread is servicing, for the intercept hook.
    static thread_local Impl* s_Servicing;

    mutable Mutex mutex;   // guards everything below and every transport call
    ENetHost* host = nullptr;
    ENetSocket socket {};
    Thread serviceThread;
    std::map<ENetPeer*, PeerState> peers;
    std::deque<std::unique_ptr<NetworkPacket>> incoming;
    std::map<std::string, RegisteredRPC> rpcs;
    std::deque<SystemAddress> pinged;
    struct PunchPartner {
        SystemAddress address;
        bool initiator = false;
    };
    std::deque<PunchPartner> punchPartners;
    std::array<uint16_t, kIDEngineFirst> pluginIdentifiers {};   // attached plugins taking each identifier
    std::string incomingPassword;
    uint16_t maxConnections = 0;
    uint32_t timeoutMs = kDefaultTimeoutMs;
    // Refused and unfinished incoming connections per host, and with
    // joinsLimited their joins and unfinished connects too.
    JoinLimiter joinLimiter;
    bool joinsLimited = false;
    // ReportBadFrame's lines of all peers together.
    LogLineBudget droppedLines;
    std::map<ENetPeer*, PendingConnect> pendingConnects;
    std::vector<UnfinishedConnection> unfinished;   // ListUnfinished's answer, kept for its buffer
    int sendBatchDepth = 0;   // open BeginSendBatch calls
    const uint64_t guid;
    SystemAddress ownAddress;
};

thread_local NetworkPeer::Impl* NetworkPeer::Impl::s_Servicing = nullptr;

NetworkPeer::NetworkPeer() : m_Impl(std::make_unique<Impl>(MakeGuid())) {}

NetworkPeer::NetworkPeer(uint64_t guid) : m_Impl(std::make_unique<Impl>(guid != 0 ? guid : MakeGuid())) {}

NetworkPeer::~NetworkPeer()
{
    Shutdown(0);
}

uint64_t NetworkPeer::GetTime()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

bool NetworkPeer::ResolveHost(const std::string& host, uint32_t& outHost)
{
    InitializeEnetOnce();
    ENetAddress address {};
    if (host.empty() || enet_address_set_host(&address, host.c_str()) != 0)
        return false;
    outHost = ntohl(address.host);
    return true;
}

// ---- Start and stop ----

bool NetworkPeer::Startup(uint16_t maxConnections, uint16_t port, const std::string& bindHost)
{
    InitializeEnetOnce();
    ENetAddress address {};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!bindHost.empty() && enet_address_set_host_ip(&address, bindHost.c_str()) != 0) {
        VELTO_ERROR("Cannot start the network peer: \"%s\" is not an IPv4 address", bindHost.c_str());
        return false;
    }
    Mutex::AutoLock lock(m_Impl->mutex);
    if (m_Impl->host != nullptr)
        return false;
    // Two slots more than allowed: the transport drops connects beyond its
    // slots without a word, so a spare slot lets the handshake refuse them,
    // and one outgoing connection (a server's link to the master server)
    // never takes a player's place.
    ENetHost* const host = enet_host_create(&address, static_cast<size_t>(maxConnections) + 2, kChannelCount, 0, 0);
    if (host == nullptr) {
        VELTO_ERROR("Cannot start the network peer on port %u", port);
        return false;
    }
    host->maximumPacketSize = kMaxPacketSize;
    host->maximumWaitingData = kMaxWaitingData;
    host->intercept = &Impl::Intercept;
    ENetAddress bound {};
    enet_socket_get_address(host->socket, &bound);
    m_Impl->host = host;
    m_Impl->socket = host->socket;
    m_Impl->maxConnections = maxConnections;
    m_Impl->ownAddress = ToSystemAddress(bound);
    m_Impl->serviceThread.Run(&Impl::ServiceThreadEntry, m_Impl.get());
    if (!m_Impl->serviceThread.IsRunning()) {   // the failure is logged
        enet_host_destroy(host);
        m_Impl->host = nullptr;
        m_Impl->ownAddress = {};
        return false;
    }
    return true;
}

void NetworkPeer::Shutdown(uint32_t blockMs)
{
    {
        Mutex::AutoLock lock(m_Impl->mutex);
        if (m_Impl->host == nullptr)
            return;
        for (auto& [peer, state] : m_Impl->peers)
            m_Impl->CloseWhenSent(peer, state);
        m_Impl->PumpLocked();
    }
    m_Impl->serviceThread.WaitForExit(true);

    // Serve the disconnects here until every peer has acknowledged or the time is up.
    const uint64_t deadline = GetTime() + blockMs;
    Mutex::AutoLock lock(m_Impl->mutex);
    while (!m_Impl->peers.empty() && GetTime() < deadline) {
        m_Impl->ServiceLocked();
        if (!m_Impl->peers.empty()) {
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            enet_socket_wait(m_Impl->socket, &condition, 1);
        }
    }
    enet_host_destroy(m_Impl->host);
    m_Impl->host = nullptr;
    m_Impl->peers.clear();
    m_Impl->pendingConnects.clear();
    m_Impl->incoming.clear();
    m_Impl->pinged.clear();
    m_Impl->punchPartners.clear();
    m_Impl->ownAddress = {};
}

bool NetworkPeer::IsActive() const
{
    Mutex::AutoLock lock(m_Impl->mutex);
    return m_Impl->host != nullptr;
}

void* NetworkPeer::Impl::ServiceThreadEntry(void* userData)
{
    Impl* const impl = static_cast<Impl*>(userData);
    while (!impl->serviceThread.IsQuitRequested()) {
        // Waiting reads only the socket, never the transport's state, so it
        // needs no lock; a send from another thread flushes by itself.
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        enet_socket_wait(impl->socket, &condition, kServiceWaitMs);
        Mutex::AutoLock lock(impl->mutex);
        impl->ServiceLocked();
    }
    return nullptr;
}

void NetworkPeer::Impl::ServiceLocked()
{
    s_Servicing = this;
    ENetEvent event;
    while (host != nullptr && enet_host_service(host, &event, 0) > 0)
        HandleEvent(event);
    s_Servicing = nullptr;
    ExpireUnfinishedLocked();
    LogHeldBackLines();
    // Acknowledgements may have made room in the send windows.
    PumpLocked();
}

// ---- Connections ----

bool NetworkPeer::Connect(const std::string& host, uint16_t port, const std::string& password)
{
    if (password.size() > kMaxPasswordLength) {
        VELTO_ERROR("Cannot connect to %s:%u: the password is longer than %zu bytes", host.c_str(), port,
                    kMaxPasswordLength);
        return false;
    }
    SystemAddress target;
    if (!ResolveHost(host, target.host)) {
        VELTO_ERROR("Cannot connect: the host \"%s\" does not resolve", host.c_str());
        return false;
    }
    target.port = port;
    const ENetAddress address = ToEnetAddress(target);
    Mutex::AutoLock lock(m_Impl->mutex);
    if (m_Impl->host == nullptr)
        return false;
    for (const auto& [peer, state] : m_Impl->peers) {
        if (state.address == target && !state.finished)
            return false;   // connected or connecting already
    }
    ENetPeer* const peer = enet_host_connect(m_Impl->host, &address, kChannelCount, 0);
    if (peer == nullptr)
        return false;
    enet_peer_timeout(peer, 0, m_Impl->timeoutMs, m_Impl->timeoutMs);
    Impl::PeerState& state = m_Impl->peers[peer];
    state = {};
    state.outgoing = true;
    state.password = password;
    state.address = target;
    enet_host_flush(m_Impl->host);
    return true;
}

void NetworkPeer::CloseConnection(const SystemAddress& address, bool notify)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    for (auto it = m_Impl->peers.begin(); it != m_Impl->peers.end(); ++it) {
        if (it->second.address != address || it->second.finished)
            continue;
        if (notify) {
            m_Impl->CloseWhenSent(it->first, it->second);
            m_Impl->PumpLocked();
        } else {
            enet_peer_reset(it->first);   // no word to the other side; it will time out
            m_Impl->peers.erase(it);
        }
        return;
    }
}

NetworkPeer::Impl::PeerState* NetworkPeer::Impl::FindAccepted(const SystemAddress& address)
{
    for (auto& [peer, state] : peers) {
        if (state.accepted && state.address == address)
            return &state;
    }
    return nullptr;
}

bool NetworkPeer::IsConnected(const SystemAddress& address) const
{
    Mutex::AutoLock lock(m_Impl->mutex);
    return m_Impl->FindAccepted(address) != nullptr;
}

int NetworkPeer::GetConnectionCount() const
{
    Mutex::AutoLock lock(m_Impl->mutex);
    int count = 0;
    for (const auto& [peer, state] : m_Impl->peers)
        count += state.accepted ? 1 : 0;
    return count;
}

int NetworkPeer::GetMaximumPeers() const
{
    Mutex::AutoLock lock(m_Impl->mutex);
    return m_Impl->maxConnections;
}

void NetworkPeer::SetIncomingPassword(const std::string& password)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    m_Impl->incomingPassword = password;
}

std::string NetworkPeer::GetIncomingPassword() const
{
    Mutex::AutoLock lock(m_Impl->mutex);
    return m_Impl->incomingPassword;
}

SystemAddress NetworkPeer::GetOwnAddress() const
{
    Mutex::AutoLock lock(m_Impl->mutex);
    return m_Impl->ownAddress;
}

uint64_t NetworkPeer::GetGuid() const
{
    return m_Impl->guid;
}

void NetworkPeer::SetTimeout(uint32_t milliseconds)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    m_Impl->timeoutMs = milliseconds;
}

void NetworkPeer::LimitJoins(const JoinLimiter::Limits& limits)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    m_Impl->joinsLimited = true;
    m_Impl->SetJoinLimits(limits);
}

void NetworkPeer::AttachPlugin(const NetworkPeerPlugin& plugin)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    for (size_t id = 0; id < m_Impl->pluginIdentifiers.size(); ++id)
        m_Impl->pluginIdentifiers[id] += plugin.TakesIdentifier(static_cast<uint8_t>(id)) ? 1 : 0;
}

void NetworkPeer::DetachPlugin(const NetworkPeerPlugin& plugin)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    for (size_t id = 0; id < m_Impl->pluginIdentifiers.size(); ++id) {
        uint16_t& count = m_Impl->pluginIdentifiers[id];
        if (count != 0 && plugin.TakesIdentifier(static_cast<uint8_t>(id)))
            --count;
    }
}

// ---- Transport events ----

void NetworkPeer::Impl::HandleEvent(const ENetEvent& event)
{
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        auto found = peers.find(event.peer);
        if (found != peers.end() && found->second.outgoing && !found->second.transportConnected) {
            // Our connect went through: introduce ourselves.
            found->second.transportConnected = true;
            HandshakeFrame frame;
            frame.password = found->second.password;
            frame.guid = guid;
            std::vector<uint8_t> bytes;
            EncodeHandshake(frame, bytes);
            SendControl(event.peer, bytes);
            break;
        }
        if (!AdmitJoin(ToSystemAddress(event.peer->address))) {
            enet_peer_disconnect_now(event.peer, kDisconnectRefused);
            break;
        }
        // The time to finish connecting counts from the connect's first datagram.
        uint64_t since = GetTime();
        const auto pending = pendingConnects.find(event.peer);
        if (pending != pendingConnects.end()) {
            if (pending->second.connectID == event.peer->connectID)
                since = pending->second.since;
            pendingConnects.erase(pending);
        }
        PeerState& state = peers[event.peer];
        state = {};
        state.transportConnected = true;
        state.address = ToSystemAddress(event.peer->address);
        state.handshakeDeadline = since + UnfinishedTimeoutMs();
        enet_peer_timeout(event.peer, 0, timeoutMs, timeoutMs);
        break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
        auto found = peers.find(event.peer);
        if (found != peers.end()) {
            PeerState& state = found->second;
            const uint8_t* const data = event.packet->data;
            const size_t size = event.packet->dataLength;
            if (event.channelID == kControlChannel) {
                HandleControlFrame(event.peer, state, data, size);
            } else if (state.finished) {
                // Closed here: what it sent after that is dropped unread.
            } else if (!state.accepted) {
                ReportBadFrame(state, "a message before the handshake");
            } else if (IsPluginPacket(data, size) ||
                       IsDeliverableRemotePacket(data, size, [](const std::string& name, void* self) {
                           return static_cast<Impl*>(self)->rpcs.count(name) != 0;
                       }, this)) {
                QueuePacket(std::vector<uint8_t>(data, data + size), state.address, state.guid);
            } else {
                ReportBadFrame(state, "a message with a reserved identifier or a malformed RPC");
            }
        }
        enet_packet_destroy(event.packet);
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        HandleDisconnect(event.peer, event.data);
        break;
    case ENET_EVENT_TYPE_NONE:
        break;
    }
}

bool NetworkPeer::Impl::IsPluginPacket(const uint8_t* data, size_t size) const
{
    return size != 0 && data[0] < kIDEngineFirst && pluginIdentifiers[data[0]] != 0;
}

void NetworkPeer::Impl::HandleControlFrame(ENetPeer* peer, PeerState& state, const uint8_t* data, size_t size)
{
    if (state.accepted || state.finished) {
        ReportBadFrame(state, "a handshake frame after the handshake");
        return;
    }
    if (state.outgoing)
        HandleHandshakeReply(peer, state, data, size);
    else
        HandleHandshake(peer, state, data, size);
}

void NetworkPeer::Impl::HandleHandshake(ENetPeer* peer, PeerState& state, const uint8_t* data, size_t size)
{
    HandshakeFrame frame;
    if (!DecodeHandshake(data, size, frame)) {
        ReportBadFrame(state, "a malformed handshake");
        state.finished = true;
        enet_peer_disconnect(peer, kDisconnectRefused);
        return;
    }
    int accepted = 0;
    bool sameGuid = frame.guid == guid;
    for (const auto& [other, otherState] : peers) {
        accepted += otherState.accepted && !otherState.outgoing ? 1 : 0;
        sameGuid = sameGuid || (otherState.accepted && otherState.guid == frame.guid);
    }
    HandshakeReplyFrame reply;
    reply.guid = guid;
    if (frame.version != kNetworkProtocolVersion)
        reply.result = kIDConnectionAttemptFailed;
    else if (!ConstantTimeEquals(frame.password, incomingPassword))
        reply.result = kIDInvalidPassword;
    else if (sameGuid)
        reply.result = kIDAlreadyConnected;
    else if (accepted >= maxConnections)
        reply.result = kIDNoFreeIncomingConnections;
    std::vector<uint8_t> bytes;
    EncodeHandshakeReply(reply, bytes);
    SendControl(peer, bytes);
    state.guid = frame.guid;
    if (reply.result != 0) {
        state.finished = true;
        enet_peer_disconnect_later(peer, kDisconnectRefused);   // after the reply has gone out
        return;
    }
    state.accepted = true;
    QueueEvent(kIDNewIncomingConnection, state);
}

void NetworkPeer::Impl::HandleHandshakeReply(ENetPeer* peer, PeerState& state, const uint8_t* data, size_t size)
{
    HandshakeReplyFrame reply;
    if (!DecodeHandshakeReply(data, size, reply)) {
        ReportBadFrame(state, "a malformed handshake reply");
        reply.result = kIDConnectionAttemptFailed;
    }
    state.guid = reply.guid;
    if (reply.result == 0) {
        state.accepted = true;
        QueueEvent(kIDConnectionRequestAccepted, state);
        return;
    }
    const bool known = reply.result == kIDInvalidPassword || reply.result == kIDAlreadyConnected ||
                       reply.result == kIDNoFreeIncomingConnections;
    QueueEvent(known ? reply.result : static_cast<uint8_t>(kIDConnectionAttemptFailed), state);
    state.finished = true;
    enet_peer_disconnect(peer, kDisconnectRefused);
}

void NetworkPeer::Impl::HandleDisconnect(ENetPeer* peer, uint32_t data)
{
    auto found = peers.find(peer);
    if (found == peers.end())
        return;
    const PeerState& state = found->second;
    if (state.accepted)
        QueueEvent(data != 0 ? kIDDisconnectionNotification : kIDConnectionLost, state);
    else if (state.outgoing && !state.finished)
        QueueEvent(kIDConnectionAttemptFailed, state);
    peers.erase(found);
}

// Incoming transport peers the transport is still connecting are not in
// peers: they are tracked here from the first pass that sees them.
void NetworkPeer::Impl::ExpireUnfinishedLocked()
{
    if (host == nullptr)
        return;
    const uint64_t now = GetTime();
    const uint64_t timeoutMs = UnfinishedTimeoutMs();
    for (ENetPeer* peer = host->peers; peer < host->peers + host->peerCount; ++peer) {
        if (!IsIncomingConnect(*peer)) {
            pendingConnects.erase(peer);
            continue;
        }
        auto [pending, added] = pendingConnects.try_emplace(peer, PendingConnect {peer->connectID, now});
        if (!added && pending->second.connectID != peer->connectID)
            pending->second = {peer->connectID, now};   // the slot went to a new connect
        if (now - pending->second.since < timeoutMs)
            continue;
        const SystemAddress address = ToSystemAddress(peer->address);
        enet_peer_reset(peer);   // no word: it never answered
        pendingConnects.erase(pending);
        RefuseUnfinished(address, JoinLimiter::Refusal::Unfinished);
    }
    for (auto it = peers.begin(); it != peers.end();) {
        const PeerState& state = it->second;
        if (state.outgoing || state.accepted || state.finished || now < state.handshakeDeadline) {
            ++it;
            continue;
        }
        const SystemAddress address = state.address;
        enet_peer_disconnect_now(it->first, kDisconnectRefused);
        it = peers.erase(it);
        RefuseUnfinished(address, JoinLimiter::Refusal::Unfinished);
    }
}

uint64_t NetworkPeer::Impl::UnfinishedTimeoutMs() const
{
    return static_cast<uint64_t>(joinLimiter.GetLimits().unfinishedSeconds * 1000.0);
}

void NetworkPeer::Impl::ListUnfinished()
{
    const uint64_t now = GetTime();
    unfinished.clear();
    for (ENetPeer* peer = host->peers; peer < host->peers + host->peerCount; ++peer) {
        if (!IsIncomingConnect(*peer))
            continue;
        // One that came since the last pass is not known yet: it is the newest.
        const auto pending = pendingConnects.find(peer);
        const bool known = pending != pendingConnects.end() && pending->second.connectID == peer->connectID;
        unfinished.push_back({peer, ntohl(peer->address.host), known ? pending->second.since : now});
    }
    for (const auto& [peer, state] : peers) {
        if (!state.outgoing && !state.accepted && !state.finished)
            unfinished.push_back({peer, state.address.host, state.handshakeDeadline - UnfinishedTimeoutMs()});
    }
    std::sort(unfinished.begin(), unfinished.end(), [](const UnfinishedConnection& a, const UnfinishedConnection& b) {
        return a.host != b.host ? a.host < b.host : a.since < b.since;
    });
}

bool NetworkPeer::Impl::IsKnownConnect(const SystemAddress& address, uint32_t connectID) const
{
    const ENetAddress transportAddress = ToEnetAddress(address);
    for (const ENetPeer* peer = host->peers; peer < host->peers + host->peerCount; ++peer) {
        if (peer->state != ENET_PEER_STATE_DISCONNECTED && peer->state != ENET_PEER_STATE_CONNECTING &&
            peer->address.host == transportAddress.host && peer->address.port == transportAddress.port &&
            peer->connectID == connectID)
            return true;
    }
    return false;
}

bool NetworkPeer::Impl::HasRoomForUnfinished() const
{
    // At most as many as the peer takes players, two fewer than the
    // transport has slots (see Startup), and only while a slot is free.
    if (static_cast<int>(unfinished.size()) >= std::max<int>(maxConnections, 1))
        return false;
    for (const ENetPeer* peer = host->peers; peer < host->peers + host->peerCount; ++peer) {
        if (peer->state == ENET_PEER_STATE_DISCONNECTED)
            return true;
    }
    return false;
}

bool NetworkPeer::Impl::PushOutUnfinished(int own)
{
    // The listed connections run by host, oldest first: the longest run is
    // the host with the most (the first of a tie).
    auto oldest = unfinished.end();
    ptrdiff_t most = 0;
    for (auto run = unfinished.begin(); run != unfinished.end();) {
        const uint32_t runHost = run->host;
        const auto end = std::find_if(run, unfinished.end(),
                                      [&](const UnfinishedConnection& other) { return other.host != runHost; });
        if (end - run > most) {
            oldest = run;
            most = end - run;
        }
        run = end;
    }
    // A host with one more than the connecting one would only change places with it.
    if (most < own + 2)
        return false;
    ENetPeer* const peer = oldest->peer;
    const SystemAddress address = ToSystemAddress(peer->address);
    // No word: the transport is in the middle of reading a datagram, and an
    // unfinished connection has nothing to be told.
    enet_peer_reset(peer);
    pendingConnects.erase(peer);
    peers.erase(peer);
    RefuseUnfinished(address, JoinLimiter::Refusal::PushedOut);
    return true;
}

bool NetworkPeer::Impl::AdmitJoin(const SystemAddress& address)
{
    if (!joinsLimited)
        return true;
    const JoinLimiter::Verdict verdict = joinLimiter.Join(address.host, static_cast<double>(GetTime()) / 1000.0);
    LogJoinRefusal(address.host, JoinLimiter::Refusal::JoinedTooOften, verdict);
    return verdict.accepted;
}

bool NetworkPeer::Impl::AdmitConnect(const SystemAddress& address, uint32_t connectID)
{
    if (!joinsLimited || IsKnownConnect(address, connectID))
        return true;
    ListUnfinished();
    const int own = static_cast<int>(std::count_if(unfinished.begin(), unfinished.end(),
                                                   [&](const UnfinishedConnection& connection) {
                                                       return connection.host == address.host;
                                                   }));
    if (own >= joinLimiter.GetLimits().unfinishedPerHost) {
        RefuseUnfinished(address, JoinLimiter::Refusal::TooManyUnfinished);
        return false;
    }
    if (HasRoomForUnfinished() || PushOutUnfinished(own))
        return true;
    RefuseUnfinished(address, JoinLimiter::Refusal::NoRoomForUnfinished);
    return false;
}

void NetworkPeer::Impl::RefuseUnfinished(const SystemAddress& address, JoinLimiter::Refusal refusal)
{
    LogJoinRefusal(address.host, refusal,
                   joinLimiter.Refuse(address.host, static_cast<double>(GetTime()) / 1000.0, refusal));
}

void NetworkPeer::Impl::SetJoinLimits(const JoinLimiter::Limits& limits)
{
    joinLimiter.SetLimits(limits);
    droppedLines.SetLimits({limits.linesPerInterval, limits.logIntervalSeconds});
}

void NetworkPeer::Impl::LogHeldBackLines()
{
    const double now = static_cast<double>(GetTime()) / 1000.0;
    const JoinLimiter::Limits& limits = joinLimiter.GetLimits();
    if (const int32_t heldBack = joinLimiter.TakeHeldBack(now); heldBack != 0) {
        VELTO_WARNING("Counted %d more refused connections without a line: at most %d lines are written every %.0f "
                      "seconds for all addresses together; each address's counts go with its next line",
                      heldBack, limits.linesPerInterval, limits.logIntervalSeconds);
    }
    if (const int32_t heldBack = droppedLines.TakeHeldBack(now); heldBack != 0) {
        VELTO_WARNING("Left out %d lines about dropped messages: at most %d are written every %.0f seconds for all "
                      "addresses together",
                      heldBack, limits.linesPerInterval, limits.logIntervalSeconds);
    }
}

void NetworkPeer::Impl::LogJoinRefusal(uint32_t host, JoinLimiter::Refusal refusal,
                                       const JoinLimiter::Verdict& verdict) const
{
    if (!verdict.log)
        return;
    const JoinLimiter::Limits& limits = joinLimiter.GetLimits();
    std::string reason;
    switch (refusal) {
    case JoinLimiter::Refusal::JoinedTooOften:
        reason = FormatString("it joined more than %d times at once or more often than %.2f times a second",
                              limits.burst, limits.joinsPerSecond);
        break;
    case JoinLimiter::Refusal::TooManyUnfinished:
        reason = FormatString("%d of its connections have not finished connecting", limits.unfinishedPerHost);
        break;
    case JoinLimiter::Refusal::Unfinished:
        reason = FormatString("it did not finish connecting within %.1f seconds and was closed",
                              limits.unfinishedSeconds);
        break;
    case JoinLimiter::Refusal::NoRoomForUnfinished:
        reason = "the connections of all addresses that have not finished connecting leave no room, and no "
                 "address has two more of them than it";
        break;
    case JoinLimiter::Refusal::PushedOut:
        reason = "it had the most connections that have not finished connecting, and its oldest was closed to "
                 "make room for an address with fewer";
        break;
    }
    using Refusal = JoinLimiter::Refusal;
    const auto count = [&](Refusal kind) { return verdict.refusedSinceLine[static_cast<size_t>(kind)]; };
    VELTO_WARNING("Refused a connection from %u.%u.%u.%u: %s; refusals are counted, with at most one line every "
                  "%.0f seconds (%d refused since the last line: %d joined too often, %d past the unfinished "
                  "connections allowed, %d closed unfinished)",
                  host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF, reason.c_str(),
                  limits.logIntervalSeconds, verdict.RefusedSinceLine(), count(Refusal::JoinedTooOften),
                  count(Refusal::TooManyUnfinished) + count(Refusal::NoRoomForUnfinished),
                  count(Refusal::Unfinished) + count(Refusal::PushedOut));
}

void NetworkPeer::Impl::ReportBadFrame(PeerState& state, const char* what)
{
    if (state.loggedBadFrame)
        return;
    state.loggedBadFrame = true;
    if (!droppedLines.Allow(static_cast<double>(GetTime()) / 1000.0))
        return;
    VELTO_WARNING("Dropped %s from %u.%u.%u.%u:%u (further ones from this peer are dropped silently)", what,
                  state.address.host >> 24, (state.address.host >> 16) & 0xFF, (state.address.host >> 8) & 0xFF,
                  state.address.host & 0xFF, state.address.port);
}

void NetworkPeer::Impl::QueueEvent(uint8_t id, const PeerState& state)
{
    QueuePacket({id}, state.address, state.guid);
}

void NetworkPeer::Impl::QueuePacket(std::vector<uint8_t> data, const SystemAddress& sender, uint64_t senderGuid)
{
    auto packet = std::make_unique<NetworkPacket>();
    packet->data = std::move(data);
    packet->sender = sender;
    packet->guid = senderGuid;
    incoming.push_back(std::move(packet));
}

// ---- Messages ----

std::unique_ptr<NetworkPacket> NetworkPeer::Receive()
{
    Mutex::AutoLock lock(m_Impl->mutex);
    if (m_Impl->incoming.empty())
        return nullptr;
    std::unique_ptr<NetworkPacket> packet = std::move(m_Impl->incoming.front());
    m_Impl->incoming.pop_front();
    return packet;
}

// ---- Send queues ----

// A reliable message of high priority goes ahead of the low ones; an
// ordered one takes the low messages queued before it on its channel along.
void NetworkPeer::Impl::Enqueue(PeerState& state, QueuedMessage message, PacketPriority priority)
{
    std::deque<QueuedMessage>& high = state.queues[static_cast<size_t>(PacketPriority::High)];
    std::deque<QueuedMessage>& low = state.queues[static_cast<size_t>(PacketPriority::Low)];
    if (priority == PacketPriority::Low) {
        low.push_back(std::move(message));
        return;
    }
    if (message.reliability == PacketReliability::ReliableOrdered) {
        const auto moved = std::stable_partition(low.begin(), low.end(), [&](const QueuedMessage& queued) {
            return queued.reliability != message.reliability || queued.channel != message.channel;
        });
        std::move(moved, low.end(), std::back_inserter(high));
        low.erase(moved, low.end());
    }
    high.push_back(std::move(message));
}

void NetworkPeer::Impl::PumpLocked()
{
    if (host == nullptr || sendBatchDepth != 0)
        return;
    for (auto& [peer, state] : peers)
        PumpPeer(peer, state);
    enet_host_flush(host);
}

// The transport sends what fits its window and keeps the rest in its own
// queue, where nothing can overtake it: it gets a window's worth at a time,
// and more only once it sent all it holds.
void NetworkPeer::Impl::PumpPeer(ENetPeer* peer, PeerState& state)
{
    std::deque<QueuedMessage>& high = state.queues[static_cast<size_t>(PacketPriority::High)];
    std::deque<QueuedMessage>& low = state.queues[static_cast<size_t>(PacketPriority::Low)];
    if (!enet_list_empty(&peer->outgoingCommands) || (high.empty() && low.empty() && !state.closeWhenSent))
        return;
    const size_t room = peer->windowSize > peer->reliableDataInTransit ? peer->windowSize - peer->reliableDataInTransit : 0;
    size_t handed = 0;
    for (std::deque<QueuedMessage>* queue : {&high, &low}) {
        while (!queue->empty() && (handed == 0 || handed < room)) {
            const QueuedMessage& message = queue->front();
            const uint8_t channel = message.reliability == PacketReliability::Reliable
                                        ? static_cast<uint8_t>(state.nextLane++ % kOrderingChannels)
                                        : message.channel;
            ENetPacket* const packet = message.packet.Get();
            enet_peer_send(peer, static_cast<enet_uint8>(EnetChannel(message.reliability, channel)), packet);
            handed += packet->dataLength;
            queue->pop_front();
        }
    }
    if (state.closeWhenSent && high.empty() && low.empty()) {
        state.closeWhenSent = false;
        enet_peer_disconnect_later(peer, kDisconnectGraceful);   // after what the transport still holds
    }
}

void NetworkPeer::Impl::CloseWhenSent(ENetPeer* peer, PeerState& state)
{
    if (state.finished)
        return;
    state.finished = true;
    state.accepted = false;
    state.closeWhenSent = true;
    if (!state.transportConnected) {
        state.queues = {};
        enet_peer_disconnect(peer, kDisconnectGraceful);
    }
}

void NetworkPeer::Impl::SendControl(ENetPeer* peer, const std::vector<uint8_t>& bytes)
{
    ENetPacket* const packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, kControlChannel, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(host);
}

bool NetworkPeer::Impl::SendLocked(const uint8_t* data, size_t size, PacketPriority priority,
                                   PacketReliability reliability, uint8_t channel, const SystemAddress& target,
                                   bool broadcast)
{
    if (host == nullptr || size == 0 || channel >= kOrderingChannels)
        return false;
    if (size > kMaxPacketSize) {
        // The receiver would refuse it and its channel would stall until the connection times out.
        VELTO_ERROR("Refusing to send a message of %zu bytes: the limit is %zu", size, kMaxPacketSize);
        return false;
    }
    // Unreliable messages above the MTU must fragment unreliably, or the
    // transport would send them reliably.
    const enet_uint32 flags = reliability == PacketReliability::UnreliableSequenced
                                  ? ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT
                                  : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* const packet = enet_packet_create(data, size, flags);
    if (packet == nullptr)
        return false;
    const HeldPacket held(packet);   // the queues hold it from here; the last holder frees it
    const size_t unreliableChannel = EnetChannel(reliability, channel);
    int recipients = 0;
    for (auto& [peer, state] : peers) {
        if (!state.accepted || (state.address == target) == broadcast)
            continue;
        ++recipients;
        // The send window does not hold unreliable messages back: the
        // transport sends them at once, so they have nothing to wait for.
        if (reliability == PacketReliability::UnreliableSequenced)
            enet_peer_send(peer, static_cast<enet_uint8>(unreliableChannel), packet);
        else
            Enqueue(state, {HeldPacket(packet), reliability, channel}, priority);
    }
    PumpLocked();
    return broadcast || recipients != 0;
}

bool NetworkPeer::Send(const uint8_t* data, size_t size, PacketPriority priority, PacketReliability reliability,
                       uint8_t channel, const SystemAddress& target, bool broadcast)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    return m_Impl->SendLocked(data, size, priority, reliability, channel, target, broadcast);
}

bool NetworkPeer::Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
                       uint8_t channel, const SystemAddress& target, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
}

void NetworkPeer::BeginSendBatch()
{
    Mutex::AutoLock lock(m_Impl->mutex);
    ++m_Impl->sendBatchDepth;
}

void NetworkPeer::EndSendBatch()
{
    Mutex::AutoLock lock(m_Impl->mutex);
    if (m_Impl->sendBatchDepth == 0 || --m_Impl->sendBatchDepth != 0 || m_Impl->host == nullptr)
        return;
    // The unreliable messages of the batch wait in the transport, ahead of
    // the window's check in the pump: they go first, then the queues.
    enet_host_flush(m_Impl->host);
    m_Impl->PumpLocked();
}

// ---- Remote procedure calls ----

void NetworkPeer::RegisterRPC(const std::string& name, RPCFunction function, void* userData)
{
    if (name.empty() || name.size() > kMaxRPCNameLength || function == nullptr) {
        VELTO_ERROR("Cannot register the RPC \"%s\": names have 1 to %zu bytes and need a function", name.c_str(),
                    kMaxRPCNameLength);
        return;
    }
    Mutex::AutoLock lock(m_Impl->mutex);
    m_Impl->rpcs[name] = {function, userData};
}

void NetworkPeer::UnregisterRPC(const std::string& name)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    m_Impl->rpcs.erase(name);
}

bool NetworkPeer::IsRPCRegistered(const std::string& name) const
{
    Mutex::AutoLock lock(m_Impl->mutex);
    return m_Impl->rpcs.count(name) != 0;
}

namespace {

RPCFrame MakeRPCFrame(const std::string& name, const BitStream* parameters, const uint64_t* timestamp)
{
    RPCFrame frame;
    frame.name = name;
    frame.hasTimestamp = timestamp != nullptr;
    frame.timestamp = timestamp != nullptr ? *timestamp : 0;
    if (parameters != nullptr) {
        frame.bitLength = parameters->GetNumberOfBitsUsed();
        frame.bits = parameters->GetData();
    }
    return frame;
}

} // namespace

bool NetworkPeer::RPC(const std::string& name, const BitStream* parameters, PacketPriority priority,
                      PacketReliability reliability, uint8_t channel, const SystemAddress& target, bool broadcast,
                      const uint64_t* timestamp)
{
    std::vector<uint8_t> bytes;
    if (!EncodeRPCFrame(MakeRPCFrame(name, parameters, timestamp), bytes)) {
        VELTO_ERROR("Cannot send the RPC \"%s\": names have 1 to %zu bytes", name.c_str(), kMaxRPCNameLength);
        return false;
    }
    return Send(bytes.data(), bytes.size(), priority, reliability, channel, target, broadcast);
}

bool NetworkPeer::ProxiedRPC(const std::string& name, const BitStream* parameters, PacketPriority priority,
                             PacketReliability reliability, uint8_t channel, const SystemAddress& proxy,
                             const SystemAddress& finalTarget, const uint64_t* timestamp)
{
    std::vector<uint8_t> bytes;
    if (!EncodeProxiedRPCFrame(finalTarget, MakeRPCFrame(name, parameters, timestamp), bytes)) {
        VELTO_ERROR("Cannot send the RPC \"%s\": names have 1 to %zu bytes", name.c_str(), kMaxRPCNameLength);
        return false;
    }
    return Send(bytes.data(), bytes.size(), priority, reliability, channel, proxy, false);
}

bool NetworkPeer::HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender,
                                  std::string& outError)
{
    RPCFrame frame;
    if (data == nullptr || !DecodeRPCFrame(data, size, frame)) {
        outError = "Malformed RPC packet";
        return false;
    }
    Impl::RegisteredRPC handler;
    {
        Mutex::AutoLock lock(m_Impl->mutex);
        auto found = m_Impl->rpcs.find(frame.name);
        if (found != m_Impl->rpcs.end())
            handler = found->second;
    }
    if (handler.function == nullptr) {
        outError = "Unknown RPC function " + frame.name;
        return false;
    }
    RPCParameters parameters;
    parameters.data = frame.bits;
    parameters.bitLength = frame.bitLength;
    parameters.sender = sender;
    parameters.remoteTimestamp = frame.timestamp;
    parameters.name = frame.name.c_str();
    handler.function(parameters, handler.userData);
    outError.clear();
    return true;
}

// ---- Unconnected ping ----

bool NetworkPeer::Ping(const std::string& host, uint16_t port)
{
    SystemAddress target;
    if (!ResolveHost(host, target.host))
        return false;
    target.port = port;
    const ENetAddress address = ToEnetAddress(target);
    uint8_t bytes[kPingFrameSize];
    EncodePingFrame(PingKind::Ping, GetTime(), bytes);
    ENetBuffer buffer;
    buffer.data = bytes;
    buffer.dataLength = sizeof(bytes);
    Mutex::AutoLock lock(m_Impl->mutex);
    if (m_Impl->host == nullptr)
        return false;
    m_Impl->pinged.push_back(target);
    if (m_Impl->pinged.size() > kMaxPingedAddresses)
        m_Impl->pinged.pop_front();
    return enet_socket_send(m_Impl->socket, &address, &buffer, 1) == static_cast<int>(sizeof(bytes));
}

// ---- NAT punch-through ----

namespace {

bool SendPunchFrame(ENetSocket socket, const ENetAddress& address, uint64_t guid)
{
    uint8_t bytes[kPingFrameSize];
    EncodePingFrame(PingKind::Punch, guid, bytes);
    ENetBuffer buffer;
    buffer.data = bytes;
    buffer.dataLength = sizeof(bytes);
    return enet_socket_send(socket, &address, &buffer, 1) == static_cast<int>(sizeof(bytes));
}

} // namespace

bool NetworkPeer::Punch(const SystemAddress& target, bool initiator)
{
    if (target.host == 0 || target.port == 0)
        return false;
    const ENetAddress address = ToEnetAddress(target);
    Mutex::AutoLock lock(m_Impl->mutex);
    if (m_Impl->host == nullptr)
        return false;
    auto& partners = m_Impl->punchPartners;
    auto known = std::find_if(partners.begin(), partners.end(),
                              [&](const Impl::PunchPartner& partner) { return partner.address == target; });
    if (known == partners.end()) {
        partners.push_back({target, initiator});
        if (partners.size() > kMaxPunchPartners)
            partners.pop_front();
    } else {
        known->initiator = initiator;
    }
    return SendPunchFrame(m_Impl->socket, address, m_Impl->guid);
}

void NetworkPeer::CancelPunch(const SystemAddress& target)
{
    Mutex::AutoLock lock(m_Impl->mutex);
    auto& partners = m_Impl->punchPartners;
    partners.erase(std::remove_if(partners.begin(), partners.end(),
                                  [&](const Impl::PunchPartner& partner) { return partner.address == target; }),
                   partners.end());
}

// Called by the transport for every datagram before its own parsing, under
// the lock on the servicing thread. Consumes (1) ping and punch frames, and
// the transport connects of a host with as many unfinished connections as it
// may have.
int NetworkPeer::Impl::Intercept(ENetHost* host, ENetEvent*)
{
    Impl* const self = s_Servicing;
    if (self == nullptr)
        return 0;
    const SystemAddress from = ToSystemAddress(host->receivedAddress);
    PingKind kind;
    uint64_t time = 0;
    if (DecodePingFrame(host->receivedData, host->receivedDataLength, kind, time))
        return self->InterceptPing(host, from, kind, time);
    uint32_t connectID = 0;
    if (IsTransportConnect(host->receivedData, host->receivedDataLength, connectID) &&
        !self->AdmitConnect(from, connectID))
        return 1;
    return 0;
}

int NetworkPeer::Impl::InterceptPing(ENetHost* host, const SystemAddress& from, PingKind kind, uint64_t time)
{
    if (kind == PingKind::Punch) {
        // Only from a partner the facilitator named; the first one opens the
        // path both ways, so it is answered once and the partner forgotten.
        auto& partners = punchPartners;
        auto partner = std::find_if(partners.begin(), partners.end(),
                                    [&](const PunchPartner& known) { return known.address == from; });
        if (partner == partners.end())
            return 1;
        const bool initiator = partner->initiator;
        partners.erase(partner);
        SendPunchFrame(host->socket, host->receivedAddress, guid);
        QueuePacket({kIDNatPunchthroughSucceeded, static_cast<uint8_t>(initiator ? 1 : 0)}, from, time);
        return 1;
    }
    if (kind == PingKind::Ping) {
        uint8_t bytes[kPingFrameSize];
        EncodePingFrame(PingKind::Pong, time, bytes);
        ENetBuffer buffer;
        buffer.data = bytes;
        buffer.dataLength = sizeof(bytes);
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        return 1;
    }
    auto pingedAt = std::find(pinged.begin(), pinged.end(), from);
    if (pingedAt == pinged.end())
        return 1;   // a pong nobody asked for
    pinged.erase(pingedAt);
    std::vector<uint8_t> data(1 + 8);
    data[0] = kIDPong;
    for (int i = 0; i < 8; ++i)
        data[1 + i] = static_cast<uint8_t>(time >> (56 - 8 * i));
    QueuePacket(std::move(data), from, 0);
    return 1;
}

} // namespace Velto
