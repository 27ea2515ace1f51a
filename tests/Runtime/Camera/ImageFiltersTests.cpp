// Image filters: their order, the chain of textures they pass along, the
// camera's use of them and the blits.
#include "CameraRenderTestSupport.h"

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/Vector2.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Velto {
namespace {

using Testing::CameraRenderTest;
using Testing::QueueShader;
using Testing::TestRenderer;

// One filter: its order and, for each call, the textures it was given.
struct FilterProbe {
    // Every argument has a default, so a probe built with no arguments has order 0, no name and no
    // trace.
    FilterProbe(int inOrder = 0, std::string inName = {}, std::vector<std::string>* inTrace = nullptr)
        : order(inOrder), name(std::move(inName)), trace(inTrace)
    {
    }

    int order;
    std::string name;
    // This is an optional log shared by several probes; each apply appends the probe's name, so
    // the log records the order in which filters ran.
    std::vector<std::string>* trace;
    std::vector<std::pair<RenderTexture*, RenderTexture*>> calls;
    // Set on each apply to the number of render buffers taken from the manager at that moment.
    size_t takenDuringCall = 0;

    ImageFilterRecord Record()
    {
        ImageFilterRecord record;
        record.context = this;
        record.apply = [](void* context, RenderTexture* source, RenderTexture* destination) {
            FilterProbe& probe = *static_cast<FilterProbe*>(context);
            probe.calls.emplace_back(source, destination);
            probe.takenDuringCall = GetRenderBufferManager().GetTakenCount();
            if (probe.trace != nullptr)
                probe.trace->push_back(probe.name);
        };
        // The order is read through the callback, so the value is the probe's order field whenever
        // it is asked for.
        record.order = [](void* context) -> int32_t { return static_cast<FilterProbe*>(context)->order; };
        return record;
    }
};

// Sets a texture's texel size as the device code does when a picture comes
// out upside down (the setter is for the texture classes only).
struct TexelSizeAccess : Texture {
    // Derives from Texture only to name the protected SetTexelSize; the resulting pointer to
    // member can then be applied to any Texture, including a RenderTexture.
    static void Set(Texture& texture, float x, float y) { (texture.*(&TexelSizeAccess::SetTexelSize))(x, y); }
};

class ImageFiltersTests : public CameraRenderTest {
protected:
    // The caps are saved before being forced on (render to texture, npotSupport 2), and the buffer
    // manager is started after them. TearDown releases filters and the active target, then the
    // buffer manager, and restores the caps last.
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().npotSupport = 2;
        InitRenderBufferManager();
    }
    void TearDown() override
    {
        CleanupImageFilters();
        RenderTexture::SetActive(nullptr, -1, 0);
        CameraRenderTest::TearDown();
        CleanupRenderBufferManager();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // The camera is current, as while it renders.
    Camera& CurrentCamera()
    {
        // The 480 x 320 viewport is what sets the size of the picture that Prepare takes.
        Camera& camera = NewCamera(Vector3f(0, 0, 0));
        m_Manager->SetCurrentCamera(&camera);
        m_Manager->SetCurrentViewport(RectInt{0, 0, 480, 320});
        return camera;
    }

    GraphicsCaps m_SavedCaps;
};

TEST_F(ImageFiltersTests, FiltersRunInTheOrderOfTheirOrders)
{
    std::vector<std::string> trace;
    // Two probes share order 1; the trace expects them in the order they were added, so equal
    // orders keep their insertion order.
    FilterProbe two{2, "two", &trace}, zero{0, "zero", &trace}, one{1, "one", &trace}, oneLater{1, "one later", &trace};
    ImageFilters filters;
    for (FilterProbe* probe : {&two, &zero, &one, &oneLater})
        filters.AddImageFilter(probe->Record());
    CurrentCamera();
    // Prepare comes before DoRender; a null target in DoRender means the screen.
    filters.Prepare(false);
    filters.DoRender(nullptr, false);
    EXPECT_EQ(trace, (std::vector<std::string>{"zero", "one", "one later", "two"}));

    filters.AddImageFilter(one.Record());
    filters.RemoveImageFilter(one.Record());
    EXPECT_EQ(filters.GetRecords().size(), 3u);
}

TEST_F(ImageFiltersTests, OneFilterReadsTheCameraPictureAndWritesTheTarget)
{
    FilterProbe only;
    ImageFilters filters;
    filters.AddImageFilter(only.Record());
    CurrentCamera();
    filters.Prepare(false);
    // The picture comes from the render buffer manager at the current viewport's size.
    RenderTexture* picture = filters.GetTargetTexture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 480);
    EXPECT_EQ(picture->GetHeight(), 320);
    filters.DoRender(nullptr, false);
    ASSERT_EQ(only.calls.size(), 1u);
    EXPECT_EQ(only.calls[0].first, picture);
    EXPECT_EQ(only.calls[0].second, nullptr);
    // No intermediate texture was taken.
    EXPECT_EQ(only.takenDuringCall, 1u);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    EXPECT_EQ(filters.GetTargetTexture(), nullptr);
}

TEST_F(ImageFiltersTests, AChainPassesThePictureAlong)
{
    FilterProbe a{0, "a"}, b{1, "b"}, c{2, "c"};
    ImageFilters filters;
    for (FilterProbe* probe : {&a, &b, &c})
        filters.AddImageFilter(probe->Record());
    CurrentCamera();
    filters.Prepare(false);
    RenderTexture* picture = filters.GetTargetTexture();
    filters.DoRender(nullptr, false);
    ASSERT_EQ(a.calls.size(), 1u);
    // Three filters alternate between two textures: a reads the picture and writes an
    // intermediate, b reads that intermediate and writes back into the picture, and c reads the
    // picture and writes to the screen. Both textures are returned afterwards.
    RenderTexture* intermediate = a.calls[0].second;
    ASSERT_NE(intermediate, nullptr);
    EXPECT_NE(intermediate, picture);
    EXPECT_EQ(a.calls[0].first, picture);
    EXPECT_EQ(b.calls.at(0), std::make_pair(intermediate, picture));
    EXPECT_EQ(c.calls.at(0), std::make_pair(picture, static_cast<RenderTexture*>(nullptr)));
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
}

TEST_F(ImageFiltersTests, ACameraWithAFilterRendersIntoItsTexture)
{
    Material& material = NewMaterial(QueueShader("Plain", "Geometry"));
    NewDrawnRenderer("box", Vector3f(0, 0, 5), {&material});
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    FilterProbe probe;
    camera.GetImageFilters().AddImageFilter(probe.Record());
    // RenderFrame makes the camera render the box into the filter's texture, and the single filter
    // then writes to the screen.
    RenderFrame();
    EXPECT_EQ(m_Draws, (std::vector<std::string>{"box:0"}));
    ASSERT_EQ(probe.calls.size(), 1u);
    ASSERT_NE(probe.calls[0].first, nullptr);
    EXPECT_EQ(probe.calls[0].second, nullptr);
    EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr);
    // The picture has this camera's size, not the pixel rectangle of whatever
    // rendered before (128 x 128 here).
    EXPECT_EQ(probe.calls[0].first->GetWidth(), 480);
    EXPECT_EQ(probe.calls[0].first->GetHeight(), 320);
}

