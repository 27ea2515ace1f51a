/*
 * Exercises the ES 1.1 device through the fixture and reads back GL state or pixels after each
 * device call. Reference scenes check rendered colours using small worked lighting, fog and
 * alpha-test cases. The remaining tests check how device settings become GL state, which requests
 * are refused with a console message, and when the device's shadow state skips GL calls. Each
 * ConsoleCapture collects only the reports made while it lives, so it is created just before the
 * call under test. Frame statistics are reset before draws or binds are counted, so earlier calls
 * in the same test do not count.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Es11DeviceFixture.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velto;

namespace {

// This fixture takes the device type's name, so inside this namespace the bare name means the
// fixture; the lambdas below spell out Velto::GfxDeviceGLES for the device.
class GfxDeviceGLES : public Testing::Es11DeviceFixture {
protected:
    // Reads a four-component parameter of light GL_LIGHT0 + light; LightFloat reads a scalar one
    // the same way.
    static std::array<GLfloat, 4> LightVector(int light, GLenum name)
    {
        std::array<GLfloat, 4> value {};
        glGetLightfv(GL_LIGHT0 + static_cast<GLenum>(light), name, value.data());
        return value;
    }
    static GLfloat LightFloat(int light, GLenum name)
    {
        GLfloat value = 0.0f;
        glGetLightfv(GL_LIGHT0 + static_cast<GLenum>(light), name, &value);
        return value;
    }
};

// ---- Reference scenes (this device's own pixels) ----

TEST_F(GfxDeviceGLES, UnlitTexturedQuad)
{
    SetPlainStates();
    // Rows go bottom-up: red and green on the bottom row, blue and white on the top, so each texel
    // fills one quadrant of the 16 x 16 target.
    const uint8_t texels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    MakeTexture(texels, 2, 2);
    DrawQuad(ColorRGBAf(1, 1, 1, 1));
    // Pixel (2, 2) lies in the lower-left quadrant and (13, 13) in the upper-right one.
    ExpectNear(ReadPixel(2, 2), {255, 0, 0, 255});
    ExpectNear(ReadPixel(13, 2), {0, 255, 0, 255});
    ExpectNear(ReadPixel(2, 13), {0, 0, 255, 255});
    ExpectNear(ReadPixel(13, 13), {255, 255, 255, 255});
    // The vertex colour modulates the texture.
    DrawQuad(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    // Half of 255 is 127.5, so 128 is expected within the default tolerance.
    ExpectNear(ReadPixel(13, 13), {128, 128, 128, 255});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES, LitTriangleFacingTheLight)
{
    SetPlainStates();
    // Lighting is on and colour material is off, so the material alone decides the lit colour.
    m_Device->SetFixedFunctionLighting(true, false, kColorMaterialDisabled);
    m_Device->SetMaterial(ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 0, 1),
        ColorRGBAf(0, 0, 0, 1), 0.5f);
    m_Device->SetAmbient(ColorRGBAf(0, 0, 0.25f, 0));
    m_Device->SetWorldMatrix(Matrix4x4f::identity);
    DeviceLightRecord light;
    // Type 1 is the directional case checked in LightConversion: w = 0 and z negated, so (0, 0,
    // -1) reaches GL pointing along the +z normal.
    light.type = 1;
    light.position = Vector4f(0, 0, -1, 0);   // shining down the view axis, onto the triangle
    light.color = ColorRGBAf(1, 1, 1, 1);
    m_Device->SetLight(0, light);
    m_Device->DisableLights(1);

    // The three vertices form an equilateral triangle whose inscribed circle has radius 1 about
    // the origin, so it covers the pixels sampled below.
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateNormal(0, 0, 1);
    m_Device->ImmediateVertex(2.0f, 0.0f, -0.5f);
    m_Device->ImmediateVertex(-1.0f, 1.7320508f, -0.5f);
    m_Device->ImmediateVertex(-1.0f, -1.7320508f, -0.5f);
    m_Device->ImmediateEnd();
    // Diffuse red plus the scene ambient (material ambient 0 takes none of it).
    ExpectNear(ReadPixel(8, 8), {255, 0, 0, 255});

    // Half way round the light falls at 60 degrees: half the diffuse.
    light.position = Vector4f(0, 0.8660254f, -0.5f, 0);
    m_Device->SetLight(0, light);
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateNormal(0, 0, 1);
    m_Device->ImmediateVertex(2.0f, 0.0f, -0.5f);
    m_Device->ImmediateVertex(-1.0f, 1.7320508f, -0.5f);
    m_Device->ImmediateVertex(-1.0f, -1.7320508f, -0.5f);
    m_Device->ImmediateEnd();
    // A dot product of 0.5 between the normal and the light gives 0.5 x 255 = 127.5 of red.
    ExpectNear(ReadPixel(8, 8), {128, 0, 0, 255});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES, FoggedTriangleUsesEyePlaneDepth)
{
    SetPlainStates();
    // Linear fog from 0 to 1 at eye depth 0.5: half the fog colour, over the
    // whole triangle (ES 1.1 uses the eye-plane depth, not the distance).
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(0, 0, 1, 1);
    fog.start = 0.0f;
    fog.end = 1.0f;
    m_Device->EnableFog(fog);
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateColor(1, 0, 0, 1);
    m_Device->ImmediateVertex(2.0f, 0.0f, -0.5f);
    m_Device->ImmediateVertex(-1.0f, 1.7320508f, -0.5f);
    m_Device->ImmediateVertex(-1.0f, -1.7320508f, -0.5f);
    m_Device->ImmediateEnd();
    // Linear fog factor (end - depth) / (end - start) = (1 - 0.5) / 1 = 0.5 mixes red and blue at
    // about 128 each.
    ExpectNear(ReadPixel(8, 8), {128, 0, 128, 255});
    ExpectNear(ReadPixel(14, 8), {128, 0, 128, 255});
    EXPECT_TRUE(glIsEnabled(GL_FOG));

    m_Device->DisableFog();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(m_Device->GetFogParams().mode, kFogDisabled);
    // The same depth with fog off, so the red must come through unchanged.
    DrawQuad(ColorRGBAf(1, 0, 0, 1), -0.5f);
    ExpectNear(ReadPixel(8, 8), {255, 0, 0, 255});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES, AlphaTestGreaterHalfDiscardsTheLowerAlpha)
{
    SetPlainStates(kFuncGreater, 0.5f);
    // 0.4 is not greater than 0.5, so every fragment is discarded and the black clear colour
    // stays.
    DrawQuad(ColorRGBAf(1, 0, 0, 0.4f));
    ExpectNear(ReadPixel(8, 8), {0, 0, 0, 255});
    DrawQuad(ColorRGBAf(0, 1, 0, 0.6f));
    // 0.6 passes, and with blending off its alpha is written as 0.6 x 255 = 153.
    ExpectNear(ReadPixel(8, 8), {0, 255, 0, 153});
}

// ---- Lights ----

TEST_F(GfxDeviceGLES, LightConversion)
{
    m_Device->SetWorldMatrix(Matrix4x4f::identity);
    DeviceLightRecord directional;
    directional.type = 1;
    directional.position = Vector4f(0, 0, 1, 0);
    directional.color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    m_Device->SetLight(0, directional);
    // A directional light's z is negated on its way to GL; w stays 0.
    EXPECT_EQ(LightVector(0, GL_POSITION), (std::array<GLfloat, 4> {0, 0, -1, 0}));
    EXPECT_EQ(LightVector(0, GL_DIFFUSE), (std::array<GLfloat, 4> {1, 0.5f, 0.25f, 1}));
    // Specular takes the light colour and ambient stays zero. A directional light has no cone,
    // hence the 180 cutoff.
    EXPECT_EQ(LightVector(0, GL_SPECULAR), (std::array<GLfloat, 4> {1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(LightVector(0, GL_AMBIENT), (std::array<GLfloat, 4> {0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(LightFloat(0, GL_SPOT_CUTOFF), 180.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));

    // For a spot light the cutoff is half the angle, capped at 90; the exponents are the values
    // expected for each angle.
    const struct {
        float angle;
        float cutoff;
        float exponent;
    } spots[] = {
        {30.0f, 15.0f, 15.0f},
        {90.0f, 45.0f, 9.0f},
        {180.0f, 90.0f, 0.0f},
        {200.0f, 90.0f, 0.0f},   // wider than GL takes: clamped
        {1000.0f, 90.0f, 0.0f},
    };
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.angle);
        DeviceLightRecord record;
        record.type = 0;
        // Type 0 positions pass through unchanged, w = 1 included.
        record.position = Vector4f(1, 2, 3, 1);
        record.spotDirection = Vector4f(0, 0, -1, 0);
        record.spotAngle = spot.angle;
        record.quadAtten = 0.5f;
        m_Device->SetLight(1, record);
        EXPECT_EQ(LightVector(1, GL_POSITION), (std::array<GLfloat, 4> {1, 2, 3, 1}));
        EXPECT_FLOAT_EQ(LightFloat(1, GL_SPOT_CUTOFF), spot.cutoff);
        EXPECT_FLOAT_EQ(LightFloat(1, GL_SPOT_EXPONENT), spot.exponent);
        EXPECT_FLOAT_EQ(LightFloat(1, GL_QUADRATIC_ATTENUATION), 0.5f);
        // Constant attenuation stays 1 while the quadratic term is passed through as given.
        EXPECT_FLOAT_EQ(LightFloat(1, GL_CONSTANT_ATTENUATION), 1.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GfxDeviceGLES, LightIndicesOutsideTheEightAreIgnored)
{
    DeviceLightRecord record;
    record.color = ColorRGBAf(1, 1, 1, 1);
    // Each index outside 0..7 must be dropped before any GL call, since GL_LIGHT0 + index names no
    // light there.
    for (const int index : {-1, 8, 9, 1000}) {
        SCOPED_TRACE(index);
        m_Device->SetLight(index, record);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // None of the eight lights may end up enabled.
    for (int light = 0; light < 8; ++light)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(light))) << light;
}

TEST_F(GfxDeviceGLES, DisableLightsTurnsOffTheRest)
{
    DeviceLightRecord record;
    record.color = ColorRGBAf(1, 1, 1, 1);
    for (int light = 0; light < 4; ++light)
        m_Device->SetLight(light, record);
    // Lights 2 and 3 are switched off and their diffuse zeroed; lights below the count keep their
    // state.
    m_Device->DisableLights(2);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    EXPECT_EQ(LightVector(2, GL_DIFFUSE), (std::array<GLfloat, 4> {0, 0, 0, 0}));
}

TEST_F(GfxDeviceGLES, ShininessIsScaledAndClamped)
{
    // Shininess is clamped to 0..1 and then scaled by 128: 2 gives 128, -1 gives 0 and 0.5 gives
    // 64.
    const struct {
        float shininess;
        float sent;
    } cases[] = {{2.0f, 128.0f}, {-1.0f, 0.0f}, {0.5f, 64.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shininess);
        m_Device->SetMaterial(ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 1),
            ColorRGBAf(0, 0, 0, 1), c.shininess);
        GLfloat value = -1.0f;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &value);
        EXPECT_FLOAT_EQ(value, c.sent);
    }
}

TEST_F(GfxDeviceGLES, ColorMaterialModesOtherThanAmbientAndDiffuseAreLogged)
{
    // The capture starts before the first call, so the ambient-and-diffuse mode must add no
    // report.
    Testing::ConsoleCapture capture;
    m_Device->SetFixedFunctionLighting(true, false, kColorMaterialAmbientAndDiffuse);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(capture.Reports().empty());
    // Another mode still enables colour material but logs exactly once.
    m_Device->SetFixedFunctionLighting(true, false, kColorMaterialEmission);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_NE(capture.Reports()[0].message.find(
                  "Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"),
        std::string::npos);
    // Turning lighting off also turns colour material off.
    m_Device->SetFixedFunctionLighting(false, false, kColorMaterialDisabled);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

// ---- Blending and render states ----

TEST_F(GfxDeviceGLES, RefusedBlendModesPrintTheirMessage)
{
    const struct {
        int source;
        int destination;
        const char* message;
    } cases[] = {
        {kBlendOne, kBlendDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
        {kBlendOne, kBlendOneMinusDstColor, "Blend mode not supported by OpenGLES! Check destination factor"},
        {kBlendOne, kBlendSrcAlphaSaturate, "Blend mode not supported by OpenGLES! Check destination factor"},
        {kBlendSrcColor, kBlendOne, "Blend mode not supported by OpenGLES! Check source factor"},
        {kBlendOneMinusSrcColor, kBlendOne, "Blend mode not supported by OpenGLES! Check source factor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case starts from additive blending, so GL_BLEND is on and the refused mode is seen
        // to turn it off.
        GfxBlendState additive;
        additive.srcBlend = kBlendOne;
        additive.dstBlend = kBlendOne;
        m_Device->SetBlendState(m_Device->CreateBlendState(additive), 0.0f);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GfxBlendState blend;
        blend.srcBlend = c.source;
        blend.dstBlend = c.destination;
        // Created after the additive state is set, so only the refused state's report is counted.
        Testing::ConsoleCapture capture;
        m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.0f);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_NE(capture.Reports()[0].message.find(c.message), std::string::npos);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(GfxDeviceGLES, BlendFactorsAndTheSameStateTwice)
{
    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* state = m_Device->CreateBlendState(blend);
    // Equal descriptions return the same state object pointer.
    EXPECT_EQ(state, m_Device->CreateBlendState(blend));
    m_Device->SetBlendState(state, 0.0f);
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Changed behind the device's back: the same state and reference send nothing.
    glDisable(GL_BLEND);
    // The state and reference are unchanged, so the device sends nothing and GL's disabled blend
    // stays off.
    m_Device->SetBlendState(state, 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Another reference re-evaluates the state; the shadow still says on.
    m_Device->SetBlendState(state, 0.25f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GfxDeviceGLES, PowerVRTurnsOffAnAlphaTestAtTheLowestReference)
{
    // The fixture resets the caps after each test, so this flag does not carry into later tests.
    GetGraphicsCaps().gles11.isPowerVR = true;
    GfxBlendState blend;
    blend.alphaTest = kFuncGreater;
    const DeviceBlendState* state = m_Device->CreateBlendState(blend);
    // With the PowerVR flag, a Greater test at reference 0.01 leaves GL's alpha test off, while
    // 0.02 enables it normally.
    m_Device->SetBlendState(state, 0.01f);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    m_Device->SetBlendState(state, 0.02f);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    GLint function = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &function);
    EXPECT_EQ(function, GL_GREATER);
}

TEST_F(GfxDeviceGLES, DepthStencilAndRasterStates)
{
    const struct {
        int function;
        bool enabled;
        GLint glFunction;
    } depthCases[] = {
        {kFuncLess, true, GL_LESS},
        {kFuncDisabled, false, GL_LESS},
        {kFuncNever, true, GL_NEVER},
        {kFuncGEqual, true, GL_GEQUAL},
    };
    // The cases run in order: the disabled case follows the Less case, so GL_DEPTH_FUNC keeps
    // GL_LESS while the test is off.
    for (const auto& c : depthCases) {
        SCOPED_TRACE(c.function);
        GfxDepthState depth;
        depth.depthFunc = c.function;
        depth.depthWrite = 0;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.enabled);
        GLint function = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &function);
        EXPECT_EQ(function, c.glFunction);
        GLboolean write = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
        // depthWrite 0 clears the depth write mask in every case.
        EXPECT_EQ(write, GL_FALSE);
    }

    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0x0F;
    stencil.writeMask = 0xF0;
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpIncrWrap;
    stencil.stencilFuncBack = kFuncLess;
    // Reference 3 with the front-face settings; only the front function, the masks and the pass op
    // are checked.
    m_Device->SetStencilState(m_Device->CreateStencilState(stencil), 3);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    EXPECT_EQ(value, GL_EQUAL);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    EXPECT_EQ(value, 0x0F);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    EXPECT_EQ(value, 0xF0);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    EXPECT_EQ(value, GL_INCR);   // no wrapping operations on ES 1.1

    GfxRasterState raster;
    raster.cullMode = kCullBack;
    raster.depthBias = 2;
    raster.slopeScaledDepthBias = 1.5f;
    m_Device->SetRasterState(m_Device->CreateRasterState(raster));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat factor = 0.0f;
    GLfloat units = 0.0f;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    // The slope-scaled bias goes to the factor and the constant bias goes to the units.
    EXPECT_FLOAT_EQ(factor, 1.5f);
    EXPECT_FLOAT_EQ(units, 2.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES, FrontFaceFollowsTheMirroredAndInvertedFlags)
{
    const struct {
        bool mirrored;
        bool inverted;
        GLint frontFace;
    } cases[] = {
        {false, false, GL_CW},
        {true, false, GL_CCW},
        {false, true, GL_CCW},
        {true, true, GL_CW},
    };
    // The front face is GL_CW with neither flag and flips once for each flag set, so both together
    // give GL_CW again.
    for (const auto& c : cases) {
        m_Device->SetNormalizationMode(kNormalizationDisabled, c.mirrored);
        m_Device->SetInvertedWinding(c.inverted);
        GLint frontFace = 0;
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        EXPECT_EQ(frontFace, c.frontFace) << c.mirrored << c.inverted;
    }
    // Scale mode uses GL_RESCALE_NORMAL and full mode uses GL_NORMALIZE, never both at once.
    m_Device->SetNormalizationMode(kNormalizationScale, false);
    EXPECT_TRUE(glIsEnabled(GL_RESCALE_NORMAL));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    m_Device->SetNormalizationMode(kNormalizationFull, false);
    EXPECT_FALSE(glIsEnabled(GL_RESCALE_NORMAL));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
}

TEST_F(GfxDeviceGLES, ClearOnADepthOnlyTargetClearsNoColour)
{
    // Caps that take depth render textures (Mesa's ES 1.1 has none).
    GetGraphicsCaps().supportsRenderTextureFormat[1] = true;
    int32_t bytes = 0;
    // This colour surface reports 0 bytes; the 16-bit depth surface reports 8 x 8 x 2 = 128.
    RenderSurface* color = m_Device->CreateColorSurface(0, 8, 8, 1, true, false, false, bytes);
    int32_t depthBytes = 0;
    RenderSurface* depth = m_Device->CreateDepthSurface(0, 8, 8, kDepthFormat16, true, depthBytes);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(depthBytes, 8 * 8 * 2);
    ASSERT_TRUE(m_Device->SetRenderTargets(color, depth, 0, 0));
    // The fixture cleared with black, so a clear colour whose red is 1 could only come from this
    // call.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_NE(clearColor[0], 1.0f);   // the colour clear never reached GL
    // Restores the screen before the surfaces are destroyed.
    m_Device->SetRenderTargets(nullptr, nullptr, 0, 0);
    m_Device->DestroySurface(color, bytes);
    m_Device->DestroySurface(depth, depthBytes);
}

TEST_F(GfxDeviceGLES, RenderTextureSurfacesDrawAndGrab)
{
    int32_t bytes = 0;
    const int textureID = m_Device->CreateTextureID();
    RenderSurface* color = m_Device->CreateColorSurface(textureID, 8, 8, 4, true, false, true, bytes);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(bytes, 8 * 8 * 2);   // RGB565; no mipmaps on this device
    int32_t depthBytes = 0;
    RenderSurface* depth = m_Device->CreateDepthSurface(0, 8, 8, kDepthFormat16, true, depthBytes);
    // With these flags no surface is made and nullptr comes back.
    EXPECT_EQ(m_Device->CreateColorSurface(m_Device->CreateTextureID(), 8, 8, 0, true, true, false, bytes), nullptr);
    ASSERT_TRUE(m_Device->SetRenderTargets(color, depth, 0, 0));
    // Setting the same targets again returns false, because nothing changed.
    EXPECT_FALSE(m_Device->SetRenderTargets(color, depth, 0, 0));
    EXPECT_EQ(m_Device->GetDefaultRenderTextureFormat(), 4);
    m_Device->SetViewport(0, 0, 8, 8);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    ExpectNear(ReadPixel(4, 4), {0, 255, 0, 255}, 4);
    // Resetting to null binds DefaultFramebuffer, which the fixture pointed at its own framebuffer
    // object.
    ASSERT_TRUE(m_Device->SetRenderTargets(nullptr, nullptr, 0, 0));
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    EXPECT_EQ(framebuffer, static_cast<GLint>(m_Framebuffer));

    // Draw the render texture onto the screen.
    m_Device->SetViewport(0, 0, kSize, kSize);
    SetPlainStates();
    m_Device->SetTexture(0, textureID, kTexDim2D);
    DrawQuad(ColorRGBAf(1, 1, 1, 1));
    ExpectNear(ReadPixel(8, 8), {0, 255, 0, 255}, 4);

    // Grab the screen back into it.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // Copies the lower-left 8 x 8 of the red screen into the texture, replacing the green.
    m_Device->GrabIntoRenderTexture(color, depth, 0, 0, 8, 8);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    SetPlainStates();
    m_Device->SetTexture(0, textureID, kTexDim2D);
    DrawQuad(ColorRGBAf(1, 1, 1, 1));
    ExpectNear(ReadPixel(8, 8), {255, 0, 0, 255}, 4);

    // Destroying the active surface falls back on the screen.
    ASSERT_TRUE(m_Device->SetRenderTargets(color, depth, 0, 0));
    Testing::ConsoleCapture capture;
    // DestroySurface takes the pointer by reference and nulls it. Destroying the active surface
    // also clears the active colour surface and logs a warning.
    m_Device->DestroySurface(color, bytes);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(m_Device->GetActiveColorSurface(), nullptr);
    ASSERT_FALSE(capture.Reports().empty());
    EXPECT_NE(capture.Reports()[0].message.find("RenderTexture warning: Destroying active render texture"),
        std::string::npos);
    m_Device->DestroySurface(depth, depthBytes);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES, DestroyingSurfacesKeepsTheOneRenderTargetFramebuffer)
{
    // The device keeps one framebuffer name for render targets across every round of surface
    // creation and destruction.
    const uint32_t framebuffer = m_Device->GetRenderTargetFramebuffer();
    ASSERT_NE(framebuffer, 0u);
    for (int round = 0; round < 3; ++round) {
        int32_t bytes = 0;
        RenderSurface* color
            = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 8, 8, 0, true, false, false, bytes);
        ASSERT_NE(color, nullptr);
        m_Device->DestroySurface(color, bytes);
        EXPECT_EQ(m_Device->GetRenderTargetFramebuffer(), framebuffer);
    }
    // Each byte counted for the three surfaces is returned when they are destroyed.
    EXPECT_EQ(m_Device->GetFrameStats().renderTextureBytes, 0);
}

// ---- Immediate mode ----

TEST_F(GfxDeviceGLES, ImmediateListsFlushAt252Vertices)
{
    SetPlainStates();
    for (const int primitive : {kPrimitiveTriangles, kPrimitiveQuads}) {
        SCOPED_TRACE(primitive);
        ResetFrameStats(m_Device->GetFrameStats());
        m_Device->ImmediateBegin(primitive);
        // 252 is a multiple of 3, 4 and 6, so flushing there splits no triangle or quad.
        for (int i = 0; i < 300; ++i)
            m_Device->ImmediateVertex(0, 0, 0);
        // The first flush happens inside ImmediateVertex once 252 vertices are queued.
        EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 1);
        EXPECT_EQ(m_Device->GetFrameStats().draws.vertices, 252);
        m_Device->ImmediateEnd();
        EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 2);
        EXPECT_EQ(m_Device->GetFrameStats().draws.vertices, 300);
        // 300 vertices make 100 triangles, or 75 quads of two triangles each.
        EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, primitive == kPrimitiveTriangles ? 100 : 150);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES, ImmediateStripsKeepTheirTailAcrossAFlush)
{
    SetPlainStates();
    ResetFrameStats(m_Device->GetFrameStats());
    m_Device->ImmediateBegin(kPrimitiveTriangleStrip);
    for (int i = 0; i < 300; ++i)
        m_Device->ImmediateVertex(static_cast<float>(i % 2), static_cast<float>(i) * 0.001f, 0);
    m_Device->ImmediateEnd();
    // 298 triangles in all, none lost at the cut.
    EXPECT_EQ(m_Device->GetFrameStats().draws.calls, 2);
    // 300 strip vertices make 300 - 2 = 298 triangles, so the flushed call and the final call
    // together must count each triangle once.
    EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, 298);
}

TEST_F(GfxDeviceGLES, ImmediateQuadsDrawWholeQuadsOnly)
{
    SetPlainStates();
    ResetFrameStats(m_Device->GetFrameStats());
    m_Device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 6; ++i)
        m_Device->ImmediateVertex(0, 0, 0);
    m_Device->ImmediateEnd();
    // Six vertices hold one whole quad. The two left over are dropped, giving 2 triangles and no
    // GL error.
    EXPECT_EQ(m_Device->GetFrameStats().draws.triangles, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxDeviceGLES, ImmediateTexCoordRefusesUnitsOutsideTheEight)
{
    // 8 is the first unit past the eight; -1 and 100 test the other sides.
    for (const int unit : {8, -1, 100}) {
        SCOPED_TRACE(unit);
        Testing::ConsoleCapture capture;
        // Each refused unit logs exactly one message.
        m_Device->ImmediateTexCoord(unit, 1, 1);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_NE(capture.Reports()[0].message.find("Invalid unit for texcoord"), std::string::npos);
    }
}

TEST_F(GfxDeviceGLES, ImmediateColorsOfSetColor)
{
    SetPlainStates();
    // No per-vertex colour is given, so every vertex takes the blue from SetColor.
    m_Device->SetColor(ColorRGBAf(0, 0, 1, 1));
    m_Device->ImmediateBegin(kPrimitiveQuads);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
        m_Device->ImmediateVertex(corner[0], corner[1], 0);
    m_Device->ImmediateEnd();
    ExpectNear(ReadPixel(8, 8), {0, 0, 255, 255});
}

// ---- Textures, programs and the rest ----

// The texture-ID counter is process-wide (shared by every device of the
// run): the first ID of this device follows whatever earlier tests took.
TEST_F(GfxDeviceGLES, TextureIDsCountUpWithoutRepeats)
{
    const int first = m_Device->CreateTextureID();
    EXPECT_GT(first, 0);
    // IDs are handed out one apart within this device.
    EXPECT_EQ(m_Device->CreateTextureID(), first + 1);
    EXPECT_EQ(m_Device->CreateTextureID(), first + 2);
}

TEST_F(GfxDeviceGLES, WhatES11CannotDoIsLogged)
{
    const struct {
        const char* message;
        void (*call)(Velto::GfxDeviceGLES&);
    } cases[] = {
        {"Cube textures are not supported by OpenGLES!",
            [](Velto::GfxDeviceGLES& device) { device.UploadTextureCube(1, nullptr, 0, 4, 4, 1, false); }},
        {"3D textures are not supported by OpenGLES!",
            [](Velto::GfxDeviceGLES& device) { device.UploadTexture3D(1, nullptr, 4, 4, 4, 4, 1, false); }},
        {"Shaders are not supported by OpenGLES!",
            [](Velto::GfxDeviceGLES& device) {
                device.SetGpuPrograms(reinterpret_cast<GpuProgram*>(&device), nullptr, nullptr);
            }},
        {"TexGen cube modes are not supported by OpenGLES!",
            [](Velto::GfxDeviceGLES& device) {
                // The cube-texgen message comes from BeforeDrawCall, with a texture bound on unit
                // 0.
                const uint8_t white[4] = {255, 255, 255, 255};
                device.SetTexture(0, device.CreateTextureID(), kTexDim2D);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
                device.SetTextureMatrix(0, kTexGenCubeReflect, true, Matrix4x4f::identity);
                device.BeforeDrawCall();
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Testing::ConsoleCapture capture;
        c.call(*m_Device);
        // Each unsupported request logs exactly one report.
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_NE(capture.Reports()[0].message.find(c.message), std::string::npos);
    }
    // Clearing the programs leaves none bound.
    m_Device->SetGpuPrograms(nullptr, nullptr, nullptr);
    EXPECT_FALSE(m_Device->IsGpuProgramBound());
    EXPECT_FALSE(m_Device->QueryFlag71());
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES);
}

TEST_F(GfxDeviceGLES, TextureMatricesAreLoadedAtDrawTime)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    MakeTexture(white);
    Matrix4x4f scale = Matrix4x4f::identity;
    scale.Get(0, 0) = 2.0f;
    // SetTextureMatrix only records the matrix; GL's texture matrix changes at BeforeDrawCall.
    m_Device->SetTextureMatrix(0, kTexGenNone, false, scale);
    glActiveTexture(GL_TEXTURE0);
    GLfloat matrix[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[0], 1.0f);   // not yet
    m_Device->BeforeDrawCall();
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[0], 2.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // BeforeDrawCall leaves the matrix mode on GL_MODELVIEW after loading the texture matrix.
    EXPECT_EQ(mode, GL_MODELVIEW);

    // Eye linear takes view x world; it asks for positions as coordinates.
    m_Device->SetTextureMatrix(0, kTexGenEyeLinear, true, Matrix4x4f::identity);
    EXPECT_TRUE(m_Device->UnitHasMode2Or3(0));
    EXPECT_TRUE(m_Device->QueryDeviceFlag88());
    Matrix4x4f view = Matrix4x4f::identity;
    view.Get(0, 3) = 5.0f;
    m_Device->SetViewMatrix(view);
    m_Device->BeforeDrawCall();
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    // Element 12 of GL's column-major array is the x translation, here the view's 5.
    EXPECT_FLOAT_EQ(matrix[12], 5.0f);

    m_Device->SetTextureMatrix(0, kTexGenSphereMap, true, Matrix4x4f::identity);
    EXPECT_TRUE(m_Device->UnitTexGenUsesNormal(0));
    EXPECT_TRUE(m_Device->QueryDeviceFlag89());
    EXPECT_FALSE(m_Device->QueryDeviceFlag88());
    m_Device->BeforeDrawCall();
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    // Sphere mapping loads a scale of 0.5 and an offset of 0.5, taking -1..1 to 0..1.
    EXPECT_FLOAT_EQ(matrix[0], 0.5f);
    EXPECT_FLOAT_EQ(matrix[12], 0.5f);
}

TEST_F(GfxDeviceGLES, MatricesGoToTheModelView)
{
    Matrix4x4f view = Matrix4x4f::identity;
    view.Get(2, 3) = -3.0f;
    Matrix4x4f world = Matrix4x4f::identity;
    world.Get(0, 3) = 1.0f;
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    // World-view combines both translations: x of 1 from the world and z of -3 from the view.
    const Matrix4x4f worldView = m_Device->GetWorldViewMatrix();
    EXPECT_FLOAT_EQ(worldView.Get(0, 3), 1.0f);
    EXPECT_FLOAT_EQ(worldView.Get(2, 3), -3.0f);
    // Setting the view resets the world.
    m_Device->SetViewMatrix(view);
    EXPECT_FLOAT_EQ(m_Device->GetWorldMatrix().Get(0, 3), 0.0f);
    Matrix4x4f projection = Matrix4x4f::identity;
    projection.Get(1, 1) = 2.0f;
    m_Device->SetProjectionMatrix(projection);
    GLfloat loaded[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, loaded);
    // Element 5 of the column-major array is row 1, column 1.
    EXPECT_FLOAT_EQ(loaded[5], 2.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The mode is left on GL_MODELVIEW after the projection is loaded.
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(GfxDeviceGLES, InvalidateStateForgetsTheShadowAndTheDynamicVBO)
{
    DynamicVBO* first = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Reserving 100000 position-only vertices grows the stream past a million; ReleaseChunk(0, 0)
    // then ends the chunk with nothing written.
    ASSERT_TRUE(first->ReserveChunk(1u << kVertexChannelPosition, 100000, 0, kDynamicPrimitiveTriangleStrip, &vertices,
        &indices));
    first->ReleaseChunk(0, 0);
    EXPECT_GT(first->GetVertexCapacity(), 1000000u);
    m_Device->InvalidateState();
    // A new stream, with the initial capacity.
    EXPECT_LT(m_Device->GetDynamicVBO()->GetVertexCapacity(), 1000000u);
    // The shadow returns to its defaults: no fog, no texture on unit 0, and lighting and fog off
    // in GL.
    EXPECT_EQ(m_Device->GetFogParams().mode, kFogDisabled);
    EXPECT_EQ(m_Device->GetUnitState(0).textureID, -1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(GfxDeviceGLES, DeletingATextureForgetsItOnItsUnits)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    const int id = MakeTexture(white);
    EXPECT_TRUE(m_Device->IsTextureValid(id));
    m_Device->DeleteTexture(id);
    EXPECT_FALSE(m_Device->IsTextureValid(id));
    // Deleting the texture clears its ID from unit 0's shadow, which becomes -1.
    EXPECT_EQ(m_Device->GetUnitState(0).textureID, -1);
    // Counting starts after the deletion, so only the rebind below shows up.
    ResetFrameStats(m_Device->GetFrameStats());
    m_Device->SetTexture(0, id, kTexDim2D);
    // Unit 0 no longer remembers the ID, so binding it again counts as one bind instead of being
    // skipped.
    EXPECT_EQ(m_Device->GetFrameStats().stateChanges[kStatTextureBinds], 1);
}

TEST_F(GfxDeviceGLES, ScissorAndViewport)
{
    // Setting a rectangle enables the scissor test; the rectangle comes back as x, y, width,
    // height.
    m_Device->SetScissorRect(1, 2, 3, 4);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    int rect[4] = {};
    m_Device->GetScissorRect(rect);
    EXPECT_EQ(rect[2], 3);
    m_Device->DisableScissor();
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    int viewport[4] = {};
    m_Device->GetViewport(viewport);
    // The viewport width is still the kSize set in SetUp.
    EXPECT_EQ(viewport[2], kSize);
}

} // namespace
