#pragma once
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Helpers of the network tests that script a raw peer against a manager.
namespace Velto::Testing {

// How many times needle stands in text from position from on.
inline int CountOf(const std::string& text, const std::string& needle, size_t from = 0)
{
    int count = 0;
    for (size_t at = text.find(needle, from); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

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

} // namespace Velto::Testing
