/*
 * Keeps the server's record of which player owns each view ID batch, and a client's list of
 * granted batches with one ID range each. Configure resets both and comes first, since the batch
 * size fixes every batch's bounds, and FindOwner maps an ID back through its batch.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

bool NetworkViewIDAllocator::Configure(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayerID,
                                       int32_t ownPlayerID)
{
    // Checked before any field changes, so a refused size of 0 keeps the old size and every
    // recorded batch.
    if (batchSize <= 0) {
        VELTO_ERROR("Refusing view ID batch size %d; the view ID batches stay as they were", batchSize);
        return false;
    }
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_OutstandingRequests = 0;
    return true;
}

bool NetworkViewIDAllocator::IsBatchWritable(uint64_t batch) const
{
    // Computed in 64 bits so a large batch number cannot wrap; with size 50, batch 10737417 ends
    // at ID 536870899 and passes, while batch 10737418 would end at 536870949 and fails.
    const uint64_t lastID = (batch + 1) * static_cast<uint64_t>(m_BatchSize) - 1;
    return lastID <= NetworkViewID::kMaxAllocatedID;
}

int32_t NetworkViewIDAllocator::AllocateBatch(int32_t playerID)
{
    // Batches go out in order, so the next number is the count already handed to anyone.
    const uint64_t batch = m_BatchOwners.size();
    if (!IsBatchWritable(batch)) {
        VELTO_ERROR("No view ID batch left for player %d: batch %llu of size %d passes the largest view ID",
                    playerID, static_cast<unsigned long long>(batch), m_BatchSize);
        return -1;
    }
    m_BatchOwners.push_back(playerID);
    return static_cast<int32_t>(batch);
}

int32_t NetworkViewIDAllocator::CountBatchesOf(int32_t playerID) const
{
    return static_cast<int32_t>(std::count(m_BatchOwners.begin(), m_BatchOwners.end(), playerID));
}

bool NetworkViewIDAllocator::FeedAvailableBatch(uint32_t batch)
{
    if (!IsBatchWritable(batch)) {
        VELTO_ERROR("Ignoring view ID batch %u of size %d: it passes the largest view ID", batch, m_BatchSize);
        return false;
    }
    m_ReceivedBatches.push_back(batch);
    // The product stays within 32 bits because the batch passed the check above; batch 3 of size
    // 50 gives IDs 150 to 199.
    m_AvailableRanges.push_back({batch * static_cast<uint32_t>(m_BatchSize), static_cast<uint32_t>(m_BatchSize)});
    return true;
}

int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.IsScene())
        return m_ServerPlayerID;
    // With size 50, ID 120 falls in batch 2.
    const uint32_t batch = viewID.m_ID / static_cast<uint32_t>(m_BatchSize);
    // An empty granted list takes the server branch, which answers -1 when no owners are recorded.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    const bool own = std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end();
    return own ? m_OwnPlayerID : m_ServerPlayerID;
}

} // namespace Velto
