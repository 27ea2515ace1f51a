/*
 * Tracks network views in three lists of raw pointers: every activated view, and the registered
 * ones split by whether state synchronisation is on. Register places a view by its current mode
 * after clearing it from both registered lists, and scene IDs are checked against registered views
 * but allocated from all activated ones.
 */
#include "Runtime/Network/NetworkViewRegistry.h"

#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

void RemoveView(std::vector<NetworkView*>& views, const NetworkView& view)
{
    // Removes every occurrence of the pointer, and nothing when it is absent.
    views.erase(std::remove(views.begin(), views.end(), &view), views.end());
}

} // namespace

void NetworkViewRegistry::AddToAllViews(NetworkView& view)
{
    if (std::find(m_AllViews.begin(), m_AllViews.end(), &view) == m_AllViews.end())
        m_AllViews.push_back(&view);
}

void NetworkViewRegistry::Register(NetworkView& view)
{
    // Clearing first keeps a view in at most one registered list, so calling again after a mode
    // change moves it.
    Unregister(view);
    if (view.GetStateSynchronization() != NetworkView::kStateSyncOff)
        m_SyncViews.push_back(&view);
    else
        m_OtherViews.push_back(&view);
}

void NetworkViewRegistry::Unregister(NetworkView& view)
{
    // Bumped on each call, whether the view was listed or not, and so on every Register too.
    ++m_SyncViewsEdits;
    RemoveView(m_SyncViews, view);
    RemoveView(m_OtherViews, view);
}

void NetworkViewRegistry::Forget(NetworkView& view)
{
    Unregister(view);
    RemoveView(m_AllViews, view);
}

NetworkView* NetworkViewRegistry::Find(const NetworkViewID& viewID) const
{
    if (viewID.IsUnassigned())
        return nullptr;
    // The synchronised list is searched first; the first view with the ID wins.
    for (const std::vector<NetworkView*>* list : {&m_SyncViews, &m_OtherViews}) {
        for (NetworkView* view : *list) {
            if (view->GetViewID() == viewID)
                return view;
        }
    }
    return nullptr;
}

NetworkViewID NetworkViewRegistry::AllocateSceneViewID() const
{
    // With no scene view the result is 1; the level prefix stays 0.
    uint32_t largest = 0;
    for (const NetworkView* view : m_AllViews) {
        if (view->GetViewID().IsScene())
            largest = std::max(largest, view->GetViewID().m_ID);
    }
    NetworkViewID result;
    result.m_ID = largest + 1;
    result.m_Type = NetworkViewID::kTypeScene;
    return result;
}

NetworkViewID NetworkViewRegistry::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& viewID) const
{
    bool valid = viewID.IsScene() && viewID.m_ID != 0;
    for (const std::vector<NetworkView*>* list : {&m_SyncViews, &m_OtherViews}) {
        for (const NetworkView* other : *list)
            valid = valid && (other == &view || !(other->GetViewID() == viewID));
    }
    if (valid)
        return viewID;
    VELTO_LOG("Fixing invalid scene view ID %s", viewID.ToString().c_str());
    return AllocateSceneViewID();
}

bool NetworkViewRegistry::IsSynchronized(const NetworkView& view) const
{
    return std::find(m_SyncViews.begin(), m_SyncViews.end(), &view) != m_SyncViews.end();
}

} // namespace Velto
