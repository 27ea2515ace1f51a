/*
 * A test fixture for physics scenes. SetUp installs its own time and physics managers in their
 * manager slots, and TearDown puts the previous ones back. Tests build objects through MakeObject
 * and Add, and advance the scene with Step. Step runs each fixed step in player-loop order: fixed
 * behaviours, then the physics step. TearDown destroys every object the test recorded before it
 * restores the managers.
 */
#pragma once
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace Velto::Testing {

// A time manager and a physics manager in their slots, game objects made for
// the test (destroyed before the managers go), and fixed steps run as the
// player loop runs them: fixed behaviours, then the physics step.
class PhysicsSceneTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Without a physics SDK nothing below can work, so the fatal assertion ends SetUp and the
        // test body is skipped.
        ASSERT_NE(GetPhysicsSDK(), nullptr);
        // The slots' previous managers are kept so TearDown can reinstall them.
        m_SavedTime = GetManagerByIndex(kTimeManagerSlot);
        m_SavedPhysics = GetManagerByIndex(kPhysicsManagerSlot);
        SetManagerByIndex(kTimeManagerSlot, m_Time.Get());
        SetManagerByIndex(kPhysicsManagerSlot, m_Manager.Get());
        // The manager is activated only after both slots hold the test's managers.
        m_Manager->ActivateAfterLoad(kActivateDefault);
    }

    void TearDown() override
    {
        // Objects are walked newest first, so children made under earlier parents go before those
        // parents.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) {
            // Objects are looked up by ID because a test may already have destroyed one; a failed
            // lookup is skipped.
            if (GameObject* const gameObject = DynamicObjectCast<GameObject>(LookupObjectByInstanceID(*it)))
                DestroyObjectImmediately(gameObject);
        }
        // The slots are restored only after the objects are gone, so their destruction still sees
        // the test's managers.
        SetManagerByIndex(kTimeManagerSlot, m_SavedTime);
        SetManagerByIndex(kPhysicsManagerSlot, m_SavedPhysics);
    }

    // An active game object with a Transform at the pose, destroyed after the test.
    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f::zero,
                           const Vector3f& scale = Vector3f::one, Transform* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, {"Transform"});
        Transform& transform = *gameObject.QueryComponent<Transform>();
        // The object is reparented before its pose is set, so the position stays a world position
        // under the parent; the scale is local.
        if (parent != nullptr)
            transform.ReparentTransform(parent, false);
        transform.SetWorldPosition(position);
        transform.SetLocalScale(scale);
        m_Objects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    template<class T>
    T& Add(GameObject& gameObject)
    {
        // The check does not stop the test; the static_cast relies on AddComponent returning an
        // object of T's class for T::kClassID.
        Component* const component = AddComponent(gameObject, T::kClassID);
        EXPECT_NE(component, nullptr);
        return *static_cast<T*>(component);
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            GetFixedBehaviourManager().UpdateAll();
            m_Manager->FixedStep();
        }
    }

    static Vector3f PositionOf(GameObject& gameObject)
    {
        return gameObject.QueryComponent<Transform>()->ComputeWorldPosition();
    }

    // Declared first, so it is constructed before the managers below and destroyed after them.
    ObjectModelReady m_Ready;
    ScopedObject<TimeManager> m_Time = ScopedObject<TimeManager>::Create();
    ScopedObject<PhysicsManager> m_Manager = ScopedObject<PhysicsManager>::Create();
    GameManager* m_SavedTime = nullptr;
    GameManager* m_SavedPhysics = nullptr;
    // Instance IDs rather than pointers let TearDown tell which objects still exist.
    std::vector<InstanceID> m_Objects;
};

} // namespace Velto::Testing
