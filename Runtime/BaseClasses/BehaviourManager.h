#pragma once
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <map>

namespace Velto {

class Behaviour;

// One per-frame update list: the behaviours registered with it, grouped by
// execution order. Each order has an active list, walked by UpdateAll, and a
// pending list where new registrations wait until the next UpdateAll, so a
// behaviour registered during a walk is first called in the next one.
// Registration and removal are safe at any time, also during a walk (the
// walk uses a SafeListIterator). Main thread only.
class BaseBehaviourManager {
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Moves every pending list to the end of its active list, then calls the
    // manager's operation on every active behaviour, ascending execution
    // order first, then in registration order.
    virtual void UpdateAll() = 0;

    // Appends the node to the pending list of its execution order (unlinking
    // it from any list first).
    void AddBehaviour(ListNode<Behaviour>& node, int32_t executionOrder);

    // Behaviours registered now, active and pending.
    size_t GetBehaviourCount() const;

protected:
    template<void (Behaviour::*Operation)()>
    void UpdateAllWith();

private:
    struct Lists {
        List<Behaviour> active;
        List<Behaviour> pending;
    };
    std::map<int32_t, Lists> m_Lists;
};

// Calls Behaviour::Update (the Update phase of the player loop).
class BehaviourManager final : public BaseBehaviourManager {
public:
    void UpdateAll() override;
};

// Calls Behaviour::FixedUpdate (once per fixed step).
class FixedBehaviourManager final : public BaseBehaviourManager {
public:
    void UpdateAll() override;
};

// Calls Behaviour::LateUpdate (after the Update phase).
class LateBehaviourManager final : public BaseBehaviourManager {
public:
    void UpdateAll() override;
};

// Calls Behaviour::Update once per pass after the native-plugin messages,
// before rendering. No engine class registers with it.
class UpdateManager final : public BaseBehaviourManager {
public:
    void UpdateAll() override;
};

// The four managers: created by the Behaviour class's post-init callback (or
// on first use) and deleted by its cleanup callback, which cuts loose the
// behaviours still registered.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
void CreateBehaviourManagers();
void DestroyBehaviourManagers();

void AddToBehaviourList(BaseBehaviourManager& manager, ListNode<Behaviour>& node, int32_t executionOrder);
inline void RemoveFromBehaviourList(ListNode<Behaviour>& node)
{
    node.Unlink();
}

} // namespace Velto
