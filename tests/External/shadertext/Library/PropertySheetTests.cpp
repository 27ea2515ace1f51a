/*
 * Tests for ShaderPropertySheet, which stores named floats, vectors, matrices and texture
 * environments. A lookup searches the sheet, then the global sheet, then fixed defaults. Builtin
 * ids read from and write to the device's builtin parameter storage instead of any sheet. Setting
 * a texture creates "_ST" and "_TexelSize" companion vectors, and the texture environment points
 * into the "_ST" storage, so scale, offset and UV scale changes show up in place. Further tests
 * cover dimension checks, placement, resetting global textures, the order of ResolveTexEnv
 * fallbacks, copying sheets, and resolving value records that mix literals with properties.
 */
#include "External/shadertext/Library/properties.h"

#include "External/shadertext/Library/texenv.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "ShaderTestSupport.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

using ShaderText::ShaderPropertySheet;
using PropertySheetTest = Testing::ShaderRuntimeTest;

// The what label is added to each failure message so that a failing call can be told apart from
// the others.
void ExpectVector(const Vector4f& v, float x, float y, float z, float w, const char* what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
    EXPECT_FLOAT_EQ(v.w, w) << what;
}

TEST_F(PropertySheetTest, LookUpsGoToTheSheetThenTheGlobalSheetThenDefaults)
{
    ShaderPropertySheet sheet;
    ShaderPropertySheet& global = *ShaderText::g_GlobalProperties;
    global.SetFloat(Name("_Shine"), 3.0f);
    // The sheet has no "_Shine" yet, so the value comes from the global sheet; once the sheet sets
    // its own, that value wins.
    EXPECT_EQ(ShaderPropertySheet::GetFloat(&sheet, Name("_Shine")), 3.0f);
    sheet.SetFloat(Name("_Shine"), 5.0f);
    EXPECT_EQ(ShaderPropertySheet::GetFloat(&sheet, Name("_Shine")), 5.0f);

    // An uninitialized id and a name never set both give the defaults: a zero vector, 0 for a
    // float and the identity matrix.
    ExpectVector(ShaderPropertySheet::GetVector(&sheet, FastPropertyName()), 0, 0, 0, 0, "-1");
    ExpectVector(ShaderPropertySheet::GetVector(&sheet, Name("_Never")), 0, 0, 0, 0, "never set");
    EXPECT_EQ(ShaderPropertySheet::GetFloat(&sheet, FastPropertyName()), 0.0f);
    const Matrix4x4f& none = ShaderPropertySheet::GetMatrix(&sheet, Name("_NoMatrix"));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(none[i], Matrix4x4f::identity[i]);

    // Floats and vectors are separate.
    sheet.SetVector(Name("_Tint"), 1, 2, 3, 4);
    // A vector named "_Tint" does not answer a float lookup of the same name, which falls back to
    // 0.
    EXPECT_EQ(ShaderPropertySheet::GetFloat(&sheet, Name("_Tint")), 0.0f);

    // Setting one component of a vector that does not exist creates it zero-filled, giving (0, 0,
    // 5, 0).
    sheet.SetVectorComponent(Name("_Partial"), 2, 5.0f);
    ExpectVector(*sheet.FindVector(Name("_Partial")), 0, 0, 5, 0, "component");
}

