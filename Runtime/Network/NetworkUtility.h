#pragma once
#include "Runtime/Network/NetworkTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Velto {

class BitStream;
class MessageIdentifier;
struct MessageData;
struct RPCParameters;

// How the notifications reach the game objects: the object model's
// SendMessageToAllActiveGameObjects unless a test records them instead; null
// brings it back.
using NetworkMessageDelivery = void (*)(const MessageIdentifier& message, MessageData& data);
void SetNetworkMessageDelivery(NetworkMessageDelivery delivery);

// The network notifications to scripts: with an int argument (a player ID, a
// disconnection or connection-error code) or with none, sent to every active
// game object (SendMessageToAllActiveGameObjects). Main thread only.
void SendNetworkMessageToAll(const MessageIdentifier& message, int32_t value);
void SendNetworkMessageToAll(const MessageIdentifier& message);

// A reader of a received RPC's parameter bits, valid while the call lasts.
BitStream StreamOnParameters(const RPCParameters& parameters);

// Seconds of real time since start-up: the time manager's, or its clock's
// while there is none. The networking's timers count on it.
double RealTimeSinceStartup();

// "a.b.c.d" of a host in host byte order.
std::string HostToString(uint32_t host);
// A dotted IPv4 address ("a.b.c.d", nothing else) to its host; false otherwise.
bool IsDottedIPv4(const std::string& text, uint32_t& outHost);

// "a.b.c.d:port", as the network log messages name peers.
std::string AddressToString(const SystemAddress& address);

// "HOST:PORT" (the last colon splits) with a port of 1-65535; false otherwise.
bool SplitHostAndPort(const std::string& text, std::string& outHost, int& outPort);

// ---- Interface addresses ----

struct NetworkInterfaceAddress;

constexpr int kMaxInterfaceAddresses = 10;
constexpr size_t kInterfaceAddressSize = 16;   // "255.255.255.255" and its NUL
using InterfaceAddressBuffer = char[kMaxInterfaceAddresses][kInterfaceAddressSize];

// This machine's IPv4 addresses as NUL-padded texts, from the platform's
// interface list: each entry that is up and has an IPv4 address, except
// "127.0.0.1", at most 10. The buffer is zeroed first; answers the count.
int GetInterfaceAddresses(InterfaceAddressBuffer& outAddresses);
// The same over a given list (the platform's, or a test's).
int GetInterfaceAddresses(std::span<const NetworkInterfaceAddress> interfaces, InterfaceAddressBuffer& outAddresses);

// ---- Ping ----

// The internet checksum (RFC 1071) of the bytes: 16-bit words in machine
// order, a final odd byte, the carries folded in and the sum inverted. A
// packet that holds its own checksum sums to 0.
uint16_t InternetChecksum(const uint8_t* data, size_t size);

// The echo request a ping sends: type 8, code 0, its checksum, four zero
// bytes, then 'X' up to a final zero byte.
constexpr size_t kPingPacketSize = 64;
void BuildPingRequest(uint8_t (&outPacket)[kPingPacketSize]);

// One ping's result, shared by the main thread and the ping thread; every
// field is read and written under its lock. Created holding one reference;
// each holder releases its own, and the last release frees the record.
class PingTime {
public:
    static PingTime* Create(const std::string& address);
    void Retain();
    void Release();

    // Round trip in ms; -1 before a reply is measured or after a failure.
    int32_t GetTime() const;
    // A reply arrived (time holds its round trip), or the wait timed out.
    bool IsDone() const;
    std::string GetAddress() const;
    void SetResult(int32_t time, bool done);

private:
    explicit PingTime(const std::string& address) : m_Address(address) {}
    ~PingTime() = default;

    mutable Mutex m_Mutex;
    int32_t m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
    int32_t m_ReferenceCount = 1;
};

// The ICMP echo socket the ping thread uses. Each call answers as the
// matching system call (Receive: the byte count, 0, or -1 on an error or the
// time-out); errors are in errno.
class PingSocket {
public:
    virtual ~PingSocket() = default;
    virtual bool Open() = 0;
    virtual bool SetReceiveTimeout(uint32_t milliseconds) = 0;
    virtual bool Connect(uint32_t host) = 0;   // host byte order
    virtual long Send(const uint8_t* data, size_t size) = 0;
    virtual long Receive(uint8_t* buffer, size_t size) = 0;
    virtual bool Close() = 0;
};
// The system's datagram ICMP socket; tests install another maker.
using PingSocketFactory = std::unique_ptr<PingSocket> (*)();
std::unique_ptr<PingSocket> CreateSystemPingSocket();
// Null returns to CreateSystemPingSocket.
void SetPingSocketFactory(PingSocketFactory factory);

// The ping thread's entry (a Thread entry function): one echo request to the
// record's address, a 1 s wait for the answer, the result stored in the
// record, then the thread's reference released.
void* PingThreadMain(void* pingTime);

} // namespace Velto
