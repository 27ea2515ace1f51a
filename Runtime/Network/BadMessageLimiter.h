#pragma once
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

// Keeps count of the refused messages of each peer address, period by
// period: the first few refusals of a period are logged one by one and the
// rest only counted (one summary per peer and period), and a peer that passes
// its budget within a period is to be disconnected. A peer that connects
// again from the same address goes on with the same count, so it is
// disconnected again at its next refusal, and only the first disconnection of
// a period gets a line of its own. A peer's period starts at its first
// refusal; a peer without refusals is not tracked. It also remembers which
// peers were disconnected for their refusals, until they connect again, so
// that what they sent before they knew can be dropped unread. Times are in
// seconds on one clock. Main thread only.
class BadMessageLimiter {
public:
    struct Limits {
        int32_t loggedPerPeriod = 10;    // refusals logged one by one
        int32_t budgetPerPeriod = 100;   // refusals past this disconnect the peer
        double periodSeconds = 10.0;
    };

    enum class Verdict {
        Log,                 // log this refusal
        Count,               // only count it, for the summary
        Disconnect,          // the budget is spent: disconnect the peer, with a line saying why
        DisconnectQuietly,   // disconnect it again (the summary counts it)
    };

    // A peer's refusals in a period that has ended, when some of them were
    // not logged or it was disconnected more than once.
    struct Summary {
        SystemAddress peer;
        int32_t unlogged = 0;
        int32_t refusals = 0;
        int32_t disconnections = 0;
        double seconds = 0.0;   // from the period's first refusal to its end
    };

    // One more refusal of the peer's at time now.
    Verdict Refuse(const SystemAddress& peer, double now);
    // A new connection from the address: past the budget, its next refusal
    // disconnects it again.
    void Connected(const SystemAddress& peer);
    // The peer was disconnected for its refusals (in this period).
    void Disconnected(const SystemAddress& peer);
    bool IsDisconnected(const SystemAddress& peer) const;
    // Ends the periods that are over at now, and the summaries of those that
    // need one (including periods ended by a later refusal of their peer).
    std::vector<Summary> TakeEndedPeriods(double now);
    // Ends every period at now.
    std::vector<Summary> EndAllPeriods(double now);

    const Limits& GetLimits() const { return m_Limits; }
    void SetLimits(const Limits& limits) { m_Limits = limits; }
    size_t GetTrackedPeerCount() const { return m_Peers.size(); }

private:
    struct PeerPeriod {
        SystemAddress peer;
        double start = 0.0;
        int32_t refusals = 0;
        int32_t unlogged = 0;
        int32_t disconnections = 0;
        bool connectionEnded = false;   // the current connection is to be disconnected
        bool disconnected = false;      // and has been
    };
    PeerPeriod* Find(const SystemAddress& peer);
    // Moves the period into the ended summaries when it needs one.
    void EndPeriod(const PeerPeriod& period, double now);
    std::vector<Summary> TakeSummaries();

    std::vector<PeerPeriod> m_Peers;   // peers with refusals in their current period
    std::vector<Summary> m_Ended;      // summaries not yet taken
    Limits m_Limits;
};

} // namespace Velto
