/*
 * Tests the GLES 2.0 GLSL program path, partly with fakes and partly on a headless context.
 * Without GL, it checks how a shader text is split into stage sections and how GL names map to
 * engine names. It also checks how active uniforms become builtin bindings, vector params and
 * texture params through injected location and sampler functions. On a context, it builds
 * GlslGpuProgramGLES20 from texts and checks uniform locations, sampler units and vertex channel
 * assignment. It also covers the fog variants that ApplyGlslProgramGLES20 builds, matrix and
 * texture upload, and builtin values taken from the device.
 */
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"

#include "External/shadertext/Library/properties.h"
#include "External/shadertext/Library/texenv.h"

#include "Support/GlesDrawFixture.h"
#include "Support/GlslTintProgram.h"
#include "Support/ScopedShaderPropertyNames.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

using namespace Velto;

namespace {

// Property names for the tests: built-in names keep their tagged IDs, every
// other name gets the next small ID.
std::vector<std::string> g_Names;

// Installed as the property name lookup for each test of the fixture; a non-builtin name's ID is
// its index in g_Names, so a name seen before gets the same ID back.
int32_t LookupTestName(const char* name)
{
    const int32_t builtin = TagBuiltinShaderPropertyName(name);
    if (builtin != -1)
        return builtin;
    const auto found = std::find(g_Names.begin(), g_Names.end(), name);
    if (found != g_Names.end())
        return static_cast<int32_t>(found - g_Names.begin());
    g_Names.emplace_back(name);
    return static_cast<int32_t>(g_Names.size() - 1);
}

std::string NameOf(int32_t id)
{
    // Inverse of LookupTestName for the names it stored; any ID outside g_Names gives "?".
    return id >= 0 && id < static_cast<int32_t>(g_Names.size()) ? g_Names[static_cast<size_t>(id)] : "?";
}

// Every test of the suite runs on a headless context.
class GlslProgramGLES20 : public Testing::GlesDrawFixture {
protected:
    void SetUp() override
    {
        GlesDrawFixture::SetUp();
        // Held in an optional so TearDown can remove the lookup before the fixture's own teardown.
        m_Names.emplace(&LookupTestName);
        glUseProgram(0);
        // GL's current program is set to 0 and the cached current program invalidated with it, so
        // no test starts with an earlier test's program state.
        InvalidateCurrentProgramGLES20();
    }
    void TearDown() override
    {
        m_Names.reset();
        InvalidateCurrentProgramGLES20();
        GlesDrawFixture::TearDown();
    }

    std::optional<Testing::ScopedShaderPropertyNames> m_Names;

