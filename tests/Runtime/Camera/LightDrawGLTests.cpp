// A white cube lit by one directional light on headless OpenGL ES contexts:
// a fixed-function lit shader through the vertex-lit loop (ES 1.1) and
// through the forward loop's vertex-light emulation (ES 2.0), and a GLSL
// forward base shader reading the main light and the harmonics (ES 2.0).
// Each visible face centre is compared with the lighting formula.
#include "External/shadertext/Library/properties.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "RenderTestSupport.h"
#include "Support/GlesDeviceTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;
using Testing::TestRenderer;

// Lit by the fixed-function pipeline: N.L x light x diffuse + ambient x material ambient.
const char kFixedFunctionLit[] =
    "Shader \"Test/Lit\" { SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Cull Off "
    "Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } Lighting On } } }";

// The forward base pass computing N.L x _LightColor0 plus the harmonics'
// constant and linear terms per vertex.
const char kForwardBaseGLSL[] =
    "Shader \"Test/ForwardBase\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off\n"
    "  Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec3 _glesNormal;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\n"
    "uniform vec4 _WorldSpaceLightPos0;\n"
    "uniform vec4 _LightColor0;\n"
    "uniform vec4 velto_SHAr;\n"
    "uniform vec4 velto_SHAg;\n"
    "uniform vec4 velto_SHAb;\n"
    "varying lowp vec4 color;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);\n"
    "  vec4 n1 = vec4(n, 1.0);\n"
    "  vec3 sh = vec3(dot(velto_SHAr, n1), dot(velto_SHAg, n1), dot(velto_SHAb, n1));\n"
    "  color = vec4(max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * _LightColor0.rgb + sh, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 color;\n"
    "void main() { gl_FragColor = color; }\n"
    "#endif\n"
    "\" } } } } }";

struct CubeFace {
    Vector3f normal;
    Vector3f corners[4];
};

