#pragma once
#include "Runtime/Network/LogLineBudget.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

// Limits how often one host (an address without its port) may open a
// connection: each host has a bucket of joins that refills at a steady rate,
// so a burst of joins is let in and then one every so often; a host whose
// bucket is empty is refused. It also counts the connections of a host that
// the peer refused or closed before they finished connecting (too many at
// once, no room for them, not finished in time, or closed to make room for
// another host's). Of a host's refusals of every kind the first is to be
// logged and the rest only counted, with at most one line per host and log
// interval (the counts of the ones in between go with it).
// Times are in seconds on one clock. Not thread-safe: its owner serialises
// the calls. The lines of all hosts together are bounded too (a
// LogLineBudget per log interval): past it a host's refusal stays counted for
// its next line, and the refusals held back so are handed out for one
// summary line per interval.
class JoinLimiter {
public:
    struct Limits {
        int32_t burst = 10;              // joins a quiet host may make at once
        double joinsPerSecond = 0.5;     // the bucket's refill rate
        double logIntervalSeconds = 60.0;
        int32_t linesPerInterval = 20;   // the lines of all hosts together
        // Connections of one host that have not finished connecting (the
        // transport's connect, then the handshake) at once; a connect past
        // them is dropped.
        int32_t unfinishedPerHost = 4;
        // A connection not finished this long after its first datagram is closed.
        double unfinishedSeconds = 5.0;
    };

    enum class Refusal : uint8_t {
        JoinedTooOften,       // its bucket was empty
        TooManyUnfinished,    // a connect while unfinishedPerHost of its connections were unfinished
        Unfinished,           // closed, not finished within unfinishedSeconds
        NoRoomForUnfinished,  // a connect while the unfinished connections of all hosts had no room left
        PushedOut,            // closed unfinished, to make room for a host with fewer
    };
    static constexpr size_t kRefusalKinds = 5;

    struct Verdict {
        bool accepted = true;
        bool log = false;   // a refusal to log, with the counts below
        // The host's refusals of each kind not logged before this one.
        std::array<int32_t, kRefusalKinds> refusedSinceLine {};
        int32_t RefusedSinceLine() const
        {
            int32_t total = 0;
            for (const int32_t count : refusedSinceLine)
                total += count;
            return total;
        }
    };

    // At most this many hosts are tracked; a new one first pushes out the
    // hosts whose buckets are full again, then the one quiet the longest.
    static constexpr size_t kMaxTrackedHosts = 1024;

    JoinLimiter() { SetLimits(Limits {}); }

    // One join of the host at time now.
    Verdict Join(uint32_t host, double now);
    // One connection of the host refused or closed by its owner at time now
    // (never JoinedTooOften, which Join decides); never accepted.
    Verdict Refuse(uint32_t host, double now, Refusal refusal);

    // The refusals that were to be logged but held back for the lines of all
    // hosts, in the intervals over by now; once.
    int32_t TakeHeldBack(double now) { return m_Lines.TakeHeldBack(now); }

    const Limits& GetLimits() const { return m_Limits; }
    void SetLimits(const Limits& limits)
    {
        m_Limits = limits;
        m_Lines.SetLimits({limits.linesPerInterval, limits.logIntervalSeconds});
    }
    size_t GetTrackedHostCount() const { return m_Hosts.size(); }

private:
    struct Bucket {
        uint32_t host = 0;
        double tokens = 0.0;
        double updated = 0.0;   // when tokens was last brought up to date
        double lastLine = 0.0;
        bool logged = false;    // lastLine holds the time of a line
        std::array<int32_t, kRefusalKinds> refusedSinceLine {};
    };
    Bucket& FindOrAdd(uint32_t host, double now);
    void Refill(Bucket& bucket, double now) const;
    void MakeRoom(double now);
    Verdict Refuse(Bucket& bucket, double now, Refusal refusal);

    std::vector<Bucket> m_Hosts;
    Limits m_Limits;
    LogLineBudget m_Lines;
};

} // namespace Velto
