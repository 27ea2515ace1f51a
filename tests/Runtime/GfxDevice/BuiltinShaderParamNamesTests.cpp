/*
 * Checks the built-in shader name tables and the code that uses them. Name lookups in the vector,
 * engine-matrix and texture tables resolve aliases onto one index, index lookups return names or
 * null out of range, and every name round-trips. Tagged property IDs mark the table in the top two
 * bits above the index. GpuProgramParams sends built-in matrices to a binding table rather than
 * its matrix list, numbering names through a lookup the fixture installs. The null property-names
 * registry resolves built-in names only.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramParams.h"
#include "Support/NullImplementationChecks.h"
#include "Support/ScopedShaderPropertyNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Velto;

namespace {

using FindFunction = bool (*)(const char*, int*);

// The table label only feeds the trace; found and index are the expected result.
struct FindCase {
    const char* table;
    FindFunction find;
    const char* name;
    bool found;
    int index;
};

// Aliases share an index: glstate_light1_diffuse lands on 1, and velto_World2Shadow and
// velto_World2Shadow0 both give 2. Lookups are case-sensitive, so "_time" and "White" miss, as
// does the empty name.
const FindCase kFindCases[] = {
    {"vector", FindBuiltinShaderParam, "velto_LightColor0", true, 0},
    {"vector", FindBuiltinShaderParam, "velto_LightColor2", true, 2},
    {"vector", FindBuiltinShaderParam, "glstate_light2_position", true, 6},
    {"vector", FindBuiltinShaderParam, "glstate_light1_diffuse", true, 1},
    {"vector", FindBuiltinShaderParam, "glstate_light3_attenuation", true, 15},
    {"vector", FindBuiltinShaderParam, "glstate_lightmodel_ambient", true, 16},
    {"vector", FindBuiltinShaderParam, "_Time", true, 48},
    {"vector", FindBuiltinShaderParam, "velto_Scale", true, 40},
    {"vector", FindBuiltinShaderParam, "white_TexelSize", true, 61},
    {"vector", FindBuiltinShaderParam, "velto_LightmapInd_TexelSize", true, 71},
    {"vector", FindBuiltinShaderParam, "_glesFrontMaterial.shininess", true, 87},
    {"vector", FindBuiltinShaderParam, "_glesFogParams", true, 90},
    {"vector", FindBuiltinShaderParam, "_time", false, 0},
    {"vector", FindBuiltinShaderParam, "_MainTex", false, 0},
    {"vector", FindBuiltinShaderParam, "", false, 0},
    {"engine matrix", FindBuiltinEngineMatrixName, "_WorldToCamera", true, 0},
    {"engine matrix", FindBuiltinEngineMatrixName, "_LightMatrix0", true, 11},
    {"engine matrix", FindBuiltinEngineMatrixName, "velto_World2Shadow", true, 2},
    {"engine matrix", FindBuiltinEngineMatrixName, "velto_World2Shadow0", true, 2},
    {"engine matrix", FindBuiltinEngineMatrixName, "velto_World2Shadow3", true, 5},
    {"engine matrix", FindBuiltinEngineMatrixName, "glstate_matrix_mvp", false, 0},
    {"texture", FindBuiltinTextureName, "white", true, 0},
    {"texture", FindBuiltinTextureName, "grey", true, 4},
    {"texture", FindBuiltinTextureName, "velto_LightmapInd", true, 10},
    {"texture", FindBuiltinTextureName, "White", false, 0},
};

TEST(BuiltinShaderParamNamesTests, FindsNamesAndResolvesAliases)
{
    for (const FindCase& c : kFindCases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.name);
        // -77 is a sentinel: if the lookup leaves the index untouched, it stays at -77.
        int index = -77;
        EXPECT_EQ(c.find(c.name, &index), c.found);
        // An unknown name leaves the out value untouched.
        EXPECT_EQ(index, c.found ? c.index : -77);
        // A null out pointer is accepted, and the found result is unchanged.
        EXPECT_EQ(c.find(c.name, nullptr), c.found);
    }
    // A null name is reported as not found.
    EXPECT_FALSE(FindBuiltinShaderParam(nullptr, nullptr));
}

struct NameCase {
    const char* (*get)(int);
    int index;
    const char* name;   // null: outside the table
};

// The vector table continues past 90 with glstate light names up to 102. Index 103 and -1 give
// null, as do 17 for engine matrices, 11 for textures and 16 for matrix params.
const NameCase kNameCases[] = {
    {GetBuiltinVectorParamName, 0, "velto_LightColor0"},
    {GetBuiltinVectorParamName, 19, "_WorldSpaceCameraPos"},
    {GetBuiltinVectorParamName, 73, "_GUIClipTexture_TexelSize"},
    {GetBuiltinVectorParamName, 90, "_glesFogParams"},
    {GetBuiltinVectorParamName, 91, "glstate_light0_diffuse"},
    {GetBuiltinVectorParamName, 102, "glstate_light3_attenuation"},
    {GetBuiltinVectorParamName, 103, nullptr},
    {GetBuiltinVectorParamName, -1, nullptr},
    {GetBuiltinEngineMatrixName, 10, "_GUIClipTextureMatrix"},
    {GetBuiltinEngineMatrixName, 16, "velto_World2Shadow3"},
    {GetBuiltinEngineMatrixName, 17, nullptr},
    {GetBuiltinTextureName, 6, "greyscaleRamp"},
    {GetBuiltinTextureName, 11, nullptr},
    {GetBuiltinMatrixParamName, 0, "glstate_matrix_mvp"},
    {GetBuiltinMatrixParamName, 6, "glstate_matrix_invtrans_modelview0"},
    {GetBuiltinMatrixParamName, 14, "glstate_matrix_texture7"},
    {GetBuiltinMatrixParamName, 15, "_glesNormalMatrix"},
    {GetBuiltinMatrixParamName, 16, nullptr},
};

TEST(BuiltinShaderParamNamesTests, NamesByIndex)
{
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.index);
        const char* name = c.get(c.index);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
    }
}

TEST(BuiltinShaderParamNamesTests, EveryNameFindsItselfOrItsAlias)
{
    for (int i = 0; i < kShaderVecCount; ++i) {
        int index = -1;
        // Looking up the name stored at i must give i back, so no alias shares a name with another
        // entry.
        EXPECT_TRUE(FindBuiltinShaderParam(GetBuiltinVectorParamName(i), &index));
        EXPECT_EQ(index, i) << GetBuiltinVectorParamName(i);
    }
    for (int i = 0; i < kShaderMatCount; ++i) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinEngineMatrixName(GetBuiltinEngineMatrixName(i), &index));
        EXPECT_EQ(index, i);
    }
    for (int i = 0; i < kShaderTexCount; ++i) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTextureName(GetBuiltinTextureName(i), &index));
        EXPECT_EQ(index, i);
        // Each built-in texture has its texel-size vector in texture order.
        EXPECT_EQ(std::string(GetBuiltinVectorParamName(kShaderVecBuiltinTexelSize0 + i)),
            std::string(GetBuiltinTextureName(i)) + "_TexelSize");
    }
}

TEST(BuiltinShaderParamNamesTests, MatrixBindingStoresOnlyBuiltinNames)
{
    // The test never initialises the array, yet expects unset entries at location -1, so the
    // binding type's default construction must provide that value.
    BuiltinMatrixParamBinding table[kShaderMatParamCount];
    // The name's digit picks the slot: texture3 is stored at kShaderMatParamTexture0 + 3.
    EXPECT_TRUE(SetBuiltinMatrixBinding(table, "glstate_matrix_texture3", 12, 4, 4));
    EXPECT_TRUE(SetBuiltinMatrixBinding(table, "_glesNormalMatrix", 7, 3, 3));
    // Non-built-in and null names return false and store nothing.
    EXPECT_FALSE(SetBuiltinMatrixBinding(table, "_MyMatrix", 5, 4, 4));
    EXPECT_FALSE(SetBuiltinMatrixBinding(table, nullptr, 5, 4, 4));
    for (int i = 0; i < kShaderMatParamCount; ++i) {
        SCOPED_TRACE(i);
        const BuiltinMatrixParamBinding& entry = table[i];
        if (i == kShaderMatParamTexture0 + 3) {
            EXPECT_EQ(entry.location, 12);
            EXPECT_EQ(entry.rows, 4);
            EXPECT_EQ(entry.columns, 4);
        } else if (i == kShaderMatParamNormalMatrix) {
            EXPECT_EQ(entry.location, 7);
            EXPECT_EQ(entry.rows, 3);
        } else {
            EXPECT_EQ(entry.location, -1);
        }
    }
}

TEST(BuiltinShaderParamNamesTests, BuiltinPropertyNamesCarryTheirTableTag)
{
    // Tag 0x40000000 marks the vector table, 0x80000000 engine matrices and 0xC0000000 textures,
    // each plus the index. An alias tags as its target (glstate_light2_diffuse as 2), and a name
    // in no table gives -1.
    EXPECT_EQ(TagBuiltinShaderPropertyName("glstate_light2_diffuse"), 0x40000000 + 2);
    EXPECT_EQ(TagBuiltinShaderPropertyName("velto_LightColor2"), 0x40000000 + 2);
    EXPECT_EQ(TagBuiltinShaderPropertyName("velto_World2Shadow0"), static_cast<int32_t>(0x80000000u + 2));
    EXPECT_EQ(TagBuiltinShaderPropertyName("grey"), static_cast<int32_t>(0xC0000000u + 4));
    EXPECT_EQ(TagBuiltinShaderPropertyName("_MainTex"), -1);
}

// ---- Program parameter lists ----

int32_t NumberingLookup(const char* name)
{
    // Built-in names keep their tag; any other name is numbered by its length, so "_Color" becomes
    // 6.
    const int32_t builtin = TagBuiltinShaderPropertyName(name);
    return builtin != -1 ? builtin : static_cast<int32_t>(std::string(name).size());
}

class GpuProgramParamsTest : public testing::Test {
protected:
    // m_Names routes each test's name-to-ID lookups through NumberingLookup.
    Testing::ScopedShaderPropertyNames m_Names{&NumberingLookup};
};

TEST_F(GpuProgramParamsTest, ListsParametersAndSizesTheirValues)
{
    GpuProgramParams params;
    params.AddVectorParam(3, 4, "_Color");
    params.AddVectorParam(4, 1, "_Time");
    params.AddMatrixParam(5, "_Matrix", 4, 4);
    params.AddMatrixParam(6, "glstate_matrix_mvp", 4, 4);
    params.AddTextureParam(7, "_MainTex", kTexDim2D);

    ASSERT_EQ(params.GetVectorParams().size(), 2u);
    EXPECT_EQ(params.GetVectorParams()[0].location, 3);
    EXPECT_EQ(params.GetVectorParams()[0].nameID, 6);   // the test lookup numbers by length
    EXPECT_EQ(params.GetVectorParams()[0].components, 4);
    EXPECT_EQ(params.GetVectorParams()[1].nameID, 0x40000000 + kShaderVecTime);
    // The built-in matrix went to the binding table, not to the list.
    ASSERT_EQ(params.GetMatrixParams().size(), 1u);
    EXPECT_EQ(params.GetMatrixParams()[0].location, 5);
    EXPECT_EQ(params.GetMatrixParams()[0].rows, 4);
    // glstate_matrix_mvp lands in the MVP slot with location 6, while the unset model-view slot
    // stays -1.
    EXPECT_EQ(params.GetBuiltinMatrixBindings()[kShaderMatParamMVP].location, 6);
    EXPECT_EQ(params.GetBuiltinMatrixBindings()[kShaderMatParamModelView].location, -1);
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    EXPECT_EQ(params.GetTextureParams()[0].dimension, kTexDim2D);
    // Each vector param takes 16 bytes, even _Time with one component, and the user 4 x 4 matrix
    // takes 64.
    EXPECT_EQ(params.GetValuesSize(), 2 * 16 + 64 + 80);
}

// Without the registry only built-in names resolve.
const char* const kNullShaderPropertyNamesAnswers[] = {"1073741824+time", "-1"};

TEST(GpuProgramParamsDefaultLookupTests, OnlyBuiltinNamesResolveWithoutTheRegistry)
{
    EXPECT_STREQ(NullShaderPropertyNames().GetName(), "null shader property names");
    Testing::ExpectTheNullAnswersAndLogsOnce<NullShaderPropertyNames>(
        kNullShaderPropertyNamesAnswers, "no shader property names are installed",
        [](ShaderPropertyNames& names, size_t question) {
            // Question 0 asks for a built-in name and question 1 for a non-built-in one.
            if (question == 0)
                return std::to_string(0x40000000) + "+" +
                       (names.FindNameID("_Time") == 0x40000000 + kShaderVecTime ? "time" : "other");
            return std::to_string(names.FindNameID("_MainTex"));
        });
}

TEST(GpuProgramParamsDefaultLookupTests, InstallingNullBringsBackTheNullNames)
{
    // The helper receives the getter, the setter and the installed check so it can install null
    // and compare the registry's name.
    Testing::ExpectInstallingNullBringsBackTheNull<NullShaderPropertyNames>(
        &GetShaderPropertyNames, &SetShaderPropertyNames, &IsNullShaderPropertyNamesInstalled,
        "null shader property names");
}

} // namespace
