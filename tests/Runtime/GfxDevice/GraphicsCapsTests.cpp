/*
 * Tests capability detection. It covers the whole-word search in a GL extension list, the defaults
 * of a fresh GraphicsCaps, and InitCapsGLES20 filling caps from an injected query object that
 * stands in for a GL context. Each fill captures the console output it prints. TearDown clears the
 * global extension string that filling sets, so each test starts without one.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES20.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

using namespace Velto;

namespace {

TEST(GraphicsCapsTests, FindsWholeWordsOnly)
{
    const char* const extensions = "GL_OES_depth24 GL_OES_depth_texture GL_EXT_a GL_EXT_ab";
    struct Case {
        const char* list;
        const char* name;
        bool found;
    };
    // Only whole space-separated names match. A prefix such as "GL_OES_depth", a suffix such as
    // "depth24" and two names together all fail, as do a null or empty name or list. In
    // "GL_X_aGL_X_a" there is no separator, so nothing matches. In "GL_X_aa GL_X_a" the first hit
    // is a prefix of a longer word, and the search must go on to find the second word.
    const Case cases[] = {
        {extensions, "GL_OES_depth", false},
        {extensions, "GL_OES_depth24", true},
        {extensions, "GL_OES_depth_texture", true},
        {extensions, "GL_EXT_ab", true},
        {extensions, "GL_EXT_a", true},
        {extensions, "depth24", false},
        {extensions, "GL_OES_depth24 GL_OES_depth_texture", false},
        {extensions, "", false},
        {extensions, nullptr, false},
        {nullptr, "GL_OES_depth24", false},
        {"GL_X_aGL_X_a", "GL_X_a", false},
        {"GL_X_aa GL_X_a", "GL_X_a", true},
        {"", "GL_X_a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(FindGLExtension(c.list, c.name), c.found);
    }
}

TEST(GraphicsCapsTests, ConstructionDefaults)
{
    const GraphicsCaps caps;
    EXPECT_EQ(caps.maxTexUnits, 1);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.shaderCaps, 5);
    EXPECT_EQ(caps.maxLights, 8);
    for (int format = 0; format < kTextureFormatSlotCount; ++format)
        EXPECT_EQ(caps.supportsTextureFormat[format], format <= 12) << format;
    for (int format = 0; format < kRenderTextureFormatSlotCount; ++format)
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], format == RTFormatDefault) << format;
    EXPECT_EQ(caps.npotSupport, 0);
    EXPECT_FALSE(caps.hasRenderToTexture);
}

// A context of other hardware: strings, limits and render-texture format test
// results as the test sets them.
class InjectedCapsQueries final : public GlesCapsQueries {
public:
    // An unset string comes back as nullptr, which lets a test model a driver that returns
    // nothing.
    const char* GetString(uint32_t name) override
    {
        const auto found = strings.find(name);
        return found != strings.end() ? found->second : nullptr;
    }
    // An unset integer returns the caller's fallback, so the cap keeps whatever value the filling
    // code passes in.
    int32_t GetInteger(uint32_t name, int32_t fallback) override
    {
        const auto found = integers.find(name);
        return found != integers.end() ? found->second : fallback;
    }
    void BeginRenderTextureFormatTests() override { ++begins; }
    bool TestRenderTextureFormat(uint32_t format, uint32_t type) override
    {
        // This stays true only while every format test runs after a Begin and before its matching
        // End. Once it is false it stays false.
        testedWhileOpen = testedWhileOpen && begins == ends + 1;
        // Only the presence of the key counts; the stored bool is never read.
        return renderable.count({format, type}) != 0;
    }
    void EndRenderTextureFormatTests() override { ++ends; }

    std::map<uint32_t, const char*> strings;
    std::map<uint32_t, int32_t> integers;
    std::map<std::pair<uint32_t, uint32_t>, bool> renderable;
    int begins = 0;
    int ends = 0;
    bool testedWhileOpen = true;
};

class InjectedCapsTest : public testing::Test {
protected:
    void TearDown() override { SetGLExtensionString(nullptr); }

    // Each call fills a fresh GraphicsCaps from the current m_Queries, so looping cases overwrite
    // entries and later fills see the latest values.
    GraphicsCaps Fill()
    {
        GraphicsCaps caps;
        Testing::ConsoleCapture capture;
        InitCapsGLES20(caps, m_Queries);
        m_Console = capture.Text();
        return caps;
    }

    InjectedCapsQueries m_Queries;
    std::string m_Console;
};

TEST_F(InjectedCapsTest, MissingStringsTakeTheirFallbacks)
{
    const GraphicsCaps caps = Fill();
    // With no strings set, each one takes its fallback, and the version fallback also serves as
    // the driver version.
    EXPECT_EQ(caps.rendererString, "OpenGLES2.0");
    EXPECT_EQ(caps.vendorString, "POWERVR");
    EXPECT_EQ(caps.versionString, "OpenGL ES 2.0");
    EXPECT_EQ(caps.driverVersionString, "OpenGL ES 2.0");
    EXPECT_EQ(m_Console,
        "Renderer: OpenGLES2.0\nVendor:   POWERVR\nVersion:  OpenGL ES 2.0\n"
        "glGetString(GL_EXTENSIONS) - failure\n");
    // No extension string: every extension-driven feature is off.
    EXPECT_EQ(GetGLExtensionString(), nullptr);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT1]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatETC1RGB]);
    // Even with no extensions the ES 2.0 level gives npotSupport 1.
    EXPECT_EQ(caps.npotSupport, 1);
    EXPECT_FALSE(caps.hasNativeDepthTexture);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[RTFormatDepth]);
    // Limits the queries leave alone keep their defaults; attributes start at 16.
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxVertexAttribs, 16);
    // "OpenGLES2.0" does not name PowerVR hardware.
    EXPECT_FALSE(caps.isPowerVR);
}

TEST_F(InjectedCapsTest, PowerVRHardwareWithItsCompressedFormats)
{
    m_Queries.strings[GL_RENDERER] = "PowerVR SGX 543";
    m_Queries.strings[GL_VENDOR] = "Imagination Technologies";
    m_Queries.strings[GL_VERSION] = "OpenGL ES 2.0 IMGSGX543";
    m_Queries.strings[GL_EXTENSIONS]
        = "GL_APPLE_framebuffer_multisample GL_IMG_texture_compression_pvrtc GL_EXT_texture_lod_bias "
          "GL_APPLE_texture_max_level GL_OES_packed_depth_stencil GL_OES_depth24 GL_APPLE_texture_2D_limited_npot";
    m_Queries.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
    m_Queries.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    m_Queries.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
    // Only the RGB 5-6-5 pair is renderable, so RTFormatRGB565 is the only tested render-texture
    // format that turns on.
    m_Queries.renderable[{GL_RGB, GL_UNSIGNED_SHORT_5_6_5}] = true;

    const GraphicsCaps caps = Fill();
    EXPECT_TRUE(caps.isPowerVR);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_TRUE(caps.hasMipLevelBias);
    EXPECT_TRUE(caps.hasMipMaxLevel);
    for (int format = kTexFormatPVRTCRGB2; format <= kTexFormatPVRTCRGBA4; ++format)
        EXPECT_TRUE(caps.supportsTextureFormat[format]) << format;
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT1]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatATCRGB]);
    // The ES 1.1 limited-NPOT extension does not count on ES 2.0.
    EXPECT_EQ(caps.npotSupport, 1);
    EXPECT_TRUE(caps.hasPackedDepthStencil);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_FALSE(caps.hasNativeDepthTexture);
    EXPECT_FALSE(caps.hasStencilInDepthTexture);
    EXPECT_TRUE(caps.hasDepth24);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[RTFormatRGB565]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[RTFormatARGB4444]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[RTFormatARGB1555]);
    // The format tests are bracketed by exactly one Begin and one End per fill.
    EXPECT_EQ(m_Queries.begins, 1);
    EXPECT_EQ(m_Queries.ends, 1);
    EXPECT_TRUE(m_Queries.testedWhileOpen);
}

TEST_F(InjectedCapsTest, TextureUnitsAreClampedToOneToEight)
{
    struct Case {
        int reported;
        int units;
    };
    // The reported count is clamped to the range 1 to 8: 0 gives 1 and both 16 and 192 give 8. The
    // same value goes into all three unit fields.
    const Case cases[] = {{0, 1}, {1, 1}, {4, 4}, {8, 8}, {16, 8}, {192, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        m_Queries.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = c.reported;
        const GraphicsCaps caps = Fill();
        EXPECT_EQ(caps.maxTexUnits, c.units);
        EXPECT_EQ(caps.maxTexCoords, c.units);
        EXPECT_EQ(caps.maxTexImageUnits, c.units);
    }
}

TEST_F(InjectedCapsTest, ExtensionsDecideFormatsAndFeatures)
{
    struct Case {
        const char* extensions;
        bool (*check)(const GraphicsCaps&);
    };
    // Each case sets one extension string and checks the formats or flags it switches on, and in
    // some cases ones it must leave off. For example, the dxt1-only extension enables DXT1 but not
    // DXT5, while the s3tc one enables DXT1, DXT3 and DXT5.
    const Case cases[] = {
        {"GL_EXT_texture_compression_dxt1",
            [](const GraphicsCaps& c) {
                return c.supportsTextureFormat[kTexFormatDXT1] && !c.supportsTextureFormat[kTexFormatDXT5];
            }},
        {"GL_EXT_texture_compression_s3tc",
            [](const GraphicsCaps& c) {
                return c.supportsTextureFormat[kTexFormatDXT1] && c.supportsTextureFormat[kTexFormatDXT3]
                    && c.supportsTextureFormat[kTexFormatDXT5];
            }},
        {"GL_ATI_texture_compression_atitc",
            [](const GraphicsCaps& c) {
                return c.supportsTextureFormat[kTexFormatATCRGB] && c.supportsTextureFormat[kTexFormatATCRGBA];
            }},
        {"GL_AMD_compressed_ATC_texture", [](const GraphicsCaps& c) { return c.supportsTextureFormat[35]; }},
        {"GL_ARB_texture_non_power_of_two", [](const GraphicsCaps& c) { return c.npotSupport == 2; }},
        {"GL_GOOGLE_depth_texture GL_OES_packed_depth_stencil",
            [](const GraphicsCaps& c) {
                // A depth texture with packed depth-stencil gives stencil in the depth texture and
                // a depth render format; the OES depth texture alone gives no stencil.
                return c.hasNativeDepthTexture && c.hasStencilInDepthTexture
                    && c.supportsRenderTextureFormat[RTFormatDepth];
            }},
        {"GL_OES_depth_texture",
            [](const GraphicsCaps& c) { return c.hasNativeDepthTexture && !c.hasStencilInDepthTexture; }},
        {"GL_OES_vertex_array_object GL_OES_mapbuffer",
            [](const GraphicsCaps& c) { return c.hasVertexArrayObject && c.hasMapBuffer && !c.hasDepth24; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        m_Queries.strings[GL_EXTENSIONS] = c.extensions;
        EXPECT_TRUE(c.check(Fill()));
    }
}

TEST_F(InjectedCapsTest, FixedValuesOfTheES20Level)
{
    const GraphicsCaps caps = Fill();
    // These values are set by the ES 2.0 level itself, whatever the queries return.
    EXPECT_EQ(caps.shaderCaps, 30);
    EXPECT_EQ(caps.maxLights, 4);
    EXPECT_TRUE(caps.hasGLSL);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_TRUE(caps.hasRenderToCubemap);
    EXPECT_FALSE(caps.hasRenderTo3D);
    EXPECT_FALSE(caps.hasRenderTargetMipmaps);
    EXPECT_FALSE(caps.needsBGRAVertexColors);
    // Among texture formats, RGBA32 is on and ARGB32, the alternate RGB24 and Alpha16 are off.
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatARGB32]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatRGB24Alt]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatAlpha16]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatRGBA32]);
    // Among render-texture formats, ARGB32 and the default are on while RTFormat2 is off.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[RTFormatARGB32]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[RTFormat2]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[RTFormatDefault]);
    // Not the device family with the colour-mask fault.
    EXPECT_FALSE(caps.buggyPartialColorMaskWithMSAA);
}

} // namespace