TEST_F(ImageFiltersTests, WithoutRenderTexturesFiltersAreSkipped)
{
    // With npotSupport 0 and a 480 x 320 viewport, Prepare takes no texture and DoRender calls no
    // filter, even though hasRenderToTexture stays true.
    GetGraphicsCaps().npotSupport = 0;
    FilterProbe probe;
    ImageFilters filters;
    filters.AddImageFilter(probe.Record());
    CurrentCamera();
    filters.Prepare(false);
    filters.DoRender(nullptr, false);
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_EQ(filters.GetTargetTexture(), nullptr);
}

TEST_F(ImageFiltersTests, BlitDrawsOneQuadPerPass)
{
    struct Case {
        const char* name;
        int pass;
        int quads;
    };
    // Pass -1 draws every pass of the two-pass shader, which is two quads; pass 1 draws one.
    // Passes 2 and -2 draw nothing and report "Invalid pass number for Graphics.Blit".
    const Case cases[] = {{"every pass", -1, 2}, {"pass 1", 1, 1}, {"pass out of range", 2, 0}, {"pass -2", -2, 0}};
    Material& twoPass = NewMaterial("Shader \"Two\" { SubShader { Pass { } Pass { } } }");
    CurrentCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ConsoleCapture console;
        const Matrix4x4f projection = m_Device->GetProjectionMatrix();
        m_Device->ClearCalls();
        ImageFilters::BlitMaterial(nullptr, nullptr, twoPass, c.pass);
        EXPECT_EQ(m_Device->CountCalls("ImmediateBegin"), c.quads);
        EXPECT_EQ(console.Contains("Invalid pass number for Graphics.Blit"), c.quads == 0);
        // The projection matrix after the blit matches the one before it.
        EXPECT_TRUE(CompareMatricesApprox(m_Device->GetProjectionMatrix(), projection, 1e-6f));
    }
    m_Device->ClearCalls();
    ImageFilters::BlitMaterial(nullptr, nullptr, twoPass, 0);
    // For an upright source the corners run (0, 0), (0, 1), (1, 1), (1, 0) in texture space, and
    // the first vertex sits at depth 0.1.
    EXPECT_EQ(m_Device->CallsNamed("ImmediateTexCoordAll"),
              (std::vector<std::string>{"ImmediateTexCoordAll(0, 0)", "ImmediateTexCoordAll(0, 1)",
                                        "ImmediateTexCoordAll(1, 1)", "ImmediateTexCoordAll(1, 0)"}));
    EXPECT_EQ(m_Device->CallsNamed("ImmediateVertex").front(), "ImmediateVertex(0, 0, 0.1)");
}

