// A camera's depth texture and depth-and-normals texture on a headless
// OpenGL ES 2.0 context, rendered through the built-in depth shaders. An
// image filter of the camera decodes them while they exist (inside the
// camera's render) into the picture, which is read back.
#include "Runtime/Camera/DepthTextureDecode.h"
#include "DepthSceneTestSupport.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;

// A full-screen pass writing what the fragment body computes from "uv".
std::string DecodeShader(const char* name, const char* body)
{
    return std::string("Shader \"") + name + "\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off\n"
           "  Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "attribute vec4 _glesMultiTexCoord0;\n"
           "uniform mat4 glstate_matrix_mvp;\n"
           "varying highp vec2 uv;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "varying highp vec2 uv;\n"
           "uniform highp sampler2D _CameraDepthTexture;\n"
           "uniform highp sampler2D _CameraDepthNormalsTexture;\n" +
           std::string(kDepthTextureDecodeGLSL) +
           // A value of 0..1 in 16 bits over two channels.
           "highp vec2 Pack(highp float v) { highp vec2 e = fract(vec2(1.0, 255.0) * min(v, 0.99998));"
           " e.x -= e.y / 255.0; return e; }\n"
           "void main() {\n" +
           body +
           "}\n"
           "#endif\n"
           "\" } } } } }";
}

// rg: the linear depth of the depth texture.
const std::string kDecodeDepth = DecodeShader(
    "Test/DecodeDepth",
    "gl_FragColor = vec4(Pack(LinearDepthFromBuffer(texture2D(_CameraDepthTexture, uv).r)), 0.0, 1.0);\n");
// rg: the normal's x and y (0..1), b its z; a unused.
const std::string kDecodeNormal = DecodeShader(
    "Test/DecodeNormal",
    "gl_FragColor = vec4(DecodeViewNormal(texture2D(_CameraDepthNormalsTexture, uv)) * 0.5 + 0.5, 1.0);\n");
// rg: the linear depth of the depth-normals texture.
const std::string kDecodeNormalsDepth = DecodeShader(
    "Test/DecodeNormalsDepth",
    "gl_FragColor = vec4(Pack(DecodeLinearDepth(texture2D(_CameraDepthNormalsTexture, uv))), 0.0, 1.0);\n");

class DepthTextures : public Testing::DepthSceneTest {
protected:
    DepthTextures() : DepthSceneTest(VELTO_BUILTIN_SHADER_DIR) {}

    // The opaque quad 10 units ahead; the depth textures of the mode are
    // decoded by the decoder into the picture.
    void RenderQuad(int depthMode, Material& decoder)
    {
        AddQuad(Vector3f(0, 0, 10));
        EXPECT_TRUE(Render(depthMode, [&decoder](RenderTexture*, RenderTexture* destination) {
            ImageFilters::BlitMaterial(nullptr, destination, decoder, 0);
        }));
    }
};

const int kCorners[4][2] = {{0, 0}, {DepthTextures::kSize - 1, 0}, {0, DepthTextures::kSize - 1},
                            {DepthTextures::kSize - 1, DepthTextures::kSize - 1}};

TEST_F(DepthTextures, DepthTextureHoldsLinearDepthAtTheQuadAndTheClearValueAround)
{
    RenderQuad(kDepthTextureModeDepth, NewMaterial(kDecodeDepth));
    EXPECT_NEAR(Unpack(ReadPixel(kSize / 2, kSize / 2)), 0.1f, 0.001f);
    // Cleared to 1: the far plane.
    for (const auto& corner : kCorners)
        EXPECT_NEAR(Unpack(ReadPixel(corner[0], corner[1])), 1.0f, 0.005f) << corner[0] << "," << corner[1];
}

