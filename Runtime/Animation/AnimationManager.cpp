/*
 * Steps registered Animation components once per player-loop call, from the fixed-step or frame
 * list as the time manager says.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(AnimationManager, ClassKind::Concrete)

AnimationManager::~AnimationManager()
{
    m_Animations.ClearList();
    m_FixedAnimations.ClearList();
}

void AnimationManager::AddAnimation(Animation& animation, bool fixedStep)
{
    ListNode<Animation>& node = animation.GetManagerNode();
    // Unlinking first moves an Animation already in either list rather than linking its node
    // twice.
    node.Unlink();
    (fixedStep ? m_FixedAnimations : m_Animations).PushBack(node);
}

void AnimationManager::Update()
{
    const TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    const double now = time->GetCurTime();
    List<Animation>& list = time->IsUsingFixedTimeStep() ? m_FixedAnimations : m_Animations;
    List<Animation> pass;
    // Each node returns to the live list before its step, so one unlinked during the pass is never
    // reached and one added is stepped in the next pass.
    pass.SwapLists(list);
    while (ListNode<Animation>* node = pass.First()) {
        node->Unlink();
        list.PushBack(*node);
        node->GetOwner()->UpdateAnimation(now);
    }
}

AnimationManager* GetAnimationManager()
{
    return DynamicObjectCast<AnimationManager>(GetManagerByIndex(kAnimationManagerSlot));
}

} // namespace Velto
