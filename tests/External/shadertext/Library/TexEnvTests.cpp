/*
 * Tests texture environments. Scale, offset and rotation are turned into a 4x4 texture matrix, and
 * values close enough to neutral count as identity. A bound texture's UV scale reaches the
 * environment through the texture's user list. The tests also cover default textures standing in
 * when none is bound, matrix properties read from the global sheet, and the device calls made when
 * a binding is applied.
 */
#include "External/shadertext/Library/texenv.h"

#include "External/shadertext/Library/properties.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Velto {
namespace {

using ShaderText::TexEnv;
using TexEnvTest = Testing::ShaderRuntimeTest;

// (u, v) through the environment's matrix.
void MapCoords(const Matrix4x4f& m, float u, float v, float& outU, float& outV)
{
    // Reads the matrix column-major: elements 0 and 5 scale, 4 and 1 shear, and 12 and 13
    // translate.
    outU = m[0] * u + m[4] * v + m[12];
    outV = m[1] * u + m[5] * v + m[13];
}

TEST_F(TexEnvTest, ScaleAndOffsetKeepIdentityForNearNeutralValues)
{
    struct Case {
        const char* name;
        float scaleX, scaleY, offsetX, offsetY;
        bool identity;
        float m0, m12;
    };
    // Scale 1.0000005 and offset 5e-7 still count as identity, with the matrix keeping exactly 1
    // and 0. Scale 2 and offset 0.5 land in elements 0 and 12.
    const Case cases[] = {
        {"near one", 1.0000005f, 1.0f, 0.0f, 0.0f, true, 1.0f, 0.0f},
        {"scale 2", 2.0f, 1.0f, 0.0f, 0.0f, false, 2.0f, 0.0f},
        {"tiny offset", 1.0f, 1.0f, 5e-7f, 0.0f, true, 1.0f, 0.0f},
        {"offset 0.5", 1.0f, 1.0f, 0.5f, 0.0f, false, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        TexEnv env;
        env.SetScale(c.scaleX, c.scaleY);
        env.SetOffset(c.offsetX, c.offsetY);
        EXPECT_EQ(env.IsIdentity(), c.identity) << c.name;
        EXPECT_FLOAT_EQ(env.GetMatrix()[0], c.m0) << c.name;
        EXPECT_FLOAT_EQ(env.GetMatrix()[12], c.m12) << c.name;
    }
    TexEnv nearOne;
    nearOne.SetScale(1.0000005f, 1.0f);
    // The near-neutral scale is stored snapped to exactly 1, not just treated as identity.
    EXPECT_EQ(nearOne.GetScaleX(), 1.0f);
}

TEST_F(TexEnvTest, RotationAboutACentre)
{
    TexEnv env;
    env.SetRotationCenter(0.5f, 0.5f);
    env.SetRotation(90.0f);
    EXPECT_FALSE(env.IsIdentity());
    float u = 0.0f, v = 0.0f;
    // With a 90-degree turn about (0.5, 0.5), the point (1, 0.5) maps to (0.5, 0).
    MapCoords(env.GetMatrix(), 1.0f, 0.5f, u, v);
    EXPECT_NEAR(u, 0.5f, 1e-6f);
    EXPECT_NEAR(v, 0.0f, 1e-6f);
    EXPECT_EQ(env.GetMatrix()[10], 1.0f);
    EXPECT_EQ(env.GetMatrix()[15], 1.0f);

    // Component writes without rotation touch only their own element.
    TexEnv plain;
    // Component 1 is the Y scale, written to element 5, and component 3 the Y offset, written to
    // element 13. Element 0 keeps 1.
    plain.SetScaleOffsetComponent(1, 3.0f);
    plain.SetScaleOffsetComponent(3, 0.25f);
    EXPECT_FALSE(plain.IsIdentity());
    EXPECT_EQ(plain.GetMatrix()[5], 3.0f);
    EXPECT_EQ(plain.GetMatrix()[13], 0.25f);
    EXPECT_EQ(plain.GetMatrix()[0], 1.0f);
}

TEST_F(TexEnvTest, UVScaleSqueezesTheBoundMatrix)
{
    Testing::ScopedObject<ShaderTestTexture> texture = MakeTexture(kTexDim2D, 64, 32);
    texture->ChangeUVScale(0.5f, 1.0f);
    TexEnv env;
    env.SetTextureRaw(texture->GetTextureID(), kTexDim2D, texture.Get(), nullptr);
    // The environment's own matrix stays identity. The texture's UV scale of 0.5 is applied only
    // in the prepared binding, so binding.matrix[0] is 0.5.
    ASSERT_TRUE(env.IsIdentity());
    TextureUnitBinding binding;
    env.PrepareBinding(Name("_MainTex"), nullptr, binding);
    EXPECT_EQ(binding.matrix[0], 0.5f);
    EXPECT_FALSE(binding.IsIdentity());
    EXPECT_EQ(binding.textureID, texture->GetTextureID());
    EXPECT_EQ(binding.propertyID, Name("_MainTex").index);

    // A later UV-scale change reaches the environment through the user list.
    texture->ChangeUVScale(0.25f, 0.5f);
    // ChangeUVScale notifies the texture's users, so the environment picks up 0.25 and 0.5 without
    // being bound again.
    EXPECT_EQ(env.GetUVScaleX(), 0.25f);
    EXPECT_EQ(env.GetUVScaleY(), 0.5f);
}

TEST_F(TexEnvTest, WithoutATextureTheDefaultsStandIn)
{
    Testing::ScopedObject<ShaderTestTexture> white = MakeTexture(kTexDim2D, 4, 4);
    // Puts a 4 x 4 texture into the device's built-in white environment so the "white" default has
    // something to resolve to.
    ShaderText::GetBuiltinTexEnv(m_Device->GetBuiltinParamValues(), kShaderTexWhite).SetTexture(white.Get());

    ShaderText::TexEnvDescription description;
    description.defaultTextureName = "white";
    description.dimension = kTexDim2D;
    TexEnv withDefault(description);
    // An id of 0 with no texture falls back to the description's default, which here is the white
    // texture.
    withDefault.SetTextureRaw(0, 0, nullptr, nullptr);
    EXPECT_EQ(withDefault.GetBoundTextureID(), white->GetTextureID());

    TexEnv none;   // declared Any, no default texture
    TextureUnitBinding binding;
    // An environment with no description binds the default texture for kTexDimAny, and its binding
    // reports 2D.
    none.PrepareBinding(Name("_Other"), nullptr, binding);
    EXPECT_EQ(binding.textureID, GetDefaultTextureIDForDimension(kTexDimAny));
    EXPECT_EQ(binding.GetDimension(), kTexDim2D);
    EXPECT_TRUE(binding.IsIdentity());
}

TEST_F(TexEnvTest, DescriptionWithAMatrixPropertyIsNotIdentity)
{
    ShaderText::TexEnvDescription description;
    description.matrixName = "_Rotation";
    description.defaultTextureName = "black";
    description.dimension = kTexDimCUBE;
    description.texGen = kTexGenCubeReflect;
    TexEnv env(description);
    // A matrix property alone makes the environment non-identity, even before the property has a
    // value.
    EXPECT_FALSE(env.IsIdentity());
    EXPECT_EQ(env.GetMatrixProperty(), Name("_Rotation"));
    EXPECT_EQ(env.GetDefaultTexture(), Name("black"));
    EXPECT_EQ(env.GetDeclaredDimension(), kTexDimCUBE);

    Matrix4x4f rotation = Matrix4x4f::identity;
    rotation[12] = 7.0f;
    // The binding copies the global matrix named by the description, so the translation of 7
    // reaches binding.matrix[12].
    ShaderText::g_GlobalProperties->SetMatrix(Name("_Rotation"), rotation);
    TextureUnitBinding binding;
    env.PrepareBinding(Name("_Cube"), nullptr, binding);
    EXPECT_EQ(binding.matrix[12], 7.0f);
    EXPECT_FALSE(binding.IsIdentity());
    EXPECT_EQ(binding.GetTexGen(), kTexGenCubeReflect);
}

TEST_F(TexEnvTest, ApplyBindsTextureMatrixOnlyBelowUnitEight)
{
    TextureUnitBinding binding;
    binding.matrix = Matrix4x4f::identity;
    binding.textureID = 5;
    binding.mipBias = -0.5f;
    // Packs the dimension in the low bits and the texgen shifted left by 4.
    binding.dimensionAndTexGen = kTexDim2D | (kTexGenEyeLinear << 4);
    binding.flags = 1;
    m_Device->ClearCalls();
    // Unit 2 gets texture, matrix and bias calls. Unit 8 gets no SetTextureMatrix, so only units
    // below 8 receive a texture matrix.
    ApplyTextureUnitBinding(2, binding);
    ApplyTextureUnitBinding(8, binding);
    const std::vector<std::string> expected = {"SetTexture(2, 5, 2)", "SetTextureMatrix(2, 3, true, identity)",
        "SetTextureBias(2, -0.5)", "SetTexture(8, 5, 2)", "SetTextureBias(8, -0.5)"};
    EXPECT_EQ(m_Device->GetCalls(), expected);
}

TEST_F(TexEnvTest, CopyJoinsTheSameTexturesUsers)
{
    Testing::ScopedObject<ShaderTestTexture> texture = MakeTexture(kTexDim2D, 8, 8);
    TexEnv env;
    env.SetScale(2.0f, 2.0f);
    env.SetTextureRaw(texture->GetTextureID(), kTexDim2D, texture.Get(), nullptr);
    // The copy keeps the scale and joins the same texture's user list, so a later UV-scale change
    // reaches both environments.
    TexEnv copy(env);
    EXPECT_TRUE(copy.IsLinked());
    EXPECT_EQ(copy.GetScaleX(), 2.0f);
    texture->ChangeUVScale(0.5f, 0.5f);
    EXPECT_EQ(copy.GetUVScaleX(), 0.5f);
    EXPECT_EQ(env.GetUVScaleX(), 0.5f);
}

} // namespace
} // namespace Velto