TEST_F(ImageFiltersTests, MultiTapBlitsMoveEachTapByItsOffset)
{
    Material& material = NewMaterial("Shader \"Tap\" { SubShader { Pass { } } }");
    CurrentCamera();
    // A 4 x 8 source has texels of 0.25 x 0.125. Tap 0 with offset (1, 2) at corner (0, 0) gives
    // (0.25, 0.25), and tap 1 with offset (-1, 0) gives (-0.25, 0). There are 4 corners × 2 taps =
    // 8 coordinates.
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(4, 8, 0, 0, false, false);
    ASSERT_NE(source, nullptr);
    const Vector2f offsets[2] = {Vector2f(1.0f, 2.0f), Vector2f(-1.0f, 0.0f)};
    m_Device->ClearCalls();
    ImageFilters::BlitMultiTap(source, nullptr, material, 2, offsets);
    const std::vector<std::string> coords = m_Device->CallsNamed("ImmediateTexCoord");
    ASSERT_EQ(coords.size(), 8u);
    EXPECT_EQ(coords[0], "ImmediateTexCoord(0, 0.25, 0.25)");
    EXPECT_EQ(coords[1], "ImmediateTexCoord(1, -0.25, 0)");
    EXPECT_EQ(coords[2], "ImmediateTexCoord(0, 0.25, 1.25)");
    // coords[4] is tap 0 at the third corner (1, 1): (1 + 0.25, 1 + 0.25).
    EXPECT_EQ(coords[4], "ImmediateTexCoord(0, 1.25, 1.25)");
    const Vector4f blur =
        ShaderText::ShaderPropertySheet::GetVector(material.GetPropertySheet(), FastPropertyName::LookupOrRegister("_BlurOffsets"));
    // "_BlurOffsets" holds the first offset, and w is 0 for an upright source.
    EXPECT_FLOAT_EQ(blur.x, 1.0f);
    EXPECT_FLOAT_EQ(blur.y, 2.0f);
    EXPECT_FLOAT_EQ(blur.w, 0.0f);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// A source rendered upside down (negative texel height): v runs from top to
// bottom, multi-tap offsets move the other way in y, "_BlurOffsets" w is 1.
TEST_F(ImageFiltersTests, AnUpsideDownSourceIsSampledFlipped)
{
    Material& material = NewMaterial("Shader \"Tap\" { SubShader { Pass { } } }");
    CurrentCamera();
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(4, 8, 0, 0, false, false);
    ASSERT_NE(source, nullptr);
    // Only the sign of the texel height changes; its size stays the same.
    TexelSizeAccess::Set(*source, source->GetTexelSizeX(), -std::abs(source->GetTexelSizeY()));

    m_Device->ClearCalls();
    ImageFilters::BlitMaterial(source, nullptr, material, -1);
    EXPECT_EQ(m_Device->CallsNamed("ImmediateTexCoordAll"),
              (std::vector<std::string>{"ImmediateTexCoordAll(0, 1)", "ImmediateTexCoordAll(0, 0)",
                                        "ImmediateTexCoordAll(1, 0)", "ImmediateTexCoordAll(1, 1)"}));
    EXPECT_EQ(m_Device->CallsNamed("ImmediateVertex").front(), "ImmediateVertex(0, 0, 0.1)");

    const Vector2f offsets[2] = {Vector2f(1.0f, 2.0f), Vector2f(-1.0f, 0.0f)};
    m_Device->ClearCalls();
    ImageFilters::BlitMultiTap(source, nullptr, material, 2, offsets);
    const std::vector<std::string> coords = m_Device->CallsNamed("ImmediateTexCoord");
    ASSERT_EQ(coords.size(), 8u);
    // v runs as 1 - y and the y offset is subtracted. Corner 0 gives v = 1 - 2 × 0.125 = 0.75, tap
    // 1 gives v = 1, corner 1 gives 0 - 0.25 = -0.25, and corners 3 and 4 give u = 1.25.
    EXPECT_EQ(coords[0], "ImmediateTexCoord(0, 0.25, 0.75)");   // bottom-left corner samples the top row
    EXPECT_EQ(coords[1], "ImmediateTexCoord(1, -0.25, 1)");
    EXPECT_EQ(coords[2], "ImmediateTexCoord(0, 0.25, -0.25)");
    EXPECT_EQ(coords[4], "ImmediateTexCoord(0, 1.25, -0.25)");
    EXPECT_EQ(coords[6], "ImmediateTexCoord(0, 1.25, 0.75)");
    const Vector4f blur = ShaderText::ShaderPropertySheet::GetVector(
        material.GetPropertySheet(), FastPropertyName::LookupOrRegister("_BlurOffsets"));
    EXPECT_FLOAT_EQ(blur.x, 1.0f);
    EXPECT_FLOAT_EQ(blur.y, 2.0f);
    EXPECT_FLOAT_EQ(blur.w, 1.0f);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// The blit trace: one line per blit with sizes ("screen" for the back buffer),
// shader name, pass and the material's values; nothing while it is off.
TEST_F(ImageFiltersTests, TheBlitTraceLogsOneLinePerBlit)
{
    Material& material = NewMaterial("Shader \"Traced\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} "
                                     "_Amount (\"Amount\", Float) = 0 } SubShader { Pass { } } }");
    material.SetFloat(FastPropertyName::LookupOrRegister("_Amount"), 0.09f);
    // This format flag lets a destination texture be drawn into; otherwise the trace could not
    // show a 2x2 destination.
    GetGraphicsCaps().supportsRenderTextureFormat[0] = true;   // the destination is drawn into
    CurrentCamera();
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(4, 8, 0, 0, false, false);
    RenderTexture* destination = GetRenderBufferManager().GetTempBuffer(2, 2, 0, 0, false, false);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    const Vector2f offsets[1] = {Vector2f(1.0f, 0.0f)};
    struct Case {
        bool traced;
        RenderTexture* destination;
        bool multiTap;
        const char* expected;   // null: no line
    };
    // In the expected lines the property values follow the pass in name order. The multi-tap blit
    // logs pass -1 and adds the "_BlurOffsets" it set.
    const Case cases[] = {
        {false, nullptr, false, nullptr},
        {true, nullptr, false, "Blit 4x8 -> screen shader \"Traced\" pass 0 _Amount=0.09 _MainTex=4x8"},
        {true, destination, false, "Blit 4x8 -> 2x2 shader \"Traced\" pass 0 _Amount=0.09 _MainTex=4x8"},
        {true, destination, true, "BlitMultiTap 4x8 -> 2x2 shader \"Traced\" pass -1 _Amount=0.09 "
                                  "_BlurOffsets=(1, 0, 0, 0) _MainTex=4x8"},
    };
    for (const Case& c : cases) {
        Testing::ConsoleCapture capture;
        SetBlitTraceEnabled(c.traced);
        if (c.multiTap)
            ImageFilters::BlitMultiTap(source, c.destination, material, 1, offsets);
        else
            ImageFilters::BlitMaterial(source, c.destination, material, 0);
        // Tracing is switched off right after each blit, so each capture holds at most that one
        // line.
        SetBlitTraceEnabled(false);
        if (c.expected == nullptr) {
            EXPECT_TRUE(capture.Reports().empty());
            continue;
        }
        // The full capture is printed on a failure, so an unexpected extra line can be seen.
        ASSERT_EQ(capture.Reports().size(), 1u) << c.expected << "\n" << capture.Text();
        EXPECT_EQ(capture.Reports()[0].message, c.expected);
    }
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// A blit drawing into a texture it reads (its source or a texture of its
// material) is marked in the trace.
TEST_F(ImageFiltersTests, TheBlitTraceMarksABlitReadingItsDestination)
{
    Material& material = NewMaterial("Shader \"Traced\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} "
                                     "_Other (\"Other\", 2D) = \"white\" {} } SubShader { Pass { } } }");
    GetGraphicsCaps().supportsRenderTextureFormat[0] = true;   // the destinations are drawn into
    CurrentCamera();
    RenderTexture* a = GetRenderBufferManager().GetTempBuffer(4, 4, 0, 0, false, false);
    RenderTexture* b = GetRenderBufferManager().GetTempBuffer(4, 4, 0, 0, false, false);
    const FastPropertyName other = FastPropertyName::LookupOrRegister("_Other");
    struct Case {
        const char* name;
        RenderTexture* source;
        RenderTexture* otherTexture;
        RenderTexture* destination;
        bool marked;
    };
    // Any texture the blit reads counts: either the source or "_Other". A blit to the screen (null
    // destination) is never marked, even when both inputs are the same texture.
    const Case cases[] = {
        {"apart", a, nullptr, b, false},
        {"source is the destination", a, nullptr, a, true},
        {"another texture is the destination", a, b, b, true},
        {"into the screen", a, a, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "_Other" is reset in every case, so a texture left from an earlier case cannot cause a
        // mark.
        material.SetTexture(other, c.otherTexture);
        Testing::ConsoleCapture capture;
        SetBlitTraceEnabled(true);
        ImageFilters::BlitMaterial(c.source, c.destination, material, 0);
        SetBlitTraceEnabled(false);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message.find("READS-DESTINATION") != std::string::npos, c.marked)
            << capture.Reports()[0].message;
    }
    GetRenderBufferManager().ReleaseTempBuffer(b);
    GetRenderBufferManager().ReleaseTempBuffer(a);
}

// The property names the blits set are looked up on each use: after the
// shader system starts over (its names numbered anew), "_BlurOffsets" still
// reaches the material.
TEST_F(ImageFiltersTests, BlurOffsetsSurviveTheShaderSystemStartingOver)
{
    CurrentCamera();
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(4, 8, 0, 0, false, false);
    ASSERT_NE(source, nullptr);
    const Vector2f offsets[1] = {Vector2f(3.0f, 4.0f)};
    for (int round = 0; round < 2; ++round) {
        // After the reset, "_SomethingElseFirst" is registered before "_BlurOffsets", so the names
        // get new numbers. A number kept from round 0 would then point at another name, and blur
        // would not read 3 and 4.
        if (round == 1) {
            ShaderText::CleanupGlobals();
            ShaderText::InitializeGlobals();
            FastPropertyName::LookupOrRegister("_SomethingElseFirst");
        }
        // A fresh material is made after the reset instead of reusing one from before it.
        Material& material = NewMaterial("Shader \"Tap\" { SubShader { Pass { } } }");
        ImageFilters::BlitMultiTap(source, nullptr, material, 1, offsets);
        const Vector4f blur = ShaderText::ShaderPropertySheet::GetVector(
            material.GetPropertySheet(), FastPropertyName::LookupOrRegister("_BlurOffsets"));
        EXPECT_FLOAT_EQ(blur.x, 3.0f) << "round " << round;
        EXPECT_FLOAT_EQ(blur.y, 4.0f) << "round " << round;
    }
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

} // namespace
} // namespace Velto
