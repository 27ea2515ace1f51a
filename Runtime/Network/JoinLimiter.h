#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

// Limits how often one host (an address without its port) may open a
// connection: each host has a bucket of joins that refills at a steady rate,
// so a burst of joins is let in and then one every so often; a host whose
// bucket is empty is refused. Of a host's refusals the first is to be logged
// and the rest only counted, with at most one line per host and log interval
// (the count of the ones in between goes with it). Times are in seconds on
// one clock. Not thread-safe: its owner serialises the calls.
class JoinLimiter {
public:
    struct Limits {
        int32_t burst = 10;              // joins a quiet host may make at once
        double joinsPerSecond = 0.5;     // the bucket's refill rate
        double logIntervalSeconds = 60.0;
    };

    struct Verdict {
        bool accepted = true;
        bool log = false;                 // a refusal to log, with the count below
        int32_t refusedSinceLine = 0;     // refusals of the host not logged before this one
    };

    // At most this many hosts are tracked; a new one first pushes out the
    // hosts whose buckets are full again, then the one quiet the longest.
    static constexpr size_t kMaxTrackedHosts = 1024;

    // One join of the host at time now.
    Verdict Join(uint32_t host, double now);

    const Limits& GetLimits() const { return m_Limits; }
    void SetLimits(const Limits& limits) { m_Limits = limits; }
    size_t GetTrackedHostCount() const { return m_Hosts.size(); }

private:
    struct Bucket {
        uint32_t host = 0;
        double tokens = 0.0;
        double updated = 0.0;   // when tokens was last brought up to date
        double lastLine = 0.0;
        bool logged = false;    // lastLine holds the time of a line
        int32_t refusedSinceLine = 0;
    };
    Bucket& FindOrAdd(uint32_t host, double now);
    void Refill(Bucket& bucket, double now) const;
    void MakeRoom(double now);

    std::vector<Bucket> m_Hosts;
    Limits m_Limits;
};

} // namespace Velto
