#pragma once
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <vector>

namespace Velto {

// Batch bookkeeping of allocated view IDs. The server hands out numbered
// batches of consecutive IDs, batch b covering [b * batch size, (b + 1) *
// batch size), and records which player owns each; a client records the
// batches it was granted. The owner of an allocated ID follows from its batch.
// One per network manager; main thread only.
class NetworkViewIDAllocator {
public:
    // One granted batch's IDs.
    struct Range {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    // Stores the four values and forgets every batch. A batch size of 0 or
    // less (it arrives from the server) is refused: nothing changes.
    bool Configure(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayerID, int32_t ownPlayerID);

    // Server: records the next batch as the player's and answers its number,
    // or -1 when that batch would reach past the largest allocated ID.
    int32_t AllocateBatch(int32_t playerID);
    // Server: how many batches the player owns.
    int32_t CountBatchesOf(int32_t playerID) const;
    // Whether a batch number stays within what the wire can carry.
    bool IsBatchWritable(uint64_t batch) const;
    // Client: records a granted batch. False (nothing recorded) when the
    // batch reaches past the largest allocated ID.
    bool FeedAvailableBatch(uint32_t batch);

    // The player owning an ID: the server player for scene IDs; for allocated
    // IDs, on the server the batch's recorded owner (-1 beyond them), on a
    // client this player for its own batches, else the server player.
    int32_t FindOwner(const NetworkViewID& viewID) const;

    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    int32_t GetOwnPlayerID() const { return m_OwnPlayerID; }
    int32_t GetServerPlayerID() const { return m_ServerPlayerID; }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    std::vector<Range>& GetAvailableRanges() { return m_AvailableRanges; }
    int32_t GetOutstandingRequests() const { return m_OutstandingRequests; }
    void SetOutstandingRequests(int32_t count) { m_OutstandingRequests = count; }

private:
    std::vector<int32_t> m_BatchOwners;         // server: owner of batch i
    std::vector<uint32_t> m_ReceivedBatches;    // client: batches granted to this player
    std::vector<Range> m_AvailableRanges;       // client: one range per granted batch
    int32_t m_BatchSize = 50;                   // always above 0
    int32_t m_MinimumAvailable = 100;
    int32_t m_OutstandingRequests = 0;
    int32_t m_OwnPlayerID = -1;
    int32_t m_ServerPlayerID = 0;
};

} // namespace Velto
