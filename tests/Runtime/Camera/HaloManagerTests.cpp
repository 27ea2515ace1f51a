// Halos: the halo list and its handles, the fade by distance, the layer
// test, the 3120-halo limit, light halos, and that nothing is drawn without
// the built-in halo shader.
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "CameraSpaceDrawTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace Velto {
namespace {

using testing::ElementsAre;

// Collects the handles in the order GetHalos keeps its entries, so the ElementsAre checks below
// also test that new entries are appended at the end.
std::vector<int> Handles(const HaloManager& manager)
{
    std::vector<int> handles;
    for (const HaloEntry& entry : manager.GetHalos())
        handles.push_back(entry.handle);
    return handles;
}

class HaloManagerTest : public Testing::CameraSpaceDrawTest {
protected:
    // After these steps the render manager holds exactly one renderable, at queue 3000, as the
    // first test checks; the manager sits in its slot before ActivateAfterLoad runs.
    void SetUp() override
    {
        CameraSpaceDrawTest::SetUp();
        SetManagerByIndex(kHaloManagerSlot, m_Halos.Get());
        m_Halos->ActivateAfterLoad(0);
    }
    void TearDown() override
    {
        // The halo material is static and shared by every test, so it is dropped here; without
        // this a material made in one test would carry into the next, and the built-in shader test
        // could not see it missing.
        CameraSpaceDrawTest::TearDown();
        HaloManager::CleanupHaloMaterial();
        SetManagerByIndex(kHaloManagerSlot, nullptr);
    }

    // A halo `distance` units in front of the camera.
    int AddHaloAt(float distance, float size, const ColorRGBA32& color = ColorRGBA32(200, 100, 50, 255), int layerBit = 1)
    {
        // A new halo is placed at (0, 0, distance); the default layer bit 1 lies inside the
        // camera's default culling mask.
        const int handle = m_Halos->AddHalo();
        m_Halos->UpdateHalo(handle, Vector3f(0, 0, distance), color, size, layerBit);
        return handle;
    }

    Testing::ScopedObject<HaloManager> m_Halos = Testing::ScopedObject<HaloManager>::Create();
};

TEST_F(HaloManagerTest, JoinsTheRenderManagerAtQueue3000)
{
    ASSERT_EQ(m_Manager->GetRenderables().size(), 1u);
    EXPECT_EQ(m_Manager->GetRenderables()[0].first, 3000);
}

TEST_F(HaloManagerTest, HandlesGrowAndRemovalKeepsTheOthers)
{
    // Handles start at 1 and grow by one. Removing the unknown handle 99 changes nothing, and the
    // freed handle 1 is not reused while higher handles are still free, so the next handle is 4.
    EXPECT_EQ(m_Halos->AddHalo(), 1);
    EXPECT_EQ(m_Halos->AddHalo(), 2);
    EXPECT_EQ(m_Halos->AddHalo(), 3);
    m_Halos->RemoveHalo(1);
    m_Halos->RemoveHalo(99);
    EXPECT_THAT(Handles(*m_Halos), ElementsAre(2, 3));
    EXPECT_EQ(m_Halos->AddHalo(), 4);
    // The first remaining entry (handle 2) keeps size 1.0, the size a halo has before any update.
    m_Halos->UpdateHalo(42, Vector3f(1, 1, 1), ColorRGBA32(1, 2, 3, 4), 2.0f, 1);   // unknown: nothing
    EXPECT_EQ(m_Halos->GetHalos()[0].size, 1.0f);
}

TEST_F(HaloManagerTest, HandlesWrapToTheLowestFreeOneInsteadOfOverflowing)
{
    const int first = m_Halos->AddHalo();
    const int second = m_Halos->AddHalo();
    m_Halos->RemoveHalo(first);
    // Bring the last handle to the top of the range.
    m_Halos->RemoveHalo(second);
    // Entries are planted directly because reaching the top handle through AddHalo would take 2^31
    // calls. With handles 2 and INT32_MAX present and INT32_MAX the last one, AddHalo returns the
    // lowest free handle: 1, then 3.
    std::vector<HaloEntry>& halos = const_cast<std::vector<HaloEntry>&>(m_Halos->GetHalos());
    halos.push_back(HaloEntry{});
    halos.back().handle = 2;
    halos.push_back(HaloEntry{});
    halos.back().handle = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(m_Halos->AddHalo(), 1);
    EXPECT_EQ(m_Halos->AddHalo(), 3) << "2 is taken";
    EXPECT_THAT(Handles(*m_Halos), ElementsAre(2, std::numeric_limits<int32_t>::max(), 1, 3));
}

TEST_F(HaloManagerTest, ColourFadesBetweenOneAndTwoSizes)
{
    struct Case {
        float distance;
        int drawn;
        ColorRGBA32 color;
    };
    // Size 5: at 7.5 units every channel is scaled by 128 / 256; at 12 full
    // colour; at 4 (closer than one size) not drawn.
    const Case cases[] = {
        {7.5f, 1, ColorRGBA32(100, 50, 25, 127)},
        {12.0f, 1, ColorRGBA32(200, 100, 50, 255)},
        {4.0f, 0, ColorRGBA32(0, 0, 0, 0)},
        {-20.0f, 0, ColorRGBA32(0, 0, 0, 0)},
    };
    // Worked case for size 5 at 7.5 units, which is 1.5 sizes: the fade is (7.5 - 5) / 5 = 0.5, or
    // 128 / 256, so 200, 100, 50 and 255 become 100, 50, 25 and 127. At 12 units (2.4 sizes) the
    // colour stays full; 4 is inside one size and -20 is behind the camera.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const int handle = AddHaloAt(c.distance, 5.0f);
        // The log is cleared so Chunks shows only this render.
        m_Device->GetLog().clear();
        m_Halos->RenderRenderable(3000);
        if (c.drawn == 0) {
            EXPECT_TRUE(Chunks().empty());
        } else {
            // One halo is 21 vertices and 19 triangles with no indices.
            EXPECT_THAT(Chunks(), ElementsAre("DrawChunk(mask=13, vertices=21, indices=0, primitive=1, triangles=19)"));
            const std::vector<CameraSpaceVertex> v = LastVertices();
            ASSERT_EQ(v.size(), 21u);
            EXPECT_EQ(v[0].color, c.color);
            // Camera space: the camera looks down +z, so the halo is at z = -distance.
            EXPECT_NEAR(v[0].position.z, -c.distance + 0.333f * 5.0f, 1e-4f) << "centre pulled to the camera";
            EXPECT_NEAR(v[2].position.x, -5.0f, 1e-4f) << "the size does not change with distance";
            EXPECT_NEAR(v[2].position.z, -c.distance, 1e-4f);
        }
        // Each case starts with a single halo.
        m_Halos->RemoveHalo(handle);
    }
}

