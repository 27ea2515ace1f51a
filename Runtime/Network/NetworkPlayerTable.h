#pragma once
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

// One connected player. A client holds one record, for its server.
struct NetworkPlayerRecord {
    int32_t playerID = -1;
    int32_t slot = 0;               // index into every view's per-player bits
    SystemAddress address;          // where the player's packets come from
    uint32_t receiveGroupMask = ~0u;
    uint32_t sendGroupMask = ~0u;
    bool disconnecting = false;
    bool proxied = false;
    std::string guid;               // the connection's GUID as text
};

// The connected players, one record per connection, and the player slots
// they hold: a slot is an index into every view's per-player bits, given to
// the lowest free one and reused once its player leaves (player IDs never
// are). Main thread only.
class NetworkPlayerTable {
public:
    // A slot handed out: appended when every existing one was in use.
    struct Slot {
        int32_t index = 0;
        bool appended = false;
    };

    int32_t GetPlayerID(const SystemAddress& address) const;
    NetworkPlayerRecord* Find(int32_t playerID);
    NetworkPlayerRecord* FindByAddress(const SystemAddress& address);
    const NetworkPlayerRecord* FindByAddress(const SystemAddress& address) const;
    // The group's bit of the player's receive mask; false for an unknown
    // address or a group outside 0-31.
    bool IsReceivingGroup(const SystemAddress& address, int32_t group) const;

    Slot AllocateSlot();
    void Add(const NetworkPlayerRecord& record) { m_Players.push_back(record); }
    // Removes the player and frees its slot.
    void Remove(int32_t playerID);
    // Forgets the players; their slots stay taken until ClearSlots.
    void Clear() { m_Players.clear(); }
    void ClearSlots() { m_Slots.clear(); }

    const std::vector<NetworkPlayerRecord>& GetAll() const { return m_Players; }
    bool IsEmpty() const { return m_Players.empty(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_Players.size()); }
    size_t GetSlotCount() const { return m_Slots.size(); }

private:
    std::vector<NetworkPlayerRecord> m_Players;
    std::vector<bool> m_Slots;   // slot n in use
};

} // namespace Velto
