#include "Runtime/Network/BadMessageLimiter.h"

#include <algorithm>

namespace Velto {

BadMessageLimiter::Verdict BadMessageLimiter::Refuse(const SystemAddress& peer, double now)
{
    auto found = std::find_if(m_Peers.begin(), m_Peers.end(),
                              [&](const PeerPeriod& period) { return period.peer == peer; });
    if (found != m_Peers.end() && now - found->start >= m_Limits.periodSeconds) {
        EndPeriod(*found, now);
        m_Peers.erase(found);
        found = m_Peers.end();
    }
    if (found == m_Peers.end()) {
        m_Peers.push_back(PeerPeriod {peer, now});
        found = m_Peers.end() - 1;
    }
    PeerPeriod& period = *found;
    ++period.refusals;
    if (period.refusals > m_Limits.budgetPerPeriod && !period.connectionEnded) {
        period.connectionEnded = true;
        ++period.disconnections;
        return period.disconnections == 1 ? Verdict::Disconnect : Verdict::DisconnectQuietly;
    }
    if (period.refusals <= m_Limits.loggedPerPeriod)
        return Verdict::Log;
    ++period.unlogged;
    return Verdict::Count;
}

void BadMessageLimiter::Connected(const SystemAddress& peer)
{
    if (PeerPeriod* period = Find(peer)) {
        period->connectionEnded = false;
        period->disconnected = false;
    }
}

void BadMessageLimiter::Disconnected(const SystemAddress& peer)
{
    if (PeerPeriod* period = Find(peer))
        period->disconnected = true;
}

bool BadMessageLimiter::IsDisconnected(const SystemAddress& peer) const
{
    return std::any_of(m_Peers.begin(), m_Peers.end(),
                       [&](const PeerPeriod& period) { return period.peer == peer && period.disconnected; });
}

BadMessageLimiter::PeerPeriod* BadMessageLimiter::Find(const SystemAddress& peer)
{
    const auto found = std::find_if(m_Peers.begin(), m_Peers.end(),
                                    [&](const PeerPeriod& period) { return period.peer == peer; });
    return found != m_Peers.end() ? &*found : nullptr;
}

std::vector<BadMessageLimiter::Summary> BadMessageLimiter::TakeEndedPeriods(double now)
{
    for (auto it = m_Peers.begin(); it != m_Peers.end();) {
        if (now - it->start < m_Limits.periodSeconds) {
            ++it;
            continue;
        }
        EndPeriod(*it, now);
        it = m_Peers.erase(it);
    }
    return TakeSummaries();
}

std::vector<BadMessageLimiter::Summary> BadMessageLimiter::EndAllPeriods(double now)
{
    for (const PeerPeriod& period : m_Peers)
        EndPeriod(period, now);
    m_Peers.clear();
    return TakeSummaries();
}

void BadMessageLimiter::EndPeriod(const PeerPeriod& period, double now)
{
    if (period.unlogged == 0 && period.disconnections <= 1)
        return;
    const double end = std::min(now, period.start + m_Limits.periodSeconds);
    m_Ended.push_back(Summary {period.peer, period.unlogged, period.refusals, period.disconnections,
                               std::max(end - period.start, 0.0)});
}

std::vector<BadMessageLimiter::Summary> BadMessageLimiter::TakeSummaries()
{
    std::vector<Summary> taken;
    taken.swap(m_Ended);
    return taken;
}

} // namespace Velto
