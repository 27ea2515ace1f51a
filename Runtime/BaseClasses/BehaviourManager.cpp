#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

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

BaseBehaviourManager::~BaseBehaviourManager() = default;

void BaseBehaviourManager::AddBehaviour(ListNode<Behaviour>& node, int32_t executionOrder)
{
    m_Lists[executionOrder].pending.PushBack(node);
}

size_t BaseBehaviourManager::GetBehaviourCount() const
{
    size_t count = 0;
    for (const auto& [order, lists] : m_Lists)
        count += lists.active.CountList() + lists.pending.CountList();
    return count;
}

template<void (Behaviour::*Operation)()>
void BaseBehaviourManager::UpdateAllWith()
{
    for (auto& [order, lists] : m_Lists)
        lists.active.GetHead().InsertListBefore(lists.pending);
    // Entries added during the walk are safe: map iterators stay valid, and a
    // new entry has only pending elements.
    for (auto& [order, lists] : m_Lists) {
        SafeListIterator<Behaviour> iterator(lists.active);
        while (iterator.Next())
            (iterator.Current().GetOwner()->*Operation)();
    }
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

void AddToBehaviourList(BaseBehaviourManager& manager, ListNode<Behaviour>& node, int32_t executionOrder)
{
    manager.AddBehaviour(node, executionOrder);
}

} // namespace Velto
