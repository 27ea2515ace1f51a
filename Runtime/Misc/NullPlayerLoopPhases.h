#pragma once
#include "Runtime/Misc/PlayerLoopPhases.h"

namespace Velto {

// The phases of a pass without the player: nothing runs between the script
// phases. Tests derive from it to mark or step what they need.
class NullPlayerLoopPhases : public PlayerLoopPhases {
public:
    void IntegrateLoadedOperations() override {}
    void AfterStartOfFrameCalls() override {}
    void BeforeFixedSteps() override {}
    void FixedStepBeforeScripts() override {}
    void FixedStepAfterScripts() override {}
    void AfterFixedSteps() override {}
    void BeforeUpdate() override {}
    void AfterUpdate() override {}
    void BeforeEndOfFrame() override {}
};

} // namespace Velto
