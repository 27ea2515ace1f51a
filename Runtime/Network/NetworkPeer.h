#pragma once
#include "Runtime/Network/JoinLimiter.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velto {

class BitStream;

// Reliable messages wait in a queue per peer until the transport's send
// window has room: a high-priority message goes ahead of every low-priority
// one still waiting, except that it never overtakes a message sent before it
// on its own ordered channel (those go ahead with it). Unreliable messages
// are not held back by the window: they go at once, whatever their priority.
enum class PacketPriority : uint8_t { High, Low };

// Each reliability travels on channels of its own, so an unreliable packet
// never waits for a reliable one sent before it.
enum class PacketReliability : uint8_t {
    UnreliableSequenced,   // may be lost; an older one arriving after a newer one is dropped
    // Always arrives, in no particular order; the channel is not used. A lost
    // message holds back at most every kOrderingChannels-th message sent after
    // it to the same peer until it is sent again; the others arrive meanwhile.
    Reliable,
    ReliableOrdered,       // always arrives, in the order sent on its channel
};

// One received message or event. Events the layer makes itself (accepted,
// refused, disconnected, lost, pong ...) are a packet whose first byte is the
// identifier (NetworkPeerFrames.h), from the peer they concern.
struct NetworkPacket {
    std::vector<uint8_t> data;
    SystemAddress sender;
    uint64_t guid = 0;   // the sender's GUID; 0 when not yet known
};

// What an RPC handler receives. data and name are valid during the call.
struct RPCParameters {
    const uint8_t* data = nullptr;
    uint32_t bitLength = 0;
    SystemAddress sender;
    uint64_t remoteTimestamp = 0;   // ms, as the sender stamped it; 0 without a stamp
    const char* name = nullptr;
};
using RPCFunction = void (*)(const RPCParameters& parameters, void* userData);

// An extension of a peer that speaks some of the layer's own identifiers
// (below 127) with remote peers; while it is attached the peer passes such
// packets from accepted connections on to Receive instead of dropping them.
class NetworkPeerPlugin {
public:
    virtual ~NetworkPeerPlugin() = default;
    // A fixed answer for each identifier: asked when attaching and detaching only.
    virtual bool TakesIdentifier(uint8_t identifier) const = 0;
};

// A network peer: connections to other peers with the layer's handshake,
// messages by reliability and channel, RPCs by name and unconnected pings.
//
// Threads: a service thread, started by Startup, keeps the connections alive
// (also while the player is paused or loading) and queues what arrives;
// Receive hands the queue out on the calling thread. Every call may come from
// any thread; the transport is only ever touched under one lock. Creating a
// peer opens no socket and starts no thread.
class NetworkPeer {
public:
    static constexpr size_t kMaxPacketSize = 256 * 1024;   // larger sends are refused
    static constexpr uint8_t kOrderingChannels = 32;        // channels 0-31 of the ordered reliabilities
    static constexpr uint32_t kDefaultTimeoutMs = 6000;     // a silent peer counts as lost after ~7.5 s

    NetworkPeer();
    // A peer that keeps its GUID (0: a random one, as the default constructor makes).
    explicit NetworkPeer(uint64_t guid);
    ~NetworkPeer();
    NetworkPeer(const NetworkPeer&) = delete;
    NetworkPeer& operator=(const NetworkPeer&) = delete;

    // ---- Connections ----
    // Opens the socket on bindHost:port (an IPv4 address in text, "" for every
    // interface; port 0 for any free port) for up to maxConnections incoming
    // peers, besides the connections this peer makes, and starts the service
    // thread. False when already active or on failure.
    bool Startup(uint16_t maxConnections, uint16_t port, const std::string& bindHost = "");
    // Closes every connection gracefully, once the messages queued for it
    // went out, waits up to blockMs for the others to acknowledge, then
    // closes the socket and stops the service thread (what is still queued
    // then is dropped).
    void Shutdown(uint32_t blockMs);
    bool IsActive() const;
    // Starts connecting; the outcome arrives as a packet: 14 accepted, or 15,
    // 16, 18, 23. host is an address or a host name (resolved here). False
    // when not active, the host does not resolve, the password is longer than
    // 255 bytes, or a connection to that address exists or is in progress.
    bool Connect(const std::string& host, uint16_t port, const std::string& password);
    // notify: the other side receives the messages already queued for it,
    // then 19; otherwise it loses the connection (20) and the queue is dropped.
    // Either way nothing more is sent to it from now on.
    void CloseConnection(const SystemAddress& address, bool notify);
    // Connections that completed the handshake and are not closing.
    bool IsConnected(const SystemAddress& address) const;
    int GetConnectionCount() const;
    int GetMaximumPeers() const;
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const;
    // The socket's address (host 0 when bound to every interface); unassigned when inactive.
    SystemAddress GetOwnAddress() const;
    uint64_t GetGuid() const;
    // Time without word from a peer before it counts as lost; applies to
    // connections made from now on.
    void SetTimeout(uint32_t milliseconds);

