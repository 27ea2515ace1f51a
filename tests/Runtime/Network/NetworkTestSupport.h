#pragma once
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "../../Support/ConsoleCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Helpers of the network tests that script a raw peer against a manager.
namespace Velto::Testing {

// ---- Script notifications ----

struct Notification {
    std::string message;
    int32_t value = 0;
    bool operator==(const Notification&) const = default;
};

// What the network code told the scripts, with SetNetworkMessageDelivery(&RecordNotification);
// g_OnNotification, when set, hears each one as it comes.
inline std::vector<Notification> g_Notifications;
inline std::function<void(const Notification&)> g_OnNotification;

inline void RecordNotification(const MessageIdentifier& message, MessageData& data)
{
    const Notification notification {message.name, data.GetInt()};
    g_Notifications.push_back(notification);
    if (g_OnNotification)
        g_OnNotification(notification);
}

// A message of the identifier byte and 32-bit integers in network byte order.
inline std::vector<uint8_t> Int32Message(uint8_t identifier, std::initializer_list<int32_t> values)
{
    BitStream stream;
    stream.WriteUInt8(identifier);
    for (const int32_t value : values)
        stream.WriteInt32(value);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The identifier of a received packet (the byte after a timestamp when it has one); 0 when empty.
inline uint8_t MessageIdentifierOf(const NetworkPacket& packet)
{
    if (packet.data.empty())
        return 0;
    if (packet.data[0] == kIDTimestamp && packet.data.size() > kTimestampedIDOffset)
        return packet.data[kTimestampedIDOffset];
    return packet.data[0];
}

// Hands every RPC frame the peer received to its registered handlers and
// every other message to onMessage, in arrival order.
template<class OnMessage>
void PollPeer(NetworkPeer& peer, OnMessage onMessage)
{
    while (std::unique_ptr<NetworkPacket> packet = peer.Receive()) {
        const uint8_t identifier = MessageIdentifierOf(*packet);
        onMessage(identifier, *packet);
        if (identifier == kIDRPC) {
            std::string error;
            peer.HandleRPCPacket(packet->data.data(), packet->data.size(), packet->sender, error);
        }
    }
}

// Runs the manager's per-frame update until until() holds or the deadline passes.
inline bool PumpManagerUntil(NetworkManager& manager, const std::function<bool()>& until, uint32_t deadlineMs = 5000)
{
    const uint64_t end = NetworkPeer::GetTime() + deadlineMs;
    while (true) {
        manager.NetworkUpdate();
        if (until())
            return true;
        if (NetworkPeer::GetTime() >= end)
            return false;
        std::this_thread::yield();
    }
}

// ---- Unfinished transport connects ----

// A transport connect datagram as the transport itself sends one: a header
// that names no peer yet (peer ID 0xFFF, with the sent-time flag and a sent
// time), then one connect command (acknowledged, on the control channel)
// asking for 97 channels. connectID tells apart the connects of one port.
inline std::vector<uint8_t> TransportConnectDatagram(uint32_t connectID)
{
    std::vector<uint8_t> bytes;
    const auto put16 = [&](uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value >> 8));
        bytes.push_back(static_cast<uint8_t>(value));
    };
    const auto put32 = [&](uint32_t value) {
        put16(static_cast<uint16_t>(value >> 16));
        put16(static_cast<uint16_t>(value));
    };
    put16(0x8000 | 0x0FFF);   // sent time follows; no peer
    put16(0);                 // sent time
    bytes.push_back(0x80 | 2);   // connect, to be acknowledged
    bytes.push_back(0xFF);       // the control channel
    put16(1);                    // reliable sequence number
    put16(0);                    // the sender's peer index
    bytes.push_back(0xFF);       // session IDs: any
    bytes.push_back(0xFF);
    put32(1392);    // MTU
    put32(65536);   // window
    put32(97);      // channels
    put32(0);       // incoming and outgoing bandwidth: unlimited
    put32(0);
    put32(5000);    // throttle interval, acceleration, deceleration
    put32(2);
    put32(2);
    put32(connectID);
    put32(0);       // connect data
    return bytes;
}

// Sends count transport connects to port on 127.0.0.1 from one socket on
// fromHost and answers nothing: each leaves the server a connection that
// never finishes. The number of datagrams sent.
inline int SendUnfinishedConnects(const char* fromHost, uint16_t port, int count, uint32_t firstConnectID = 1)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, fromHost, &from.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001u);
    to.sin_port = htons(port);
    int sent = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) == 0) {
        for (int i = 0; i < count; ++i) {
            const std::vector<uint8_t> datagram = TransportConnectDatagram(firstConnectID + static_cast<uint32_t>(i));
            sent += sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                           sizeof(to)) == static_cast<ssize_t>(datagram.size())
                ? 1
                : 0;
        }
    }
    close(fd);
    return sent;
}

} // namespace Velto::Testing
