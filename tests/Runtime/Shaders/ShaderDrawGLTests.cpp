// Shaders drawn through materials on headless OpenGL ES contexts: a
// fixed-function shader, a GLSL shader with its fixed-function fallback and a
// broken shader, on the ES 2.0 and the ES 1.1 device.
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/GlesDeviceTarget.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include <GLES2/gl2.h>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;

// Each of these shader texts turns culling, depth testing and depth writes off, so the full-screen
// quad always reaches the centre pixel. Here the single texture stage outputs only its constant
// colour, so both devices are expected to draw red.
const char kRedShader[] =
    "Shader \"Test/Red\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off Lighting Off "
    "SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }";

// Green through GLSL on ES 2.0; the fixed-function blue elsewhere.
const char kColorShader[] =
    "Shader \"Test/Color\" {\n"
    "Properties { _Color (\"Color\", Color) = (0,1,0,1) }\n"
    "SubShader { Pass { Cull Off ZTest Always ZWrite Off\n"
    "  Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "void main() { gl_Position = _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "void main() { gl_FragColor = _Color; }\n"
    "#endif\n"
    "\" } } } }\n"
    "SubShader { Pass { Cull Off ZTest Always ZWrite Off Lighting Off "
    "SetTexture [_Dummy] { constantColor (0,0,1,1) combine constant } } }\n"
    "}";

// Parsing stops at its Cull value. The test expects magenta from it, and Draw deletes its shader
// only when that shader is not the shared default one.
const char kBrokenShader[] = "Shader \"Test/Broken\" { SubShader { Pass { Cull Sideways } } }";

// The parameter picks the device. False opens ES 2.0 and true opens ES 1.1, matching the suite
// names given at the bottom.
class ShaderDraw : public testing::TestWithParam<bool> {
protected:
    // This is the side of the square target in pixels. With 8, the pixel that Draw reads is (4,
    // 4).
    static constexpr int kSize = 8;

    bool IsES11() const { return GetParam(); }

    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        // The test is skipped rather than failed when this API's context can't be opened, so a
        // host without one API still runs the other.
        if (!m_Target.Open(IsES11(), kSize))
            GTEST_SKIP() << "no headless context of this API";
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kSize, kSize);
        // The target is cleared to opaque black before any draw, so a pixel the quad missed reads
        // (0,0,0), far from every expected colour.
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }

    void TearDown() override { m_Target.Close(); }

    // The shader's material draws a quad over the whole target; the centre
    // pixel. Without vertex colours the vertices take the pass's colour.
    Pixel Draw(const char* text, bool vertexColors = true)
    {
        Material* const material = Material::CreateFromShaderText(text, 0);
        Shader* const shader = material->GetShader();
        GfxDevice& device = GetGfxDevice();
        // The pass must be set before the immediate draw so that its state applies to the quad.
        material->SetPass(0);
        device.ImmediateBegin(kPrimitiveQuads);
        // These are clip-space corners from -1 to 1, so the quad covers the whole viewport and its
        // centre.
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners) {
            // The vertices are given white vertex colours. In a pass that combines "primary",
            // white then wins over the pass's Color, as the "vertex colour as primary" case
            // expects.
            if (vertexColors)
                device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
        // The pixel is read after ImmediateEnd, so the quad has been submitted before the read.
        const Pixel pixel = Testing::GlesDeviceTarget::ReadPixel(kSize / 2, kSize / 2);
        DeleteObjectInstance(material);
        // The default shader is shared and must survive this draw, so only a shader of the
        // material's own is deleted.
        if (shader != GetDefaultShader())
            DeleteObjectInstance(shader);
        return pixel;
    }

    static void ExpectNear(const Pixel& actual, const Pixel& expected)
    {
        // Only red, green and blue are compared, and alpha is ignored. The tolerance of 20 out of
        // 255 lets a grey fallback texture of about 128 match the 128 that is expected.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], 20) << "channel " << c;
    }

    // This opens in SetUp and closes in TearDown, one context per test.
    Testing::GlesDeviceTarget m_Target;
};

TEST_P(ShaderDraw, FixedFunctionShaderDrawsRed)
{
    ExpectNear(Draw(kRedShader), {255, 0, 0, 255});
}

TEST_P(ShaderDraw, GlslShaderOnES20FallbackOnES11)
{
    // The GLSL subshader cannot run on ES 1.1, so the second, fixed-function subshader is used
    // there and draws blue.
    ExpectNear(Draw(kColorShader), IsES11() ? Pixel{0, 0, 255, 255} : Pixel{0, 255, 0, 255});
}

TEST_P(ShaderDraw, BrokenShaderDrawsTheErrorColour)
{
    ExpectNear(Draw(kBrokenShader), {255, 0, 255, 255});
}

// Fixed-function state of a pass reaching either device: the pass colour, the
// stage's texture (the neutral grey fallback) and chained combiners.
struct FixedFunctionCase {
    const char* name;
    const char* passBody;
    bool vertexColors;
    Pixel expected;
};
// Here is how the expected values arise. Grey texture (~0.5) times red gives (128,0,0). Blue plus
// yellow gives (1,1,1), which is white. Yellow times magenta gives (1,0,0), which is red. Without
// vertex colours, the pass colour green shows through "primary".
const FixedFunctionCase kFixedFunctionCases[] = {
    {"texture times constant", "SetTexture [_Dummy] { constantColor (1,0,0,1) combine texture * constant }", true,
        {128, 0, 0, 255}},
    {"pass colour as primary", "Color (0,1,0,1) SetTexture [_Dummy] { combine primary }", false, {0, 255, 0, 255}},
    {"vertex colour as primary", "Color (0,1,0,1) SetTexture [_Dummy] { combine primary }", true,
        {255, 255, 255, 255}},
    {"second stage adds to the first",
        "SetTexture [_Dummy] { constantColor (0,0,1,1) combine constant } "
        "SetTexture [_Dummy] { constantColor (1,1,0,1) combine previous + constant }",
        true, {255, 255, 255, 255}},
    {"second stage modulates the first",
        "SetTexture [_Dummy] { constantColor (1,1,0,1) combine constant } "
        "SetTexture [_Dummy] { constantColor (1,0,1,1) combine previous * constant }",
        true, {255, 0, 0, 255}},
};

TEST_P(ShaderDraw, FixedFunctionStateReachesTheDevice)
{
    for (const FixedFunctionCase& c : kFixedFunctionCases) {
        SCOPED_TRACE(c.name);
        // Each case's body is wrapped in the same state prefix that kRedShader uses.
        const std::string text = std::string("Shader \"Test/FixedFunction\" { SubShader { Pass { Cull Off ZTest Always "
                                             "ZWrite Off Lighting Off ")
            + c.passBody + " } } }";
        // Each case draws with its own material and shader, which Draw deletes before the next
        // case.
        ExpectNear(Draw(text.c_str(), c.vertexColors), c.expected);
    }
}

// ES 2.0 runs first, then ES 1.1. The name generator labels the instances "ES20" and "ES11".
INSTANTIATE_TEST_SUITE_P(Devices, ShaderDraw, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "ES11" : "ES20"; });

} // namespace
} // namespace Velto
