/*
 * Checks InitCapsGLES, which fills a GraphicsCaps from what a GlesCapsQueries source reports. The
 * first group hands it a FakeCapsQueries whose maps and flags supply the strings, limits,
 * extension list and per-format answers. It then compares the resulting limits, format flags, ES
 * 1.1 flags and the log captured during the call. Each of those tests builds its own caps and
 * fake, and TearDown resets the global caps and extension string afterwards. The second group runs
 * on Mesa's ES 1.1 context through Es11DeviceFixture, checking the global caps and that probing
 * leaves the framebuffer bindings as they were.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Graphics/TextureFormat.h"

#include "Es11DeviceFixture.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace Velto;

namespace {

// The S3TC internal formats (ES 1.1 headers name only DXT1).
constexpr uint32_t kDXT1 = 0x83F0;
// The fake refuses by exact internal format, so these must be the values InitCapsGLES passes to
// AcceptsCompressedTexture for DXT3 and DXT5, or the refusal cases below would refuse nothing.
constexpr uint32_t kDXT3 = 0x83F2;
constexpr uint32_t kDXT5 = 0x83F3;

// A context of other hardware: its strings, integers and format answers.
class FakeCapsQueries final : public GlesCapsQueries {
public:
    // Answers for GetString; a name missing here yields nullptr, which InitCapsGLES treats as a
    // failed query and replaces with fallback text.
    std::map<uint32_t, std::string> strings;
    // Answers for GetInteger; a name missing here returns the caller's fallback, so an empty map
    // shows the defaults InitCapsGLES passes in.
    std::map<uint32_t, int32_t> integers;
    std::set<uint32_t> refusedCompressed;
    bool renderTargetsPass = true;
    // Counts TestRenderTextureFormat calls, so a test can check how many render-texture formats
    // were probed.
    int formatTests = 0;

    const char* GetString(uint32_t name) override
    {
        const auto found = strings.find(name);
        return found != strings.end() ? found->second.c_str() : nullptr;
    }
    int32_t GetInteger(uint32_t name, int32_t fallback) override
    {
        const auto found = integers.find(name);
        return found != integers.end() ? found->second : fallback;
    }
    bool TestRenderTextureFormat(uint32_t, uint32_t) override
    {
        ++formatTests;
        return renderTargetsPass;
    }
    // No-ops: the fake holds no GL bindings to save or restore around the format probes.
    void BeginRenderTextureFormatTests() override {}
    void EndRenderTextureFormatTests() override {}
    bool AcceptsCompressedTexture(uint32_t internalFormat, int32_t) override
    {
        return refusedCompressed.count(internalFormat) == 0;
    }
    bool AcceptsVertexArrayObjects() override { return vertexArrayObjectsWork; }
    // Answer for the VAO check; declaring it after the method that reads it is fine, because
    // member function bodies see the whole class.
    bool vertexArrayObjectsWork = true;
};

// Sets all four strings so no fallback is taken and only the extension list varies; integers stay
// empty, so every limit comes from the defaults.
FakeCapsQueries QueriesWithExtensions(const std::string& extensions)
{
    FakeCapsQueries queries;
    queries.strings[GL_RENDERER] = "Fake renderer";
    queries.strings[GL_VENDOR] = "Fake vendor";
    queries.strings[GL_VERSION] = "OpenGL ES-CM 1.1";
    queries.strings[GL_EXTENSIONS] = extensions;
    return queries;
}

class GraphicsCapsGLES : public testing::Test {
protected:
    // Runs after each test, so a GraphicsCaps or extension string left in global state cannot
    // reach the next test.
    void TearDown() override
    {
        GetGraphicsCaps() = GraphicsCaps();
        SetGLExtensionString(nullptr);
    }
};

// An empty fake: every GetString is nullptr, so the caps take fixed fallback names and the log
// reports the failed extensions query.
TEST_F(GraphicsCapsGLES, MissingStringsGiveTheFallbacks)
{
    FakeCapsQueries queries;
    GraphicsCaps caps;
    Testing::ConsoleCapture capture;
    InitCapsGLES(caps, queries);
    EXPECT_EQ(caps.rendererString, "OpenGLES");
    EXPECT_EQ(caps.vendorString, "POWERVR");
    EXPECT_EQ(caps.versionString, "MBXlite");
    EXPECT_EQ(caps.driverVersionString, "MBXlite");
    EXPECT_TRUE(capture.Contains("Renderer: OpenGLES\n"));
    EXPECT_TRUE(capture.Contains("Vendor:   POWERVR\n"));
    EXPECT_TRUE(capture.Contains("Version:  MBXlite\n"));
    EXPECT_TRUE(capture.Contains("glGetString(GL_EXTENSIONS) - failure"));
}

// Units are kept within 1 to 8 (0 gives 1, 16 gives 8), and the render-texture size comes from the
// renderbuffer limit alone: 512 even beside a 2048 texture limit.
TEST_F(GraphicsCapsGLES, LimitsAndFixedValues)
{
    const struct {
        const char* name;
        std::map<uint32_t, int32_t> integers;
        int units;
        int textureSize;
        int renderTextureSize;
    } cases[] = {
        {"queries leave the values", {}, 2, 1024, 1024},
        {"context values", {{GL_MAX_TEXTURE_UNITS, 4}, {GL_MAX_TEXTURE_SIZE, 2048}, {GL_MAX_RENDERBUFFER_SIZE_OES, 512}},
            4, 2048, 512},
        {"units clamped up", {{GL_MAX_TEXTURE_UNITS, 0}}, 1, 1024, 1024},
        {"units clamped down", {{GL_MAX_TEXTURE_UNITS, 16}}, 8, 1024, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCapsQueries queries = QueriesWithExtensions("");
        queries.integers = c.integers;
        GraphicsCaps caps;
        Testing::ConsoleCapture capture;
        InitCapsGLES(caps, queries);
        EXPECT_EQ(caps.maxTexUnits, c.units);
        EXPECT_EQ(caps.maxTextureSize, c.textureSize);
        EXPECT_EQ(caps.maxRenderTextureSize, c.renderTextureSize);
        // These are the same in every row, whatever the context reports.
        EXPECT_EQ(caps.shaderCaps, 6);
        EXPECT_EQ(caps.maxLights, 8);
        EXPECT_EQ(caps.maxTexImageUnits, 0);
        EXPECT_EQ(caps.maxTexCoords, 2);
        EXPECT_EQ(caps.maxCubeMapSize, 0);
        EXPECT_EQ(caps.maxAnisoLevel, 1);
        EXPECT_FALSE(caps.hasMultiSample);
        EXPECT_FALSE(caps.hasRenderTargetMipmaps);
        EXPECT_FALSE(caps.hasRenderToCubemap);
        EXPECT_FALSE(caps.hasRenderTo3D);
        EXPECT_TRUE(caps.hasRenderToTexture);
        EXPECT_FALSE(caps.hasNativeDepthTexture);
        EXPECT_FALSE(caps.hasTwoSidedStencil);
        EXPECT_FALSE(caps.hasGLSL);
        EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatARGB32]);
        EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatRGB24Alt]);
        EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatAlpha16]);
        EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatRGBA32]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[3]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    }
}

// Each row is an extension list and the flags it should give. S3TC turns on all three DXT formats,
// the DXT1 name only DXT1; npotSupport is 1 for GL_IMG_texture_npot or
// GL_APPLE_texture_2D_limited_npot and 2 for GL_OES_texture_npot or
// GL_ARB_texture_non_power_of_two, even beside the former; either ATC name enables both ATC
// formats.
TEST_F(GraphicsCapsGLES, InjectedExtensionListsFollowTheTable)
{
    const struct {
        const char* extensions;
        bool dxt1, dxt3, dxt5, pvrtc, etc1, atc;
        int npot;
        bool vao, depth24, aniso, bias, maxLevel;
    } cases[] = {
        {"", false, false, false, false, false, false, 0, false, false, false, false, false},
        {"GL_EXT_texture_compression_s3tc", true, true, true, false, false, false, 0, false, false, false, false,
            false},
        {"GL_EXT_texture_compression_dxt1", true, false, false, false, false, false, 0, false, false, false, false,
            false},
        {"GL_IMG_texture_compression_pvrtc GL_IMG_texture_npot", false, false, false, true, false, false, 1, false,
            false, false, false, false},
        {"GL_OES_compressed_ETC1_RGB8_texture GL_APPLE_texture_2D_limited_npot", false, false, false, false, true,
            false, 1, false, false, false, false, false},
        {"GL_AMD_compressed_ATC_texture GL_IMG_texture_npot GL_OES_texture_npot", false, false, false, false, false,
            true, 2, false, false, false, false, false},
        {"GL_ATI_texture_compression_atitc GL_ARB_texture_non_power_of_two", false, false, false, false, false, true,
            2, false, false, false, false, false},
        {"GL_OES_vertex_array_object GL_OES_depth24 GL_EXT_texture_filter_anisotropic GL_EXT_texture_lod_bias "
         "GL_APPLE_texture_max_level",
            false, false, false, false, false, false, 0, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extensions);
        FakeCapsQueries queries = QueriesWithExtensions(c.extensions);
        // Set in every row, yet maxAnisoLevel is 4 only where the anisotropic extension is listed
        // and 1 elsewhere.
        queries.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 4;
        GraphicsCaps caps;
        Testing::ConsoleCapture capture;
        InitCapsGLES(caps, queries);
        const bool* supported = caps.supportsTextureFormat;
        EXPECT_EQ(supported[kTexFormatDXT1], c.dxt1);
        EXPECT_EQ(supported[kTexFormatDXT3], c.dxt3);
        EXPECT_EQ(supported[kTexFormatDXT5], c.dxt5);
        // Every format in the inclusive PVRTC range follows the one extension; streaming the index
        // names a failing format.
        for (int format = kTexFormatPVRTCRGB2; format <= kTexFormatPVRTCRGBA4; ++format)
            EXPECT_EQ(supported[format], c.pvrtc) << format;
        EXPECT_EQ(supported[kTexFormatETC1RGB], c.etc1);
        EXPECT_EQ(supported[kTexFormatATCRGB], c.atc);
        EXPECT_EQ(supported[kTexFormatATCRGBA], c.atc);
        EXPECT_EQ(caps.npotSupport, c.npot);
        EXPECT_EQ(caps.gles11.hasVertexArrayObject, c.vao);
        EXPECT_EQ(caps.gles11.hasDepth24, c.depth24);
        EXPECT_EQ(caps.hasAnisoFilter, c.aniso);
        EXPECT_EQ(caps.maxAnisoLevel, c.aniso ? 4 : 1);
        EXPECT_EQ(caps.hasMipLevelBias, c.bias);
        EXPECT_EQ(caps.hasMipMaxLevel, c.maxLevel);
        // The ES 2.0 flags stay as constructed.
        EXPECT_FALSE(caps.hasVertexArrayObject);
        EXPECT_FALSE(caps.hasDepth24);
        // The extension list is logged followed by a newline; for the empty row this only asks for
        // a newline.
        EXPECT_TRUE(capture.Contains(std::string(c.extensions) + "\n"));
    }
}

// With S3TC listed, each DXT format is still probed on its own, and a refused upload clears just
// that format.
TEST_F(GraphicsCapsGLES, RefusedS3TCFormatsAreMarkedUnsupported)
{
    const struct {
        const char* name;
        std::set<uint32_t> refused;
        bool dxt1, dxt3, dxt5;
    } cases[] = {
        {"all taken", {}, true, true, true},
        {"DXT1 and DXT5 refused", {kDXT1, kDXT5}, false, true,
            false},
        {"DXT3 refused", {kDXT3}, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCapsQueries queries = QueriesWithExtensions("GL_EXT_texture_compression_s3tc");
        queries.refusedCompressed = c.refused;
        GraphicsCaps caps;
        Testing::ConsoleCapture capture;
        InitCapsGLES(caps, queries);
        EXPECT_EQ(caps.supportsTextureFormat[kTexFormatDXT1], c.dxt1);
        EXPECT_EQ(caps.supportsTextureFormat[kTexFormatDXT3], c.dxt3);
        EXPECT_EQ(caps.supportsTextureFormat[kTexFormatDXT5], c.dxt5);
    }
}

// Listing the VAO extension is not enough: the flag also needs AcceptsVertexArrayObjects to pass.
TEST_F(GraphicsCapsGLES, ListedVertexArrayObjectsThatFailAreNotUsed)
{
    for (const bool work : {true, false}) {
        SCOPED_TRACE(work);
        FakeCapsQueries queries = QueriesWithExtensions("GL_OES_vertex_array_object");
        queries.vertexArrayObjectsWork = work;
        GraphicsCaps caps;
        Testing::ConsoleCapture capture;
        InitCapsGLES(caps, queries);
        EXPECT_EQ(caps.gles11.hasVertexArrayObject, work);
    }
}

// A fresh fake per pass resets formatTests, so 3 means exactly three render-texture formats are
// probed; indices 4 to 6 follow the probe while index 0 is set either way.
TEST_F(GraphicsCapsGLES, RenderTextureFormatsComeFromTheFramebufferTest)
{
    for (const bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        FakeCapsQueries queries = QueriesWithExtensions("");
        queries.renderTargetsPass = pass;
        GraphicsCaps caps;
        Testing::ConsoleCapture capture;
        InitCapsGLES(caps, queries);
        EXPECT_EQ(queries.formatTests, 3);
        EXPECT_EQ(caps.supportsRenderTextureFormat[4], pass);
        EXPECT_EQ(caps.supportsRenderTextureFormat[5], pass);
        EXPECT_EQ(caps.supportsRenderTextureFormat[6], pass);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    }
}

// Only the gles11 flag comes from the renderer text; the shared isPowerVR stays as constructed.
TEST_F(GraphicsCapsGLES, PowerVRIsFoundInTheRendererString)
{
    for (const auto& [renderer, powerVR] :
        {std::pair<const char*, bool> {"PowerVR MBX", true}, {"Mesa llvmpipe", false}}) {
        SCOPED_TRACE(renderer);
        FakeCapsQueries queries = QueriesWithExtensions("");
        queries.strings[GL_RENDERER] = renderer;
        GraphicsCaps caps;
        Testing::ConsoleCapture capture;
        InitCapsGLES(caps, queries);
        EXPECT_EQ(caps.gles11.isPowerVR, powerVR);
        EXPECT_FALSE(caps.isPowerVR);
    }
}

// ---- On Mesa's ES 1.1 ----

class GraphicsCapsGLESOnMesa : public Testing::Es11DeviceFixture {};

// Reads the global caps the fixture filled from the live context; a renderer other than the
// fallback shows GL_RENDERER was answered.
TEST_F(GraphicsCapsGLESOnMesa, S3TCIsProbedAndETC1Taken)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_FALSE(caps.rendererString.empty());
    EXPECT_FALSE(caps.rendererString == "OpenGLES");
    // Mesa lists DXT1 but refuses its uploads on ES 1.1.
    if (QueryGLExtension("GL_EXT_texture_compression_dxt1") || QueryGLExtension("GL_EXT_texture_compression_s3tc")) {
        EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT1]);
        EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT3]);
        EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT5]);
    }
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatETC1RGB]);
    EXPECT_GE(caps.maxTexUnits, 2);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    // The probes must leave no pending GL error for later code to pick up.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Bindings read before and after InitCapsGLES must match, so the render-texture probes restore
// whatever the context had bound.
TEST_F(GraphicsCapsGLESOnMesa, TheFormatTestLeavesTheBindingsAsTheyWere)
{
    GLint framebuffer = 0;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbuffer);
    GraphicsCaps caps;
    Testing::ConsoleCapture capture;
    InitCapsGLES(caps);
    GLint framebufferAfter = 0;
    GLint renderbufferAfter = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebufferAfter);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbufferAfter);
    EXPECT_EQ(framebufferAfter, framebuffer);
    EXPECT_EQ(renderbufferAfter, renderbuffer);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
}

} // namespace
