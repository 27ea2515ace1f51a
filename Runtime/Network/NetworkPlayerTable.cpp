#include "Runtime/Network/NetworkPlayerTable.h"

namespace Velto {

int32_t NetworkPlayerTable::GetPlayerID(const SystemAddress& address) const
{
    const NetworkPlayerRecord* record = FindByAddress(address);
    return record != nullptr ? record->playerID : -1;
}

NetworkPlayerRecord* NetworkPlayerTable::Find(int32_t playerID)
{
    for (NetworkPlayerRecord& record : m_Players) {
        if (record.playerID == playerID)
            return &record;
    }
    return nullptr;
}

NetworkPlayerRecord* NetworkPlayerTable::FindByAddress(const SystemAddress& address)
{
    for (NetworkPlayerRecord& record : m_Players) {
        if (record.address == address)
            return &record;
    }
    return nullptr;
}

const NetworkPlayerRecord* NetworkPlayerTable::FindByAddress(const SystemAddress& address) const
{
    return const_cast<NetworkPlayerTable*>(this)->FindByAddress(address);
}

bool NetworkPlayerTable::IsReceivingGroup(const SystemAddress& address, int32_t group) const
{
    if (group < 0 || group >= 32)
        return false;
    const NetworkPlayerRecord* record = FindByAddress(address);
    return record != nullptr && (record->receiveGroupMask & (1u << group)) != 0;
}

NetworkPlayerTable::Slot NetworkPlayerTable::AllocateSlot()
{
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
        if (it->playerID != playerID)
            continue;
        if (it->slot >= 0 && static_cast<size_t>(it->slot) < m_Slots.size())
            m_Slots[static_cast<size_t>(it->slot)] = false;
        m_Players.erase(it);
        return;
    }
}

} // namespace Velto
