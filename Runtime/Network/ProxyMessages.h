#pragma once
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The messages a game peer exchanges with the relay proxy, the facilitator's
// and the connection tester's engine-level messages. Integers are in network
// byte order; addresses are the bit-inverted IPv4 address and the port.
// Readers check every length against the bytes present.
namespace Velto {

class BitStream;

enum ProxyMessageID : uint8_t {
    kIDProxyClientInitialization = 132,   // client to proxy (ProxyClientInitialization)
    kIDProxyStatePrefix = 133,            // client to proxy: a state message follows
    kIDProxyRelay = 134,                  // server to proxy: [134][destination][message]
    kIDProxyRelayed = 135,                // proxy to server: [135][source client][message]
    kIDProxyRegistration = 136,           // server to proxy: u32 1; proxy to server: ProxyRegistrationReply
    kIDConnectionTestRequest = 253,       // tester to tester server: u32 game port
    kIDConnectionTestNoConnectBack = 254, // tester server to tester: it could not connect back
};

// The identifier byte and an address: the header of 134 and 135.
constexpr size_t kRelayHeaderSize = 1 + 6;
// Where the relayed message's identifier sits when the relayed message is stamped.
constexpr size_t kRelayedStampedIDOffset = kRelayHeaderSize + 9;

void AppendRelayHeader(uint8_t identifier, const SystemAddress& address, std::vector<uint8_t>& outBytes);
// False when the bytes are shorter than the header or start otherwise.
bool ReadRelayHeader(const uint8_t* data, size_t size, uint8_t identifier, SystemAddress& outAddress);
// The identifier of the message after a relay header: its first byte, or the
// byte after the stamp when it is stamped (27). False when the bytes end first.
bool RelayedMessageIdentifier(const uint8_t* data, size_t size, uint8_t& outIdentifier);

// A password block: one bit (a password follows), then a u32 length and the bytes.
void WritePasswordBlock(BitStream& stream, bool hasPassword, const std::string& password);
// False for a length above the layer's password limit or the bytes left.
bool ReadPasswordBlock(BitStream& stream, bool& outHasPassword, std::string& outPassword);

// [132][u32 1][server address][password block][bit use NAT][u32 1]
struct ProxyClientInitialization {
    SystemAddress server;
    bool hasPassword = false;
    std::string password;
    bool useNat = false;
};
void WriteProxyClientInitialization(BitStream& stream, const ProxyClientInitialization& message);
bool ReadProxyClientInitialization(const uint8_t* data, size_t size, ProxyClientInitialization& outMessage);

// [136][u32 proxy version][u16 relay port, 0: none]
struct ProxyRegistrationReply {
    uint32_t version = 1;
    uint16_t relayPort = 0;
};
constexpr size_t kProxyRegistrationReplySize = 1 + 4 + 2;
void WriteProxyRegistrationReply(BitStream& stream, const ProxyRegistrationReply& reply);
bool ReadProxyRegistrationReply(const uint8_t* data, size_t size, ProxyRegistrationReply& outReply);

} // namespace Velto
