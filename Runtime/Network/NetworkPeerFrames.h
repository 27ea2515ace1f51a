#pragma once
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The peer layer's own frames: what two peers exchange besides the callers'
// messages. Every frame starts with its identifier byte and is byte-aligned;
// integers are in network byte order. Decoders check every length against
// the bytes present and answer false for anything malformed.
namespace Velto {

// Identifiers of the layer. Below 127 the identifiers are the layer's; a
// remote packet never delivers one of them except a checked RPC frame.
enum NetworkMessageID : uint8_t {
    kIDRPC = 11,                        // an RPC by name (RPCFrame)
    kIDConnectionRequestAccepted = 14,
    kIDConnectionAttemptFailed = 15,
    kIDAlreadyConnected = 16,
    kIDNewIncomingConnection = 17,
    kIDNoFreeIncomingConnections = 18,
    kIDDisconnectionNotification = 19,
    kIDConnectionLost = 20,
    kIDInvalidPassword = 23,
    kIDTamperedPacket = 26,
    kIDTimestamp = 27,                  // then 8 bytes of time, then the identifier
    kIDPong = 28,                       // then the 8-byte time of the ping it answers
    // NAT punch-through. 69 and 71 come from the facilitator; 73 and 74 are
    // made by this peer only.
    kIDNatTargetNotConnected = 69,      // then the u64 target GUID
    kIDNatTargetUnresponsive = 71,      // then the u64 target GUID: it left during the attempt
    kIDNatPunchthroughFailed = 73,      // then one bit: set on the initiator
    kIDNatPunchthroughSucceeded = 74,   // then a byte, not 0 on the initiator; from the other side
    kIDNatPunchRequest = 75,            // client to facilitator: the u64 target GUID
    kIDNatConnectAt = 76,               // facilitator to both sides (NatConnectAtFrame)
    kIDNatTypeDetectionRequest = 107,   // client to the tester server
    kIDNatTypeDetectionResult = 108,    // then a byte: the NAT type code 1-4
    kIDHandshake = 120,                 // client to server after the transport connects
    kIDHandshakeReply = 121,            // server to client: accepted or a refusal code
    kIDEngineFirst = 127,               // callers' own messages start here
    kIDProxiedRPC = 134,                // an RPC wrapped for the relay proxy
};

// A stamped message: the identifier byte sits after 27 and 8 bytes of time.
constexpr size_t kTimestampedIDOffset = 9;
constexpr uint16_t kNetworkProtocolVersion = 1;
constexpr size_t kMaxPasswordLength = 255;
constexpr size_t kMaxRPCNameLength = 255;

// [120][u16 version][u8 password length][password][u64 GUID]
struct HandshakeFrame {
    uint16_t version = kNetworkProtocolVersion;
    std::string password;
    uint64_t guid = 0;
};
bool EncodeHandshake(const HandshakeFrame& frame, std::vector<uint8_t>& outBytes);
bool DecodeHandshake(const uint8_t* data, size_t size, HandshakeFrame& outFrame);

// [121][u8 result: 0 accepted, else the refusal identifier][u64 server GUID]
struct HandshakeReplyFrame {
    uint8_t result = 0;
    uint64_t guid = 0;
};
void EncodeHandshakeReply(const HandshakeReplyFrame& frame, std::vector<uint8_t>& outBytes);
bool DecodeHandshakeReply(const uint8_t* data, size_t size, HandshakeReplyFrame& outFrame);

// [11][u8 name length][name][u8 has timestamp][u64 timestamp, when it has
// one][u32 bit length][the bits, padded to whole bytes]
struct RPCFrame {
    std::string name;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    uint32_t bitLength = 0;
    const uint8_t* bits = nullptr;   // decoding: points into the decoded bytes
};
bool EncodeRPCFrame(const RPCFrame& frame, std::vector<uint8_t>& outBytes);
bool DecodeRPCFrame(const uint8_t* data, size_t size, RPCFrame& outFrame);

// [134][final target: address bit-inverted, port][an RPC frame]
bool EncodeProxiedRPCFrame(const SystemAddress& finalTarget, const RPCFrame& frame, std::vector<uint8_t>& outBytes);
bool DecodeProxiedRPCFrame(const uint8_t* data, size_t size, SystemAddress& outFinalTarget, RPCFrame& outFrame);

// Unconnected ping and pong, outside any connection: a fixed magic prefix,
// the kind (1 ping, 2 pong) and the ping's 8-byte send time; exactly
// kPingFrameSize bytes. Anything else is not a ping frame.
// A punch frame (kind 3) carries the sender's GUID in place of the time.
constexpr size_t kPingFrameSize = 17;
enum class PingKind : uint8_t { Ping = 1, Pong = 2, Punch = 3 };
void EncodePingFrame(PingKind kind, uint64_t time, uint8_t (&outBytes)[kPingFrameSize]);
bool DecodePingFrame(const uint8_t* data, size_t size, PingKind& outKind, uint64_t& outTime);

// [76][u64 the other side's GUID][its address as the facilitator sees it,
// bit-inverted, port][u8 1 when the receiver initiated the attempt]
struct NatConnectAtFrame {
    uint64_t guid = 0;
    SystemAddress address;
    bool initiator = false;
};
constexpr size_t kNatConnectAtFrameSize = 1 + 8 + 6 + 1;
void EncodeNatConnectAt(const NatConnectAtFrame& frame, std::vector<uint8_t>& outBytes);
bool DecodeNatConnectAt(const uint8_t* data, size_t size, NatConnectAtFrame& outFrame);
// [identifier][u64 GUID]: 69, 71 and 75.
constexpr size_t kNatGuidFrameSize = 1 + 8;
void EncodeNatGuidFrame(uint8_t identifier, uint64_t guid, std::vector<uint8_t>& outBytes);
bool DecodeNatGuidFrame(const uint8_t* data, size_t size, uint8_t identifier, uint64_t& outGuid);

// Compares two secrets in time that depends on their lengths only.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

// Whether a caller may receive a packet a remote peer sent: engine messages
// (127 on), stamped engine messages, and well-formed RPC frames for a
// registered name (isRegistered checks the name). Everything else would pass
// for one of the layer's events and is dropped.
using RPCNameQuery = bool (*)(const std::string& name, void* userData);
bool IsDeliverableRemotePacket(const uint8_t* data, size_t size, RPCNameQuery isRegistered, void* userData);

} // namespace Velto
