#pragma once
#include "Runtime/Network/NetworkViewID.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

// A relayed RPC the server keeps for players that connect later.
struct BufferedRPC {
    std::string name;
    NetworkViewID viewID;
    int32_t playerID = -1;   // the sender
    int32_t group = 0;
    std::vector<uint8_t> data;   // the payload, whole bytes
    uint32_t bitLength = 0;
};

// The server's buffer of relayed RPCs, in arrival order, that every player
// receives when it connects; each player may hold a bounded number of them.
// Main thread only.
class NetworkRPCBuffer {
public:
    // A player may hold at most this many calls by default.
    static constexpr int32_t kDefaultMaxPerPlayer = 1000;

    // How many calls the player holds.
    int32_t CountOf(int32_t playerID) const;
    bool HasRoomFor(int32_t playerID) const { return CountOf(playerID) < m_MaxPerPlayer; }
    void Add(BufferedRPC entry) { m_Entries.push_back(std::move(entry)); }
    // Removes every call in one of the groups of groupMask, for the view
    // (any when unassigned) and the player (any when -1); answers what was
    // removed, in buffer order.
    std::vector<BufferedRPC> Remove(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    void Clear() { m_Entries.clear(); }

    const std::vector<BufferedRPC>& GetEntries() const { return m_Entries; }
    int32_t GetMaxPerPlayer() const { return m_MaxPerPlayer; }
    void SetMaxPerPlayer(int32_t count) { m_MaxPerPlayer = count; }

private:
    std::vector<BufferedRPC> m_Entries;
    int32_t m_MaxPerPlayer = kDefaultMaxPerPlayer;
};

} // namespace Velto
