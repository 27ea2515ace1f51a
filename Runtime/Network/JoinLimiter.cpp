/*
 * Limits joins per host with a token bucket for each host, kept in a flat vector that is searched
 * linearly, and turns refusals into log verdicts. Join and the public Refuse both go through
 * FindOrAdd, which gives an unseen host a full bucket and calls MakeRoom first when the cap is
 * reached. Join then calls Refill before it spends a token. The private Refuse limits lines per
 * host by lastLine and for all hosts by the shared LogLineBudget, and counts refusals of each kind
 * until a line is granted.
 */
#include "Runtime/Network/JoinLimiter.h"

#include <algorithm>

namespace Velto {

JoinLimiter::Verdict JoinLimiter::Join(uint32_t host, double now)
{
    Bucket& bucket = FindOrAdd(host, now);
    Refill(bucket, now);
    // With burst 10 and 0.5 joins per second, a host that has just made 10 joins has 0 tokens.
    // Three seconds later Refill gives it 1.5, so one join passes and 0.5 is left.
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return Verdict {};
    }
    return Refuse(bucket, now, Refusal::JoinedTooOften);
}

JoinLimiter::Verdict JoinLimiter::Refuse(uint32_t host, double now, Refusal refusal)
{
    return Refuse(FindOrAdd(host, now), now, refusal);
}

JoinLimiter::Verdict JoinLimiter::Refuse(Bucket& bucket, double now, Refusal refusal)
{
    Verdict verdict;
    verdict.accepted = false;
    // The short-circuit matters here: while the host is still inside its interval, m_Lines.Allow
    // is never called, so only refusals that would be logged use up or are held back by the budget
    // for all hosts.
    if ((bucket.logged && now - bucket.lastLine < m_Limits.logIntervalSeconds) || !m_Lines.Allow(now)) {
        ++bucket.refusedSinceLine[static_cast<size_t>(refusal)];
        return verdict;
    }
    verdict.log = true;
    verdict.refusedSinceLine = bucket.refusedSinceLine;
    bucket.refusedSinceLine = {};
    bucket.lastLine = now;
    bucket.logged = true;
    return verdict;
}

JoinLimiter::Bucket& JoinLimiter::FindOrAdd(uint32_t host, double now)
{
    const auto found =
        std::find_if(m_Hosts.begin(), m_Hosts.end(), [&](const Bucket& bucket) { return bucket.host == host; });
    if (found != m_Hosts.end())
        return *found;
    if (m_Hosts.size() >= kMaxTrackedHosts)
        MakeRoom(now);
    Bucket bucket;
    bucket.host = host;
    bucket.tokens = static_cast<double>(m_Limits.burst);
    bucket.updated = now;
    m_Hosts.push_back(bucket);
    // The reference points into m_Hosts, which a later FindOrAdd may grow or erase from, so it
    // must not be kept across calls.
    return m_Hosts.back();
}

void JoinLimiter::Refill(Bucket& bucket, double now) const
{
    // Clamping keeps a clock reading earlier than updated from draining tokens, and the max below
    // keeps updated from moving backwards.
    const double elapsed = std::max(now - bucket.updated, 0.0);
    bucket.tokens = std::min(bucket.tokens + elapsed * m_Limits.joinsPerSecond, static_cast<double>(m_Limits.burst));
    bucket.updated = std::max(now, bucket.updated);
}

void JoinLimiter::MakeRoom(double now)
{
    // A host whose bucket is full again behaves as one never seen, except
    // that its next refusal is logged at once.
    std::erase_if(m_Hosts, [&](const Bucket& bucket) {
        const double elapsed = std::max(now - bucket.updated, 0.0);
        return bucket.tokens + elapsed * m_Limits.joinsPerSecond >= static_cast<double>(m_Limits.burst);
    });
    if (m_Hosts.size() < kMaxTrackedHosts)
        return;
    // Once no bucket is full, the host whose bucket was refilled longest ago is removed.
    const auto quietest = std::min_element(m_Hosts.begin(), m_Hosts.end(),
                                           [](const Bucket& a, const Bucket& b) { return a.updated < b.updated; });
    m_Hosts.erase(quietest);
}

} // namespace Velto