namespace Velto {
namespace {

// The built-in textures fill the device's built-in environments and their
// "<name>_TexelSize" vectors; property look-ups of "grey" then bind them.
TEST_F(TexEnvTest, BuiltinTexturesFillTheBuiltinEnvironments)
{
    CreateBuiltinTextures();
    BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    // Made once per process: an earlier test may have made them for another device.
    if (!ShaderText::GetBuiltinTexEnv(values, kShaderTexWhite).HasTexture())
        GTEST_SKIP() << "built-in textures were made before this device";
    for (int index : {kShaderTexWhite, kShaderTexBlack, kShaderTexGrey, kShaderTexBump})
        EXPECT_TRUE(ShaderText::GetBuiltinTexEnv(values, index).HasTexture()) << index;
    // The three lightmap names start with the black texture.
    for (int index : {kShaderTexLightmap, kShaderTexVeltoLightmap, kShaderTexVeltoLightmapInd}) {
        EXPECT_EQ(ShaderText::GetBuiltinTexEnv(values, index).GetBoundTextureID(), GetBuiltinBlackTextureID()) << index;
        EXPECT_EQ(ShaderText::GetBuiltinTexEnv(values, index).GetDimension(), kTexDim2D) << index;
    }
    // Each built-in texture has a texel-size vector in the built-in params. For white, 4 pixels
    // wide, x holds 1/4 and z holds 4.
    const Vector4f texel = values.GetVectorParam(kShaderVecBuiltinTexelSize0 + static_cast<int>(kShaderTexWhite));
    EXPECT_EQ(texel.z, 4.0f);
    EXPECT_EQ(texel.x, 0.25f);
    // With no sheet, looking up "grey" resolves to the device's built-in grey environment itself.
    EXPECT_EQ(&ShaderText::ShaderPropertySheet::ResolveTexEnv(nullptr, Name("grey"), kTexDim2D),
        &ShaderText::GetBuiltinTexEnv(m_Device->GetBuiltinParamValues(), kShaderTexGrey));
}

} // namespace
} // namespace Velto