    // From now on a host (whatever its port) may open incoming connections
    // only as often as the limits allow, and have only so many at once that
    // have not finished connecting; the others are dropped before their
    // handshake, with one line now and then (JoinLimiter). Unlimited until
    // called. Whether limited or not, an incoming connection that has not
    // finished connecting (the transport's connect, then the handshake)
    // within the limits' unfinishedSeconds of its first datagram is closed,
    // and counted in the same lines. The lines about messages dropped before
    // they reach the caller (one per connection) take the limits' lines of
    // all hosts too, as many again, with one line for those left out.
    void LimitJoins(const JoinLimiter::Limits& limits);

    // The peer keeps only which identifiers the plugin takes (counted per
    // attachment), never the plugin itself.
    void AttachPlugin(const NetworkPeerPlugin& plugin);
    void DetachPlugin(const NetworkPeerPlugin& plugin);

    // ---- Messages ----
    // The next queued packet, or null.
    std::unique_ptr<NetworkPacket> Receive();
    // Sends to target, or with broadcast to every connection but target, by
    // priority (see PacketPriority). False when nothing could be sent: not
    // active, empty or larger than kMaxPacketSize, channel beyond
    // kOrderingChannels, no such connection.
    bool Send(const uint8_t* data, size_t size, PacketPriority priority, PacketReliability reliability,
              uint8_t channel, const SystemAddress& target, bool broadcast);
    bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability, uint8_t channel,
              const SystemAddress& target, bool broadcast);
    // Messages sent from BeginSendBatch until the matching EndSendBatch (the
    // calls nest) wait and leave together at the end, packed into as few
    // datagrams as fit, instead of one datagram each. Each connection gets
    // the same messages, ordered as the priorities order a waiting queue
    // (unreliable ones may leave earlier, with the service thread).
    void BeginSendBatch();
    void EndSendBatch();

    // ---- Remote procedure calls ----
    // Frames for registered names only reach the caller (as identifier 11).
    void RegisterRPC(const std::string& name, RPCFunction function, void* userData);
    void UnregisterRPC(const std::string& name);
    bool IsRPCRegistered(const std::string& name) const;
    // Sends the RPC frame for name with the parameters' bits (may be null)
    // and, when timestamp is given, that timestamp.
    bool RPC(const std::string& name, const BitStream* parameters, PacketPriority priority,
             PacketReliability reliability, uint8_t channel, const SystemAddress& target, bool broadcast,
             const uint64_t* timestamp);
    // The same frame wrapped as message 134 for finalTarget, sent to the relay proxy.
    bool ProxiedRPC(const std::string& name, const BitStream* parameters, PacketPriority priority,
                    PacketReliability reliability, uint8_t channel, const SystemAddress& proxy,
                    const SystemAddress& finalTarget, const uint64_t* timestamp);
    // Calls the handler registered for a received RPC frame (identifier 11).
    // False with the reason in outError for a malformed frame or an unknown name.
    bool HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender, std::string& outError);

    // ---- Unconnected ping ----
    // Sends a ping to host:port outside any connection; an answer arrives as
    // a pong packet (28) from that address. Pongs from addresses not pinged
    // are ignored.
    bool Ping(const std::string& host, uint16_t port);

    // ---- NAT punch-through ----
    // Sends a punch datagram to target from this peer's socket and waits for
    // the target's: the first one from it is answered with one more and
    // reported as 74 (a second byte 1 when initiator) from the target's
    // address, with its GUID. Punch datagrams from anyone else are dropped.
    bool Punch(const SystemAddress& target, bool initiator);
    void CancelPunch(const SystemAddress& target);

    // Milliseconds from the monotonic clock (shared by the processes of one machine).
    static uint64_t GetTime();
    // An IPv4 address in text or a host name to the address (host byte
    // order). Names are looked up (blocking) only when one is given.
    static bool ResolveHost(const std::string& host, uint32_t& outHost);

private:
    struct Impl;   // defined in EnetPeer.cpp, with the transport
    std::unique_ptr<Impl> m_Impl;
};

} // namespace Velto
