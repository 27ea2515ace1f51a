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

} // namespace Velto
