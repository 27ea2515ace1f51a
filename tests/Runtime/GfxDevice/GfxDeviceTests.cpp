/*
 * Tests the graphics device base class through RecordingGfxDevice: its defaults, its built-in
 * shader parameters and matrix binding tables, per-frame statistics and the draw timer. It also
 * tests the process-wide hooks the device relies on: the graphics resources that get recreated,
 * the global create function and the platform surface that receives presents. It checks that state
 * objects are shared by descriptor value. Tests that swap a process-wide object install nullptr or
 * the saved value again before they end, so later tests start from the null implementation or the
 * earlier caps.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsResources.h"
#include "Runtime/GfxDevice/NullGraphicsResources.h"
#include "Runtime/GfxDevice/NullPlatformSurface.h"
#include "Runtime/GfxDevice/PlatformSurface.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include "Support/ConsoleCapture.h"
#include "Support/NullImplementationChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Velto;

namespace {

TEST(GfxDeviceTests, DepthBitsToFormat)
{
    struct Case {
        int bits;
        int format;
    };
    // The boundaries are checked on both sides. Bit counts of 0 or below give 0, 1 through 16 give
    // 1, and 17 and above give 2.
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {16, 1}, {17, 2}, {24, 2}, {32, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(DepthBitsToFormat(c.bits), c.format);
    }
}

TEST(GfxDeviceTests, BaseStartsWithItsDefaults)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    EXPECT_EQ(device.GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_TRUE(device.UsesOpenGLTextureCoords());
    EXPECT_FALSE(device.UsesHalfTexelOffset());

    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < kShaderVecCount; ++i) {
        SCOPED_TRACE(i);
        // Only the four slots starting at kShaderVecLightPosition0 start as (1, 0, 0, 0); every
        // other vector and every matrix element starts at zero.
        const bool lightPosition = i >= kShaderVecLightPosition0 && i < kShaderVecLightPosition0 + 4;
        EXPECT_EQ(values.GetVectorParam(i), Vector4f(lightPosition ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
    }
    for (int i = 0; i < kShaderMatCount; ++i) {
        for (int element = 0; element < 16; ++element)
            EXPECT_EQ(values.GetMatrixParam(i)[element], 0.0f);
    }
    for (int table = 0; table < GfxDevice::kBuiltinMatrixBindingTables; ++table) {
        const BuiltinMatrixParamBinding* bindings = device.GetBuiltinMatrixBindings(table);
        // Before any program installs its own table, every table index returns the same default
        // table, so each pointer equals table 0's.
        EXPECT_EQ(bindings, device.GetBuiltinMatrixBindings(0));
        for (int i = 0; i < kShaderMatParamCount; ++i)
            EXPECT_EQ(bindings[i].location, -1);
    }
    // 64 x 64 x (4 colour + 4 depth) bytes.
    EXPECT_EQ(device.GetFrameStats().screen.bytes, 49152);
}

TEST(GfxDeviceTests, BindingTablesPointAtAProgramsTableAndBack)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    const BuiltinMatrixParamBinding* defaults = device.GetBuiltinMatrixBindings(1);
    BuiltinMatrixParamBinding program[kShaderMatParamCount];
    // Installing a program's table replaces index 1 only; index 0 keeps pointing at the defaults.
    device.SetBuiltinMatrixBindings(1, program);
    EXPECT_EQ(device.GetBuiltinMatrixBindings(1), program);
    EXPECT_EQ(device.GetBuiltinMatrixBindings(0), defaults);
    // Passing nullptr does not store a null pointer: the getter returns the default table again.
    device.SetBuiltinMatrixBindings(1, nullptr);
    EXPECT_EQ(device.GetBuiltinMatrixBindings(1), defaults);
}

TEST(GfxDeviceTests, ResetFrameStatsClearsOnlyThePerFrameCounts)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.stateChanges[kStatTextureBinds] = 3;
    stats.redundantChanges[kStatProgramBinds] = 2;
    device.AddDrawStats(10, 30, 500, 0);
    // The sums are 10 + 4 = 14 triangles, 30 + 6 = 36 vertices and 500 + 100 = 600 submit time.
    // The primitive count is 10 + 2 = 12, because the first call's zero fourth argument falls back
    // to its triangle count.
    device.AddDrawStats(4, 6, 100, 2);
    EXPECT_EQ(stats.draws.calls, 2);
    EXPECT_EQ(stats.draws.triangles, 14);
    EXPECT_EQ(stats.draws.vertices, 36);
    EXPECT_EQ(stats.draws.submitTime, 600);
    EXPECT_EQ(stats.draws.primitives, 12);   // the first draw counts its triangles
    stats.renderTextureBytes = 4096;
    stats.timer.accumulatedTime = 1.5f;

    // The reset zeroes the state-change, redundant-change and draw counts. It leaves the
    // render-texture bytes, the timer and the screen bytes as they were.
    ResetFrameStats(stats);
    EXPECT_EQ(stats.stateChanges[kStatTextureBinds], 0);
    EXPECT_EQ(stats.redundantChanges[kStatProgramBinds], 0);
    EXPECT_EQ(stats.draws.calls, 0);
    EXPECT_EQ(stats.draws.submitTime, 0);
    EXPECT_EQ(stats.renderTextureBytes, 4096);
    EXPECT_EQ(stats.timer.accumulatedTime, 1.5f);
    EXPECT_EQ(stats.screen.bytes, 49152);
}

TEST(GfxDeviceTests, TheDrawTimerReadsTheClockOnlyWhileDrawsAreTimed)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    EXPECT_FALSE(device.IsDrawTimingOn());
    // While timing is off the reading is 0. Once it is on, readings are positive and do not go
    // backwards from one call to the next.
    EXPECT_EQ(device.ReadDrawTimer(), 0);
    device.SetDrawTiming(true);
    const int64_t start = device.ReadDrawTimer();
    EXPECT_GT(start, 0);
    EXPECT_GE(device.ReadDrawTimer(), start);
    device.SetDrawTiming(false);
    EXPECT_EQ(device.ReadDrawTimer(), 0);
}

TEST(GfxDeviceTests, TimerAddsOnlyWhatRanSinceItStarted)
{
    GfxDeviceStats stats;
    SetTimerRunning(stats, false);   // never started: nothing to add
    EXPECT_EQ(stats.timer.accumulatedTime, 0.0f);
    SetTimerRunning(stats, true);
    EXPECT_TRUE(stats.timer.running);
    stats.timer.startTime -= 2.0;   // as if it had started two seconds earlier
    SetTimerRunning(stats, false);
    EXPECT_FALSE(stats.timer.running);
    // The window from 2 to 60 seconds allows for the real time spent between starting and stopping
    // on top of the two seconds shifted in.
    EXPECT_GE(stats.timer.accumulatedTime, 2.0f);
    EXPECT_LT(stats.timer.accumulatedTime, 60.0f);
}

// Graphics resources that write down each call.
class RecordedGraphicsResources final : public GraphicsResources {
public:
    // Only a reference to the caller's vector is kept, so the vector must outlive this object.
    explicit RecordedGraphicsResources(std::vector<std::string>& calls) : m_Calls(calls) {}
    const char* GetName() const override { return "recorded graphics resources"; }
    void ReloadAllTextures() override { m_Calls.push_back("textures"); }
    void ReloadAllShaders() override { m_Calls.push_back("shaders"); }
    void ReleaseAllRenderTextures() override { m_Calls.push_back("render textures"); }

private:
    std::vector<std::string>& m_Calls;
};

class RecreateResourcesTest : public testing::Test {
protected:
    // The recorder becomes the process-wide resources for the test. TearDown installs nullptr,
    // which brings back the null implementation.
    void SetUp() override { SetGraphicsResources(&m_Resources); }
    void TearDown() override { SetGraphicsResources(nullptr); }

    std::vector<std::string> m_Calls;
    // m_Calls is declared before m_Resources, so the reference binds to a vector that is already
    // constructed.
    RecordedGraphicsResources m_Resources {m_Calls};
};

TEST_F(RecreateResourcesTest, HandlesTexturesThenShadersThenRenderTextures)
{
    struct Case {
        int flags;
        std::vector<std::string> calls;
    };
    // Flag value 1 selects only the render-texture release, and 6 selects the two reloads.
    // Whatever is selected runs in the order textures, shaders, render textures, and 0 runs
    // nothing.
    const Case cases[] = {
        {7, {"textures", "shaders", "render textures"}},
        {1, {"render textures"}},
        {6, {"textures", "shaders"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The vector is cleared first so each case compares only its own calls.
        m_Calls.clear();
        RecreateGraphicsResources(c.flags);
        EXPECT_EQ(m_Calls, c.calls);
    }
}

TEST(NullGraphicsResourcesTest, RecreatesNothingAndLogsOnceThatNoneAreInstalled)
{
    Testing::ConsoleCapture capture;
    NullGraphicsResources null;
    EXPECT_STREQ(null.GetName(), "null graphics resources");
    // Three passes make nine calls, yet the check below allows exactly one report.
    for (int pass = 0; pass < 3; ++pass) {
        null.ReloadAllTextures();
        null.ReloadAllShaders();
        null.ReleaseAllRenderTextures();
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find("no graphics resources are installed"), std::string::npos);
}

TEST(NullGraphicsResourcesTest, InstallingNullBringsBackTheNullImplementation)
{
    NullGraphicsResources other;
    // Any installed object counts as not null, even another instance of the null class.
    SetGraphicsResources(&other);
    EXPECT_EQ(&GetGraphicsResources(), &other);
    EXPECT_FALSE(IsNullGraphicsResourcesInstalled());
    SetGraphicsResources(nullptr);
    EXPECT_TRUE(IsNullGraphicsResourcesInstalled());
}

TEST_F(RecreateResourcesTest, RestoringAfterExternalRenderingRecreatesEverything)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    // Restoring recreates all three kinds of resource in the usual order and leaves the fog mode
    // at kFogUnknown.
    device.RestoreAfterExternalRendering();
    EXPECT_EQ(m_Calls, (std::vector<std::string> {"textures", "shaders", "render textures"}));
    EXPECT_EQ(device.GetFogParams().mode, kFogUnknown);
}

std::unique_ptr<GfxDevice> MakeRecordingDevice()
{
    return std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES);
}

// Stands for a platform whose create function runs but yields no device.
std::unique_ptr<GfxDevice> MakeNoDevice()
{
    return nullptr;
}

TEST(GfxDeviceGlobalTests, CreateAndSetStoresWhatThePlatformMakes)
{
    {
        Testing::ConsoleCapture capture;
        // With no create function at all, creation fails, no device is set and one report is
        // logged.
        SetGfxDeviceCreateFunction(nullptr);
        EXPECT_FALSE(CreateAndSetGfxDevice());
        EXPECT_FALSE(IsGfxDeviceCreated());
        ASSERT_EQ(capture.Reports().size(), 1u);
    }
    // A create function that returns null also fails and leaves no device.
    SetGfxDeviceCreateFunction(MakeNoDevice);
    EXPECT_FALSE(CreateAndSetGfxDevice());
    EXPECT_FALSE(IsGfxDeviceCreated());

    SetGfxDeviceCreateFunction(MakeRecordingDevice);
    EXPECT_TRUE(CreateAndSetGfxDevice());
    ASSERT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGLES);
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    // The create function is cleared so later tests do not pick up this file's factory.
    SetGfxDeviceCreateFunction(nullptr);
}

TEST(GfxDeviceTests, RenderTextureSizeIsLimitedByTheCaps)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are process-wide, so the limit is saved here and written back at the end. The
    // checks are EXPECT rather than ASSERT, so the restore line still runs when one fails.
    const int saved = caps.maxRenderTextureSize;
    caps.maxRenderTextureSize = 1024;
    EXPECT_TRUE(device.IsRenderTextureSizeSupported(1024, 1024));
    EXPECT_TRUE(device.IsRenderTextureSizeSupported(1, 1024));
    // Width and height are each checked against the limit: 1025 fails on the width and 2048 fails
    // on the height.
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(1025, 16));
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(16, 2048));
    caps.maxRenderTextureSize = saved;
}

// ---- Shared state objects ----

// Builds a descriptor in memory whose filler bytes hold the given pattern, as a
// descriptor copied out of file data or a reused buffer would.
template <class Descriptor> Descriptor* BuildOverFiller(void* storage, unsigned char filler)
{
    // The whole object is filled before the placement new constructs it, so any bytes the
    // constructor leaves unset keep the filler. The storage must be sized and aligned for
    // Descriptor, and nothing destroys the object later.
    std::memset(storage, filler, sizeof(Descriptor));
    return new (storage) Descriptor();
}

template <class Descriptor, class Create> void ExpectSharedByValue(const Descriptor& changed, Create create)
{
    // Both buffers are aligned for Descriptor so the placement new gets storage it can use.
    alignas(Descriptor) unsigned char first[sizeof(Descriptor)];
    alignas(Descriptor) unsigned char second[sizeof(Descriptor)];
    const Descriptor* a = BuildOverFiller<Descriptor>(first, 0x00);
    const Descriptor* b = BuildOverFiller<Descriptor>(second, 0xAB);
    const auto* objectA = create(*a);
    // The two default descriptors differ only in their filler, so creating from either must return
    // the same object.
    EXPECT_EQ(create(*b), objectA) << "equal descriptors with different filler bytes";
    EXPECT_EQ(objectA->sourceState, *a);
    const auto* objectChanged = create(changed);
    // A descriptor that differs in one field must get its own object, and creating it again must
    // return that same object.
    EXPECT_NE(objectChanged, objectA);
    EXPECT_EQ(create(changed), objectChanged);
}

TEST(GfxStateObjectTests, EqualDescriptorsShareOneObjectWhateverTheirFiller)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    {
        SCOPED_TRACE("blend");
        GfxBlendState changed;
        // Each block changes one field from its default, giving a descriptor unequal to the
        // default one.
        changed.alphaToMask = 1;
        ExpectSharedByValue(changed, [&](const GfxBlendState& s) { return device.CreateBlendState(s); });
    }
    {
        SCOPED_TRACE("depth");
        GfxDepthState changed;
        changed.depthFunc = kFuncLEqual;
        ExpectSharedByValue(changed, [&](const GfxDepthState& s) { return device.CreateDepthState(s); });
    }
    {
        SCOPED_TRACE("stencil");
        GfxStencilState changed;
        changed.stencilPassOpBack = kStencilOpReplace;
        ExpectSharedByValue(changed, [&](const GfxStencilState& s) { return device.CreateStencilState(s); });
    }
    {
        SCOPED_TRACE("raster");
        GfxRasterState changed;
        changed.slopeScaledDepthBias = -1.0f;
        ExpectSharedByValue(changed, [&](const GfxRasterState& s) { return device.CreateRasterState(s); });
    }
}

TEST(GfxStateObjectTests, BlendDescriptorDefaults)
{
    const GfxBlendState blend;
    EXPECT_EQ(blend.srcBlend, kBlendOne);
    EXPECT_EQ(blend.dstBlend, kBlendZero);
    EXPECT_EQ(blend.srcBlendAlpha, kBlendOne);
    EXPECT_EQ(blend.dstBlendAlpha, kBlendZero);
    EXPECT_EQ(blend.renderTargetWriteMask, 15);
    EXPECT_EQ(blend.alphaTest, kFuncDisabled);
}

TEST(GfxStateObjectTests, EveryFieldTakesPartInTheComparison)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    // The set counts distinct objects: 1 for the base, 8 for the int32_t fields and 3 for the
    // uint8_t fields make 12.
    std::set<const DeviceStencilState*> objects;
    const GfxStencilState base;
    objects.insert(device.CreateStencilState(base));
    int32_t GfxStencilState::*fields[] = {
        &GfxStencilState::stencilFuncFront,
        &GfxStencilState::stencilFailOpFront,
        &GfxStencilState::stencilZFailOpFront,
        &GfxStencilState::stencilPassOpFront,
        &GfxStencilState::stencilFuncBack,
        &GfxStencilState::stencilFailOpBack,
        &GfxStencilState::stencilZFailOpBack,
        &GfxStencilState::stencilPassOpBack,
    };
    for (int32_t GfxStencilState::*field : fields) {
        GfxStencilState changed = base;
        // The value 5 must differ from each field's default. If it matched one, that creation
        // would share the base object and the count would fall short of 12.
        changed.*field = 5;
        objects.insert(device.CreateStencilState(changed));
    }
    uint8_t GfxStencilState::*bytes[]
        = {&GfxStencilState::stencilEnable, &GfxStencilState::readMask, &GfxStencilState::writeMask};
    for (uint8_t GfxStencilState::*field : bytes) {
        GfxStencilState changed = base;
        changed.*field = 1;
        objects.insert(device.CreateStencilState(changed));
    }
    EXPECT_EQ(objects.size(), 12u);
}

// Without a platform shell frames are presented nowhere and nothing is
// multisampled; the first present or resolve says so once.
TEST(PlatformSurfaceTests, TheNullSurfacePresentsNothingAndSaysSoOnce)
{
    // The answers are listed in question order: present, resolve check, resolve attempt, then
    // screen size.
    const char* const answers[] = {"presented", "no resolve needed", "not resolved", "0 x 0"};
    Testing::ExpectTheNullAnswersAndLogsOnce<NullPlatformSurface>(
        answers, "no platform surface is installed", [](PlatformSurface& surface, size_t question) -> std::string {
            switch (question) {
            case 0:
                surface.PresentFrame();
                return "presented";
            case 1:
                return surface.NeedsMSAAResolve(1) ? "resolve needed" : "no resolve needed";
            case 2:
                return surface.ResolveMSAA(1, 2, 3, 4, 5) ? "resolved" : "not resolved";
            default: {
                // Both outputs start at -1 so the answer shows that GetScreenSize wrote 0 to each.
                int width = -1;
                int height = -1;
                surface.GetScreenSize(width, height);
                return std::to_string(width) + " x " + std::to_string(height);
            }
            }
        });
}

TEST(PlatformSurfaceTests, InstallingNullBringsBackTheNullSurface)
{
    // The helper is given the getter, the setter, the null check and the expected name of the null
    // surface.
    Testing::ExpectInstallingNullBringsBackTheNull<NullPlatformSurface>(
        &GetPlatformSurface, &SetPlatformSurface, &IsNullPlatformSurfaceInstalled, "null platform surface");
}

// Every device's present ends in the installed platform surface.
TEST(PlatformSurfaceTests, ADevicesPresentReachesTheInstalledSurface)
{
    // A surface that counts presents and otherwise answers like the null surface, without logging.
    class CountingSurface final : public PlatformSurface {
    public:
        const char* GetName() const override { return "counting surface"; }
        void PresentFrame() override { ++presents; }
        bool NeedsMSAAResolve(uint32_t) override { return false; }
        bool ResolveMSAA(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
        void GetScreenSize(int& outWidth, int& outHeight) override { outWidth = outHeight = 0; }
        int presents = 0;
    };
    CountingSurface surface;
    SetPlatformSurface(&surface);
    // The device is created after the surface is installed.
    RecordingGfxDevice device(kGfxRendererOpenGLES20);
    device.PresentFrame();
    device.PresentFrame();
    // The local surface is uninstalled before the check and before it goes out of scope.
    SetPlatformSurface(nullptr);
    EXPECT_EQ(surface.presents, 2);
}

} // namespace
