#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

#include <atomic>
#include <memory>

namespace Velto {

namespace {

struct BehaviourManagers {
    std::unique_ptr<BehaviourManager> update;
    std::unique_ptr<FixedBehaviourManager> fixed;
    std::unique_ptr<LateBehaviourManager> late;
    std::unique_ptr<UpdateManager> updateManager;
};

BehaviourManagers& Managers()
{
    static BehaviourManagers managers;
    return managers;
}

template<class T>
T& EnsureManager(std::unique_ptr<T>& manager)
{
    if (manager == nullptr)
        manager = std::make_unique<T>();
    return *manager;
}

} // namespace

namespace {

// Counts the invalidations; a slot's shortcut is good while the count it was
// offered at is the current one. Starts above a fresh slot's 0.
// Atomic: objects may lose their managed twins on the loading thread.
std::atomic<uint32_t> g_DirectCallEpoch{1};

} // namespace

void InvalidateBehaviourDirectCalls()
{
    g_DirectCallEpoch.fetch_add(1, std::memory_order_relaxed);
}

// ---- Nodes ----

void BehaviourListNode::Unlink()
{
    BehaviourSlotGroup* const group = m_Group;
    if (group == nullptr)
        return;
    if (m_Pending) {
        group->pending[m_Index].node = nullptr;
        ++group->removedPending;
    } else {
        group->active[m_Index].node = nullptr;
        ++group->removedActive;
    }
    m_Group = nullptr;
}

// ---- Manager ----

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& [order, group] : m_Groups) {
        for (std::vector<BehaviourSlot>* slots : {&group.active, &group.pending}) {
            for (BehaviourSlot& slot : *slots) {
                if (slot.node != nullptr)
                    slot.node->m_Group = nullptr;
            }
        }
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    node.Unlink();
    BehaviourSlotGroup& group = m_Groups[executionOrder];
    node.m_Group = &group;
    node.m_Index = static_cast<uint32_t>(group.pending.size());
    node.m_Pending = true;
    BehaviourSlot slot;
    slot.node = &node;
    group.pending.push_back(slot);
}

size_t BaseBehaviourManager::GetBehaviourCount() const
{
    size_t count = 0;
    for (const auto& [order, group] : m_Groups)
        count += group.active.size() - group.removedActive + group.pending.size() - group.removedPending;
    return count;
}

// Drops the removed slots (only outside a walk: a walk holds indices into
// the active array), then appends the pending ones in order.
void BaseBehaviourManager::PrepareWalk(BehaviourSlotGroup& group)
{
    if (m_WalkDepth == 1 && group.removedActive != 0) {
        uint32_t kept = 0;
        for (const BehaviourSlot& slot : group.active) {
            if (slot.node == nullptr)
                continue;
            slot.node->m_Index = kept;
            group.active[kept++] = slot;
        }
        group.active.resize(kept);
        group.removedActive = 0;
    }
    for (const BehaviourSlot& slot : group.pending) {
        if (slot.node == nullptr)
            continue;
        slot.node->m_Index = static_cast<uint32_t>(group.active.size());
        slot.node->m_Pending = false;
        group.active.push_back(slot);
    }
    group.pending.clear();
    group.removedPending = 0;
}

void BaseBehaviourManager::RefreshDirectCall(BehaviourSlot& slot) const
{
    slot.call = slot.node->GetOwner()->GetDirectCall(m_Phase);
    slot.epoch = g_DirectCallEpoch.load(std::memory_order_relaxed);
}

template<void (Behaviour::*Operation)()>
void BaseBehaviourManager::UpdateAllWith()
{
    ++m_WalkDepth;
    for (auto& [order, group] : m_Groups)
        PrepareWalk(group);
    // Entries added during the walk are safe: map iterators stay valid, a new
    // entry has only pending slots, and the active arrays only grow (by a
    // nested walk) and are read by index.
    for (auto& [order, group] : m_Groups) {
        const size_t count = group.active.size();
        for (size_t i = 0; i < count; ++i) {
            const BehaviourSlot& slot = group.active[i];
            if (slot.node == nullptr)
                continue;
            if (slot.call.invoke != nullptr && slot.epoch == g_DirectCallEpoch.load(std::memory_order_relaxed)) {
                slot.call.invoke(slot.call.target, slot.call.code, slot.call.context);
                continue;
            }
            (slot.node->GetOwner()->*Operation)();
            // The operation may have removed (and freed) the behaviour.
            BehaviourSlot& after = group.active[i];
            if (after.node != nullptr)
                RefreshDirectCall(after);
        }
    }
    --m_WalkDepth;
}

void BehaviourManager::UpdateAll()
{
    UpdateAllWith<&Behaviour::Update>();
}

void FixedBehaviourManager::UpdateAll()
{
    UpdateAllWith<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::UpdateAll()
{
    UpdateAllWith<&Behaviour::LateUpdate>();
}

void UpdateManager::UpdateAll()
{
    UpdateAllWith<&Behaviour::Update>();
}

void CreateBehaviourManagers()
{
    BehaviourManagers& managers = Managers();
    managers.update = std::make_unique<BehaviourManager>();
    managers.fixed = std::make_unique<FixedBehaviourManager>();
    managers.late = std::make_unique<LateBehaviourManager>();
    managers.updateManager = std::make_unique<UpdateManager>();
}

void DestroyBehaviourManagers()
{
    Managers() = BehaviourManagers();
}

BehaviourManager& GetBehaviourManager()
{
    return EnsureManager(Managers().update);
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return EnsureManager(Managers().fixed);
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return EnsureManager(Managers().late);
}

UpdateManager& GetUpdateManager()
{
    return EnsureManager(Managers().updateManager);
}

void AddToBehaviourList(BaseBehaviourManager& manager, BehaviourListNode& node, int32_t executionOrder)
{
    manager.AddBehaviour(node, executionOrder);
}

} // namespace Velto
