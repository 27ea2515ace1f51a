/*
 * Registers the three abstract manager bases, whose factories produce nothing, and clears the
 * manager table when a manager is destroyed.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(GameManager, ClassKind::Abstract)
VELTO_IMPLEMENT_OBJECT_CLASS(GlobalGameManager, ClassKind::Abstract)
VELTO_IMPLEMENT_OBJECT_CLASS(LevelGameManager, ClassKind::Abstract)

GameManager::GameManager(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

GameManager::~GameManager()
{
    const GameManagerTable& table = GetManagerTable();
    // Every slot is checked, so a manager stored in several slots leaves none of them pointing at
    // it.
    for (int slot = 0; slot < kManagerCount; ++slot) {
        if (table.managers[slot] == this)
            SetManagerByIndex(slot, nullptr);
    }
}

GlobalGameManager::GlobalGameManager(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

LevelGameManager::LevelGameManager(AllocatorLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

} // namespace Velto
