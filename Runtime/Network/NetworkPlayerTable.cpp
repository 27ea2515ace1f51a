/*
 * Keeps the connection records in a vector searched linearly, beside flags marking which player
 * slots are taken. AllocateSlot takes a slot, and Remove frees the slot its record names; Add
 * takes none.
 */
#include "Runtime/Network/NetworkPlayerTable.h"

namespace Velto {

int32_t NetworkPlayerTable::GetPlayerID(const SystemAddress& address) const
{
    const NetworkConnection* record = FindByAddress(address);
    // Gives -1 for an address without a record.
    return record != nullptr ? record->GetPlayerID() : -1;
}

NetworkConnection* NetworkPlayerTable::Find(int32_t playerID)
{
    for (NetworkConnection& record : m_Players) {
        if (record.GetPlayerID() == playerID)
            return &record;
    }
    return nullptr;
}

NetworkConnection* NetworkPlayerTable::FindByAddress(const SystemAddress& address)
{
    for (NetworkConnection& record : m_Players) {
        if (record.GetAddress() == address)
            return &record;
    }
    return nullptr;
}

const NetworkConnection* NetworkPlayerTable::FindByAddress(const SystemAddress& address) const
{
    // Reuses the non-const search, which only reads.
    return const_cast<NetworkPlayerTable*>(this)->FindByAddress(address);
}

bool NetworkPlayerTable::IsReceivingGroup(const SystemAddress& address, int32_t group) const
{
    const NetworkConnection* record = FindByAddress(address);
    return record != nullptr && record->IsReceivingGroup(group);
}

NetworkPlayerTable::Slot NetworkPlayerTable::AllocateSlot()
{
    // Takes the lowest free slot: with flags in use, free, in use, index 1 is returned and not
    // appended; with two slots both in use, index 2 is appended.
    for (size_t index = 0; index < m_Slots.size(); ++index) {
        if (m_Slots[index])
            continue;
        m_Slots[index] = true;
        return Slot {static_cast<int32_t>(index), false};
    }
    m_Slots.push_back(true);
    return Slot {static_cast<int32_t>(m_Slots.size() - 1), true};
}

void NetworkPlayerTable::Remove(int32_t playerID)
{
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it) {
        if (it->GetPlayerID() != playerID)
            continue;
        const int32_t slot = it->GetSlot();
        // A slot outside the flags, such as one left by ClearSlots, is skipped; the record is
        // still erased.
        if (slot >= 0 && static_cast<size_t>(slot) < m_Slots.size())
            m_Slots[static_cast<size_t>(slot)] = false;
        m_Players.erase(it);
        // Stops at the first match; an unknown ID changes nothing.
        return;
    }
}

} // namespace Velto
