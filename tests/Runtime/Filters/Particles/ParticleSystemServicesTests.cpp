// The particle services' slot: the null services answer until start-up
// installs the player's, log once, and the player's queue a particle renderer
// for its scene update.
#include "Runtime/Filters/Particles/ParticleSystemServices.h"

#include "Runtime/Camera/ParticleRenderer.h"
#include "Runtime/Filters/Particles/NullParticleSystemServices.h"
#include "Support/ConsoleCapture.h"
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

// Reuses the particle fixture, which installs recording services for every test.
class ParticleSystemServicesTest : public Testing::ParticleSystemTest {};

TEST_F(ParticleSystemServicesTest, TheNullServicesLogOnceThatNoneAreInstalled)
{
    GameObject& gameObject = NewEmitter("spent").GetGameObject();
    NullParticleSystemServices null;
    EXPECT_STREQ(null.GetName(), "null particle system services");
    Testing::ConsoleCapture capture;
    // Three destroy requests produce a single report, and the null services leave the game object
    // active.
    for (int call = 0; call < 3; ++call)
        null.ScheduleDestroy(gameObject, 0.0f);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no particle system services are installed"), std::string::npos);
    EXPECT_TRUE(gameObject.IsActive());
}

TEST_F(ParticleSystemServicesTest, InstallingNullBringsBackTheNullServices)
{
    // The fixture's recording services are current. Passing nullptr falls back to the null
    // services, and reinstalling the saved reference replaces them again.
    ParticleSystemServices& installed = GetParticleSystemServices();
    EXPECT_STREQ(installed.GetName(), "recording particle system services");
    SetParticleSystemServices(nullptr);
    EXPECT_TRUE(IsNullParticleSystemServicesInstalled());
    EXPECT_STREQ(GetParticleSystemServices().GetName(), "null particle system services");
    SetParticleSystemServices(&installed);
    EXPECT_FALSE(IsNullParticleSystemServicesInstalled());
}

TEST_F(ParticleSystemServicesTest, ThePlayerServicesQueueTheParticleRendererOfAnUpdatedEmitter)
{
    ParticleEmitter& emitter = NewEmitter("system", {"ParticleRenderer"});
    ParticleRenderer* const renderer = emitter.GetGameObject().QueryComponent<ParticleRenderer>();
    ASSERT_NE(renderer, nullptr);
    // Clearing the flag first means only the Update can have queued the renderer.
    renderer->SetQueuedForUpdate(false);
    emitter.Update(1.0f / 30.0f);
    EXPECT_TRUE(renderer->IsQueuedForUpdate());
    // The player services are reachable by their own accessor even while the recording services
    // are installed.
    EXPECT_STREQ(GetPlayerParticleSystemServices().GetName(), "player particle system services");
}

} // namespace
} // namespace Velto
