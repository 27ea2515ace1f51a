#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/ParticleServicesTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace Velto::Testing {

// Particle systems on game objects made for the test; the generators are
// re-seeded before each test and the destruction requests are recorded
// instead of carried out.
class ParticleSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        ReseedParticleRandom();
        DestroyRequests().clear();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        m_GameObjects.clear();
    }

    // An active game object with an ellipsoid emitter (and the other classes named).
    EllipsoidParticleEmitter& NewEmitter(const char* name = "system",
        std::initializer_list<const char*> more = {})
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, {"EllipsoidParticleEmitter"});
        AddComponentsByClassNames(gameObject, more);
        m_GameObjects.push_back(&gameObject);
        return *gameObject.QueryComponent<EllipsoidParticleEmitter>();
    }

    static std::vector<std::string>& DestroyRequests()
    {
        static std::vector<std::string> requests;
        return requests;
    }

    ObjectModelReady m_ObjectModel;
    RecordingParticleSystemServices m_Services{[](GameObject& gameObject, float seconds) {
        DestroyRequests().push_back(std::string(gameObject.GetName()) + "@" + std::to_string(seconds));
    }};
    ScopedParticleSystemServices m_InstalledServices{m_Services};
    std::vector<GameObject*> m_GameObjects;
};

} // namespace Velto::Testing