const CubeFace kCubeFaces[] = {
    {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
    {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
    {{0, 1, 0}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
    {{0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
};

// A cube of side 2 around the renderer's origin.
void DrawCube(int)
{
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    for (const CubeFace& face : kCubeFaces) {
        for (const Vector3f& corner : face.corners) {
            device.ImmediateNormal(face.normal.x, face.normal.y, face.normal.z);
            device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
            device.ImmediateVertex(corner.x, corner.y, corner.z);
        }
    }
    device.ImmediateEnd();
}

constexpr float kAmbient = 0.2f;   // the level's ambient colour (grey)
constexpr float kIntensity = 0.7f;
const ColorRGBAf kLightColor(1.0f, 0.8f, 0.6f, 1.0f);

class LightDraw : public Testing::SceneTest, public testing::WithParamInterface<bool> {
protected:
    static constexpr int kSize = 64;

    bool IsES11() const { return GetParam(); }

    void SetUp() override
    {
        SceneTest::SetUp();
        if (!m_Target.Open(IsES11(), kSize, true))
            GTEST_SKIP() << "no headless context of this API";
        ShaderText::InitializeGlobals();
        SetManagerByIndex(kRenderManagerSlot, m_Manager.Get());
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        TestRenderer::drawHook = &DrawCube;
    }

    void TearDown() override
    {
        TestRenderer::drawHook = nullptr;
        SceneTest::TearDown();
        SetManagerByIndex(kRenderManagerSlot, nullptr);
        if (m_Material != nullptr)
            DeleteObjectInstance(m_Material);
        m_Target.Close();
    }

    // The cube turned so that three faces look at the camera, lit by a
    // directional light; returns the camera after rendering. The material's
    // "_MainTex" gets the texture when one is given.
    Camera& RenderCube(const std::string& shaderText, Texture* mainTexture = nullptr)
    {
        m_Material = Material::CreateFromShaderText(shaderText, 0);
        if (mainTexture != nullptr)
            m_Material->SetTexture(FastPropertyName::LookupOrRegister("_MainTex"), mainTexture);
        TestRenderer& renderer = NewRenderer(Vector3f(0, 0, 6));
        renderer.GetGameObject().GetTransformPtr()->SetLocalEulerAngles(Vector3f(30, 40, 0));
        renderer.SetMaterialAt(m_Material, 0);
        GameObject& lightObject = CreateGameObjectWithComponents("light", {"Light"});
        m_GameObjects.push_back(&lightObject);
        lightObject.GetTransformPtr()->SetLocalEulerAngles(Vector3f(50, -30, 0));
        Light& light = *lightObject.QueryComponent<Light>();
        light.SetType(kLightDirectional);
        light.SetColor(kLightColor);
        light.SetIntensity(kIntensity);
        m_LightTowards = -light.GetWorldDirection();

        GameObject& cameraObject = CreateGameObjectWithComponents("camera", {"Camera"});
        m_GameObjects.push_back(&cameraObject);
        Camera& camera = *cameraObject.QueryComponent<Camera>();
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        UpdateQueuedRenderers();
        m_Manager->SetCurrentCamera(&camera);
        camera.Cull(camera.GetWorldPosition(), nullptr, true, false);
        camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string());
        m_CubeRotation = renderer.GetGameObject().GetTransformPtr()->ComputeWorldRotation();
        return camera;
    }

    // Every face centre that looks at the camera against lit(N.L) per channel.
    template<class Lit>
    void ExpectFacesLit(const Camera& camera, Lit lit)
    {
        int checked = 0;
        for (const CubeFace& face : kCubeFaces) {
            const Vector3f normal = RotateVectorByQuat(m_CubeRotation, face.normal);
            const Vector3f centre = Vector3f(0, 0, 6) + normal;
            if (Dot(normal, camera.GetWorldPosition() - centre) <= 0.1f)
                continue;
            const Vector3f screen = camera.WorldToScreenPoint(centre);
            const Pixel pixel = Testing::GlesDeviceTarget::ReadPixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
            const float nDotL = std::max(Dot(normal, m_LightTowards), 0.0f);
            const float channels[3] = {kLightColor.r, kLightColor.g, kLightColor.b};
            for (int c = 0; c < 3; ++c) {
                const int expected = static_cast<int>(std::lround(std::min(lit(nDotL, channels[c]), 1.0f) * 255.0f));
                EXPECT_NEAR(pixel[c], expected, 3) << "face " << face.normal.x << "," << face.normal.y << ","
                                                   << face.normal.z << " channel " << c;
            }
            ++checked;
        }
        EXPECT_EQ(checked, 3);
    }

    Testing::ScopedObject<RenderManager> m_Manager = Testing::ScopedObject<RenderManager>::Create();
    Testing::GlesDeviceTarget m_Target;
    Material* m_Material = nullptr;
    Vector3f m_LightTowards{0, 0, 0};
    Quaternionf m_CubeRotation;
};

TEST_P(LightDraw, AFixedFunctionLitCubeMatchesTheLightingFormula)
{
    const Camera& camera = RenderCube(kFixedFunctionLit);
    // The device ambient is half the level's ambient.
    ExpectFacesLit(camera, [](float nDotL, float light) { return nDotL * light * kIntensity + kAmbient * 0.5f; });
}

TEST_P(LightDraw, AForwardBaseShaderSeesTheMainLightAndTheAmbientHarmonics)
{
    if (IsES11())
        GTEST_SKIP() << "GLSL passes need ES 2.0";
    const Camera& camera = RenderCube(kForwardBaseGLSL);
    // The harmonics' constant term carries the full ambient colour.
    ExpectFacesLit(camera, [](float nDotL, float light) { return nDotL * light * kIntensity + kAmbient; });
}

// The fixed-function lit cube with a solid texture (96 of 255) combined with
// the lit colour at the combiner's scale: the built-in diffuse shaders' Double
// doubles texture x lit colour on both devices, Quad quadruples it, each
// clamped to 1.
TEST_P(LightDraw, TheCombinersScaleMultipliesTheLitTextureOnBothDevices)
{
    struct Case {
        const char* scale;
        float factor;
    };
    const Case cases[] = {{"", 1.0f}, {" Double", 2.0f}, {" Quad", 4.0f}};
    constexpr float kTexel = 96.0f / 255.0f;
    Texture2D* texture = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, [](uint8_t* pixel, int, int, int, int, int) {
        pixel[0] = pixel[1] = pixel[2] = 96;
        pixel[3] = 255;
    }, false);
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        const std::string shader = std::string("Shader \"Test/LitTextured\" { Properties { _MainTex (\"Base\", 2D) = "
                                               "\"white\" {} } SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } "
                                               "Cull Off Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } Lighting On "
                                               "SetTexture [_MainTex] { Combine texture * primary") +
                                   c.scale + " } } } }";
        const Camera& camera = RenderCube(shader, texture);
        const float factor = c.factor;
        ExpectFacesLit(camera, [factor](float nDotL, float light) {
            const float lit = std::min(nDotL * light * kIntensity + kAmbient * 0.5f, 1.0f);
            return kTexel * lit * factor;
        });
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediately(gameObject);
        m_GameObjects.clear();
        UpdateQueuedRenderers();
        DeleteObjectInstance(m_Material);
        m_Material = nullptr;
    }
    DeleteObjectInstance(texture);
}

INSTANTIATE_TEST_SUITE_P(Devices, LightDraw, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "ES11" : "ES20"; });

} // namespace
} // namespace Velto
