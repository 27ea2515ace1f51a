// A camera's depth texture and depth-and-normals texture on a headless
// OpenGL ES 2.0 context, rendered through the built-in depth shaders. An
// image filter of the camera decodes them while they exist (inside the
// camera's render) into the picture, which is read back.
#include "External/shadertext/Library/properties.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/DepthTextureDecode.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;
using Testing::TestRenderer;

Shader* g_DepthShader = nullptr;
Shader* g_DepthNormalsShader = nullptr;

// A 4 x 4 quad around the renderer's origin, facing the camera (normal -z).
void DrawFacingQuad(int)
{
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    const float corners[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    for (const auto& corner : corners) {
        device.ImmediateNormal(0.0f, 0.0f, -1.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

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

class DepthTextures : public Testing::SceneTest {
protected:
    static constexpr int kSize = 32;

    void SetUp() override
    {
        SceneTest::SetUp();
        if (!m_Target.Open(false, kSize, true))
            GTEST_SKIP() << "no headless ES 2.0 context";
        m_Open = true;
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        InitRenderBufferManager();
        g_DepthShader = LoadBuiltinShader("Camera-DepthTexture.shader");
        g_DepthNormalsShader = LoadBuiltinShader("Camera-DepthNormalTexture.shader");
        m_SavedServices = GetCameraServices();
        CameraServices services = m_SavedServices;
        services.findShader = [](const char* name) -> Shader* {
            const std::string wanted(name);
            if (wanted == "Hidden/Camera-DepthTexture")
                return g_DepthShader;
            return wanted == "Hidden/Camera-DepthNormalTexture" ? g_DepthNormalsShader : nullptr;
        };
        SetCameraServices(services);
        TestRenderer::drawHook = &DrawFacingQuad;
    }

    void TearDown() override
    {
        TestRenderer::drawHook = nullptr;
        if (m_Open)
            SetCameraServices(m_SavedServices);
        SceneTest::TearDown();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        for (Object* object : m_Objects)
            DeleteObjectInstance(object);
        if (m_Open) {
            RenderTexture::SetActive(nullptr, -1, 0);
            CleanupRenderBufferManager();
        }
        g_DepthShader = g_DepthNormalsShader = nullptr;
        m_Target.Close();
    }

    Shader* LoadBuiltinShader(const char* fileName)
    {
        std::string text;
        EXPECT_TRUE(ReadFileToString(text, std::string(VELTO_BUILTIN_SHADER_DIR "/") + fileName)) << fileName;
        Shader* shader = CreateObjectOfClass<Shader>();
        shader->SetScriptText(text);
        EXPECT_TRUE(shader->IsSupported()) << fileName;
        m_Objects.push_back(shader);
        return shader;
    }

    Material& NewMaterial(const std::string& text)
    {
        Material* material = Material::CreateFromShaderText(text, 0);
        m_Objects.push_back(material);
        m_Objects.push_back(material->GetShader());
        return *material;
    }

    // A camera (near 1, far 100) sees the opaque quad 10 units ahead; its
    // depth textures of the mode are decoded by the decoder into the picture.
    void Render(int depthMode, Material& decoder)
    {
        Material& opaque = NewMaterial("Shader \"Opaque\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } "
                                       "Pass { Color (1,1,1,1) } } }");
        TestRenderer& renderer = NewRenderer(Vector3f(0, 0, 10));
        renderer.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 0.1f));
        renderer.SetMaterialAt(&opaque, 0);
        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        m_GameObjects.push_back(&cameraObject);
        Camera& camera = *cameraObject.QueryComponent<Camera>();
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera.SetNear(1.0f);
        camera.SetFar(100.0f);
        camera.SetDepthTextureMode(depthMode);
        m_Decoder = &decoder;
        const ImageFilterRecord filter{this, &Decode, [](void*) { return 0; }};
        camera.GetImageFilters().AddImageFilter(filter);
        UpdateQueuedRenderers();
        m_Manager->SetCurrentCamera(&camera);
        camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
        camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string());
        camera.GetImageFilters().RemoveImageFilter(filter);
        EXPECT_TRUE(m_Decoded);
    }

    static void Decode(void* context, RenderTexture*, RenderTexture* destination)
    {
        auto* self = static_cast<DepthTextures*>(context);
        ImageFilters::BlitMaterial(nullptr, destination, *self->m_Decoder, 0);
        self->m_Decoded = true;
    }

    static Pixel ReadPixel(int x, int y) { return Testing::GlesDeviceTarget::ReadPixel(x, y); }
    // The value Pack wrote into r and g.
    static float Unpack(const Pixel& pixel) { return pixel[0] / 255.0f + pixel[1] / (255.0f * 255.0f); }

    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    CameraServices m_SavedServices;
    std::vector<Object*> m_Objects;
    Material* m_Decoder = nullptr;
    bool m_Decoded = false;
    bool m_Open = false;
};

const int kCorners[4][2] = {{0, 0}, {DepthTextures::kSize - 1, 0}, {0, DepthTextures::kSize - 1},
                            {DepthTextures::kSize - 1, DepthTextures::kSize - 1}};

TEST_F(DepthTextures, DepthTextureHoldsLinearDepthAtTheQuadAndTheClearValueAround)
{
    Render(kDepthTextureModeDepth, NewMaterial(kDecodeDepth));
    EXPECT_NEAR(Unpack(ReadPixel(kSize / 2, kSize / 2)), 0.1f, 0.001f);
    // Cleared to 1: the far plane.
    for (const auto& corner : kCorners)
        EXPECT_NEAR(Unpack(ReadPixel(corner[0], corner[1])), 1.0f, 0.005f) << corner[0] << "," << corner[1];
}

TEST_F(DepthTextures, DepthNormalsTextureHoldsTheViewNormalAndTheSameDepth)
{
    Render(kDepthTextureModeDepthNormals, NewMaterial(kDecodeNormal));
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
    Render(kDepthTextureModeDepthNormals, NewMaterial(kDecodeNormalsDepth));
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
    TestRenderer& renderer = NewRenderer(Vector3f(0, 0, 5));
    renderer.SetMaterialAt(&untagged, 0);
    Render(kDepthTextureModeDepth, decoder);
    EXPECT_NEAR(Unpack(ReadPixel(kSize / 2, kSize / 2)), 0.1f, 0.001f);
}

// ---- The shipped shader texts ----

std::string ReadShipped(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadFileToString(text, std::string(VELTO_CONTENT_DIR "/") + path)) << path;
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
    for (const char* folder : {"builtin/shaders", "demo/shaders"})
        ASSERT_TRUE(ListDirectory(std::string(VELTO_CONTENT_DIR "/") + folder, paths)) << folder;
    for (const std::string& path : paths) {
        std::string text;
        ASSERT_TRUE(ReadFileToString(text, path)) << path;
        const bool readsDepth = text.find("sampler2D _CameraDepth") != std::string::npos;
        if (readsDepth)
            EXPECT_NE(SquashSpace(text).find(decode), std::string::npos) << path;
    }
}

} // namespace
} // namespace Velto
