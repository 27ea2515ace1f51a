#pragma once
#include "Runtime/Network/NetworkConnection.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

// The session's connections (NetworkConnection: one per connected player; a
// client's one is its server) and the player slots they hold: a slot is an
// index into every view's per-player bits, given to the lowest free one and
// reused once its player leaves (player IDs never are). Main thread only.
class NetworkPlayerTable {
public:
    // A slot handed out: appended when every existing one was in use.
    struct Slot {
        int32_t index = 0;
        bool appended = false;
    };

    int32_t GetPlayerID(const SystemAddress& address) const;
    NetworkConnection* Find(int32_t playerID);
    NetworkConnection* FindByAddress(const SystemAddress& address);
    const NetworkConnection* FindByAddress(const SystemAddress& address) const;
    // The group's bit of the player's receive mask; false for an unknown
    // address or a group outside 0-31.
    bool IsReceivingGroup(const SystemAddress& address, int32_t group) const;

    Slot AllocateSlot();
    void Add(const NetworkConnection& connection) { m_Players.push_back(connection); }
    // Removes the player and frees its slot.
    void Remove(int32_t playerID);
    // Forgets the players; their slots stay taken until ClearSlots.
    void Clear() { m_Players.clear(); }
    void ClearSlots() { m_Slots.clear(); }

    const std::vector<NetworkConnection>& GetAll() const { return m_Players; }
    bool IsEmpty() const { return m_Players.empty(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_Players.size()); }
    size_t GetSlotCount() const { return m_Slots.size(); }

private:
    std::vector<NetworkConnection> m_Players;
    std::vector<bool> m_Slots;   // slot n in use
};

} // namespace Velto