    // Draws a quad over the whole target with raw attribute 0 positions.
    static void DrawQuad()
    {
        // Two triangles as a strip over clip space from -1 to 1, read as two floats per vertex
        // from a client-side array.
        static const GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Attribute 0 is turned off again so no later draw reads from this array.
        glDisableVertexAttribArray(0);
    }
};

// ---- Without GL ----

struct SectionCase {
    const char* name;
    const char* text;
    const char* stage;
    const char* section;
    const char* rest;
};

TEST_F(GlslProgramGLES20, ExtractsStageSections)
{
    // A section runs from the newline behind "#ifdef STAGE" to just before its "#endif", nested
    // #if/#endif pairs included. The rest loses the directives but keeps the newline after
    // "#endif". With no section, the text comes back unchanged and the section is empty; without
    // an "#endif", the section runs to the end. An "#ifdef" with no line after it yields nothing
    // but is still removed.
    const SectionCase cases[] = {
        {"plain", "common\n#ifdef VERTEX\nvertex\n#endif\ntail\n", "VERTEX", "\nvertex\n", "common\n\ntail\n"},
        {"nested #if", "#ifdef VERTEX\n#if A\nx\n#endif\ny\n#endif\nz", "VERTEX", "\n#if A\nx\n#endif\ny\n", "\nz"},
        {"indented #endif", "#ifdef FRAGMENT\nf\n  #endif\n", "FRAGMENT", "\nf\n", "\n"},
        {"missing section", "no stages\n", "VERTEX", "", "no stages\n"},
        {"missing #endif runs to the end", "a\n#ifdef VERTEX\nv\n", "VERTEX", "\nv\n", "a\n"},
        {"no line after the opening", "a\n#ifdef VERTEX", "VERTEX", "", "a\n"},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        EXPECT_EQ(ExtractGlslSection(text, c.stage), c.section);
        EXPECT_EQ(text, c.rest);
    }
}

// The fake location is the length of the uniform's name, so each expected location shows which
// name was looked up; the program argument is ignored.
int32_t FakeLocation(uint32_t, const char* name)
{
    return static_cast<int32_t>(std::string_view(name).size());
}

std::vector<std::pair<int, int>> g_Samplers;

void FakeSampler(int32_t location, int32_t unit)
{
    g_Samplers.emplace_back(location, unit);
}

TEST_F(GlslProgramGLES20, RegistersAliasesBuiltinsAndArrayElements)
{
    const UniformScanFunctions fake = {&FakeLocation, &FakeSampler};
    GpuProgramParams params;
    int textures = 0;
    g_Samplers.clear();
    const ActiveUniformGLES20 uniforms[] = {
        {"gl_ModelViewMatrix", GL_FLOAT_MAT4, 1},
        {"gl_ModelViewMatrixInverseTranspose", GL_FLOAT_MAT4, 1},
        {"gl_FrontMaterial", GL_FLOAT_VEC4, 1},   // other gl_ names are skipped
        {"_glesLightSource[2].diffuse", GL_FLOAT_VEC4, 1},
        {"_velto_FogParams", GL_FLOAT_VEC4, 1},
        {"colors[0]", GL_FLOAT_VEC4, 3},
        {"shininess", GL_FLOAT, 1},
        {"_MainTex", GL_SAMPLER_2D, 1},
        {"_Cube", GL_SAMPLER_CUBE, 1},
        {"flags", GL_BOOL, 1},
    };
    for (const ActiveUniformGLES20& uniform : uniforms)
        AddActiveUniformGLES20(params, 7, uniform, true, textures, fake);

    // Builtin matrices land in the builtin bindings, not in the matrix params, located by their GL
    // name: "gl_ModelViewMatrix" has 18 characters, hence location 18, and the inverse transpose
    // has 34.
    const BuiltinMatrixParamBinding* bindings = params.GetBuiltinMatrixBindings();
    EXPECT_EQ(bindings[kShaderMatParamModelView].location, 18);   // located by the GL name
    EXPECT_EQ(bindings[kShaderMatParamModelView].rows, 4);
    EXPECT_EQ(bindings[kShaderMatParamInvTransModelView].location, 34);
    EXPECT_TRUE(params.GetMatrixParams().empty());

    const std::vector<GpuProgramParams::VectorParam>& vectors = params.GetVectorParams();
    // Five vectors: the light source member under its engine name, the three elements of colors,
    // and shininess; _velto_FogParams and the bool are not registered.
    ASSERT_EQ(vectors.size(), 5u);
    EXPECT_EQ(vectors[0].nameID, TagBuiltinShaderPropertyName("velto_LightColor2"));
    EXPECT_EQ(NameOf(vectors[1].nameID), "colors");
    // The first element is registered under the bare name "colors" (6 characters, location 6) and
    // the others under their indexed names, "colors[1]" at 9.
    EXPECT_EQ(vectors[1].location, 6);
    EXPECT_EQ(NameOf(vectors[2].nameID), "colors[1]");
    EXPECT_EQ(vectors[2].location, 9);
    EXPECT_EQ(NameOf(vectors[3].nameID), "colors[2]");
    EXPECT_EQ(NameOf(vectors[4].nameID), "shininess");
    EXPECT_EQ(vectors[4].components, 1);

    const std::vector<GpuProgramParams::TextureParam>& texturesOut = params.GetTextureParams();
    ASSERT_EQ(texturesOut.size(), 2u);
    EXPECT_EQ(texturesOut[0].dimension, kTexDim2D);
    EXPECT_EQ(texturesOut[1].dimension, kTexDimCUBE);
    EXPECT_EQ(textures, 2);
    // Units follow the call order: _MainTex (8 characters) gets unit 0, and _Cube (5 characters)
    // gets unit 1.
    EXPECT_EQ(g_Samplers, (std::vector<std::pair<int, int>> {{8, 0}, {5, 1}}));
}

TEST_F(GlslProgramGLES20, AliasTableMapsAcceptedNames)
{
    // GL and _gles names with an alias map to engine names, light source members by their index;
    // material and texture environment members and plain names come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
        {"gl_TextureMatrix7", "glstate_matrix_texture7"},
        {"_glesLightSource[3].atten", "velto_LightAtten3"},
        {"_glesLightSource[1].spotDirection", "glstate_light1_spotDirection"},
        {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
        {"_glesFrontMaterial.shininess", "_glesFrontMaterial.shininess"},
        {"_glesTextureEnvColor5", "_glesTextureEnvColor5"},
        {"tint", "tint"},
    };
    for (const auto& [name, engine] : cases)
        EXPECT_EQ(GetGlslUniformEngineName(name), engine) << name;
}

// ---- On a context ----

TEST_F(GlslProgramGLES20, ScanRegistersArrayElementsAtTheirLocations)
{
    const char text[] = "#ifdef VERTEX\n"
                        "attribute vec4 _glesVertex;\n"
                        "uniform vec4 colors[3];\n"
                        "void main() { gl_Position = _glesVertex + colors[0] + colors[1] + colors[2]; }\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\n"
                        "uniform sampler2D _MainTex;\n"
                        "uniform samplerCube _Cube;\n"
                        "void main() { gl_FragColor = texture2D(_MainTex, vec2(0.5)) + textureCube(_Cube, vec3(1.0)); }\n"
                        "#endif\n";
    GlslGpuProgramGLES20 program(text);
    ASSERT_TRUE(program.IsSupported());
    const GLuint glProgram = program.GetGLProgram(0);
    ASSERT_NE(glProgram, 0u);

    std::vector<std::pair<std::string, int>> vectors;
    for (const GpuProgramParams::VectorParam& param : program.GetParams()->GetVectorParams())
        vectors.emplace_back(NameOf(param.nameID), param.location);
    // Sorted by name so the comparison does not depend on the order in which params were
    // registered.
    std::sort(vectors.begin(), vectors.end());
    const std::vector<std::pair<std::string, int>> expected = {
        {"colors", glGetUniformLocation(glProgram, "colors")},
        {"colors[1]", glGetUniformLocation(glProgram, "colors[1]")},
        {"colors[2]", glGetUniformLocation(glProgram, "colors[2]")},
    };
    EXPECT_EQ(vectors, expected);
    // Elements 1 and 2 must have locations of their own and not share one.
    EXPECT_NE(expected[1].second, expected[2].second);

    const auto& textures = program.GetParams()->GetTextureParams();
    ASSERT_EQ(textures.size(), 2u);
    // Each sampler uniform's value must equal its index in the texture params, which is the unit
    // it was given.
    for (size_t unit = 0; unit < textures.size(); ++unit) {
        GLint sampler = -1;
        glGetUniformiv(glProgram, textures[unit].location, &sampler);
        EXPECT_EQ(sampler, static_cast<GLint>(unit));
    }
    const ChannelAssigns* assigns = program.GetChannelAssigns();
    EXPECT_EQ(assigns->GetSourceForTarget(kVertexTargetPosition), kVertexChannelPosition);
    // This vertex program uses only the position channel.
    EXPECT_EQ(assigns->GetTargetMask(), 1u << kVertexTargetPosition);
}

TEST_F(GlslProgramGLES20, TextWithoutVertexSectionFails)
{
    // Without a vertex section, the program is unsupported and variant 0 is marked failed.
    GlslGpuProgramGLES20 program("#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    EXPECT_FALSE(program.IsSupported());
    EXPECT_TRUE(program.HasVariantFailed(0));
}

TEST_F(GlslProgramGLES20, EmptyTextMakesAnEmptyProgram)
{
    // An empty text is accepted but links nothing: variant 0 has no GL program.
    GlslGpuProgramGLES20 program("");
    EXPECT_TRUE(program.IsSupported());
    EXPECT_EQ(program.GetGLProgram(0), 0u);
}

TEST_F(GlslProgramGLES20, TangentNeedsTwoMentions)
{
    // TANGENT appears once here, inside a comment: the tangent channel stays unused, while texture
    // coordinate 0 is still routed.
    const char once[] = "#ifdef VERTEX\n"
                        "attribute vec4 _glesVertex;\n"
                        "attribute vec2 _glesMultiTexCoord0;\n"
                        "// TANGENT\n"
                        "void main() { gl_Position = _glesVertex + vec4(_glesMultiTexCoord0, 0.0, 0.0); }\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    // _glesTANGENT appears twice, in its declaration and its use; the tangent then goes to target
    // kVertexTargetTexCoord0 + 4, at attribute location kAttribTexCoord0 + 4.
    const char twice[] = "#ifdef VERTEX\n"
                         "attribute vec4 _glesVertex;\n"
                         "attribute vec4 _glesTANGENT;\n"
                         "void main() { gl_Position = _glesVertex + _glesTANGENT; }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GlslGpuProgramGLES20 onceProgram(once);
    ASSERT_TRUE(onceProgram.IsSupported());
    EXPECT_EQ(onceProgram.GetChannelAssigns()->GetUsedChannelMask() & (1u << kVertexChannelTangent), 0u);
    EXPECT_EQ(onceProgram.GetChannelAssigns()->GetSourceForTarget(kVertexTargetTexCoord0), kVertexChannelTexCoord0);

    GlslGpuProgramGLES20 twiceProgram(twice);
    ASSERT_TRUE(twiceProgram.IsSupported());
    EXPECT_EQ(twiceProgram.GetChannelAssigns()->GetSourceForTarget(kVertexTargetTexCoord0 + 4), kVertexChannelTangent);
    EXPECT_EQ(glGetAttribLocation(twiceProgram.GetGLProgram(0), "_glesTANGENT"), kAttribTexCoord0 + 4);
}

TEST_F(GlslProgramGLES20, LinearFogBuildsItsVariantOnceAndMixesTheFogColour)
{
    GlslGpuProgramGLES20 program(Testing::kTintProgramText);
    ASSERT_TRUE(program.IsSupported());
    ShaderText::ShaderPropertySheet props;
    props.SetVector(LookupTestName("tint"), Vector4f(1.0f, 1.0f, 0.0f, 1.0f));

    // Without fog: the base program, tint as is.
    EXPECT_EQ(ApplyGlslProgramGLES20(program, &props), 0);
    DrawQuad();
    EXPECT_EQ(Pixel(4, 4), (std::array<int, 4> {255, 255, 0, 255}));

    GetGfxDevice().EnableFog(Testing::LinearFogToBlue());
    // Enabling fog builds no variant; it is built when the program is applied in that mode.
    EXPECT_EQ(program.GetGLProgram(1), 0u);
    EXPECT_EQ(ApplyGlslProgramGLES20(program, &props), 1);
    const uint32_t variant = program.GetGLProgram(1);
    ASSERT_NE(variant, 0u);
    DrawQuad();
    // Clip-space depth 0.5 with fog from 0 to 1: halfway to the fog colour.
    const std::array<int, 4> pixel = Pixel(4, 4);
    // A yellow tint halfway to the fog colour comes out near 128 in each channel only if the fog
    // colour has red and green near 0 and blue near 255; 0x11 leaves room for rounding.
    EXPECT_NEAR(pixel[0], 0x80, 0x11);
    EXPECT_NEAR(pixel[1], 0x80, 0x11);
    EXPECT_NEAR(pixel[2], 0x80, 0x11);

    // A second apply reuses the same GL program, and binding it again counts as a redundant
    // change.
    EXPECT_EQ(ApplyGlslProgramGLES20(program, &props), 1);
    EXPECT_EQ(program.GetGLProgram(1), variant);
    EXPECT_GE(GetGfxDevice().GetFrameStats().redundantChanges[kStatProgramBinds], 1);
    EXPECT_FALSE(program.HasVariantFailed(1));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlslProgramGLES20, FailedFogVariantFallsBackForGood)
{
    // Nothing to patch in the fragment stage: no fogged variant.
    GlslGpuProgramGLES20 program("#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                 "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                 "#ifdef FRAGMENT\nvoid main() { discard; }\n#endif\n");
    ASSERT_TRUE(program.IsSupported());
    GfxFogParams fog;
    fog.mode = kFogExp;
    GetGfxDevice().EnableFog(fog);
    ShaderText::ShaderPropertySheet props;
    EXPECT_EQ(ApplyGlslProgramGLES20(program, &props), 0);
    // The refused patch marks the fog variant failed and the apply falls back to variant 0; the
    // second apply does not try again and still builds no GL program for it.
    EXPECT_TRUE(program.HasVariantFailed(kFogExp));
    EXPECT_EQ(ApplyGlslProgramGLES20(program, &props), 0);
    EXPECT_EQ(program.GetGLProgram(kFogExp), 0u);
}

TEST_F(GlslProgramGLES20, UploadsMatricesColumnMajorAndBindsTextures)
{
    const char text[] = "#ifdef VERTEX\n"
                        "attribute vec4 _glesVertex;\n"
                        "uniform mat4 _Custom;\n"
                        "uniform mat3 _Small;\n"
                        "varying vec4 v;\n"
                        "void main() { v = _Custom[3] + vec4(_Small[2], 0.0); gl_Position = _glesVertex; }\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\n"
                        "uniform sampler2D _MainTex;\n"
                        "varying vec4 v;\n"
                        "void main() { gl_FragColor = v + texture2D(_MainTex, vec2(0.5)); }\n"
                        "#endif\n";
    GlslGpuProgramGLES20 program(text);
    ASSERT_TRUE(program.IsSupported());
    ShaderText::ShaderPropertySheet props;
    Matrix4x4f custom;
    // Element i holds i, so reading back the values in upload order shows the matrix went up
    // without a transpose.
    for (int i = 0; i < 16; ++i)
        custom[i] = static_cast<float>(i);
    props.SetMatrix(LookupTestName("_Custom"), custom);
    props.SetMatrix(LookupTestName("_Small"), custom);
    // Texture 42 is set for _MainTex; the recording must show a single SetTexture, on unit 0.
    props.GetOrCreateTexEnv(LookupTestName("_MainTex"))->SetTextureRaw(42, kTexDim2D, nullptr, nullptr);
    auto& recording = static_cast<RecordingGfxDevice&>(GetGfxDevice());
    recording.SetRecording(true);
    ApplyGlslProgramGLES20(program, &props);
    recording.SetRecording(false);
    EXPECT_EQ(recording.CallsNamed("SetTexture"), (std::vector<std::string> {"SetTexture(0, 42, 2)"}));

    const GLuint glProgram = program.GetGLProgram(0);
    GLfloat values[16] = {};
    glGetUniformfv(glProgram, glGetUniformLocation(glProgram, "_Custom"), values);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], static_cast<float>(i)) << i;
    glGetUniformfv(glProgram, glGetUniformLocation(glProgram, "_Small"), values);
    // The mat3 receives the upper-left 3x3 of the column-major 4x4: the first three entries of
    // columns 0, 1 and 2, at indices 0-2, 4-6 and 8-10.
    const float upperLeft[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(values[i], upperLeft[i]) << i;
}

TEST_F(GlslProgramGLES20, BuiltinValuesComeFromTheDevice)
{
    const char text[] = "#ifdef VERTEX\n"
                        "attribute vec4 _glesVertex;\n"
                        "void main() { gl_Position = _glesVertex; }\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\n"
                        "uniform vec4 _glesFFColor;\n"
                        "void main() { gl_FragColor = _glesFFColor; }\n"
                        "#endif\n";
    GlslGpuProgramGLES20 program(text);
    ASSERT_TRUE(program.IsSupported());
    // The property sheet stays empty, so _glesFFColor must take its value, green here, from the
    // device's builtin vector.
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(kShaderVecFFColor, Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    ShaderText::ShaderPropertySheet props;
    ApplyGlslProgramGLES20(program, &props);
    DrawQuad();
    EXPECT_EQ(Pixel(1, 1), (std::array<int, 4> {0, 255, 0, 255}));
}

} // namespace
