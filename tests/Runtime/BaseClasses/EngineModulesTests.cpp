#include "Runtime/BaseClasses/EngineModules.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Velto {
namespace {

class EngineModulesTests : public testing::Test {
protected:
    void SetUp() override { ResetEngineModules(); }
    void TearDown() override { InstallEngineModules(m_Previous); }

    const EngineModules m_Previous = GetEngineModules();
};

int g_Calls = 0;

// Zeroed storage standing in for an engine object that a null implementation
// is handed and never looks at; large enough for any of them, so that binding
// a reference to it is well defined.
alignas(std::max_align_t) unsigned char g_NeverLookedAt[4096] = {};

template <typename T>
T& NeverLookedAt()
{
    return *reinterpret_cast<T*>(g_NeverLookedAt);
}

// Every module nobody installed answers through its null implementation:
// calls do nothing, queries answer "nothing there".
TEST_F(EngineModulesTests, UninstalledModulesAnswerThroughTheirNullImplementations)
{
    const EngineModules& modules = GetEngineModules();
    modules.graphics.uploadPendingTextures();
    modules.graphics.releaseUnusedTempBuffers();
    modules.rendering.sceneBeginFrame(3);
    modules.rendering.updateQueuedRenderers();
    modules.rendering.renderOffscreenCameras();
    modules.rendering.renderOnscreenCameras();
    modules.rendering.sceneClearFrameObjects();
    modules.particles.updateAllParticleEmitters();
    modules.skinning.updateAllSkinnedMeshes();
    modules.gui.processQueuedGUIEvents();
    modules.gui.sendRepaintEvent();
    modules.gui.collectUnusedTextMeshes();
    EXPECT_EQ(modules.graphics.getLightmapCount(NeverLookedAt<LightmapSettings>()), 0);
    EXPECT_EQ(modules.rendering.getLightmapIndex(NeverLookedAt<Renderer>()), 255);
}

TEST_F(EngineModulesTests, AnInstalledModuleServesItsCallsUntilItIsReset)
{
    g_Calls = 0;
    ParticlesModule particles;
    particles.implementation = "test particles";
    particles.updateAllParticleEmitters = [] { ++g_Calls; };
    InstallParticlesModule(particles);
    GetEngineModules().particles.updateAllParticleEmitters();
    GetEngineModules().rendering.updateQueuedRenderers();   // left at the null implementation
    EXPECT_EQ(g_Calls, 1);

    InstallParticlesModule(ParticlesModule());
    GetEngineModules().particles.updateAllParticleEmitters();
    EXPECT_EQ(g_Calls, 1);
}

// An entry installed as null would crash its first caller: it is refused,
// logged, and the null implementation's entry stays.
TEST_F(EngineModulesTests, ANullEntryIsRefusedAndKeepsTheNullImplementation)
{
    GUIModule gui;
    gui.implementation = "broken GUI";
    gui.sendRepaintEvent = nullptr;
    Testing::ConsoleCapture console;
    InstallGUIModule(gui);
    EXPECT_TRUE(console.Contains("The GUI module was installed without sendRepaintEvent"));
    ASSERT_NE(GetEngineModules().gui.sendRepaintEvent, nullptr);
    GetEngineModules().gui.sendRepaintEvent();
}

// One line per module still served by its null implementation, in the
// record's order; an installed module drops out of the list.
TEST_F(EngineModulesTests, TheNullModulesAreDescribedOneLineEach)
{
    const std::vector<std::string> all = DescribeNullEngineModules();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front(),
              "Not built yet: texture uploads, temporary render textures and lightmaps (null graphics module)");
    EXPECT_EQ(all[1], "Not built yet: drawing the scene: cameras, renderers, culling (null rendering module)");
    EXPECT_EQ(all.back(), "Not built yet: the GUI and text meshes (null GUI module)");

    GraphicsModule graphics;
    graphics.implementation = "test graphics";
    InstallGraphicsModule(graphics);
    const std::vector<std::string> rest = DescribeNullEngineModules();
    ASSERT_EQ(rest.size(), 4u);
    EXPECT_EQ(rest.front(), "Not built yet: drawing the scene: cameras, renderers, culling (null rendering module)");
    EXPECT_EQ(rest.back(), "Not built yet: the GUI and text meshes (null GUI module)");
}

} // namespace
} // namespace Velto
