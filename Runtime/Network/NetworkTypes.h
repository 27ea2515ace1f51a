#pragma once
#include <cstdint>

// Records shared by the networking folder.
namespace Velto {

// An IPv4 peer address. Both numbers are in host byte order: 127.0.0.1 is
// 0x7F000001. The all-zero address is the unassigned address.
struct SystemAddress {
    uint32_t host = 0;
    uint16_t port = 0;

    bool operator==(const SystemAddress&) const = default;
};

// The engine's own message identifiers.
enum NetworkEngineMessage : uint8_t {
    kIDStateUpdate = 127,
    kIDStateInitial = 128,
    kIDServerInitialization = 129,   // server to a new client: its player ID and view ID batches
    kIDRemoveRPCs = 130,
    kIDClientInitialization = 131,   // client to server once connected
};

} // namespace Velto
