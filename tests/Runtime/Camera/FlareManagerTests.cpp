// Flares: entries and cameras, the fade towards visible and hidden with the
// occlusion ray through the physics scene, the layer rules, the texture
// layouts, fog, the camera-space quads, and that nothing is drawn without
// the built-in flare shader.
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Input/TimeManager.h"
#include "CameraSpaceDrawTestSupport.h"
#include "Support/ManualClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace Velto {
namespace {

using testing::ElementsAre;

class FlareManagerTest : public Testing::CameraSpaceDrawTest {
protected:
    void SetUp() override
    {
        CameraSpaceDrawTest::SetUp();
        SetManagerByIndex(kTimeManagerSlot, m_Time.Get());
        // Frames of 0.1 s: a fade-in step of 0.3, a fade-out step of 0.15.
        m_Clock.stepPerReading = 0.0;
        // Three frames are advanced before the delta time is required to be exactly 0.1 s, so no
        // test starts on a first-frame delta.
        for (int i = 0; i < 3; ++i)
            NextFrame();
        ASSERT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.1f);
        m_Flare = Flare::Create();
        ASSERT_NE(m_Flare, nullptr);
        // The flare layer goes on the camera's own game object and is kept in m_Layer so tests can
        // disable it or toggle it to reset brightness.
        m_Camera->GetGameObjectPtr()->AddComponentInternal(m_Layer = CreateFlareLayer());
        GameObject& lamp = NewObject("lamp", Vector3f(0, 0, 10), {"Light"});
        m_Light = lamp.QueryComponent<Light>();
        // Giving the light the flare is what makes it hold a flare handle; the tests read
        // brightness through that handle.
        m_Light->SetFlare(m_Flare);
    }
    void TearDown() override
    {
        // The base fixture is torn down first; then the flare and the shared flare material are
        // freed, and both manager slots are emptied so no later test sees this test's time or
        // physics manager.
        CameraSpaceDrawTest::TearDown();
        DeleteObjectInstance(m_Flare);
        FlareManager::CleanupFlareMaterial();
        SetManagerByIndex(kTimeManagerSlot, nullptr);
        SetManagerByIndex(kPhysicsManagerSlot, nullptr);
    }

    FlareLayer* CreateFlareLayer()
    {
        return static_cast<FlareLayer*>(CreateObjectOfClass(ClassIDs::FlareLayer));
    }

    void NextFrame()
    {
        // Advances the clock before UpdateFrameTime, so the time manager measures a 0.1 s delta
        // for the new frame.
        m_Clock.now += 0.1;
        m_Time->UpdateFrameTime();
    }

    // One camera frame: fade and draw.
    float RenderFrame()
    {
        NextFrame();
        // Clearing the device log first means Chunks() and LastVertices() afterwards hold only
        // this frame's flare draws.
        m_Device->GetLog().clear();
        GetFlareManager().RenderFlares();
        // Brightness is read per camera and per flare handle after the fade and draw of this
        // frame.
        return GetFlareManager().GetBrightness(*m_Camera, m_Light->GetFlareHandle());
    }

    // Turning the layer off and on again resets the flare's brightness on this camera to 0, as the
    // view test relies on.
    void EnableLayer()
    {
        m_Layer->SetEnabled(false);
        m_Layer->SetEnabled(true);
    }

    Testing::ManualClock m_Clock;
    Testing::ScopedObject<TimeManager> m_Time = Testing::ScopedObject<TimeManager>::Create();
    Flare* m_Flare = nullptr;
    FlareLayer* m_Layer = nullptr;
    Light* m_Light = nullptr;
};

