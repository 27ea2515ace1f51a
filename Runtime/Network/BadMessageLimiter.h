#pragma once
#include "Runtime/Network/LogLineBudget.h"
#include "Runtime/Network/NetworkTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

// Keeps count of the refused messages of each sending host (the address
// without its port), period by period: the first few refusals of a period
// are logged one by one and the rest only counted (one summary per host and
// period), and a connection whose host passes its budget within a period is
// to be disconnected. Counting by host means that a peer connecting again,
// from the same port or a new one, goes on with the same count: it is
// disconnected again at its next refusal, and only the first disconnection of
// a period gets a line of its own. A host's period starts at its first
// refusal; a host without refusals is not tracked. It also remembers which
// connections (host and port) were disconnected for their refusals, until a
// new connection comes from that port, so that what they sent before they
// knew can be dropped unread. The lines of all hosts together are bounded
// too (a LogLineBudget per log interval): past it a refusal is only counted
// for its host's summary, a disconnection gets no line of its own (the
// summary counts it) and a summary is left out; the lines held back so are
// handed out for one line per interval. Times are in seconds on one clock.
// Main thread only.
class BadMessageLimiter {
public:
    struct Limits {
        int32_t loggedPerPeriod = 10;    // refusals logged one by one
        int32_t budgetPerPeriod = 100;   // refusals past this disconnect the host's connections
        double periodSeconds = 10.0;
        int32_t linesPerInterval = 100;   // the lines of all hosts together: refusals, disconnections, summaries
        double logIntervalSeconds = 60.0;
    };

    enum class Verdict {
        Log,                 // log this refusal
        Count,               // only count it, for the summary
        Disconnect,          // the budget is spent: disconnect the peer, with a line saying why
        DisconnectQuietly,   // disconnect it again (the summary counts it)
    };

    // A host's refusals in a period that has ended, when some of them were
    // not logged or some of its disconnections had no line of their own.
    struct Summary {
        uint32_t host = 0;
        int32_t unlogged = 0;
        int32_t refusals = 0;
        int32_t disconnections = 0;
        bool announced = false;   // the first disconnection had its line
        double seconds = 0.0;     // from the period's first refusal to its end
    };

    // At most this many disconnected connections are remembered per host;
    // the oldest is forgotten first.
    static constexpr size_t kMaxRememberedConnections = 64;

    BadMessageLimiter() { SetLimits(Limits {}); }

    // One more refusal of the peer's at time now.
    Verdict Refuse(const SystemAddress& peer, double now);
    // A new connection from the address: past its host's budget, its next
    // refusal disconnects it again.
    void Connected(const SystemAddress& peer);
    // The peer was disconnected for its refusals (in this period).
    void Disconnected(const SystemAddress& peer);
    bool IsDisconnected(const SystemAddress& peer) const;
    // Ends the periods that are over at now, and the summaries of those that
    // need one (including periods ended by a later refusal of their host)
    // and fit in the lines of all hosts.
    std::vector<Summary> TakeEndedPeriods(double now);
    // Ends every period at now.
    std::vector<Summary> EndAllPeriods(double now);
    // The lines held back for the lines of all hosts, in the intervals over
    // by now (in every interval with all); once.
    int32_t TakeHeldBackLines(double now, bool all)
    {
        return all ? m_Lines.TakeAllHeldBack() : m_Lines.TakeHeldBack(now);
    }

    const Limits& GetLimits() const { return m_Limits; }
    void SetLimits(const Limits& limits)
    {
        m_Limits = limits;
        m_Lines.SetLimits({limits.linesPerInterval, limits.logIntervalSeconds});
    }
    size_t GetTrackedHostCount() const { return m_Hosts.size(); }

private:
    // A connection of the host whose refusals ended it.
    struct EndedConnection {
        uint16_t port = 0;
        bool disconnected = false;   // the manager has closed it (else it is about to)
    };
    struct HostPeriod {
        uint32_t host = 0;
        double start = 0.0;
        int32_t refusals = 0;
        int32_t unlogged = 0;
        int32_t disconnections = 0;
        bool announced = false;   // the first disconnection had its line
        std::vector<EndedConnection> ended;
    };
    HostPeriod* Find(uint32_t host);
    const HostPeriod* Find(uint32_t host) const;
    static EndedConnection* FindEnded(HostPeriod& period, uint16_t port);
    // Moves the period into the ended summaries when it needs one.
    void EndPeriod(const HostPeriod& period, double now);
    // The ended summaries that fit in the lines of all hosts at now.
    std::vector<Summary> TakeSummaries(double now);

    std::vector<HostPeriod> m_Hosts;   // hosts with refusals in their current period
    std::vector<Summary> m_Ended;      // summaries not yet taken
    Limits m_Limits;
    LogLineBudget m_Lines;
};

} // namespace Velto
