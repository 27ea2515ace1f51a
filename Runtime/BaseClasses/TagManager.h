#pragma once
#include "Runtime/BaseClasses/GameManager.h"

namespace Velto {

// The global manager that carries the project's user tags and user layers in
// the global-manager file. It keeps no state: its field list reads and
// writes the process-wide tag and layer tables (Tags.h). Reading restores the
// built-in tags and layers first, whatever the file says about them.
class TagManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    VELTO_DECLARE_TRANSFER()
public:
    TagManager(AllocatorLabel label, ObjectCreationMode mode);

protected:
    ~TagManager() override = default;
};

// The manager of slot 2, or null.
TagManager* GetTagManager();

} // namespace Velto