TEST_F(DepthTextures, DepthNormalsTextureHoldsTheViewNormalAndTheSameDepth)
{
    RenderQuad(kDepthTextureModeDepthNormals, NewMaterial(kDecodeNormal));
    const Pixel normal = ReadPixel(kSize / 2, kSize / 2);
    const float expected[3] = {0.0f, 0.0f, 1.0f};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(normal[c] / 255.0f * 2.0f - 1.0f, expected[c], 0.02f) << "channel " << c;
    // The clear colour decodes to the same normal.
    for (const auto& corner : kCorners) {
        const Pixel clear = ReadPixel(corner[0], corner[1]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(clear[c] / 255.0f * 2.0f - 1.0f, expected[c], 0.02f) << "corner channel " << c;
    }
}

TEST_F(DepthTextures, DepthNormalsTextureDepthMatchesTheDepthTexture)
{
    RenderQuad(kDepthTextureModeDepthNormals, NewMaterial(kDecodeNormalsDepth));
    EXPECT_NEAR(Unpack(ReadPixel(kSize / 2, kSize / 2)), 0.1f, 0.001f);
    for (const auto& corner : kCorners)
        EXPECT_NEAR(Unpack(ReadPixel(corner[0], corner[1])), 1.0f, 0.005f) << corner[0] << "," << corner[1];
}

// Objects whose shader has no "RenderType" are left out of the depth
// texture: it keeps its clear value.
TEST_F(DepthTextures, UntaggedObjectsAreLeftOut)
{
    Material& decoder = NewMaterial(kDecodeDepth);
    Material& untagged = NewMaterial("Shader \"Untagged\" { SubShader { Pass { Color (1,1,1,1) } } }");
    AddQuad(Vector3f(0, 0, 5)).SetMaterialAt(&untagged, 0);
    RenderQuad(kDepthTextureModeDepth, decoder);
    EXPECT_NEAR(Unpack(ReadPixel(kSize / 2, kSize / 2)), 0.1f, 0.001f);
}

// ---- The shipped shader texts ----

std::string ReadShipped(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadFileToString(text, std::string(VELTO_SOURCE_DIR + "/content/") + path)) << path;
    return text;
}

// Runs of white space as one space: the texts sit indented inside shader files.
std::string SquashSpace(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    return out;
}

// The depth textures draw only objects whose shader has a "RenderType" the
// depth shaders know; every opaque shader we ship is tagged.
TEST(DepthTextureShaders, OpaqueShadersWeShipCarryTheRenderTypeTag)
{
    const char* const shaders[] = {
        "builtin/shaders/Normal-Diffuse.shader",
        "builtin/shaders/Camera-DepthTexture.shader",
        "builtin/shaders/Camera-DepthNormalTexture.shader",
        "demo/shaders/UnlitColor.shader",
        "demo/shaders/Tint.shader",
    };
    for (const char* path : shaders) {
        const std::string text = ReadShipped(path);
        EXPECT_NE(text.find("Tags { \"RenderType\" = \"Opaque\" }"), std::string::npos) << path;
    }
}

// Every GLSL reader of the depth textures decodes them with the one text.
TEST(DepthTextureShaders, EveryProgramReadingTheDepthTexturesCarriesTheDecodeText)
{
    const std::string decode = SquashSpace(kDepthTextureDecodeGLSL);
    std::set<std::string> paths;
    for (const char* folder : {"content/builtin/shaders", "content/demo/shaders", "scripts/imageeffects/shaders"})
        ASSERT_TRUE(ListDirectory(std::string(VELTO_SOURCE_DIR + "/") + folder, paths)) << folder;
    int readers = 0;
    for (const std::string& path : paths) {
        std::string text;
        ASSERT_TRUE(ReadFileToString(text, path)) << path;
        if (text.find("sampler2D _CameraDepth") != std::string::npos) {
            EXPECT_NE(SquashSpace(text).find(decode), std::string::npos) << path;
            ++readers;
        }
    }
    EXPECT_GT(readers, 0);
}

} // namespace
} // namespace Velto
