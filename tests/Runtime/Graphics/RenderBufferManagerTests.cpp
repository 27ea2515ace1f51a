/*
 * Tests the render texture pool and RenderTexture against a recording device. The fixture installs
 * test caps with ARGB32 targets of at most 2048 pixels, a RecordingGfxDevice, texture resources
 * and the render buffer manager. It saves the installed render view queries so TearDown can
 * restore them, and TearDown undoes the rest and resets the caps. Tests cover temp buffer reuse
 * and expiry, viewport-sized requests through RenderViewQueries, cube and size limits in Create,
 * refusals on created textures, activation clamping and serialization. Two tests without the
 * fixture check the null render view queries.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderViewQueries.h"
#include "Runtime/Graphics/TextureResources.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include "Support/ConsoleCapture.h"
#include "Support/NullImplementationChecks.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/RenderTextureTestCaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Velto {
namespace {

using Testing::ScopedObject;

// Render textures and the temporary pool against the recording device, with
// caps that render to ARGB32 textures of at most 2048 pixels.
class RenderBufferManager : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        Testing::SetRenderTextureTestCaps();
        // The raw pointer is kept before ownership moves to SetGfxDevice, so tests can read the
        // device's stats and viewport.
        auto device = std::make_unique<RecordingGfxDevice>(kGfxRendererOpenGLES20);
        m_Device = device.get();
        SetGfxDevice(std::move(device));
        SetGraphicsResources(&GetTextureResources());
        InitRenderBufferManager();
        // When the null queries are installed, nullptr is saved; TearDown passes it back to
        // SetRenderViewQueries, which brings back the null queries.
        m_SavedQueries = IsNullRenderViewQueriesInstalled() ? nullptr : &GetRenderViewQueries();
    }
    void TearDown() override
    {
        SetGraphicsResources(nullptr);
        // The pool is cleaned up before ReleaseAllRenderTextures and before the device that made
        // the textures is destroyed.
        CleanupRenderBufferManager();
        ReleaseAllRenderTextures();
        SetRenderViewQueries(m_SavedQueries);
        DestroyGfxDevice();
        // Caps are global, so the test caps are reset for later tests.
        GetGraphicsCaps() = GraphicsCaps();
    }

    static RenderTexture* Get(int width, int height)
    {
        // Every fixture request uses 16-bit depth and ARGB32 with both flags off, so only the size
        // tells requests apart.
        return GetRenderBufferManager().GetTempBuffer(width, height, kDepthFormat16, RTFormatARGB32, false, false);
    }

    RecordingGfxDevice* m_Device = nullptr;
    RenderViewQueries* m_SavedQueries = nullptr;
};

TEST_F(RenderBufferManager, ReturnedBufferIsReusedForAnEqualRequest)
{
    RenderTexture* first = Get(64, 32);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->GetName()).rfind("TempBuffer ", 0), 0u);
    // "TempBuffer " is 11 characters, so the number starts at index 11.
    const int number = std::stoi(std::string(first->GetName()).substr(11));
    EXPECT_EQ(first->GetHideFlags(), Object::kHideFlagDontSave);
    EXPECT_FALSE(first->IsCreated());
    EXPECT_EQ(first->GetWrapMode(), kTexWrapClamp);
    const InstanceID id = first->GetInstanceID();

    // The wrap mode is changed before release to show that a reused buffer comes back with clamp.
    first->SetWrapMode(kTexWrapRepeat);
    GetRenderBufferManager().ReleaseTempBuffer(first);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1u);
    // A 64x64 request does not match the freed 64x32 buffer, so the pool makes a new one; it takes
    // number + 1.
    EXPECT_NE(Get(64, 64)->GetInstanceID(), id);   // another size: a new one

    RenderTexture* again = Get(64, 32);
    EXPECT_EQ(again->GetInstanceID(), id);
    EXPECT_EQ(again->GetWrapMode(), kTexWrapClamp);
    RenderTexture* another = Get(64, 32);
    EXPECT_NE(another->GetInstanceID(), id);
    // The 64x64 buffer took number + 1, so the next new buffer is number + 2.
    EXPECT_EQ(std::string(another->GetName()), "TempBuffer " + std::to_string(number + 2));
    // Taken now: the 64x64 buffer, the reused 64x32 one and another.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 3u);
}

TEST_F(RenderBufferManager, UnusedBufferIsDestroyedInTheSixteenthFrame)
{
    RenderTexture* texture = Get(16, 16);
    const InstanceID id = texture->GetInstanceID();
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    // A freed buffer survives 15 calls and is destroyed on the 16th.
    for (int frame = 1; frame <= 15; ++frame) {
        ReleaseUnusedTempBuffers();
        ASSERT_NE(FindObjectInRegistry(id), nullptr) << frame;
    }
    ReleaseUnusedTempBuffers();
    EXPECT_EQ(FindObjectInRegistry(id), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0u);
}

TEST_F(RenderBufferManager, ReleasingABufferNotLentIsLogged)
{
    ScopedObject<RenderTexture> texture = ScopedObject<RenderTexture>::Create();
    Testing::ConsoleCapture capture;
    GetRenderBufferManager().ReleaseTempBuffer(texture.Get());
    GetRenderBufferManager().ReleaseTempBuffer(nullptr);
    // The texture was never lent, so releasing it logs and adds nothing to the free list.
    EXPECT_TRUE(capture.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0u);
}

// A camera renders into a viewport of 99.6 x 40.4 pixels; nothing else is known.
class RenderingCameraQueries final : public RenderViewQueries {
public:
    const char* GetName() const override { return "rendering camera"; }
    bool GetCurrentCameraViewport(Rectf& outRect) override
    {
        // Fractional sizes, so the test can show how the pool rounds them.
        outRect = Rectf(0.0f, 0.0f, 99.6f, 40.4f);
        return true;
    }
    bool GetBackBufferViewport(Rectf&) override { return false; }
    bool GetCurrentCameraView(Matrix4x4f&) override { return false; }
    bool GetCurrentGrabCamera(GrabCamera&) override { return false; }
    int GetGlobalFogMode() override { return 0; }
};

// "found" or "none", and whether what the question was handed changed.
std::string Answer(bool found, bool untouched)
{
    // For example, Answer(false, true) gives "none untouched".
    return std::string(found ? "found" : "none") + (untouched ? " untouched" : " written");
}

// The questions asked of the rendering above, and the answers as text.
std::string AskView(RenderViewQueries& queries, size_t question)
{
    // Inputs carry known values, so the answer can say whether a query wrote into them.
    const Rectf handed(1.0f, 2.0f, 3.0f, 4.0f);
    Rectf rect = handed;
    Matrix4x4f view = Matrix4x4f::identity;
    view[12] = 5.0f;
    GrabCamera camera;
    camera.screenViewport = handed;
    switch (question) {
    case 0: return Answer(queries.GetCurrentCameraViewport(rect), rect == handed);
    case 1: return Answer(queries.GetBackBufferViewport(rect), rect == handed);
    case 2: return Answer(queries.GetCurrentCameraView(view), view[12] == 5.0f && view[0] == 1.0f);
    case 3: return Answer(queries.GetCurrentGrabCamera(camera), camera.screenViewport == handed);
    // Any question past 3 asks for the fog mode.
    default: return std::to_string(queries.GetGlobalFogMode());
    }
}

// Without rendering above: no camera renders, the back buffer's viewport is
// unknown, fog is off.
const char* const kNullViewAnswers[] = {"none untouched", "none untouched", "none untouched", "none untouched", "0"};

TEST(RenderViewQueriesTests, TheNullQueriesAnswerNoneAndLogOnce)
{
    EXPECT_STREQ(NullRenderViewQueries().GetName(), "null render view queries");
    Testing::ExpectTheNullAnswersAndLogsOnce<NullRenderViewQueries>(kNullViewAnswers,
                                                                    "no render view queries are installed", AskView);
}

TEST(RenderViewQueriesTests, InstallingNullBringsBackTheNullQueries)
{
    Testing::ExpectInstallingNullBringsBackTheNull<NullRenderViewQueries>(
        &GetRenderViewQueries, &SetRenderViewQueries, &IsNullRenderViewQueriesInstalled, "null render view queries");
}

TEST_F(RenderBufferManager, ViewportSizedRequestsNeedACamera)
{
    // A viewport-sized request (-1, -1) with no camera viewport returns nullptr.
    EXPECT_EQ(Get(-1, -1), nullptr);
    RenderingCameraQueries queries;
    SetRenderViewQueries(&queries);
    RenderTexture* texture = Get(-1, -1);
    ASSERT_NE(texture, nullptr);
    // 99.6 x 40.4 becomes 100 x 40: each side is rounded to the nearest pixel.
    EXPECT_EQ(texture->GetWidth(), 100);
    EXPECT_EQ(texture->GetHeight(), 40);
    EXPECT_EQ(GetRenderBufferManager().GetTempBuffer(-1, -1, 0, RTFormatARGB32, true, false), nullptr);
}

TEST_F(RenderBufferManager, CubesMustBeSquarePowersOfTwo)
{
    // 100 is not a power of two and 64x32 is not square, so both cube requests fail.
    EXPECT_EQ(GetRenderBufferManager().GetTempBuffer(100, 100, 0, RTFormatARGB32, true, false), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTempBuffer(64, 32, 0, RTFormatARGB32, true, false), nullptr);
    RenderTexture* cube = GetRenderBufferManager().GetTempBuffer(64, 64, 0, RTFormatARGB32, true, true);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCUBE);
    EXPECT_TRUE(cube->IsCreatedFromScript());

    ScopedObject<RenderTexture> texture = ScopedObject<RenderTexture>::Create();
    texture->SetWidth(100);
    texture->SetHeight(100);
    texture->SetIsCubemap(true);
    Testing::ConsoleCapture capture;
    EXPECT_FALSE(texture->Create());
    EXPECT_TRUE(capture.Contains(
        "RenderTexture.Create failed: cube maps must be power of two and width must match height"));
}

struct SizeCase {
    const char* name;
    int width, height;
    bool created;
    int createdWidth, createdHeight;
    const char* message;
};
// Powers of two above the 2048 cap are halved on both sides until the larger fits: 8192x64 goes to
// 2048x16. Other sizes that are too large fail and keep the size asked for.
const SizeCase kSizeCases[] = {
    {"fits", 2048, 1024, true, 2048, 1024, nullptr},
    {"power of two halved", 4096, 4096, true, 2048, 2048, nullptr},
    {"wide power of two halved", 8192, 64, true, 2048, 16, nullptr},
    {"too large", 3000, 2000, false, 3000, 2000, "RenderTexture.Create failed: requested size is too large."},
    {"empty", 0, 16, false, 0, 16, "RenderTexture.Create failed: width & height must be larger than 0"},
};

TEST_F(RenderBufferManager, CreateFitsTheSizeToTheDevice)
{
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.name);
        ScopedObject<RenderTexture> texture = ScopedObject<RenderTexture>::Create();
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        Testing::ConsoleCapture capture;
        EXPECT_EQ(texture->Create(), c.created);
        EXPECT_EQ(texture->IsCreated(), c.created);
        EXPECT_EQ(texture->GetWidth(), c.createdWidth);
        EXPECT_EQ(texture->GetHeight(), c.createdHeight);
        if (c.message != nullptr) {
            EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
        }
    }
}

TEST_F(RenderBufferManager, CreatedTexturesRefuseChangesAndReleaseMakesThemAgain)
{
    ScopedObject<RenderTexture> texture = ScopedObject<RenderTexture>::Create();
    texture->SetWidth(32);
    texture->SetHeight(32);
    texture->SetFormat(RTFormatDefault);
    EXPECT_EQ(texture->GetColorFormat(), m_Device->GetDefaultRenderTextureFormat());
    ASSERT_TRUE(texture->Create());
    // 32x32 at 4 bytes colour plus 32x32 at 4 bytes depth.
    EXPECT_EQ(m_Device->GetFrameStats().renderTextureBytes, 32 * 32 * 4 + 32 * 32 * 4);   // the larger depth format by default

    struct Refusal {
        void (*change)(RenderTexture&);
        const char* message;
    };
    const Refusal refusals[] = {
        {[](RenderTexture& t) { t.SetWidth(8); }, "Resizing of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetFormat(RTFormatRGB565); },
            "Changing format of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(0); }, "Setting depth of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetIsCubemap(true); },
            "Setting cubemap mode of render texture that is loaded not supported!"},
    };
    // Each change on a created texture logs its refusal and leaves the texture as it was.
    for (const Refusal& refusal : refusals) {
        Testing::ConsoleCapture capture;
        refusal.change(*texture.Get());
        EXPECT_TRUE(capture.Contains(refusal.message)) << refusal.message;
    }
    EXPECT_EQ(texture->GetWidth(), 32);
    EXPECT_FALSE(texture->IsCubemap());

    ASSERT_TRUE(RenderTexture::SetActive(texture.Get(), -1, 0));
    EXPECT_EQ(RenderTexture::GetActive(), texture.Get());
    m_Device->SetViewport(1, 2, 3, 4);
    // Making the already active texture active again returns false and leaves the viewport set
    // just above untouched.
    EXPECT_FALSE(RenderTexture::SetActive(texture.Get(), -1, 0));
    int viewport[4] = {};
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[0], 1);   // unchanged

    Testing::ConsoleCapture capture;
    texture->Release();
    // Releasing the active texture logs and clears the active texture.
    EXPECT_TRUE(capture.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(m_Device->GetFrameStats().renderTextureBytes, 0);
    RenderTexture::SetActive(nullptr, -1, 0);
    // SetActive on a released texture creates it again.
    EXPECT_TRUE(RenderTexture::SetActive(texture.Get(), -1, 1));
    EXPECT_TRUE(texture->IsCreated());

    ReleaseAllRenderTextures();
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

TEST_F(RenderBufferManager, LostGraphicsResourcesReleaseEveryRenderTexture)
{
    ScopedObject<RenderTexture> texture = ScopedObject<RenderTexture>::Create();
    texture->ActivateAfterLoad(kActivateInstantiated);
    ASSERT_TRUE(RenderTexture::SetActive(texture.Get(), -1, 0));
    // The release path for lost resources clears the active texture and the device's colour
    // surface too.
    RecreateGraphicsResources(kReleaseRenderTextures);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Device->GetActiveColorSurface(), nullptr);
}

TEST_F(RenderBufferManager, ActivationClampsTheDescription)
{
    ScopedObject<RenderTexture> texture = ScopedObject<RenderTexture>::Create();
    texture->SetWidth(0);
    texture->SetHeight(50);
    texture->SetIsCubemap(true);
    texture->SetWrapMode(kTexWrapRepeat);
    texture->ActivateAfterLoad(kActivateInstantiated);
    // Width 0 is raised to 1, and the cube's height is made equal to it, so the texel size is 1.
    EXPECT_EQ(texture->GetWidth(), 1);
    EXPECT_EQ(texture->GetHeight(), 1);
    EXPECT_EQ(texture->GetTexelSizeX(), 1.0f);

    ScopedObject<RenderTexture> depth = ScopedObject<RenderTexture>::Create();
    depth->SetFormat(RTFormatDepth);
    depth->SetMipMap(true);
    depth->SetWrapMode(kTexWrapRepeat);
    depth->ActivateAfterLoad(kActivateInstantiated);
    // A depth-format texture loses its mip maps and is forced to clamp; its texel size comes out
    // as 1/256.
    EXPECT_FALSE(depth->HasMipMap());
    EXPECT_EQ(depth->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(depth->GetTexelSizeX(), 1.0f / 256.0f);
}

TEST_F(RenderBufferManager, SerializedFieldsRoundTrip)
{
    ScopedObject<RenderTexture> texture = ScopedObject<RenderTexture>::Create();
    texture->SetWidth(128);
    texture->SetHeight(64);
    texture->SetFormat(RTFormatRGB565);
    texture->SetDepthFormat(kDepthFormat16);
    texture->SetMipMap(true);
    MemoryWriteSink sink;
    {
        // The writer is scoped so it is destroyed before the sink's bytes are copied.
        StreamWriteTransfer writer(sink, 0);
        texture->TransferWrite(writer);
    }
    const std::vector<uint8_t> bytes(sink.GetBytes().begin(), sink.GetBytes().end());
    ScopedObject<RenderTexture> copy = ScopedObject<RenderTexture>::Create();
    MemoryReadSource memory(bytes);
    StreamReadTransfer reader(memory, 0);
    copy->TransferRead(reader);
    // The reader consumed no more bytes than the writer produced.
    EXPECT_FALSE(reader.IsPastEnd());
    EXPECT_EQ(copy->GetWidth(), 128);
    EXPECT_EQ(copy->GetHeight(), 64);
    EXPECT_EQ(copy->GetColorFormat(), RTFormatRGB565);
    EXPECT_EQ(copy->GetDepthFormat(), kDepthFormat16);
    EXPECT_TRUE(copy->HasMipMap());
    EXPECT_FALSE(copy->IsCubemap());
}

} // namespace
} // namespace Velto
