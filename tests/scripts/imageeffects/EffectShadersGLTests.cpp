// The image effects' shaders on a headless OpenGL ES 2.0 context: the
// depth-reading ones, the curves and single-pass ones, the bloom's and the
// blur composites' compile with the passes their effects use, and the fog,
// the light shafts and the depth-and-normals edges draw what their documented
// formulas give over a camera's picture and depth textures. The blits run in
// the camera's image filter with the values the effect scripts hand over.
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/DepthSceneTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Vector3.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Velto {
namespace {

using Pixel = std::array<int, 4>;

const std::string kEffectShaderDir = VELTO_EFFECT_SHADER_DIR;

FastPropertyName Property(const char* name)
{
    return FastPropertyName::LookupOrRegister(name);
}

void SetVector(Material& material, const char* name, float x, float y, float z, float w)
{
    material.SetColor(Property(name), ColorRGBAf(x, y, z, w));
}

class EffectShaders : public Testing::DepthSceneTest {
protected:
    EffectShaders() : DepthSceneTest(VELTO_BUILTIN_SHADER_DIR) {}

    Material& EffectMaterial(const char* fileName) { return NewMaterial(*LoadShader(kEffectShaderDir + "/" + fileName)); }

    // A temporary texture of the size without depth buffer.
    static RenderTexture* Borrow(int width, int height)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, 0, 7, false, false);
    }
    static void Return(RenderTexture* texture) { GetRenderBufferManager().ReleaseTempBuffer(texture); }

    static void ExpectPixel(const Pixel& actual, const float (&expected)[3], const char* what)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], std::lround(std::clamp(expected[c], 0.0f, 1.0f) * 255.0f), 3)
                << what << " channel " << c;
    }
};

TEST_F(EffectShaders, EveryShaderCompilesWithItsPasses)
{
    struct Case {
        const char* file;
        int passes;
    };
    const Case cases[] = {
        {"DepthFog.shader", 1},
        {"RadialShafts.shader", 5},
        {"ShaftsClear.shader", 1},
        {"TwoLayerDepthOfField.shader", 8},
        {"BokehDepthOfField.shader", 12},
        {"DepthOfFieldBlur.shader", 5},
        {"BokehSprites.shader", 1},
        {"CurvesRamp.shader", 1},
        {"CurvesRampDepth.shader", 1},
        {"ColourReplace.shader", 1},
        {"MultiModeTint.shader", 1},
        {"MultiModeSharpen.shader", 1},
        {"MultiModeInvert.shader", 1},
        {"MultiModeLines.shader", 2},
        {"MultiModePosterize.shader", 1},
        {"MultiModeRelief.shader", 3},
        {"NormalsEdge.shader", 2},
        {"BarrelWarp.shader", 1},
        {"GlowScreenBlend.shader", 3},
        {"GlowBrightPass.shader", 1},
        {"SeparableBlur.shader", 1},
        {"GlowAdd.shader", 1},
        {"LensFlareGhosts.shader", 1},
        {"EdgeDarken.shader", 1},
        {"AnamorphicFlare.shader", 4},
        {"BlurComposite.shader", 1},
        {"DepthBlurPrepass.shader", 1},
        {"DepthBlurCombine.shader", 1},
        {"OverlayComposite.shader", 1},
        {"OverlayPrepare.shader", 2},
    };
    for (const Case& c : cases) {
        Shader* shader = LoadShader(kEffectShaderDir + "/" + c.file);
        EXPECT_EQ(shader->GetPassCount(0), c.passes) << c.file;
    }
}

// ---- Fog ----

// The fog's corner rays as the effect builds them for a camera at the
// origin looking down +z: rows top left, top right, bottom right, bottom
// left, each as long as its way to the far plane.
Matrix4x4f CornerRays(float near, float far, float fov, float aspect)
{
    const float t = std::tan(fov * 0.5f * 0.017453292f);
    const Vector3f toRight(near * t * aspect, 0, 0);
    const Vector3f toTop(0, near * t, 0);
    const Vector3f centre(0, 0, near);
    const Vector3f corners[4] = {centre - toRight + toTop, centre + toRight + toTop, centre + toRight - toTop,
                                 centre - toRight - toTop};
    const float scale = Magnitude(corners[0]) * far / near;
    Matrix4x4f rays = Matrix4x4f::identity;
    for (int row = 0; row < 4; ++row) {
        const Vector3f ray = Normalize(corners[row]) * scale;
        rays.Get(row, 0) = ray.x;
        rays.Get(row, 1) = ray.y;
        rays.Get(row, 2) = ray.z;
        rays.Get(row, 3) = 0.0f;
    }
    return rays;
}