TEST_F(PropertySheetTest, BuiltinIdsReadTheDeviceStorage)
{
    m_Device->GetBuiltinParamValues().SetVectorParam(kShaderVecLightColor0 + 2, Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    const FastPropertyName id = Name("glstate_light2_diffuse");
    // With no sheet, a builtin id reads the device's stored value, and GetFloat returns its x
    // component, 0.25.
    ExpectVector(ShaderPropertySheet::GetVector(nullptr, id), 0.25f, 0.5f, 0.75f, 1.0f, "vector");
    EXPECT_EQ(ShaderPropertySheet::GetFloat(nullptr, id), 0.25f);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix[12] = 9.0f;
    m_Device->GetBuiltinParamValues().SetMatrixParam(kShaderMatWorldToCamera, matrix);
    EXPECT_EQ(ShaderPropertySheet::GetMatrix(nullptr, Name("_WorldToCamera"))[12], 9.0f);
}

TEST_F(PropertySheetTest, TextureCompanionsFollowTheTextureInPlace)
{
    Testing::ScopedObject<ShaderTestTexture> texture = MakeTexture(kTexDim2D, 64, 32);
    ShaderPropertySheet sheet;
    const FastPropertyName mainTex = Name("_MainTex");
    sheet.SetTexture(mainTex, texture.Get());
    // SetTexture creates both companions: "_ST" starts at (1, 1, 0, 0) and "_TexelSize" holds
    // (1/width, 1/height, width, height), which is (1/64, 1/32, 64, 32) here.
    const Vector4f* st = sheet.FindVector(Name("_MainTex_ST"));
    const Vector4f* texel = sheet.FindVector(Name("_MainTex_TexelSize"));
    ASSERT_NE(st, nullptr);
    ASSERT_NE(texel, nullptr);
    // The environment's scaleOffset is the sheet's "_ST" vector itself, not a copy, which is why
    // later changes can be read through st.
    EXPECT_EQ(sheet.FindTexture(mainTex)->scaleOffset, st);
    ExpectVector(*st, 1, 1, 0, 0, "_ST");
    ExpectVector(*texel, 1.0f / 64, 1.0f / 32, 64, 32, "_TexelSize");

    sheet.SetTextureScale(mainTex, 2.0f, 3.0f);
    sheet.SetTextureOffset(mainTex, 0.5f, 0.25f);
    ExpectVector(*st, 2, 3, 0.5f, 0.25f, "scaled");
    // The texture's UV scale multiplies the stored scale: (2, 3) times 0.5 gives (1, 1.5), and the
    // offset is unchanged.
    texture->ChangeUVScale(0.5f, 0.5f);
    ExpectVector(*st, 1, 1.5f, 0.5f, 0.25f, "UV scale");
    // Setting scale component 0 to 4 is still multiplied by the UV scale, giving 2.
    sheet.SetTextureScaleOffsetComponent(mainTex, 0, 4.0f);
    ExpectVector(*st, 2, 1.5f, 0.5f, 0.25f, "component");

    // Clearing the texture resets both companions in place: "_ST" to identity and "_TexelSize" to
    // all 1s. The vector is the same object afterwards.
    sheet.SetTexture(mainTex, nullptr);
    ExpectVector(*st, 1, 1, 0, 0, "cleared _ST");
    ExpectVector(*texel, 1, 1, 1, 1, "cleared _TexelSize");
    EXPECT_EQ(sheet.FindVector(Name("_MainTex_ST")), st);
}

TEST_F(PropertySheetTest, BuiltinCompanionWritesTheDeviceStorage)
{
    Testing::ScopedObject<ShaderTestTexture> texture = MakeTexture(kTexDim2D, 16, 8);
    ShaderPropertySheet sheet;
    sheet.SetTexture(Name("white"), texture.Get());
    // For the builtin "white", the texel size goes to the device's builtin slot for that texture,
    // and no "white_TexelSize" is created in the sheet.
    ExpectVector(m_Device->GetBuiltinParamValues().GetVectorParam(kShaderVecBuiltinTexelSize0 + static_cast<int>(kShaderTexWhite)),
        1.0f / 16, 1.0f / 8, 16, 8, "white_TexelSize");
    EXPECT_EQ(sheet.FindVector(Name("white_TexelSize")), nullptr);
}

TEST_F(PropertySheetTest, DimensionMismatchIsLoggedAndTheTextureKept)
{
    Testing::ScopedObject<ShaderTestTexture> cube = MakeTexture(kTexDimCUBE, 8, 8);
    ShaderPropertySheet sheet;
    sheet.GetOrCreateTexEnv(Name("_Flat"))->SetDeclaredDimension(kTexDim2D);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ShaderText::TexEnv* env = sheet.SetTexture(Name("_Flat"), cube.Get());
    const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Assigning a cubemap to a property declared 2D logs an error but still binds the cubemap.
    EXPECT_NE(output.find("Error assigning cubemap texture to 2D texture property '_Flat': Dimensions must match"),
        std::string::npos)
        << output;
    EXPECT_EQ(env->GetBoundTextureID(), cube->GetTextureID());
}

TEST_F(PropertySheetTest, PlacementAppliesBeforeTheCompanionsAreWritten)
{
    Testing::ScopedObject<ShaderTestTexture> texture = MakeTexture(kTexDim2D, 4, 4);
    ShaderPropertySheet sheet;
    ShaderText::TexEnv* env
        = sheet.SetTextureWithPlacement(Name("_Detail"), texture.Get(), 2, 2, 0.5f, 0.5f, 0, 0, 0);
    ExpectVector(*sheet.FindVector(Name("_Detail_ST")), 2, 2, 0.5f, 0.5f, "_ST");
    EXPECT_FALSE(env->IsIdentity());
}

// A global shader texture comes with an identity transform and no coordinate
// generation, also where a grab pass left a projection and eye-linear texgen.
TEST_F(PropertySheetTest, AGlobalShaderTextureResetsItsTransform)
{
    Testing::ScopedObject<ShaderTestTexture> texture = MakeTexture(kTexDim2D, 4, 4);
    Matrix4x4f projection = Matrix4x4f::identity;
    projection[0] = 0.5f;
    struct Case {
        const char* name;
        bool leftByAGrab;
        Texture* texture;
        int boundTextureID;
    };
    // The cleared case sets a null texture, so the assigned ID is 0 and the bound ID falls back to
    // the default 2D environment's texture.
    const Case cases[] = {
        {"a new property", false, texture.Get(), texture->GetTextureID()},
        {"over a grab pass's environment", true, texture.Get(), texture->GetTextureID()},
        {"cleared", true, nullptr, ShaderText::GetDefaultTexEnv(kTexDim2D).GetBoundTextureID()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FastPropertyName name = Name(c.leftByAGrab ? "_Grabbed" : "_Published");
        if (c.leftByAGrab) {
            // A grab-like environment is set up with a projection matrix, eye-linear texgen and
            // scale 2, so that the reset has something to undo.
            ShaderText::TexEnv* grab = ShaderText::g_GlobalProperties->SetTexture(name, texture.Get());
            grab->SetMatrix(projection);
            grab->SetTexGen(kTexGenEyeLinear);
            grab->SetScale(2, 2);
        }
        // SetGlobalShaderTexture must reset the matrix, texgen, scale and offset whether the
        // environment is new or reused.
        SetGlobalShaderTexture(name.index, c.texture);
        const ShaderText::TexEnv* env = ShaderText::g_GlobalProperties->FindTexEnv(name);
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->GetAssignedTextureID(), c.texture != nullptr ? c.texture->GetTextureID() : 0);
        EXPECT_EQ(env->GetBoundTextureID(), c.boundTextureID);
        EXPECT_TRUE(env->IsIdentity());
        EXPECT_TRUE(CompareMatricesApprox(env->GetMatrix(), Matrix4x4f::identity, 1e-9f));
        EXPECT_EQ(env->GetTexGen(), kTexGenNone);
        EXPECT_EQ(env->GetScaleX(), 1.0f);
        EXPECT_EQ(env->GetOffsetX(), 0.0f);
    }
}

TEST_F(PropertySheetTest, ResolveTexEnvFallsBackInOrder)
{
    Testing::ScopedObject<ShaderTestTexture> texture = MakeTexture(kTexDim2D, 4, 4);
    ShaderPropertySheet sheet;
    // With nothing in the sheet or the global sheet, the default environment for the requested
    // dimension is returned.
    EXPECT_EQ(&ShaderPropertySheet::ResolveTexEnv(&sheet, Name("_Unknown"), kTexDim2D),
        &ShaderText::GetDefaultTexEnv(kTexDim2D));
    ShaderText::g_GlobalProperties->SetTexture(Name("_Shared"), texture.Get());
    // The global 2D texture matches a request for any dimension, but a cube request gets the
    // default cube environment instead.
    EXPECT_EQ(&ShaderPropertySheet::ResolveTexEnv(&sheet, Name("_Shared"), kTexDimAny),
        ShaderText::g_GlobalProperties->FindTexEnv(Name("_Shared")));
    EXPECT_EQ(&ShaderPropertySheet::ResolveTexEnv(&sheet, Name("_Shared"), kTexDimCUBE),
        &ShaderText::GetDefaultTexEnv(kTexDimCUBE));
    // Once the sheet has its own "_Shared", it is found before the global one.
    sheet.SetTexture(Name("_Shared"), texture.Get());
    EXPECT_EQ(&ShaderPropertySheet::ResolveTexEnv(&sheet, Name("_Shared"), kTexDim2D), sheet.FindTexEnv(Name("_Shared")));
    // For a missing name, GetTexEnvInfo reports dimension -1.
    EXPECT_EQ(ShaderPropertySheet::GetTexEnvInfo(&sheet, Name("_Nothing")).dimension, -1);
}

TEST_F(PropertySheetTest, CopyMakesOwnEnvironmentsAndCompanions)
{
    Testing::ScopedObject<ShaderTestTexture> texture = MakeTexture(kTexDim2D, 4, 4);
    ShaderPropertySheet source;
    source.SetFloat(Name("_Gloss"), 0.5f);
    source.SetTexture(Name("_MainTex"), texture.Get());
    source.SetTextureScale(Name("_MainTex"), 3, 3);
    ShaderPropertySheet copy;
    // CopyFrom gives the copy its own environments, and the copy's scaleOffset points at the
    // copy's "_ST", not the source's.
    copy.CopyFrom(source);
    EXPECT_EQ(*copy.FindFloat(Name("_Gloss")), 0.5f);
    EXPECT_NE(copy.FindTexEnv(Name("_MainTex")), source.FindTexEnv(Name("_MainTex")));
    EXPECT_EQ(copy.FindTexture(Name("_MainTex"))->scaleOffset, copy.FindVector(Name("_MainTex_ST")));
    ExpectVector(*copy.FindVector(Name("_MainTex_ST")), 3, 3, 0, 0, "copied _ST");
    EXPECT_EQ(copy.GetMemorySize(), 96u + 8 + 20 * 2 + 16);

    // Both sheets' "_ST" follow the texture's UV scale.
    texture->ChangeUVScale(0.5f, 0.5f);
    ExpectVector(*source.FindVector(Name("_MainTex_ST")), 1.5f, 1.5f, 0, 0, "source after UV scale");
    ExpectVector(*copy.FindVector(Name("_MainTex_ST")), 1.5f, 1.5f, 0, 0, "copy after UV scale");
}

TEST_F(PropertySheetTest, ValueRecordsResolveLiteralsOrProperties)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(Name("_Alpha"), 0.25f);
    sheet.SetVector(Name("_Tint"), 1, 2, 3, 4);
    ShaderText::VectorValue mixed = ShaderText::VectorValue::Literal(0.5f, 0.5f, 0.5f, 1.0f);
    // Only w is replaced by a property, so x, y and z keep the literal values and w reads
    // "_Alpha", 0.25.
    mixed.w.ptr = Name("_Alpha");
    ExpectVector(ShaderText::ResolveVectorValue(mixed, &sheet), 0.5f, 0.5f, 0.5f, 0.25f, "mixed");
    ShaderText::VectorValue whole = mixed;
    // Setting the whole record's ptr takes all four components from "_Tint", replacing the literal
    // values.
    whole.ptr = Name("_Tint");
    ExpectVector(ShaderText::ResolveVectorValue(whole, &sheet), 1, 2, 3, 4, "whole");
}

} // namespace
} // namespace Velto
