/*
 * Implements per-host refusal accounting. Refuse finds or starts the sending host's period, counts
 * the refusal and picks a verdict, while Connected, Disconnected and IsDisconnected maintain the
 * per-port list of connections that the period ended. A period stays in m_Hosts until it expires:
 * at the host's next refusal, in TakeEndedPeriods, or all at once in EndAllPeriods. EndPeriod then
 * queues a summary in m_Ended only when something went unreported, and TakeSummaries releases
 * those that m_Lines allows.
 */
#include "Runtime/Network/BadMessageLimiter.h"

#include <algorithm>

namespace Velto {

BadMessageLimiter::Verdict BadMessageLimiter::Refuse(const SystemAddress& peer, double now)
{
    auto found = std::find_if(m_Hosts.begin(), m_Hosts.end(),
                              [&](const HostPeriod& period) { return period.host == peer.host; });
    // An expired period is closed and dropped before counting, so this refusal starts a fresh one
    // at zero; e.g. with a 10 s period, one started at 3.0 ends at a refusal at 13.0.
    if (found != m_Hosts.end() && now - found->start >= m_Limits.periodSeconds) {
        EndPeriod(*found, now);
        m_Hosts.erase(found);
        found = m_Hosts.end();
    }
    if (found == m_Hosts.end()) {
        m_Hosts.push_back(HostPeriod {peer.host, now, 0, 0, 0, false, {}});
        found = m_Hosts.end() - 1;
    }
    HostPeriod& period = *found;
    ++period.refusals;
    // Disconnect comes once per port per period: a port already in ended falls through to the
    // count path, while a new port of the same host is disconnected at its next refusal. With the
    // defaults, refusal 101 is the first to disconnect.
    if (period.refusals > m_Limits.budgetPerPeriod && FindEnded(period, peer.port) == nullptr) {
        // At the limit, the oldest remembered port is forgotten to make room.
        if (period.ended.size() >= kMaxRememberedConnections)
            period.ended.erase(period.ended.begin());
        period.ended.push_back(EndedConnection {peer.port, false});
        ++period.disconnections;
        // Only the period's first disconnection can get its own line, and only if the shared line
        // budget allows it; any other disconnection leaves EndPeriod owing a summary.
        if (period.disconnections > 1 || !m_Lines.Allow(now))
            return Verdict::DisconnectQuietly;
        period.announced = true;
        return Verdict::Disconnect;
    }
    // A refusal that is within loggedPerPeriod but denied a line is counted in unlogged, for the
    // summary.
    if (period.refusals <= m_Limits.loggedPerPeriod && m_Lines.Allow(now))
        return Verdict::Log;
    ++period.unlogged;
    return Verdict::Count;
}

void BadMessageLimiter::Connected(const SystemAddress& peer)
{
    if (HostPeriod* period = Find(peer.host)) {
        // A new connection from a remembered port forgets that port, so a later refusal can
        // disconnect it again.
        std::erase_if(period->ended,
                      [&](const EndedConnection& connection) { return connection.port == peer.port; });
    }
}

void BadMessageLimiter::Disconnected(const SystemAddress& peer)
{
    if (HostPeriod* period = Find(peer.host)) {
        if (EndedConnection* connection = FindEnded(*period, peer.port))
            connection->disconnected = true;
    }
}

bool BadMessageLimiter::IsDisconnected(const SystemAddress& peer) const
{
    const HostPeriod* period = Find(peer.host);
    if (period == nullptr)
        return false;
    return std::any_of(period->ended.begin(), period->ended.end(), [&](const EndedConnection& connection) {
        return connection.port == peer.port && connection.disconnected;
    });
}

BadMessageLimiter::HostPeriod* BadMessageLimiter::Find(uint32_t host)
{
    const auto found =
        std::find_if(m_Hosts.begin(), m_Hosts.end(), [&](const HostPeriod& period) { return period.host == host; });
    return found != m_Hosts.end() ? &*found : nullptr;
}

const BadMessageLimiter::HostPeriod* BadMessageLimiter::Find(uint32_t host) const
{
    return const_cast<BadMessageLimiter*>(this)->Find(host);
}

BadMessageLimiter::EndedConnection* BadMessageLimiter::FindEnded(HostPeriod& period, uint16_t port)
{
    const auto found = std::find_if(period.ended.begin(), period.ended.end(),
                                    [&](const EndedConnection& connection) { return connection.port == port; });
    return found != period.ended.end() ? &*found : nullptr;
}

std::vector<BadMessageLimiter::Summary> BadMessageLimiter::TakeEndedPeriods(double now)
{
    for (auto it = m_Hosts.begin(); it != m_Hosts.end();) {
        if (now - it->start < m_Limits.periodSeconds) {
            ++it;
            continue;
        }
        EndPeriod(*it, now);
        it = m_Hosts.erase(it);
    }
    return TakeSummaries(now);
}

std::vector<BadMessageLimiter::Summary> BadMessageLimiter::EndAllPeriods(double now)
{
    for (const HostPeriod& period : m_Hosts)
        EndPeriod(period, now);
    m_Hosts.clear();
    return TakeSummaries(now);
}

void BadMessageLimiter::EndPeriod(const HostPeriod& period, double now)
{
    // No summary is needed when every refusal was logged and the only disconnection was the
    // announced one; e.g. unlogged 0 and one disconnection gives none if announced, and one if
    // not.
    if (period.unlogged == 0 && period.disconnections <= (period.announced ? 1 : 0))
        return;
    // The end is capped at start plus periodSeconds; e.g. start 3, period 10 and now 20 report 10
    // seconds.
    const double end = std::min(now, period.start + m_Limits.periodSeconds);
    m_Ended.push_back(Summary {period.host, period.unlogged, period.refusals, period.disconnections, period.announced,
                               std::max(end - period.start, 0.0)});
}

std::vector<BadMessageLimiter::Summary> BadMessageLimiter::TakeSummaries(double now)
{
    std::vector<Summary> taken;
    for (const Summary& summary : m_Ended) {
        // A summary denied a line is dropped, because m_Ended is cleared whole afterwards.
        if (m_Lines.Allow(now))
            taken.push_back(summary);
    }
    m_Ended.clear();
    return taken;
}

} // namespace Velto
