/*
 * Drives the real GLES 2.0 device on a headless EGL context that renders into a 16 x 16 offscreen
 * framebuffer. Results are checked by reading pixels back and by inspecting the device's last
 * fixed function key, the generated program cache counts, the frame statistics and the builtin
 * shader parameters. Global new and delete are routed through malloc and free so that one test can
 * count the C++ allocations made during warm draws. SetUp makes the context current before any GL
 * call, points DefaultFramebuffer at its own framebuffer and only then creates the device.
 * TearDown deletes the generated programs and drops the device before it restores the globals and
 * frees the framebuffer, so each test starts with an empty program cache, default graphics caps
 * and a target cleared to opaque black.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DefaultFramebuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/GfxDevice/opengles20/VertexArraysGLES20.h"

#include "PlatformDependent/LinuxPlayer/EglContextProvider.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

using namespace Velto;

namespace {

// C++ allocations made while a test counts them.
std::atomic<bool> g_CountAllocations {false};
// Only bumped while g_CountAllocations is set; a test zeroes it before switching counting on and
// reads it only after switching counting off again.
std::atomic<int> g_Allocations {0};

// Shared by all four forms of new. A request of 0 bytes reaches malloc as 1, because operator new
// must return a distinct non-null pointer for size 0, while malloc(0) may return null, which the
// throwing forms would then turn into bad_alloc.
void* CountedAllocation(std::size_t size) noexcept
{
    if (g_CountAllocations)
        ++g_Allocations;
    return std::malloc(size != 0 ? size : 1);
}

} // namespace

// Every plain, array and nothrow form of new takes its memory from malloc and
// every form of delete gives it back to free: the driver allocates and frees
// through all of them, and a form left to the library would pair its
// allocation with the wrong release (the address sanitizer reports the
// mismatch). The aligned forms stay the library's, as pairs.
void* operator new(std::size_t size)
{
    // A null from malloc becomes bad_alloc, as the throwing forms require; the nothrow forms below
    // hand the null back instead.
    if (void* memory = CountedAllocation(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* memory = CountedAllocation(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}

// The compiler cannot see the malloc and free pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

// The sized forms ignore the size, since free needs none.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

using Pixel = std::array<int, 4>;

// Combiner words: sources 0 previous, 1 texture, 2 constant, 3 primary.
constexpr uint32_t Combiner(uint32_t src0, uint32_t op0, uint32_t src1, uint32_t op1, uint32_t mode)
{
    // Packs one combiner word: the second source sits in bits 0-1 with its operand from bit 2, the
    // mode from bit 8, the first source from bit 16 with its operand from bit 18, and bit 24 is
    // always set. For Combiner(1, 0, 3, 0, 1) the word is 3 | 0 | 256 | 65536 | 0 | 16777216 =
    // 16843011.
    return src1 | (op1 << 2) | (mode << 8) | (src0 << 16) | (op0 << 18) | (1u << 24);
}
// Texture (1) and primary colour (3) under mode 1; the two-stage test uses it as stage 0's
// modulate.
constexpr uint32_t kModulateTexturePrimary = Combiner(1, 0, 3, 0, 1);
// Texture (1) and the previous stage's result (0) under mode 2; the two-stage test uses it as
// stage 1's add.
constexpr uint32_t kAddTexturePrevious = Combiner(1, 0, 0, 0, 2);

// The real ES 2.0 device on a headless context, drawing into a 16 x 16 RGBA8
// framebuffer with a depth buffer, which stands in for the screen.
class GfxDeviceGLES20 : public testing::Test {
protected:
    // Side of the square target in pixels; ReadPixel(8, 8) samples a pixel at its centre.
    static constexpr int kSize = 16;

    // The context must be current before the first GL call. DefaultFramebuffer must hold the test
    // framebuffer before CreateGfxDeviceGLES20 runs, so that the device treats it as the screen.
    void SetUp() override
    {
        m_Context = CreateHeadlessGlesContext(GlesApiChoice::kPreferES20);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_EQ(m_Context->GetApi(), kGlesApiES20);
        // The shader runtime answers the device's property and texture-stage
        // look-ups (the player installs it when the shader classes register).
        ShaderText::InstallDeviceServices();
        // Index 0 holds the colour storage and index 1 the depth storage; TearDown deletes both in
        // one call.
        glGenRenderbuffers(2, m_Renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSize, kSize);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kSize, kSize);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[1]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Saved so that TearDown can put the global back for whatever runs next.
        m_SavedDefaultFramebuffer = DefaultFramebuffer;
        DefaultFramebuffer = static_cast<int32_t>(m_Framebuffer);
        // A global that outlives each test's context, so it is reset to no attributes enabled,
        // matching the fresh context.
        EnabledVertexAttributeMask = 0;
        SetGfxDevice(CreateGfxDeviceGLES20());
        m_Device = static_cast<Velto::GfxDeviceGLES20*>(&GetGfxDevice());
        m_Device->SetViewport(0, 0, kSize, kSize);
        // Opaque black with depth 1: pixels a test never draws read back as (0, 0, 0, 255), which
        // the alpha-test and quad tests expect.
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }

    // Runs while m_Context is still alive, because the fixture's members are destroyed only after
    // TearDown, so the generated programs and the GL objects are deleted on their own context. The
    // graphics caps are reset because some tests change them, such as isPowerVR.
    void TearDown() override
    {
        DeleteFixedFunctionPrograms();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        DefaultFramebuffer = m_SavedDefaultFramebuffer;
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(2, m_Renderbuffers);
    }

    // Reads from whichever framebuffer is currently bound, with GL's bottom-left origin; that is
    // the fixture framebuffer unless a test binds another target.
    static Pixel ReadPixel(int x, int y)
    {
        uint8_t pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    // Three steps out of 255 per channel absorb the rounding in blending, lighting and fog
    // arithmetic.
    static void ExpectNear(const Pixel& actual, const Pixel& expected, int tolerance = 3)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
    }

    // Opaque blending, no depth test, no culling.
    void SetPlainStates(int alphaTest = kFuncDisabled, float alphaRef = 0.0f)
    {
        GfxBlendState blend;
        blend.alphaTest = alphaTest;
        m_Device->SetBlendState(m_Device->CreateBlendState(blend), alphaRef);
        GfxDepthState depth;
        depth.depthFunc = kFuncAlways;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState()));
    }

    // A 1 x 1 texture of that colour, point sampled.
    int MakeTexture(const std::array<uint8_t, 4>& rgba)
    {
        // Binding through the device on unit 0 makes glTexImage2D fill this texture and keeps the
        // device's record of unit 0 in step with GL; unit 0 is left bound to the new texture.
        const int id = m_Device->CreateTextureID();
        m_Device->SetTexture(0, id, kTexDim2D);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        m_Device->SetTextureParams(id, kTexDim2D, kTexFilterPoint, kTexWrapClamp, 1, false);
        return id;
    }

    // A quad over the whole target in immediate mode, one colour per vertex.
    void DrawQuad(const ColorRGBAf& color, float z = 0.0f)
    {
        // Texture coordinates map clip space -1..1 onto 0..1, so corner (1, -1) gets (1, 0). The
        // colour is given before each vertex so that every vertex carries it.
        m_Device->ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners) {
            m_Device->ImmediateColor(color.r, color.g, color.b, color.a);
            m_Device->ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2);
            m_Device->ImmediateVertex(corner[0], corner[1], z);
        }
        m_Device->ImmediateEnd();
    }

    std::unique_ptr<GlesContext> m_Context;
    GLuint m_Renderbuffers[2] = {};
    GLuint m_Framebuffer = 0;
    // -1 until SetUp saves the real value.
    int32_t m_SavedDefaultFramebuffer = -1;
    // Cast from GetGfxDevice(); the fixture never deletes it itself.
    Velto::GfxDeviceGLES20* m_Device = nullptr;
};

// ---- The reference scene ----

TEST_F(GfxDeviceGLES20, LitTriangleWithLinearFog)
{
    SetPlainStates();
    // Diffuse red, black ambient and a light along the view axis onto the normal (0, 0, 1) give
    // full red before fog. Linear fog from 0 to 2d at distance d gives (2d - d) / (2d - 0) = 0.5,
    // so red and the blue fog colour mix half and half into (128, 0, 128).
    m_Device->SetFixedFunctionLighting(true, false, kColorMaterialDisabled);
    m_Device->SetMaterial(ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 0, 1),
        ColorRGBAf(0, 0, 0, 1), 0.5f);
    m_Device->SetAmbient(ColorRGBAf(0, 0, 0, 0));
    DeviceLightRecord light;
    light.type = 1;
    light.position = Vector4f(0, 0, -1, 0);   // shining down the view axis, onto the triangle
    light.color = ColorRGBAf(1, 1, 1, 1);
    m_Device->SetLight(0, light);
    // Lights from index 1 on are off, so the key records exactly one light; w = 0 in the position
    // above makes that light directional.
    m_Device->DisableLights(1);
    // Every vertex lies sqrt(4.25) from the eye, so the fog factor is the
    // same everywhere: halfway with fog ending at twice that distance.
    const float distance = std::sqrt(4.25f);
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(0, 0, 1, 1);
    fog.start = 0.0f;
    // The distances work out as 2² + 0.5² = 4.25 for the first vertex and 1² + 1.7320508² + 0.5² =
    // 4.25 for the other two.
    fog.end = 2.0f * distance;
    m_Device->EnableFog(fog);

    // An equilateral triangle with circumradius 2 around the origin; its inscribed circle of
    // radius 1 contains the centre pixel that is read back.
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateNormal(0, 0, 1);
    m_Device->ImmediateVertex(2.0f, 0.0f, -0.5f);
    m_Device->ImmediateVertex(-1.0f, 1.7320508f, -0.5f);
    m_Device->ImmediateVertex(-1.0f, -1.7320508f, -0.5f);
    m_Device->ImmediateEnd();

    ExpectNear(ReadPixel(8, 8), {128, 0, 128, 255});
    // The key is the state that the generated program was chosen from on that draw.
    const FixedFunctionStateGLES20& key = m_Device->GetLastFixedFunctionKey();
    EXPECT_EQ(key.lightCount, 1);
    EXPECT_EQ(key.allLightsDirectional, 1);
    EXPECT_EQ(key.fogMode, kFogLinear);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES20, AlphaTestGreaterHalfDiscardsTheLowerAlpha)
{
    // Alpha 0.4 fails Greater 0.5 and leaves the cleared black. Alpha 0.6 passes and, with opaque
    // blending, is written as 0.6 x 255 = 153.
    SetPlainStates(kFuncGreater, 0.5f);
    DrawQuad(ColorRGBAf(1, 0, 0, 0.4f));
    ExpectNear(ReadPixel(8, 8), {0, 0, 0, 255});
    DrawQuad(ColorRGBAf(0, 1, 0, 0.6f));
    ExpectNear(ReadPixel(8, 8), {0, 255, 0, 153});
    EXPECT_EQ(m_Device->GetLastFixedFunctionKey().alphaTest, kFuncGreater);
}

TEST_F(GfxDeviceGLES20, TwoTextureStagesModulateThenAdd)
{
    SetPlainStates();
    ShaderText::ShaderPropertySheet props;
    const int first = MakeTexture({255, 128, 0, 255});
    const int second = MakeTexture({0, 0, 64, 255});
    const FastPropertyName firstName = FastPropertyName::LookupOrRegister("_FirstStageTex");
    const FastPropertyName secondName = FastPropertyName::LookupOrRegister("_SecondStageTex");
    // The stages name their textures by property. The sheet maps each name to a texture ID, and
    // props is passed to both the create and the set call so that the device can resolve those
    // names.
    props.GetOrCreateTexEnv(firstName)->SetTextureRaw(first, kTexDim2D, nullptr, nullptr);
    props.GetOrCreateTexEnv(secondName)->SetTextureRaw(second, kTexDim2D, nullptr, nullptr);
    ShaderText::TextureStage stages[2];
    stages[0].texture = firstName;
    stages[0].colorCombiner = stages[0].alphaCombiner = kModulateTexturePrimary;
    stages[1].texture = secondName;
    stages[1].colorCombiner = stages[1].alphaCombiner = kAddTexturePrevious;
    TextureCombiners* combiners = m_Device->CreateTextureCombiners(2, stages, &props);
    ASSERT_NE(combiners, nullptr);
    m_Device->SetTextureCombiners(combiners, &props);
    // The two stages occupy units 0 and 1.
    EXPECT_EQ(m_Device->GetUnitsInUse(), 2);

    DrawQuad(ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f));
    // (1, 0.5, 0) x (0.5, 1, 1) + (0, 0, 0.25)
    ExpectNear(ReadPixel(8, 8), {128, 128, 64, 255});
    // DeleteTextureCombiners takes the pointer by reference and clears it, as the next check
    // shows.
    m_Device->DeleteTextureCombiners(combiners);
    EXPECT_EQ(combiners, nullptr);
}

TEST_F(GfxDeviceGLES20, ImmediateColoursAfterAMeshWithoutColours)
{
    SetPlainStates();
    // This constant colour is used when a mesh gives no vertex colours.
    m_Device->SetColor(ColorRGBAf(0, 0, 1, 1));
    // A mesh of positions only: the constant colour stands in for vertex colours.
    float positions[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    // Two triangles over the four corners cover the whole target.
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    VertexBufferData data;
    data.channels[kVertexChannelPosition] = positions;
    data.vertexCount = 4;
    data.indices = indices;
    data.indexCount = 6;
    std::unique_ptr<VBO> vbo(m_Device->CreateVBO());
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelPosition, kVertexTargetPosition);
    vbo->DrawVBO(assigns, 0, 6, 0, 2, 0, 4, 0);
    ExpectNear(ReadPixel(8, 8), {0, 0, 255, 255});
    // noVertexColors follows each draw's input: it is 1 for this mesh and goes back to 0 for the
    // immediate quad, which supplies its own colours.
    EXPECT_EQ(m_Device->GetLastFixedFunctionKey().noVertexColors, 1);

    DrawQuad(ColorRGBAf(1, 0, 0, 1));
    ExpectNear(ReadPixel(8, 8), {255, 0, 0, 255});
    EXPECT_EQ(m_Device->GetLastFixedFunctionKey().noVertexColors, 0);
}

// ---- Edge cases ----

TEST_F(GfxDeviceGLES20, DepthNeverTurnsTheTestOff)
{
    // Never and Disabled both switch GL's depth test off instead of setting a function.
    // GL_DEPTH_FUNC therefore keeps GL_LESS from the first case until GEqual enables the test
    // again, so the cases must stay in this order.
    const struct {
        int function;
        bool enabled;
        GLint glFunction;
    } cases[] = {
        {kFuncLess, true, GL_LESS},
        {kFuncNever, false, GL_LESS},
        {kFuncDisabled, false, GL_LESS},
        {kFuncGEqual, true, GL_GEQUAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        GfxDepthState depth;
        depth.depthFunc = c.function;
        depth.depthWrite = 1;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.enabled);
        GLint function = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &function);
        EXPECT_EQ(function, c.glFunction);
    }
}

TEST_F(GfxDeviceGLES20, ClearOnADepthOnlyTargetClearsNoColour)
{
    // Render surfaces need render-to-texture support in the caps the device filled.
    if (!GetGraphicsCaps().hasRenderToTexture)
        GTEST_SKIP() << "no render to texture";
    int32_t bytes = 0;
    RenderSurface* color = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 8, 8, 1, true, false, false, bytes);
    int32_t depthBytes = 0;
    RenderSurface* depth = m_Device->CreateDepthSurface(0, 8, 8, kDepthFormat16, true, depthBytes);
    ASSERT_NE(color, nullptr);
    ASSERT_TRUE(m_Device->SetRenderTargets(color, depth, 0, 0));
    // With these targets bound, a colour-only clear never sets GL's clear colour, so its red stays
    // different from 1.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_NE(clearColor[0], 1.0f);   // the colour clear never reached GL
    // The surfaces are unbound first, so neither is current when it is destroyed.
    m_Device->SetRenderTargets(nullptr, nullptr, 0, 0);
    m_Device->DestroySurface(color, bytes);
    m_Device->DestroySurface(depth, depthBytes);
}

TEST_F(GfxDeviceGLES20, ImmediateTrianglesFlushAfter252Vertices)
{
    // 252 triangle vertices fill one batch without drawing. The 253rd flushes the 252 already held
    // as 252 / 3 = 84 triangles and starts the next batch. That vertex and the two after it make
    // one more triangle at ImmediateEnd, giving 2 calls and 85 triangles.
    SetPlainStates();
    ResetFrameStats(m_Device->GetFrameStats());
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 252; ++i)
        m_Device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 0);
    m_Device->ImmediateVertex(0, 0, 0);
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 1);
    EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, 84);
    m_Device->ImmediateVertex(0, 0, 0);
    m_Device->ImmediateVertex(0, 0, 0);
    m_Device->ImmediateEnd();
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 2);
    EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, 85);
}

// Every draw counts; only while draw timing is on does it also read the
// clock into the submit time (off by default: nobody reads the time).
TEST_F(GfxDeviceGLES20, DrawsAreCountedAlwaysAndTimedOnlyWhileTimingIsOn)
{
    SetPlainStates();
    EXPECT_FALSE(m_Device->IsDrawTimingOn());
    // The order false, true, false checks that switching timing off again stops the clock reads;
    // ResetFrameStats zeroes submitTime before each round.
    for (const bool timed : {false, true, false}) {
        SCOPED_TRACE(timed ? "timed" : "not timed");
        m_Device->SetDrawTiming(timed);
        ResetFrameStats(m_Device->GetFrameStats());
        m_Device->ImmediateBegin(kPrimitiveTriangles);
        for (int i = 0; i < 6; ++i)
            m_Device->ImmediateVertex(static_cast<float>(i % 2), static_cast<float>(i / 3), 0);
        m_Device->ImmediateEnd();
        const GfxDeviceStats::DrawStats& draws = m_Device->GetFrameStats().draws;
        EXPECT_EQ(draws.calls, 1);
        EXPECT_EQ(draws.triangles, 2);
        EXPECT_EQ(draws.vertices, 6);
        if (timed) {
            EXPECT_GT(draws.submitTime, 0);
        } else {
            EXPECT_EQ(draws.submitTime, 0);
        }
    }
}

TEST_F(GfxDeviceGLES20, ImmediateStripsKeepTheTrianglesAcrossAFlush)
{
    SetPlainStates();
    ResetFrameStats(m_Device->GetFrameStats());
    // A strip of 300 vertices zig-zagging across the target from left to right.
    m_Device->ImmediateBegin(kPrimitiveTriangleStrip);
    m_Device->ImmediateColor(0, 1, 0, 1);
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) {
        // Each pair of vertices shares an x: i = 0 and 1 sit at -1, and i = 298 and 299 sit at -1
        // + 2 x 149 / 149 = 1. Even i lie at the bottom and odd i at the top.
        const float x = -1.0f + 2.0f * static_cast<float>(i / 2) / static_cast<float>(kCount / 2 - 1);
        m_Device->ImmediateVertex(x, (i % 2 == 0) ? -1.0f : 1.0f, 0.0f);
    }
    m_Device->ImmediateEnd();
    // Two calls show that a flush happened mid-strip. kCount - 2 = 298 triangles, the count of one
    // unbroken strip, shows the flush neither lost nor repeated a triangle, and the fully green
    // row shows no gap.
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 2);
    EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, kCount - 2);
    for (int x = 0; x < kSize; ++x)
        ExpectNear(ReadPixel(x, 8), {0, 255, 0, 255});
}

TEST_F(GfxDeviceGLES20, ImmediateQuadsDrawWholeQuadsOnly)
{
    SetPlainStates();
    ResetFrameStats(m_Device->GetFrameStats());
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(1, 1, 1, 1);
    const float quad[4][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 1}};
    for (const auto& corner : quad)
        m_Device->ImmediateVertex(corner[0], corner[1], 0);
    // Two vertices of a quad never finished.
    m_Device->ImmediateVertex(0, -1, 0);
    m_Device->ImmediateVertex(1, -1, 0);
    m_Device->ImmediateEnd();
    // Only the finished quad draws, as 2 triangles over the left half. The two leftover vertices
    // are dropped, so pixel 12 keeps the cleared black and GL reports no error.
    EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, 2);
    ExpectNear(ReadPixel(4, 8), {255, 255, 255, 255});
    ExpectNear(ReadPixel(12, 8), {0, 0, 0, 255});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES20, SameTextureTwiceBelowTheUnitsInUseIsOneBind)
{
    const int texture = MakeTexture({1, 2, 3, 4});
    ResetFrameStats(m_Device->GetFrameStats());
    // Unit 1 was not in use, so the first call binds and the second, with the same texture, counts
    // as redundant.
    m_Device->SetTexture(1, texture, kTexDim2D);
    m_Device->SetTexture(1, texture, kTexDim2D);
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges[kStatTextureBinds], 1);
    EXPECT_EQ(m_Device->GetFrameStats().redundantChanges[kStatTextureBinds], 1);
    // Units outside 0-7 are ignored.
    m_Device->SetTexture(8, texture, kTexDim2D);
    m_Device->SetTexture(-1, texture, kTexDim2D);
    m_Device->SetTextureBias(-1, 2.0f);
    m_Device->SetTextureMatrix(9, kTexGenObject, true, Matrix4x4f::identity);
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges[kStatTextureBinds], 1);
    // Units 0 (from MakeTexture) and 1 are in use; the out-of-range calls did not raise the count.
    EXPECT_EQ(m_Device->GetUnitsInUse(), 2);
}

TEST_F(GfxDeviceGLES20, SameStateCompilesOnceAndFogMakesNewShaders)
{
    SetPlainStates();
    DrawQuad(ColorRGBAf(1, 1, 1, 1));
    const FixedFunctionCacheCounts once = GetFixedFunctionCacheCounts();
    // The cache starts empty because the previous test's TearDown deleted its programs.
    EXPECT_EQ(once.programs, 1);
    DrawQuad(ColorRGBAf(1, 1, 1, 1));
    const FixedFunctionCacheCounts twice = GetFixedFunctionCacheCounts();
    EXPECT_EQ(twice.programs, 1);
    EXPECT_EQ(twice.vertexShaders, 1);

    GfxFogParams fog;
    fog.mode = kFogExp;
    fog.density = 0.1f;
    m_Device->EnableFog(fog);
    DrawQuad(ColorRGBAf(1, 1, 1, 1));
    const FixedFunctionCacheCounts fogged = GetFixedFunctionCacheCounts();
    // Exponential fog changes both stages, so each cache gains a new shader and the program cache
    // a new program.
    EXPECT_EQ(fogged.programs, 2);
    EXPECT_EQ(fogged.vertexShaders, 2);
    EXPECT_EQ(fogged.fragmentShaders, 2);

    // Generated programs outlive an invalidation.
    m_Device->InvalidateState();
    EXPECT_EQ(GetFixedFunctionCacheCounts().programs, 2);
}

TEST_F(GfxDeviceGLES20, WarmFixedFunctionDrawsAllocateNothing)
{
    SetPlainStates();
    const int texture = MakeTexture({255, 255, 255, 255});
    // Sphere-map texture generation, lighting, fog and a bound texture make the key far from the
    // plain one.
    m_Device->SetTextureMatrix(0, kTexGenSphereMap, true, Matrix4x4f::identity);
    m_Device->SetFixedFunctionLighting(true, true, kColorMaterialAmbientAndDiffuse);
    m_Device->DisableLights(2);
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.end = 10.0f;
    m_Device->EnableFog(fog);
    m_Device->SetTexture(0, texture, kTexDim2D);
    m_Device->BeforeDrawCall();   // generates, compiles and links
    // Counting starts only after the first BeforeDrawCall, so the ten repeats must find the
    // program in the cache without any C++ allocation; malloc called directly is not counted.
    g_Allocations = 0;
    g_CountAllocations = true;
    for (int draw = 0; draw < 10; ++draw)
        m_Device->BeforeDrawCall();
    g_CountAllocations = false;
    EXPECT_EQ(g_Allocations, 0);
    EXPECT_EQ(GetFixedFunctionCacheCounts().programs, 1);
}

TEST_F(GfxDeviceGLES20, OnlyRestoringAfterExternalRenderingDropsGeneratedPrograms)
{
    SetPlainStates();
    DrawQuad(ColorRGBAf(1, 1, 1, 1));
    m_Device->InvalidateState();
    // InvalidateState keeps the cached program. RestoreAfterExternalRendering deletes every
    // program and shader, and the next draw regenerates a program that still renders correctly.
    EXPECT_EQ(GetFixedFunctionCacheCounts().programs, 1);
    m_Device->RestoreAfterExternalRendering();
    const FixedFunctionCacheCounts counts = GetFixedFunctionCacheCounts();
    EXPECT_EQ(counts.programs + counts.vertexShaders + counts.fragmentShaders, 0);
    SetPlainStates();
    DrawQuad(ColorRGBAf(0, 1, 0, 1));
    ExpectNear(ReadPixel(8, 8), {0, 255, 0, 255});
}

// SetLight writes the light's colour, eye-space position, spot direction and
// attenuation vectors; the view looks down -z from (0, 0, 5).
TEST_F(GfxDeviceGLES20, SetLightWritesTheLightVectorsInEyeSpace)
{
    struct Case {
        const char* name;
        int type;
        Vector4f position;
        float spotAngle;
        Vector4f eyePosition;
        Vector4f spotDirection;
        Vector4f attenuation;
    };
    // Directional lights store their negated direction as the position, and positions move by the
    // view's -5 in z, so (1, 2, 3) becomes (1, 2, -2). Spots store cos(angle / 2) and 1 /
    // (cos(angle / 4) - cos(angle / 2)); for 120 degrees that is 0.5 and 1 / (0.8660254 - 0.5) =
    // 2.7320508. When that difference underflows, as at 1e-20 degrees, the stored pair is (1, 1),
    // and non-spots store (-1, 1). The spot direction is the negated eye-space direction for spots
    // and (0, 0, 1) otherwise; the third component is quadAtten.
    const Case cases[] = {
        {"directional", 1, {0, -1, 0, 0}, -1.0f, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0.5f, 0}},
        {"point", 2, {1, 2, 3, 1}, -1.0f, {1, 2, -2, 1}, {0, 0, 1, 0}, {-1, 1, 0.5f, 0}},
        // cos 30 degrees, and 1 / (cos 15 degrees - cos 30 degrees).
        {"spot of 60 degrees", 0, {1, 2, 3, 1}, 60.0f, {1, 2, -2, 1}, {0, 1, 0, 0}, {0.8660254f, 10.00997f, 0.5f, 0}},
        {"spot of 120 degrees", 0, {0, 0, 0, 1}, 120.0f, {0, 0, -5, 1}, {0, 1, 0, 0}, {0.5f, 2.7320508f, 0.5f, 0}},
        {"spot too narrow for the difference", 0, {0, 0, 0, 1}, 1e-20f, {0, 0, -5, 1}, {0, 1, 0, 0}, {1, 1, 0.5f, 0}},
        {"angle 0 is no spot", 0, {0, 0, 0, 1}, 0.0f, {0, 0, -5, 1}, {0, 0, 1, 0}, {-1, 1, 0.5f, 0}},
    };
    Matrix4x4f view = Matrix4x4f::identity;
    // Index 14 holds the z translation in this matrix layout.
    view[14] = -5.0f;
    m_Device->SetViewMatrix(view);
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceLightRecord light;
        light.type = c.type;
        light.position = c.position;
        light.spotDirection = Vector4f(0, -1, 0, 0);
        light.color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        light.quadAtten = 0.5f;
        light.spotAngle = c.spotAngle;
        // Light 2 writes the slots at offset 2 from each light-0 parameter.
        m_Device->SetLight(2, light);
        const auto expectNear = [](const Vector4f& actual, const Vector4f& expected, const char* what) {
            const float a[4] = {actual.x, actual.y, actual.z, actual.w};
            const float e[4] = {expected.x, expected.y, expected.z, expected.w};
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(a[i], e[i], 1e-4f) << what << " component " << i;
        };
        expectNear(values.GetVectorParam(kShaderVecLightColor0 + 2), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), "colour");
        expectNear(values.GetVectorParam(kShaderVecLightPosition0 + 2), c.eyePosition, "position");
        expectNear(values.GetVectorParam(kShaderVecLightSpotDirection0 + 2), c.spotDirection, "spot direction");
        expectNear(values.GetVectorParam(kShaderVecLightAtten0 + 2), c.attenuation, "attenuation");
    }
}

TEST_F(GfxDeviceGLES20, SetLightOutsideZeroToThreeChangesNothing)
{
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    std::vector<Vector4f> vectorsBefore;
    for (int i = 0; i < kShaderVecCount; ++i)
        vectorsBefore.push_back(values.GetVectorParam(i));
    std::vector<Matrix4x4f> matricesBefore;
    for (int i = 0; i < kShaderMatCount; ++i)
        matricesBefore.push_back(values.GetMatrixParam(i));
    DeviceLightRecord light;
    light.color = ColorRGBAf(1, 1, 1, 1);
    light.type = 2;
    // -1, 4 and ±100 all fall outside 0-3. The byte compare below catches any write, even one that
    // leaves the floating values equal.
    for (int index : {4, -1, 100, -100})
        m_Device->SetLight(index, light);
    for (int i = 0; i < kShaderVecCount; ++i)
        EXPECT_EQ(std::memcmp(&vectorsBefore[i], &values.GetVectorParam(i), sizeof(Vector4f)), 0) << i;
    for (int i = 0; i < kShaderMatCount; ++i)
        EXPECT_EQ(std::memcmp(&matricesBefore[i], &values.GetMatrixParam(i), sizeof(Matrix4x4f)), 0) << i;
}

TEST_F(GfxDeviceGLES20, PowerVRDropsAGreaterAlphaTestWithATinyReference)
{
    const struct {
        bool powerVR;
        float reference;
        int expected;
    } cases[] = {
        {true, 0.005f, kFuncDisabled},
        {true, 0.02f, kFuncGreater},
        {false, 0.005f, kFuncGreater},
    };
    // On PowerVR a reference of 0.005 loses the test while 0.02 keeps it, and other GPUs keep it
    // at 0.005, so the cut-off lies between the two references. TearDown resets isPowerVR
    // afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        GetGraphicsCaps().isPowerVR = c.powerVR;
        SetPlainStates(kFuncGreater, c.reference);
        DrawQuad(ColorRGBAf(1, 1, 1, 1));
        EXPECT_EQ(m_Device->GetLastFixedFunctionKey().alphaTest, c.expected);
        m_Device->SetBlendState(nullptr, 0.0f);
    }
}

TEST_F(GfxDeviceGLES20, ImmediateTexCoordRefusesUnitsOutsideTheRange)
{
    for (int unit : {-1, 8}) {
        SCOPED_TRACE(unit);
        // A fresh capture for each unit, so each message is checked on its own.
        Testing::ConsoleCapture console;
        m_Device->ImmediateTexCoord(unit, 1.0f, 1.0f);
        EXPECT_TRUE(console.Contains("Invalid unit for texcoord")) << console.Text();
    }
}

// ---- Statistics ----

TEST_F(GfxDeviceGLES20, StatisticsCountStateAndRedundantChanges)
{
    // A minimal program with VERTEX and FRAGMENT sections that compiles.
    const char text[] = "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                        "void main() { gl_Position = _glesVertex; }\n#endif\n"
                        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GlslGpuProgramGLES20 program(text);
    ASSERT_TRUE(program.IsSupported());
    const int a = MakeTexture({0, 0, 0, 255});
    const int b = MakeTexture({0, 0, 0, 255});
    SetPlainStates();
    DrawQuad(ColorRGBAf(1, 1, 1, 1));   // a generated program becomes current
    // Stats are reset after the setup draws, so only the calls below count.
    ResetFrameStats(m_Device->GetFrameStats());

    m_Device->SetTexture(0, a, kTexDim2D);   // bind
    m_Device->SetTexture(0, a, kTexDim2D);   // redundant
    m_Device->SetTexture(0, b, kTexDim2D);   // bind
    m_Device->SetTexture(1, a, kTexDim2D);   // bind (unit 1 was not in use)
    m_Device->SetTexture(1, a, kTexDim2D);   // redundant
    // The program replaces the generated one on the next BeforeDrawCall, so the first call counts
    // a bind and the second a redundant one.
    m_Device->SetGpuPrograms(&program, &program, nullptr);
    m_Device->BeforeDrawCall();   // program bind
    m_Device->BeforeDrawCall();   // redundant program bind
    const GfxDeviceStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.stateChanges[kStatTextureBinds], 3);
    EXPECT_EQ(stats.redundantChanges[kStatTextureBinds], 2);
    EXPECT_EQ(stats.stateChanges[kStatProgramBinds], 1);
    EXPECT_EQ(stats.redundantChanges[kStatProgramBinds], 1);
    // Cleared before the local program is destroyed at the end of the test.
    m_Device->SetGpuPrograms(nullptr, nullptr, nullptr);
}

TEST_F(GfxDeviceGLES20, InvalidatedStateStartsUnknown)
{
    m_Device->InvalidateState();
    // An invalidated device records no knowledge of GL state: fog mode unknown, no program and no
    // units in use. The builtin values take defaults, such as a white fixed function colour.
    EXPECT_EQ(m_Device->GetFogParams().mode, kFogUnknown);
    EXPECT_FALSE(m_Device->IsGpuProgramBound());
    EXPECT_EQ(m_Device->GetUnitsInUse(), 0);
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    EXPECT_EQ(values.GetVectorParam(kShaderVecFFColor).x, 1.0f);
    EXPECT_EQ(values.GetVectorParam(kShaderVecFrontMaterialShininess).w, 1.0f);
    EXPECT_EQ(values.GetVectorParam(kShaderVecTextureEnvColor0 + 3).y, 0.0f);
    // A texture bind after the invalidation reaches GL even for the same ID.
    const int texture = MakeTexture({0, 0, 0, 0});
    m_Device->InvalidateState();
    ResetFrameStats(m_Device->GetFrameStats());
    m_Device->SetTexture(0, texture, kTexDim2D);
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges[kStatTextureBinds], 1);
}

TEST_F(GfxDeviceGLES20, ViewMatrixResetsTheWorldMatrix)
{
    Matrix4x4f world = Matrix4x4f::identity;
    world[12] = 3.0f;
    Matrix4x4f view = Matrix4x4f::identity;
    view[13] = 2.0f;
    m_Device->SetWorldMatrix(world);
    m_Device->SetViewMatrix(view);
    // Setting the view replaces the world matrix with identity.
    EXPECT_TRUE(CompareMatricesApprox(m_Device->GetWorldMatrix(), Matrix4x4f::identity, 1e-6f));
    m_Device->SetWorldMatrix(world);
    const Matrix4x4f worldView = m_Device->GetWorldViewMatrix();
    // Indices 12 and 13 hold the x and y translation, so the world-view keeps the world's 3 and
    // the view's 2.
    EXPECT_EQ(worldView[12], 3.0f);
    EXPECT_EQ(worldView[13], 2.0f);
}

TEST_F(GfxDeviceGLES20, TextureIDsAreNeverRepeated)
{
    const int first = m_Device->CreateTextureID();
    const int second = m_Device->CreateTextureID();
    EXPECT_GT(first, 0);
    // The device in this fixture is fresh, and its IDs come out positive and consecutive.
    EXPECT_EQ(second, first + 1);
}

} // namespace
