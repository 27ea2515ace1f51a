#pragma once
#include "Runtime/Network/NetworkViewID.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velto {

// A relayed RPC the server keeps for players that connect later.
struct BufferedRPC {
    std::string name;
    NetworkViewID viewID;
    int32_t playerID = -1;   // the sender
    uint32_t host = 0;       // the sender's address, without its port
    int32_t group = 0;
    std::vector<uint8_t> data;   // the payload, whole bytes
    uint32_t bitLength = 0;
    bool senderLeft = false;     // the sender has disconnected since
};

// The server's buffer of relayed RPCs, in arrival order, that every player
// receives when it connects. What it may hold is bounded: calls per player,
// one call's payload, and bytes per sending address (whichever of its players
// sent them, those that left included) and in all, so that a sender joining
// again and again under new player IDs cannot grow it without end. A call
// costs its payload and name bytes and the entry that holds them. When the
// whole buffer is full, the calls of players that have left make room first
// (MakeRoom). Main thread only.
class NetworkRPCBuffer {
public:
    struct Limits {
        int32_t callsPerPlayer = 1000;
        size_t bytesPerCall = 64 * 1024;       // one call's payload
        size_t bytesPerHost = 1024 * 1024;     // what one address's players hold
        size_t bytesInAll = 8 * 1024 * 1024;
    };

    // Whether a call fits, and which bound it would pass.
    enum class Room { Fits, PlayerFull, CallTooLarge, HostFull, BufferFull };

    static size_t CostOf(const std::string& name, size_t payloadBytes)
    {
        return sizeof(BufferedRPC) + name.size() + payloadBytes;
    }
    Room Check(int32_t playerID, uint32_t host, const std::string& name, size_t payloadBytes) const;
    // How many calls the player holds.
    int32_t CountOf(int32_t playerID) const;
    // What the address's players hold, in bytes.
    size_t BytesOf(uint32_t host) const;
    size_t GetBytes() const { return m_Bytes; }
    void Add(BufferedRPC entry);
    // Removes every call in one of the groups of groupMask, for the view
    // (any when unassigned) and the player (any when -1); answers what was
    // removed, in buffer order.
    std::vector<BufferedRPC> Remove(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    // Marks the player's calls as those of a player that has left.
    void PlayerLeft(int32_t playerID);
    // Removes the oldest calls of players that have left, no more than make
    // room in the whole buffer for a call of that cost, and none when all of
    // theirs would not; answers what was removed, in buffer order.
    std::vector<BufferedRPC> MakeRoom(size_t cost);
    void Clear();

    const std::vector<BufferedRPC>& GetEntries() const { return m_Entries; }
    const Limits& GetLimits() const { return m_Limits; }
    void SetLimits(const Limits& limits) { m_Limits = limits; }

private:
    // Removes the entries that match, in buffer order, and answers them.
    template<class Predicate>
    std::vector<BufferedRPC> RemoveIf(Predicate matches);
    void Forget(const BufferedRPC& entry);

    std::vector<BufferedRPC> m_Entries;
    std::map<uint32_t, size_t> m_BytesByHost;   // hosts holding calls only
    size_t m_Bytes = 0;
    size_t m_BytesOfPlayersThatLeft = 0;
    Limits m_Limits;
};

} // namespace Velto