// The effect's corner blit: a full-screen quad whose vertex z names the
// corner's row.
void CornerBlit(RenderTexture* source, RenderTexture* target, Material& material)
{
    RenderTexture::SetActive(target, -1, 0);
    material.SetTexture(Property("_MainTex"), source);
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    LoadUnitOrthoProjection(-1.0f, 100.0f, false);
    device.SetViewMatrix(Matrix4x4f::identity);
    material.SetPass(0);
    device.ImmediateBegin(kPrimitiveQuads);
    const float corners[4][3] = {{0, 0, 3}, {1, 0, 2}, {1, 1, 1}, {0, 1, 0}};
    for (const auto& corner : corners) {
        device.ImmediateTexCoord(0, corner[0], corner[1]);
        device.ImmediateVertex(corner[0], corner[1], corner[2]);
    }
    device.ImmediateEnd();
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
}

// The white quad 10 units ahead under red fog. The shader's formula, per
// pixel: toPixel = linear depth x ray; fog = 1 - exp(-density x max(|toPixel|
// - start, 0) x exp(-max(height - base, 0) / falloff)); colour = mix(picture,
// tint, fog). Start and fall-off reach the shader as reciprocals, floored.
TEST_F(EffectShaders, DepthFogFollowsItsFormula)
{
    struct Case {
        const char* name;
        float fogStart;
        float density;   // as the effect hands it over (1/100 of its field)
        float heightFalloff;
        float baseHeight;
    };
    const Case cases[] = {
        {"from the camera (start floored)", 0.0f, 0.1f, 100.0f, 0.0f},
        {"starting at 4", 4.0f, 0.2f, 100.0f, 0.0f},
        {"thinning with height", 0.0f, 0.1f, 4.0f, -3.0f},
    };
    constexpr float kSmallestDivisor = 0.0001f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Material& fog = EffectMaterial("DepthFog.shader");
        AddQuad(Vector3f(0, 0, 10));
        const Matrix4x4f rays = CornerRays(kNear, kFar, kFieldOfView, 1.0f);
        ASSERT_TRUE(Render(kDepthTextureModeDepth, [&](RenderTexture* source, RenderTexture* destination) {
            fog.SetMatrix(Property("_CornerRays"), rays);
            SetVector(fog, "_CameraPosWS", 0, 0, 0, 0);
            SetVector(fog, "_FogStartParams", 1.0f / std::max(c.fogStart, kSmallestDivisor), 0, 0, 0);
            SetVector(fog, "_FogHeightParams", c.baseHeight, 1.0f / std::max(c.heightFalloff, kSmallestDivisor), 0, 0);
            fog.SetFloat(Property("_FogDensity"), c.density);
            fog.SetColor(Property("_FogTint"), ColorRGBAf(1, 0, 0, 1));
            CornerBlit(source, destination, fog);
        }));
        // Pixels on the quad (linear depth 0.1) along the vertical centre line.
        for (int y : {kSize / 2, kSize / 2 + 4, kSize / 2 - 4}) {
            const float t = std::tan(kFieldOfView * 0.5f * 0.017453292f);
            const float ndcY = (y + 0.5f) / kSize * 2.0f - 1.0f;
            const float ndcX = (kSize / 2 + 0.5f) / kSize * 2.0f - 1.0f;
            const Vector3f toPixel = Vector3f(ndcX * t * kFar, ndcY * t * kFar, kFar) * 0.1f;
            const float start = std::max(c.fogStart, kSmallestDivisor);
            const float height = std::exp(-std::max(toPixel.y - c.baseHeight, 0.0f) / c.heightFalloff);
            const float amount = 1.0f - std::exp(-c.density * std::max(Magnitude(toPixel) - start, 0.0f) * height);
            const float expected[3] = {1.0f, 1.0f - amount, 1.0f - amount};
            ExpectPixel(ReadPixel(kSize / 2, y), expected, ("row " + std::to_string(y)).c_str());
        }
    }
}

// ---- Light shafts ----

