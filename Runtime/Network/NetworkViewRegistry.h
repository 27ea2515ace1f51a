#pragma once
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <vector>

namespace Velto {

class NetworkView;

// The network views the manager knows: every activated view, and of those
// the registered (enabled) ones, split into the views that synchronise their
// state and the others. Holds raw pointers: a view leaves the lists before it
// is destroyed (Forget). Main thread only.
class NetworkViewRegistry {
public:
    void AddToAllViews(NetworkView& view);
    // Enters the view in the list its state synchronisation calls for.
    void Register(NetworkView& view);
    void Unregister(NetworkView& view);
    // Leaves every list.
    void Forget(NetworkView& view);

    // The registered view with the ID; never one for the unassigned ID.
    NetworkView* Find(const NetworkViewID& viewID) const;
    // One past the largest scene view ID of the activated views.
    NetworkViewID AllocateSceneViewID() const;
    // The ID when it is a scene ID no other registered view holds, else a
    // newly allocated one (logged).
    NetworkViewID ValidateSceneViewID(const NetworkView& view, const NetworkViewID& viewID) const;

    const std::vector<NetworkView*>& GetSynchronized() const { return m_SyncViews; }
    const std::vector<NetworkView*>& GetAll() const { return m_AllViews; }
    // Counts the views leaving or joining the synchronised list, so that a
    // walk over a copy of it can tell whether the copy is still the list.
    uint64_t GetSynchronizedEdits() const { return m_SyncViewsEdits; }
    bool IsSynchronized(const NetworkView& view) const;

private:
    std::vector<NetworkView*> m_SyncViews;    // registered, state synchronisation on
    std::vector<NetworkView*> m_OtherViews;   // registered, state synchronisation off
    std::vector<NetworkView*> m_AllViews;     // activated
    uint64_t m_SyncViewsEdits = 0;
};

} // namespace Velto