// With a 0.1 s frame, brightness rises 0.3 per visible frame and falls 0.15 per hidden frame,
// clamped to 0..1: 0.3, 0.6, 0.9, then 0.9 + 0.3 clamps to 1.0.
TEST_F(FlareManagerTest, AFlareFadesInAndOutBehindABoxCollider)
{
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    Testing::ScopedObject<PhysicsManager> physics = Testing::ScopedObject<PhysicsManager>::Create();
    SetManagerByIndex(kPhysicsManagerSlot, physics.Get());
    physics->ActivateAfterLoad(kActivateDefault);
    EnableLayer();
    ASSERT_NE(m_Light->GetFlareHandle(), -1);

    EXPECT_NEAR(RenderFrame(), 0.3f, 1e-5f);
    // One flare element is one quad: four vertices, no indices, two triangles.
    EXPECT_THAT(Chunks(), ElementsAre("DrawChunk(mask=13, vertices=4, indices=0, primitive=2, triangles=2)"));
    EXPECT_NEAR(RenderFrame(), 0.6f, 1e-5f);
    EXPECT_NEAR(RenderFrame(), 0.9f, 1e-5f);
    EXPECT_NEAR(RenderFrame(), 1.0f, 1e-5f);

    GameObject& wall = NewObject("wall", Vector3f(0, 0, 5), {"BoxCollider"});
    // FixedStep is needed for the new box collider to take part in the occlusion ray cast from the
    // camera to the light at z = 10.
    physics->FixedStep();
    EXPECT_NEAR(RenderFrame(), 0.85f, 1e-5f) << "hidden: half the fade-in rate";
    EXPECT_NEAR(RenderFrame(), 0.7f, 1e-5f);

    DestroyObjectImmediately(&wall);
    // The wall is already destroyed, so it is dropped from the fixture's object list to keep
    // teardown from destroying it again.
    m_GameObjects.pop_back();
    physics->FixedStep();
    // 0.7 + 0.3 reaches 1.0 in one frame once the wall is gone.
    EXPECT_NEAR(RenderFrame(), 1.0f, 1e-5f) << "visible again";
    // The slot is cleared before the scoped physics manager is destroyed at the end of the test.
    SetManagerByIndex(kPhysicsManagerSlot, nullptr);
}

// With the physics slot empty no occlusion ray is cast, so the first frame fades in to 0.3 and
// draws one chunk.
TEST_F(FlareManagerTest, WithoutAPhysicsManagerEveryFlareIsVisible)
{
    EnableLayer();
    EXPECT_NEAR(RenderFrame(), 0.3f, 1e-5f);
    EXPECT_EQ(Chunks().size(), 1u);
}