// Nothing in view (all sky), the light at the centre, a black picture: the
// centre takes the tint times the strength.
TEST_F(EffectShaders, RadialShaftsOverAnEmptySkyTakeTheTint)
{
    Material& shafts = EffectMaterial("RadialShafts.shader");
    const ColorRGBAf tint(0.2f, 0.4f, 0.6f, 1.0f);
    const float strength = 1.0f;
    const float radius = 2.5f;
    ASSERT_TRUE(Render(kDepthTextureModeDepth, [&](RenderTexture* source, RenderTexture* destination) {
        // Half-size work textures (work size 1), two rounds.
        RenderTexture* blurred = Borrow(kSize / 2, kSize / 2);
        RenderTexture* mask = Borrow(kSize / 2, kSize / 2);
        SetVector(shafts, "_LightScreenPos", 0.5f, 0.5f, 5.0f, 0.75f);
        shafts.SetFloat(Property("_OpenSkyWeight"), 0.25f);
        ImageFilters::BlitMaterial(source, mask, shafts, 2);
        for (int round = 0; round < 2; ++round) {
            float ofs = radius * (round * 2 + 1) * 6.0f / 768.0f;
            SetVector(shafts, "_RadialStep", ofs, ofs, 0, 0);
            ImageFilters::BlitMaterial(mask, blurred, shafts, 1);
            ofs = radius * (round * 2 + 2) * 6.0f / 768.0f;
            SetVector(shafts, "_RadialStep", ofs, ofs, 0, 0);
            ImageFilters::BlitMaterial(blurred, mask, shafts, 1);
        }
        shafts.SetColor(Property("_ShaftTint"), ColorRGBAf(tint.r * strength, tint.g * strength, tint.b * strength, 1));
        shafts.SetTexture(Property("_PictureTex"), mask);
        ImageFilters::BlitMaterial(source, destination, shafts, 0);
        Return(mask);
        Return(blurred);
    }));
    const float expected[3] = {tint.r * strength, tint.g * strength, tint.b * strength};
    ExpectPixel(ReadPixel(kSize / 2, kSize / 2), expected, "centre");
}

// An opaque quad over the light hides the sky: no shafts at the centre.
TEST_F(EffectShaders, RadialShaftsAreMaskedByOpaqueObjects)
{
    Material& shafts = EffectMaterial("RadialShafts.shader");
    AddQuad(Vector3f(0, 0, 10), "(0,0,0,1)");
    ASSERT_TRUE(Render(kDepthTextureModeDepth, [&](RenderTexture* source, RenderTexture* destination) {
        RenderTexture* mask = Borrow(kSize / 2, kSize / 2);
        SetVector(shafts, "_LightScreenPos", 0.5f, 0.5f, 5.0f, 0.75f);
        shafts.SetFloat(Property("_OpenSkyWeight"), 0.25f);
        ImageFilters::BlitMaterial(source, mask, shafts, 2);
        shafts.SetColor(Property("_ShaftTint"), ColorRGBAf(1, 1, 1, 1));
        shafts.SetTexture(Property("_PictureTex"), mask);
        ImageFilters::BlitMaterial(source, destination, shafts, 0);
        Return(mask);
    }));
    const float black[3] = {0, 0, 0};
    ExpectPixel(ReadPixel(kSize / 2, kSize / 2), black, "centre");
}

// ---- Depth-and-normals edges ----

// The white quad 10 units ahead (pixels 10..21 across) over a black sky,
// edges sampled one texel away: pass 1 draws black at the quad's border and
// the background colour elsewhere, pass 0 keeps the picture there.
TEST_F(EffectShaders, NormalsEdgeOutlinesTheQuad)
{
    for (int pass : {0, 1}) {
        SCOPED_TRACE(pass);
        Material& edge = EffectMaterial("NormalsEdge.shader");
        AddQuad(Vector3f(0, 0, 10));
        ASSERT_TRUE(Render(kDepthTextureModeDepthNormals, [&](RenderTexture* source, RenderTexture* destination) {
            SetVector(edge, "_EdgeSensitivity", 1, 1, 1, 1);
            edge.SetFloat(Property("_SampleDistance"), 1.0f);
            SetVector(edge, "_EdgeBackground", 0, 1, 0, 1);
            ImageFilters::BlitMaterial(source, destination, edge, pass);
        }));
        const int middle = kSize / 2;
        const float background[3] = {0, 1, 0};
        const float white[3] = {1, 1, 1};
        const float black[3] = {0, 0, 0};
        ExpectPixel(ReadPixel(middle, middle), pass == 1 ? background : white, "inside the quad");
        ExpectPixel(ReadPixel(3, middle), pass == 1 ? background : black, "sky");
        // The border column: one side samples sky, the other the quad.
        const Pixel left = ReadPixel(9, middle);
        const Pixel right = ReadPixel(10, middle);
        EXPECT_TRUE(left[1] < 3 || right[1] < 3) << "no outline at the quad's left edge";
        const Pixel bottom = ReadPixel(middle, 9);
        const Pixel top = ReadPixel(middle, 10);
        EXPECT_TRUE(bottom[1] < 3 || top[1] < 3) << "no outline at the quad's bottom edge";
    }
}

} // namespace
} // namespace Velto