TEST_F(HaloManagerTest, HalosOutsideTheCullingMaskAreNotDrawn)
{
    // The halo is on layer 5 only, and the mask below clears bit 5.
    AddHaloAt(12.0f, 1.0f, ColorRGBA32(255, 255, 255, 255), 1 << 5);
    m_Camera->SetCullingMask(~(1u << 5));
    m_Halos->RenderRenderable(3000);
    EXPECT_TRUE(Chunks().empty());
}

TEST_F(HaloManagerTest, OnlyTheFirst3120HalosAreConsidered)
{
    for (int i = 0; i < 4000; ++i)
        AddHaloAt(12.0f, 1.0f);
    m_Halos->RenderRenderable(3000);
    // 3120 halos × 21 = 65520 vertices and 3120 × 19 = 59280 triangles, so the other 880 halos add
    // nothing.
    EXPECT_THAT(Chunks(), ElementsAre("DrawChunk(mask=13, vertices=65520, indices=0, primitive=1, triangles=59280)"));
}

TEST_F(HaloManagerTest, NothingIsDrawnWithoutTheBuiltinShader)
{
    // Any cached material is dropped, so the lookup has to run again with the built-in shaders
    // off, and it stays null afterwards.
    HaloManager::CleanupHaloMaterial();
    UseBuiltinShaders(false);
    AddHaloAt(12.0f, 1.0f);
    m_Halos->RenderRenderable(3000);
    EXPECT_TRUE(Chunks().empty());
    EXPECT_EQ(HaloManager::GetHaloMaterial(), nullptr);
}

TEST_F(HaloManagerTest, LightHalosFollowTheLight)
{
    Testing::ScopedObject<RenderSettings> settings = Testing::ScopedObject<RenderSettings>::Create();
    SetManagerByIndex(kRenderSettingsSlot, settings.Get());
    // With strength 0.5 and range 5 the halo size is 0.5 × 5 = 2.5, and each channel of white ends
    // at 128.
    settings->SetHaloStrength(0.5f);
    GameObject& lamp = NewObject("lamp", Vector3f(0, 0, 12), {"Light"});
    Light& light = *lamp.QueryComponent<Light>();
    light.SetRange(5.0f);
    EXPECT_TRUE(m_Halos->GetHalos().empty()) << "no m_DrawHalo";
    light.SetDrawHalo(true);
    ASSERT_EQ(m_Halos->GetHalos().size(), 1u);
    const HaloEntry& entry = m_Halos->GetHalos()[0];
    EXPECT_EQ(entry.position, Vector3f(0, 0, 12));
    EXPECT_EQ(entry.size, 2.5f) << "halo strength x range";
    EXPECT_EQ(entry.color, ColorRGBA32(128, 128, 128, 128)) << "white x strength x intensity x alpha";
    // Disabling removes the entry; enabling makes a new handle.
    light.SetEnabled(false);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
    // Handle 0 is what the light holds while it has no entry.
    EXPECT_EQ(light.GetHaloHandle(), 0);
    light.SetEnabled(true);
    ASSERT_EQ(m_Halos->GetHalos().size(), 1u);
    EXPECT_EQ(m_Halos->GetHalos()[0].handle, light.GetHaloHandle());
    // The settings object is destroyed at the end of scope, so the slot is cleared first.
    SetManagerByIndex(kRenderSettingsSlot, nullptr);
}

TEST_F(HaloManagerTest, HaloComponentsMadeInCodeJoinTheManager)
{
    GameObject& object = NewObject("halo", Vector3f(0, 0, 12), {"Transform"});
    Halo* const halo = Halo::Create();
    ASSERT_NE(halo, nullptr);
    object.AddComponentInternal(halo);
    halo->SetEnabled(false);
    halo->SetEnabled(true);
    // After the disable and enable the manager holds one entry, with size 5 and colour (128, 128,
    // 128, 255), the values this halo carries.
    ASSERT_EQ(m_Halos->GetHalos().size(), 1u);
    EXPECT_EQ(m_Halos->GetHalos()[0].size, 5.0f);
    EXPECT_EQ(m_Halos->GetHalos()[0].color, ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(ClassNameToID("Halo"), -1) << "not in the class registry";
}

} // namespace
} // namespace Velto
