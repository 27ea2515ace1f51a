#pragma once
#include "Runtime/BaseClasses/BehaviourTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Velto {

class Behaviour;
class BaseBehaviourManager;
struct BehaviourSlotGroup;

// Every shortcut taken before this call is asked for again before its next
// use. Called when a script behaviour's managed twin is unbound or replaced,
// a game object is deactivated or read, a component moves off its game
// object, or a script's method table is rebuilt. Any thread (the loading
// thread may unbind twins); the count is atomic.
void InvalidateBehaviourDirectCalls();

// A behaviour's registration with one update manager: which group holds its
// slot and where. A node in no manager has no group. Unregisters itself when
// it goes away, so an owner may be destroyed while registered.
class BehaviourListNode {
public:
    explicit BehaviourListNode(Behaviour* owner) : m_Owner(owner) {}
    ~BehaviourListNode() { Unlink(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    Behaviour* GetOwner() const { return m_Owner; }
    bool IsInList() const { return m_Group != nullptr; }
    // Leaves the manager; nothing when not registered.
    void Unlink();

private:
    friend class BaseBehaviourManager;

    Behaviour* m_Owner;
    BehaviourSlotGroup* m_Group = nullptr;
    uint32_t m_Index = 0;   // in the group's pending or active slots
    bool m_Pending = false;
};

// One registered behaviour in a manager's dense array, with the shortcut it
// offered and the invalidation count it was offered at. A removed
// behaviour's slot has no node until the array is compacted.
struct BehaviourSlot {
    BehaviourListNode* node = nullptr;
    BehaviourDirectCall call;
    uint32_t epoch = 0;
};

// The behaviours of one execution order: the active slots, walked by
// UpdateAll in registration order, and the pending ones, registered since the
// last walk began.
struct BehaviourSlotGroup {
    std::vector<BehaviourSlot> active;
    std::vector<BehaviourSlot> pending;
    uint32_t removedActive = 0;
    uint32_t removedPending = 0;
};

// One per-frame update list: the behaviours registered with it, grouped by
// execution order. Each order has an active array, walked by UpdateAll, and
// a pending array where new registrations wait until the next UpdateAll, so a
// behaviour registered during a walk is first called in the next one.
// Registration and removal are safe at any time, also during a walk: a
// removed behaviour's slot is emptied and skipped, and the arrays are
// compacted only when the next outermost walk begins. Main thread only.
//
// The walk touches each behaviour only when the slot holds no valid
// shortcut: it calls the behaviour's virtual operation and then asks the
// behaviour for a shortcut for later walks.
class BaseBehaviourManager {
public:
    explicit BaseBehaviourManager(BehaviourPhase phase) : m_Phase(phase) {}
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Moves every pending array to the end of its active array, then calls the
    // manager's operation on every active behaviour, ascending execution
    // order first, then in registration order.
    virtual void UpdateAll() = 0;

    // Appends the node to the pending array of its execution order (removing
    // it from any manager first).
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);

    // Behaviours registered now, active and pending.
    size_t GetBehaviourCount() const;

protected:
    template<void (Behaviour::*Operation)()>
    void UpdateAllWith();

private:
    void PrepareWalk(BehaviourSlotGroup& group);
    void RefreshDirectCall(BehaviourSlot& slot) const;

    std::map<int32_t, BehaviourSlotGroup> m_Groups;
    BehaviourPhase m_Phase;
    int m_WalkDepth = 0;
};

// Calls Behaviour::Update (the Update phase of the player loop).
class BehaviourManager final : public BaseBehaviourManager {
public:
    BehaviourManager() : BaseBehaviourManager(BehaviourPhase::kUpdate) {}
    void UpdateAll() override;
};

// Calls Behaviour::FixedUpdate (once per fixed step).
class FixedBehaviourManager final : public BaseBehaviourManager {
public:
    FixedBehaviourManager() : BaseBehaviourManager(BehaviourPhase::kFixedUpdate) {}
    void UpdateAll() override;
};

// Calls Behaviour::LateUpdate (after the Update phase).
class LateBehaviourManager final : public BaseBehaviourManager {
public:
    LateBehaviourManager() : BaseBehaviourManager(BehaviourPhase::kLateUpdate) {}
    void UpdateAll() override;
};

// Calls Behaviour::Update once per pass after the native-plugin messages,
// before rendering. No engine class registers with it.
class UpdateManager final : public BaseBehaviourManager {
public:
    UpdateManager() : BaseBehaviourManager(BehaviourPhase::kUpdate) {}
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

void AddToBehaviourList(BaseBehaviourManager& manager, BehaviourListNode& node, int32_t executionOrder);
inline void RemoveFromBehaviourList(BehaviourListNode& node)
{
    node.Unlink();
}

} // namespace Velto
