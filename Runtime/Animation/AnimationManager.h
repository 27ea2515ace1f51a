#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LinkedList.h"

namespace Velto {

class Animation;

// Keeps the Animation components that are stepped and steps them from the
// player loop: the fixed-step list inside a fixed step (animations that
// animate physics), else the frame list.
class AnimationManager : public GlobalGameManager {
    VELTO_DECLARE_OBJECT_CLASS(AnimationManager, GlobalGameManager)
public:
    using Super::Super;

    // One pass over one list. An Animation that leaves a list during the pass
    // is skipped; one that joins is first stepped in the next pass.
    virtual void Update();

    void AddAnimation(Animation& animation, bool fixedStep);
    size_t CountFrameAnimations() const { return m_Animations.CountList(); }
    size_t CountFixedAnimations() const { return m_FixedAnimations.CountList(); }

protected:
    ~AnimationManager() override;

private:
    List<Animation> m_Animations;
    List<Animation> m_FixedAnimations;
};

// The manager of slot 8, or null.
AnimationManager* GetAnimationManager();

} // namespace Velto