TEST_F(FlareManagerTest, SourcesOutsideTheViewAreHidden)
{
    struct Case {
        const char* name;
        Vector3f position;
    };
    const Case cases[] = {
        {"beyond the far plane", Vector3f(0, 0, 5000)},
        {"left of the viewport", Vector3f(-100, 0, 10)},
        {"above the viewport", Vector3f(0, 100, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case moves the light, then resets brightness, so a hidden source must stay at 0 and
        // draw nothing.
        m_Light->GetGameObjectPtr()->GetTransformPtr()->SetLocalPosition(c.position);
        EnableLayer();   // brightness back to 0
        EXPECT_EQ(RenderFrame(), 0.0f);
        EXPECT_TRUE(Chunks().empty());
    }
}

TEST_F(FlareManagerTest, ASourceOnAnIgnoredLayerKeepsItsBrightness)
{
    EnableLayer();
    m_Light->GetGameObjectPtr()->SetLayer(2);
    // The light's layer only reaches the flare manager when the flare is set again; on layer 2
    // brightness stays 0 over two frames.
    m_Light->SetFlare(m_Flare);   // the light sends its new layer
    EXPECT_EQ(RenderFrame(), 0.0f);
    EXPECT_EQ(RenderFrame(), 0.0f);
}

TEST_F(FlareManagerTest, ACameraWithoutAFlareLayerHasNoBrightness)
{
    m_Layer->SetEnabled(false);
    EXPECT_EQ(RenderFrame(), 0.0f);
    EXPECT_TRUE(Chunks().empty());
}

TEST_F(FlareManagerTest, NothingIsDrawnWithoutTheBuiltinShader)
{
    // The flare material is freed before built-in shaders are turned off, so the render cannot
    // reuse a material made earlier.
    FlareManager::CleanupFlareMaterial();
    UseBuiltinShaders(false);
    EnableLayer();
    RenderFrame();
    EXPECT_TRUE(Chunks().empty());
    EXPECT_EQ(FlareManager::GetFlareMaterial(), nullptr);
}

TEST_F(FlareManagerTest, FreedEntriesAreReused)
{
    FlareManager& manager = GetFlareManager();
    // Freed entries are handed out again: after removing a, the next AddFlare returns a's handle
    // rather than a new one.
    const int a = manager.AddFlare();
    const int b = manager.AddFlare();
    manager.RemoveFlare(a);
    EXPECT_EQ(manager.AddFlare(), a);
    manager.RemoveFlare(a);
    manager.RemoveFlare(b);
    m_Light->SetEnabled(false);
    // Disabling the light gives up its flare handle, which then reads -1.
    EXPECT_EQ(m_Light->GetFlareHandle(), -1);
}

TEST_F(FlareManagerTest, QuadsFollowTheElementAndFog)
{
    Testing::ScopedObject<RenderSettings> settings = Testing::ScopedObject<RenderSettings>::Create();
    SetManagerByIndex(kRenderSettingsSlot, settings.Get());
    settings->SetUseFog(true);
    settings->SetFogDensity(0.1f);
    // The flare is set again after fog is switched on so the light is re-registered with the new
    // render settings in place.
    m_Light->SetFlare(m_Flare);
    EnableLayer();
    const float brightness = RenderFrame();   // 0.3, times the flare strength 1
    const std::vector<CameraSpaceVertex> v = LastVertices();
    ASSERT_EQ(v.size(), 4u);
    // Camera space z = -10; fog factor 1 - exp(-1); zoomed half size
    // a = 0.5 x -10 x 0.01 x b.
    const float b = brightness * std::exp(-1.0f);
    // Worked value: b = 0.3 × exp(-1) ≈ 0.1104, so a = -0.05 × b ≈ -0.00552 and the first vertex
    // sits at about (0.00552, 0.00552, -10).
    const float a = 0.5f * -10.0f * 0.01f * b;
    EXPECT_NEAR(v[0].position.x, -a, 1e-5f) << "the first vertex is the upper right corner";
    EXPECT_NEAR(v[0].position.y, -a, 1e-5f);
    EXPECT_NEAR(v[0].position.z, -10.0f, 1e-5f);
    // White light, element colour (1, 1, 1, 0), faded by b.
    EXPECT_EQ(v[0].color, ConvertColorToColor32(ColorRGBAf(b, b, b, 0.0f)));
    SetManagerByIndex(kRenderSettingsSlot, nullptr);
}

TEST(FlareLayoutTests, ImageRectanglesOfTheLayouts)
{
    // The object model must be ready before Flare::Create can make an object.
    Testing::ObjectModelReady ready;
    Flare* const flare = Flare::Create();
    struct Case {
        int layout;
        uint32_t image;
        FlareImageRect rect;
    };
    // Each case pins one image's UV rectangle for a texture layout; layouts 0 and 1 mix cell
    // sizes, layout 3 is a plain grid.
    const Case cases[] = {
        {0, 0, {0.0f, 1.0f, 0.5f, 1.0f}},
        {0, 4, {0.5f, 1.0f, 0.0f, 0.25f}},
        {1, 2, {0.0f, 0.5f, 0.0f, 0.25f}},
        {1, 3, {0.5f, 0.75f, 0.375f, 0.5f}},
        {3, 3, {0.5f, 1.0f, 0.0f, 0.5f}},   // the 2 x 2 grid's lower right cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.image);
        flare->SetTextureLayout(c.layout);
        const FlareImageRect r = flare->GetImageRect(c.image);
        EXPECT_FLOAT_EQ(r.uMin, c.rect.uMin);
        EXPECT_FLOAT_EQ(r.uMax, c.rect.uMax);
        EXPECT_FLOAT_EQ(r.vMin, c.rect.vMin);
        EXPECT_FLOAT_EQ(r.vMax, c.rect.vMax);
    }
    // Flare objects are created directly, yet neither name resolves through ClassNameToID.
    EXPECT_EQ(ClassNameToID("Flare"), -1) << "not in the class registry";
    EXPECT_EQ(ClassNameToID("LensFlare"), -1);
    DeleteObjectInstance(flare);
}

} // namespace
} // namespace Velto
