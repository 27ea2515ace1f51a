/*
 * Tests the GLES 2.0 fixed-function shader generator. A FixedFunctionSourceGLES20 record plus fog
 * parameters go through BuildFixedFunctionState into a FixedFunctionStateGLES20 key, and
 * GenerateVertexShaderGLES20 and GenerateFragmentShaderGLES20 turn that key into GLSL text.
 * Expected texts are built from string macros, one per generated piece, so each table row lists
 * which pieces appear and in what order; combiner words are packed by Combiner and ThreeArguments.
 * The same rows are then compiled and linked through GetFixedFunctionProgramGLES20, whose caches
 * share vertex shaders, fragment shaders and programs according to three key orderings. TearDown
 * empties those caches after every test.
 */
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"

#include "Support/GlesDrawFixture.h"

#include <string>
#include <vector>

#include <GLES2/gl2.h>

using namespace Velto;

namespace {

// ---- Expected texts, piece by piece ----

#define VS_MVP "uniform highp mat4 glstate_matrix_mvp;\n"
// Appears only where an eye-space position is needed: with non-directional lights, with fog and
// with cube reflection in the rows below.
#define VS_MODELVIEW "uniform highp mat4 glstate_matrix_modelview0;\n"
#define VS_INPUTS_HEAD "attribute highp vec4 _glesVertex;\nattribute mediump vec3 _glesNormal;\n"
#define VS_COLOR_ATTRIBUTE "attribute lowp vec4 _glesColor;\n"
#define VS_FF_COLOR "uniform lowp vec4 _glesFFColor;\n"
#define VS_V_COLOR "varying lowp vec4 v_color;\n"
// Fog needs a uniform for its parameters and a varying that carries the per-vertex factor to the
// fragment stage.
#define VS_FOG_DECL "uniform highp vec4 _glesFogParams;\nvarying lowp float _glesFogFactor;\n"
// Emitted whenever lighting is on, including the row with no lights, where only the emission and
// ambient terms are used.
#define VS_LIGHTING_DECL                  \
    "struct LightModelParameters {\n"    \
    "    vec4 ambient;\n"                 \
    "};\n"                                \
    "struct MaterialParameters {\n"      \
    "    vec4 emission;\n"                \
    "    vec4 ambient;\n"                 \
    "    vec4 diffuse;\n"                 \
    "    vec4 specular;\n"                \
    "    float shininess;\n"              \
    "};\n"                                \
    "uniform LightModelParameters _glesLightModel;\n" \
    "uniform MaterialParameters _glesFrontMaterial;\n"
// Per-light uniforms, with the index turned into text by the # operator. VS_LIGHT_SOURCES_DECL
// always declares indices 0 to 3, so the two-light row still carries four sets.
#define VS_LIGHT_UNIFORMS(k)                          \
    "uniform vec4 velto_LightColor" #k ";\n"          \
    "uniform vec4 velto_LightPosition" #k ";\n"       \
    "uniform vec4 glstate_light" #k "_spotDirection;\n" \
    "uniform vec4 velto_LightAtten" #k ";\n"
#define VS_LIGHT_SOURCES_DECL            \
    "struct LightSourceParameters {\n"   \
    "    vec4 diffuse;\n"                 \
    "    vec4 position;\n"                \
    "    vec3 spotDirection;\n"           \
    "    vec4 atten;\n"                   \
    "};\n"                                \
    "uniform vec4 glstate_lightmodel_ambient;\n" \
    VS_LIGHT_UNIFORMS(0) VS_LIGHT_UNIFORMS(1) VS_LIGHT_UNIFORMS(2) VS_LIGHT_UNIFORMS(3) \
    "uniform mat3 _glesNormalMatrix;\n"
// One line of the highlight block is indented with tabs rather than spaces. Texts are compared
// exactly, so this must match the generator byte for byte.
#define VS_SPECULAR                                                         \
    "    if (NdotL > 0.0)\n"                                                \
    "    {\n"                                                               \
    "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"       \
    "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"                     \
    "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n" \
    "    }\n"
// D is the diffuse source: the front material's diffuse, or vertexColor under ambient-and-diffuse
// colour material. SPECULAR is either VS_SPECULAR or empty, following separateSpecular. Both light
// functions are emitted whatever the light type.
#define VS_FUNCTIONS(D, SPECULAR)                                                                          \
    "\nvec3 direction (vec4 from, vec4 to)\n"                                                              \
    "{\n"                                                                                                  \
    "    return (to.xyz * from.w - from.xyz * to.w);\n"                                                     \
    "}\n"                                                                                                  \
    "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n" \
    "{\n"                                                                                                  \
    "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"                                            \
    "    vec3 color = NdotL * " D ".rgb * light.diffuse.rgb;\n"                                            \
    SPECULAR                                                                                               \
    "    return color;\n"                                                                                  \
    "}\n"                                                                                                  \
    "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"              \
    "{\n"                                                                                                  \
    "    vec3 dirToLight = light.position.xyz;\n"                                                          \
    "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"            \
    "}\n"                                                                                                  \
    "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n" \
    "{\n"                                                                                                  \
    "    vec3 dirToLight = direction(eyePosition, light.position);\n"                                       \
    "    float distSqr = dot(dirToLight, dirToLight);\n"                                                   \
    "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"                                             \
    "    dirToLight *= inversesqrt(distSqr);\n"                                                            \
    "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"                                    \
    "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"                                         \
    "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"                                                            \
    "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n" \
    "}\n"
// Every vertex shader starts main with the MVP transform before any colour, lighting, texture or
// fog code.
#define VS_MAIN_BEGIN "\nvoid main()\n{\n    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
#define VS_VERTEX_COLOR "    vec4 vertexColor = _glesColor;\n"
#define VS_VERTEX_FF_COLOR "    vec4 vertexColor = _glesFFColor;\n"
#define VS_EYE_POSITION "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"
#define VS_UNLIT "    v_color = vertexColor;\n"
// E and A pick the emission and ambient sources; colour material swaps one of them for
// vertexColor.
#define VS_LIT_BEGIN(E, A) "    vec3 color        = " E ".rgb + " A ".rgb * _glesLightModel.ambient.rgb;\n"
#define VS_EYE_NORMAL "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n"
// Leaves the call open after the light argument; VS_DIR_LIGHT and VS_SPOT_LIGHT append the
// remaining arguments and close it.
#define VS_LIGHT(k, CALL)                                                  \
    "    LightSourceParameters light" #k ";\n"                             \
    "    light" #k ".diffuse = velto_LightColor" #k ";\n"                  \
    "    light" #k ".position = velto_LightPosition" #k ";\n"              \
    "    light" #k ".spotDirection = glstate_light" #k "_spotDirection.xyz;\n" \
    "    light" #k ".atten = velto_LightAtten" #k ";\n"                    \
    "    color += " CALL "(light" #k ", " 
#define VS_DIR_LIGHT(k) VS_LIGHT(k, "computeDirLight") "eyeNormal, vertexColor);\n"
#define VS_SPOT_LIGHT(k) VS_LIGHT(k, "computeSpotLight") "eyePosition, eyeNormal, vertexColor);\n"
// Lit alpha comes from the diffuse source alone, never from the lighting sum.
#define VS_LIT_END(D) "    float alpha = " D ".a;\n    v_color = vec4(color, alpha);\n"
#define VS_END "}\n"
#define VS_UNIT_2D(i)                                     \
    "attribute highp vec4 _glesMultiTexCoord" #i ";\n"   \
    "varying highp vec2 v_texCoord" #i ";\n"             \
    "uniform highp mat4 glstate_matrix_texture" #i ";\n"
#define VS_UNIT_CUBE(i)                                   \
    "attribute highp vec4 _glesMultiTexCoord" #i ";\n"   \
    "varying highp vec3 v_texCoord" #i ";\n"             \
    "uniform highp mat4 glstate_matrix_texture" #i ";\n"
#define VS_UNIT_OBJECT(i)                                 \
    "attribute highp vec4 _glesMultiTexCoord" #i ";\n"   \
    "varying highp vec4 v_texGenObjCoord" #i ";\n"       \
    "uniform highp mat4 glstate_matrix_texture" #i ";\n"
// 2D coordinates go through the texture matrix and are divided by w in the vertex stage.
#define VS_COORD_2D(i)                                                                     \
    "    vec4 tmpTexCoord" #i " = (glstate_matrix_texture" #i " * _glesMultiTexCoord" #i ").xyzw;\n" \
    "    v_texCoord" #i " = tmpTexCoord" #i ".xy / tmpTexCoord" #i ".w;\n"
#define VS_COORD_CUBE(i) "    v_texCoord" #i " = vec3(glstate_matrix_texture" #i " * _glesMultiTexCoord" #i ");\n"
// n names the temporary. A single unit uses "n", two units use "n0" and "n1", as the rows below
// expect. The reflection reuses eyePosition, so VS_EYE_POSITION must come first.
#define VS_COORD_REFLECT(i, n)                                  \
    VS_COORD_CUBE(i) "    vec3 " n " = v_texCoord" #i ".xyz;\n" \
    "    v_texCoord" #i " = reflect(eyePosition.xyz * eyePosition.w, " n ");\n"
// Object-linear texgen passes all four coordinates; the fragment stage does the divide by w.
#define VS_COORD_OBJECT(i) "    v_texGenObjCoord" #i " = (glstate_matrix_texture" #i " * _glesMultiTexCoord" #i ").xyzw;\n"
#define VS_FOG_COORD "\tfloat fogFragCoord = length(eyePosition.xyz);\n"
// Linear fog is clamp(z * distance + w), with distance the eye-space length from VS_FOG_COORD.
#define VS_FOG_LINEAR VS_FOG_COORD "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n"
// Exponential fog is exp2(-y * distance).
#define VS_FOG_EXP VS_FOG_COORD "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n"
// Exponential-squared fog squares x * distance before exp2.
#define VS_FOG_EXP2 VS_FOG_COORD "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n"

// Vertex shader without lighting, texture units or fog, with vertex colours.
#define VS_PLAIN VS_MVP VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_MAIN_BEGIN VS_VERTEX_COLOR VS_UNLIT VS_END

#define FS_HEAD "varying lowp vec4 v_color;\n"
#define FS_ALPHA_REF "uniform lowp float _glesAlphaTestReference;\n"
#define FS_FOG_DECL "uniform lowp vec4 _glesFogColor;\nvarying lowp float _glesFogFactor;\n"
#define FS_UNIT_2D(i) "varying highp vec2 v_texCoord" #i ";\nuniform sampler2D u_sampler" #i ";\nuniform mediump vec4 _glesTextureEnvColor" #i ";\n"
#define FS_UNIT_CUBE(i) "varying highp vec3 v_texCoord" #i ";\nuniform samplerCube u_sampler" #i ";\nuniform mediump vec4 _glesTextureEnvColor" #i ";\n"
#define FS_UNIT_OBJECT(i) "varying highp vec4 v_texGenObjCoord" #i ";\nuniform sampler2D u_sampler" #i ";\nuniform mediump vec4 _glesTextureEnvColor" #i ";\n"
#define FS_MAIN_BEGIN "\nvoid main()\n{\n    lowp vec4 color = v_color;\n"
// PREV is v_color for unit 0 and the running color for every later unit, which chains the
// combiners in unit order.
#define FS_COMBINER_BEGIN(i, SAMPLE, PREV)                                        \
    "    {\n        /* Combiner " #i " */\n"                                      \
    "        lowp vec4 texture = " SAMPLE "(u_sampler" #i ", v_texCoord" #i ");\n" \
    "        lowp vec4 prev = " PREV ";\n"
#define FS_COMBINER_END "    }\n"
// op is the comparison that discards, the opposite of the passing test: Less discards on >= and
// Greater on <=.
#define FS_DISCARD(op) "    if (color.a " op "_glesAlphaTestReference)\n        discard;\n"
#define FS_OUT "    gl_FragColor = color;\n}\n"
// Fog blends the colour toward _glesFogColor by _glesFogFactor and leaves alpha untouched.
#define FS_FOG_OUT "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n}\n"
#define FS_PLAIN FS_HEAD FS_MAIN_BEGIN FS_OUT

// Combiner words: sources 0 previous, 1 texture, 2 constant, 3 primary;
// operands 0 colour, 1 alpha, 2 one minus colour, 3 one minus alpha.
constexpr uint32_t Combiner(uint32_t src0, uint32_t op0, uint32_t src1, uint32_t op1, uint32_t operation, uint32_t scale)
{
    // Packs the second source into bits 0-1, its operand into bits 2-3, the operation byte into
    // bits 8-15, the first source into bits 16-17, its operand into bits 18-19 and the scale from
    // bit 24. For example, Combiner(1,0,0,0,1,1) = 0x100 | 0x10000 | 0x1000000 = 0x01010100.
    return src1 | (op1 << 2) | (operation << 8) | (src0 << 16) | (op0 << 18) | (scale << 24);
}
// The three-argument operation byte: third source and operand, function.
constexpr uint32_t ThreeArguments(uint32_t src2, uint32_t op2, uint32_t function)
{
    // Bit 0x80 flags a three-argument operation, with the third source in bits 0-1, its operand in
    // bits 2-3 and the function from bit 5. ThreeArguments(1,0,0) = 0x81, which the rows expect as
    // a mix by texture alpha; function 1 gives multiply-add.
    return 0x80u | src2 | (op2 << 2) | (function << 5);
}

// In the expected texts, operation 0 replaces, 1 modulates, 3 adds signed and 6 is a dot3. Scale 1
// adds no factor, while 2 and 4 append float(2.0) and float(4.0).
constexpr uint32_t kReplaceTexture = Combiner(1, 0, 0, 0, 0, 1);
constexpr uint32_t kModulateTexturePrevious = Combiner(1, 0, 0, 0, 1, 1);
constexpr uint32_t kModulateTimes2 = Combiner(1, 0, 0, 0, 1, 2);
constexpr uint32_t kAddSignedConstant = Combiner(0, 0, 2, 0, 3, 1);
// Mixes the previous colour toward the texture by the texture's alpha, on colour and alpha alike.
constexpr uint32_t kLerpByTextureAlpha = Combiner(1, 0, 0, 0, ThreeArguments(1, 0, 0), 1);
constexpr uint32_t kDot3Primary = Combiner(1, 0, 3, 0, 6, 4);
// Computes one-minus-texture times constant alpha, plus one-minus-primary alpha broadcast to all
// four channels.
constexpr uint32_t kMultiplyAddOneMinus = Combiner(1, 2, 3, 3, ThreeArguments(2, 1, 1), 1);
// Alpha-only combiner that keeps the previous alpha. When a unit's colour and alpha words differ,
// the text splits into separate color.rgb and color.a lines.
constexpr uint32_t kReplacePreviousAlpha = Combiner(0, 1, 0, 0, 0, 1);

using Unit = FixedFunctionSourceGLES20::Unit;

// One table row: a name for SCOPED_TRACE, the recorded state and fog fed to
// BuildFixedFunctionState, and the exact vertex and fragment texts expected back.
struct GeneratorCase {
    const char* name;
    FixedFunctionSourceGLES20 source;
    GfxFogParams fog;
    const char* vertex;
    const char* fragment;
};

// Every light slot gets the same type, so the key's allLightsDirectional depends only on type. In
// the rows, type 1 yields computeDirLight calls and type 2 yields computeSpotLight calls.
FixedFunctionSourceGLES20 Lit(int lights, int type, int colorMaterial, bool separateSpecular)
{
    FixedFunctionSourceGLES20 source;
    source.lightingEnabled = true;
    source.lightCount = lights;
    for (int& lightType : source.lightTypes)
        lightType = type;
    source.colorMaterial = colorMaterial;
    source.separateSpecular = separateSpecular;
    return source;
}

// Fills units in the given order and leaves unitsInUse equal to their number.
FixedFunctionSourceGLES20 WithUnits(std::initializer_list<Unit> units)
{
    FixedFunctionSourceGLES20 source;
    for (const Unit& unit : units)
        source.units[source.unitsInUse++] = unit;
    return source;
}

FixedFunctionSourceGLES20 WithAlphaTest(int function)
{
    FixedFunctionSourceGLES20 source;
    source.alphaTest = function;
    return source;
}

FixedFunctionSourceGLES20 WithoutVertexColors()
{
    FixedFunctionSourceGLES20 source;
    source.vertexStreamHasColors = false;
    return source;
}

GfxFogParams Fog(int mode)
{
    GfxFogParams fog;
    fog.mode = mode;
    return fog;
}

// Built once as a function-local static, so the text test and the compile test walk identical
// rows.
const std::vector<GeneratorCase>& Cases()
{
    // The rows show what drives each piece. A missing colour stream switches to the _glesFFColor
    // uniform. Two directional lights stay two calls, while one spot light becomes four. Unknown
    // fog, and alpha tests Never or Always, emit nothing beyond the plain texts. Object texgen
    // divides in the fragment stage into a local v_texCoord0. Each cube unit with reflection gets
    // its own temporary.
    static const std::vector<GeneratorCase> cases = {
        {"lighting off", {}, {}, VS_PLAIN, FS_PLAIN},
        {"no vertex colours", WithoutVertexColors(), {},
            VS_MVP VS_INPUTS_HEAD VS_FF_COLOR VS_V_COLOR VS_MAIN_BEGIN VS_VERTEX_FF_COLOR VS_UNLIT VS_END, FS_PLAIN},
        {"lighting on without lights", Lit(0, 1, 0, false), {},
            VS_MVP VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_LIGHTING_DECL VS_MAIN_BEGIN VS_VERTEX_COLOR
                VS_LIT_BEGIN("_glesFrontMaterial.emission", "_glesFrontMaterial.ambient")
                    VS_LIT_END("_glesFrontMaterial.diffuse") VS_END,
            FS_PLAIN},
        {"two directional lights", Lit(2, 1, 0, false), {},
            VS_MVP VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_LIGHTING_DECL VS_LIGHT_SOURCES_DECL
                VS_FUNCTIONS("_glesFrontMaterial.diffuse", "") VS_MAIN_BEGIN VS_VERTEX_COLOR
                    VS_LIT_BEGIN("_glesFrontMaterial.emission", "_glesFrontMaterial.ambient") VS_EYE_NORMAL
                        VS_DIR_LIGHT(0) VS_DIR_LIGHT(1) VS_LIT_END("_glesFrontMaterial.diffuse") VS_END,
            FS_PLAIN},
        {"one point light rounds to four, separate specular", Lit(1, 2, 0, true), {},
            VS_MVP VS_MODELVIEW VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_LIGHTING_DECL VS_LIGHT_SOURCES_DECL
                VS_FUNCTIONS("_glesFrontMaterial.diffuse", VS_SPECULAR) VS_MAIN_BEGIN VS_VERTEX_COLOR
                    VS_EYE_POSITION VS_LIT_BEGIN("_glesFrontMaterial.emission", "_glesFrontMaterial.ambient")
                        VS_EYE_NORMAL VS_SPOT_LIGHT(0) VS_SPOT_LIGHT(1) VS_SPOT_LIGHT(2) VS_SPOT_LIGHT(3)
                            VS_LIT_END("_glesFrontMaterial.diffuse") VS_END,
            FS_PLAIN},
        {"colour material emission", Lit(1, 1, kColorMaterialEmission, false), {},
            VS_MVP VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_LIGHTING_DECL VS_LIGHT_SOURCES_DECL
                VS_FUNCTIONS("_glesFrontMaterial.diffuse", "") VS_MAIN_BEGIN VS_VERTEX_COLOR
                    VS_LIT_BEGIN("vertexColor", "_glesFrontMaterial.ambient") VS_EYE_NORMAL VS_DIR_LIGHT(0)
                        VS_LIT_END("_glesFrontMaterial.diffuse") VS_END,
            FS_PLAIN},
        {"colour material ambient and diffuse", Lit(1, 1, kColorMaterialAmbientAndDiffuse, false), {},
            VS_MVP VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_LIGHTING_DECL VS_LIGHT_SOURCES_DECL
                VS_FUNCTIONS("vertexColor", "") VS_MAIN_BEGIN VS_VERTEX_COLOR
                    VS_LIT_BEGIN("_glesFrontMaterial.emission", "vertexColor") VS_EYE_NORMAL VS_DIR_LIGHT(0)
                        VS_LIT_END("vertexColor") VS_END,
            FS_PLAIN},
        {"linear fog", {}, Fog(kFogLinear),
            VS_MVP VS_MODELVIEW VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_FOG_DECL VS_MAIN_BEGIN
                VS_VERTEX_COLOR VS_EYE_POSITION VS_FOG_LINEAR VS_UNLIT VS_END,
            FS_HEAD FS_FOG_DECL FS_MAIN_BEGIN FS_FOG_OUT},
        {"exponential fog", {}, Fog(kFogExp),
            VS_MVP VS_MODELVIEW VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_FOG_DECL VS_MAIN_BEGIN
                VS_VERTEX_COLOR VS_EYE_POSITION VS_FOG_EXP VS_UNLIT VS_END,
            FS_HEAD FS_FOG_DECL FS_MAIN_BEGIN FS_FOG_OUT},
        {"exponential squared fog", {}, Fog(kFogExp2),
            VS_MVP VS_MODELVIEW VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_FOG_DECL VS_MAIN_BEGIN
                VS_VERTEX_COLOR VS_EYE_POSITION VS_FOG_EXP2 VS_UNLIT VS_END,
            FS_HEAD FS_FOG_DECL FS_MAIN_BEGIN FS_FOG_OUT},
        {"unknown fog is none", {}, Fog(kFogUnknown), VS_PLAIN, FS_PLAIN},
        {"alpha test Never", WithAlphaTest(kFuncNever), {}, VS_PLAIN, FS_PLAIN},
        {"alpha test Always", WithAlphaTest(kFuncAlways), {}, VS_PLAIN, FS_PLAIN},
        {"alpha test Less", WithAlphaTest(kFuncLess), {}, VS_PLAIN,
            FS_HEAD FS_ALPHA_REF FS_MAIN_BEGIN FS_DISCARD(">=") FS_OUT},
        {"alpha test Greater", WithAlphaTest(kFuncGreater), {}, VS_PLAIN,
            FS_HEAD FS_ALPHA_REF FS_MAIN_BEGIN FS_DISCARD("<=") FS_OUT},
        {"texgen object linear on a 2D unit", WithUnits({{kTexDim2D, kReplaceTexture, kReplaceTexture, kTexGenObject}}),
            {},
            VS_MVP VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_UNIT_OBJECT(0) VS_MAIN_BEGIN VS_VERTEX_COLOR
                VS_COORD_OBJECT(0) VS_UNLIT VS_END,
            FS_HEAD FS_UNIT_OBJECT(0) FS_MAIN_BEGIN
            "\thighp vec2 v_texCoord0 = v_texGenObjCoord0.xy / v_texGenObjCoord0.w;\n"
            FS_COMBINER_BEGIN(0, "texture2D", "v_color") "        color = (texture).rgba;\n" FS_COMBINER_END FS_OUT},
        {"one cube unit with reflection",
            WithUnits({{kTexDimCUBE, kModulateTexturePrevious, kModulateTexturePrevious, kTexGenCubeReflect}}), {},
            VS_MVP VS_MODELVIEW VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_UNIT_CUBE(0) VS_MAIN_BEGIN
                VS_VERTEX_COLOR VS_EYE_POSITION VS_COORD_REFLECT(0, "n") VS_UNLIT VS_END,
            FS_HEAD FS_UNIT_CUBE(0) FS_MAIN_BEGIN FS_COMBINER_BEGIN(0, "textureCube", "v_color")
            "        color = (texture).rgba * (prev).rgba;\n" FS_COMBINER_END FS_OUT},
        {"two cube units with reflection",
            WithUnits({{kTexDimCUBE, kModulateTexturePrevious, kModulateTexturePrevious, kTexGenCubeReflect},
                {kTexDimCUBE, kModulateTexturePrevious, kModulateTexturePrevious, kTexGenCubeReflect}}),
            {},
            VS_MVP VS_MODELVIEW VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_UNIT_CUBE(0) VS_UNIT_CUBE(1)
                VS_MAIN_BEGIN VS_VERTEX_COLOR VS_EYE_POSITION VS_COORD_REFLECT(0, "n0") VS_COORD_REFLECT(1, "n1")
                    VS_UNLIT VS_END,
            FS_HEAD FS_UNIT_CUBE(0) FS_UNIT_CUBE(1) FS_MAIN_BEGIN FS_COMBINER_BEGIN(0, "textureCube", "v_color")
            "        color = (texture).rgba * (prev).rgba;\n" FS_COMBINER_END FS_COMBINER_BEGIN(1, "textureCube", "color")
            "        color = (texture).rgba * (prev).rgba;\n" FS_COMBINER_END FS_OUT},
        {"combiners replace, modulate x2 and add signed",
            WithUnits({{kTexDim2D, kReplaceTexture, kReplacePreviousAlpha, kTexGenNone},
                {kTexDim2D, kModulateTimes2, kModulateTimes2, kTexGenNone},
                {kTexDim2D, kAddSignedConstant, kModulateTexturePrevious, kTexGenNone}}),
            {},
            VS_MVP VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_UNIT_2D(0) VS_UNIT_2D(1) VS_UNIT_2D(2)
                VS_MAIN_BEGIN VS_VERTEX_COLOR VS_COORD_2D(0) VS_COORD_2D(1) VS_COORD_2D(2) VS_UNLIT VS_END,
            FS_HEAD FS_UNIT_2D(0) FS_UNIT_2D(1) FS_UNIT_2D(2) FS_MAIN_BEGIN
            FS_COMBINER_BEGIN(0, "texture2D", "v_color")
            "        color.rgb = (texture).rgb;\n"
            "        color.a = (prev).a;\n" FS_COMBINER_END
            FS_COMBINER_BEGIN(1, "texture2D", "color")
            "        color = (texture).rgba * (prev).rgba * float(2.0);\n" FS_COMBINER_END
            FS_COMBINER_BEGIN(2, "texture2D", "color")
            "        color.rgb = ((prev).rgb + (_glesTextureEnvColor2).rgb - vec3(0.5));\n"
            "        color.a = (texture).a * (prev).a;\n" FS_COMBINER_END FS_OUT},
        {"combiners lerp, dot3 x4 and multiply-add",
            WithUnits({{kTexDim2D, kLerpByTextureAlpha, kLerpByTextureAlpha, kTexGenNone},
                {kTexDim2D, kDot3Primary, kModulateTexturePrevious, kTexGenNone},
                {kTexDim2D, kMultiplyAddOneMinus, kMultiplyAddOneMinus, kTexGenNone}}),
            {},
            VS_MVP VS_INPUTS_HEAD VS_COLOR_ATTRIBUTE VS_V_COLOR VS_UNIT_2D(0) VS_UNIT_2D(1) VS_UNIT_2D(2)
                VS_MAIN_BEGIN VS_VERTEX_COLOR VS_COORD_2D(0) VS_COORD_2D(1) VS_COORD_2D(2) VS_UNLIT VS_END,
            FS_HEAD FS_UNIT_2D(0) FS_UNIT_2D(1) FS_UNIT_2D(2) FS_MAIN_BEGIN
            FS_COMBINER_BEGIN(0, "texture2D", "v_color")
            "        color = mix((prev).rgba, (texture).rgba, (texture).a);\n" FS_COMBINER_END
            FS_COMBINER_BEGIN(1, "texture2D", "color")
            "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))), (texture).a)"
            " * float(4.0);\n" FS_COMBINER_END
            FS_COMBINER_BEGIN(2, "texture2D", "color")
            "        color = ((vec4(1.0) - texture).rgba * (_glesTextureEnvColor2).a + (vec4(1.0) - v_color).aaaa);\n"
            FS_COMBINER_END FS_OUT},
    };
    return cases;
}

// Runs a row through BuildFixedFunctionState so both tests use the same key derivation.
FixedFunctionStateGLES20 KeyOf(const GeneratorCase& c)
{
    FixedFunctionStateGLES20 key;
    BuildFixedFunctionState(c.source, c.fog, key);
    return key;
}

// Every test of the suite runs on a headless context.
class ShaderGeneratorGLES20 : public Testing::GlesDrawFixture {
protected:
    // Deletes the cached shaders and programs while the context still exists. The next test of
    // this suite then starts with empty caches, which the exact counts in
    // CachesShareShadersAndProgramsByKey rely on.
    void TearDown() override
    {
        DeleteFixedFunctionPrograms();
        GlesDrawFixture::TearDown();
    }

    // Compiles the text on a throwaway shader object and deletes it, so only the compile result is
    // kept.
    static bool Compiles(GLenum kind, const std::string& text)
    {
        const GLuint shader = glCreateShader(kind);
        const bool compiled = CompileShaderGLES20(shader, text);
        glDeleteShader(shader);
        return compiled;
    }
};

// ---- Text ----

TEST_F(ShaderGeneratorGLES20, GeneratesTheExpectedTexts)
{
    for (const GeneratorCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const FixedFunctionStateGLES20 key = KeyOf(c);
        // Whole texts are compared, so a change in spacing, order or a tab fails the row.
        EXPECT_EQ(GenerateVertexShaderGLES20(key), c.vertex);
        EXPECT_EQ(GenerateFragmentShaderGLES20(key), c.fragment);
    }
}

// ---- Keys ----

TEST_F(ShaderGeneratorGLES20, BuildsTheKeyFromTheRecordedState)
{
    // A default key has separateSpecular 1 and every combiner word ~0u; BuildFixedFunctionState
    // overwrites only what the source covers.
    const FixedFunctionStateGLES20 unlit;
    EXPECT_EQ(unlit.separateSpecular, 1);
    EXPECT_EQ(unlit.colorCombiners[7], ~0u);

    FixedFunctionSourceGLES20 source = Lit(1, 2, kColorMaterialDisabled, false);
    source.vertexStreamHasColors = false;
    source.units[0] = {kTexDimCUBE, 11u, 12u, kTexGenCubeNormal};
    source.unitsInUse = 1;
    // -1 is none of the alpha functions, and the key stores it as kFuncDisabled.
    source.alphaTest = -1;
    FixedFunctionStateGLES20 key;
    BuildFixedFunctionState(source, Fog(kFogExp), key);
    EXPECT_EQ(key.lightingEnabled, 1);
    EXPECT_EQ(key.allLightsDirectional, 0);
    // A non-directional light count is rounded up to a multiple of four: 1 becomes 4, and below, 5
    // becomes 8.
    EXPECT_EQ(key.lightCount, 4);
    EXPECT_EQ(key.separateSpecular, 0);
    EXPECT_EQ(key.noVertexColors, 1);
    EXPECT_EQ(key.textureUnitCount, 1);
    EXPECT_EQ(key.cubeMap[0], 1);
    EXPECT_EQ(key.colorCombiners[0], 11u);
    EXPECT_EQ(key.alphaCombiners[0], 12u);
    EXPECT_EQ(key.texGen[0], kTexGenCubeNormal);
    // Only unitsInUse units are copied into the key.
    EXPECT_EQ(key.colorCombiners[1], ~0u);   // units beyond the count keep their defaults
    EXPECT_EQ(key.fogMode, kFogExp);
    EXPECT_EQ(key.alphaTest, kFuncDisabled);

    FixedFunctionSourceGLES20 five = Lit(5, 2, kColorMaterialDisabled, true);
    FixedFunctionStateGLES20 fiveKey;
    BuildFixedFunctionState(five, {}, fiveKey);
    EXPECT_EQ(fiveKey.lightCount, 8);

    // With lighting off, the light count is cleared to 0 whatever the source holds.
    FixedFunctionSourceGLES20 off;
    off.lightCount = 3;
    FixedFunctionStateGLES20 offKey;
    BuildFixedFunctionState(off, {}, offKey);
    EXPECT_EQ(offKey.lightingEnabled, 0);
    EXPECT_EQ(offKey.lightCount, 0);
}

TEST_F(ShaderGeneratorGLES20, KeyOrderingsShareShadersAsIntended)
{
    const FixedFunctionVertexKeyLess vertexLess;
    const FixedFunctionFragmentKeyLess fragmentLess;
    const FixedFunctionProgramKeyLess programLess;
    // Under a strict ordering, two keys are equivalent when neither sorts first, and equivalent
    // keys share one cache entry.
    auto equivalent = [](const auto& less, const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) {
        return !less(a, b) && !less(b, a);
    };

    FixedFunctionStateGLES20 a;
    a.textureUnitCount = 1;
    a.colorCombiners[0] = kModulateTexturePrevious;
    FixedFunctionStateGLES20 b = a;
    b.colorCombiners[0] = kReplaceTexture;
    // The vertex ordering ignores combiner words, so a and b share a vertex shader; the fragment
    // and program orderings tell them apart.
    EXPECT_TRUE(equivalent(vertexLess, a, b));   // combiners only: one vertex shader
    EXPECT_FALSE(equivalent(fragmentLess, a, b));
    EXPECT_FALSE(equivalent(programLess, a, b));
    // kReplaceTexture is 0x01010000 and kModulateTexturePrevious is 0x01010100, so b sorts before
    // a.
    EXPECT_TRUE(programLess(b, a));   // the unsigned words decide

    FixedFunctionStateGLES20 lit = a;
    lit.lightingEnabled = 1;
    lit.lightCount = 2;
    // Lighting fields are ignored by the fragment ordering but not by the vertex ordering.
    EXPECT_TRUE(equivalent(fragmentLess, a, lit));   // lighting only: one fragment shader
    EXPECT_FALSE(equivalent(vertexLess, a, lit));

    FixedFunctionStateGLES20 alpha = a;
    alpha.alphaTest = kFuncGreater;
    EXPECT_TRUE(equivalent(vertexLess, a, alpha));
    // Alpha testing affects only the fragment stage, and the key holding kFuncGreater sorts after
    // a.
    EXPECT_TRUE(fragmentLess(a, alpha));

    // Units beyond the count take no part.
    FixedFunctionStateGLES20 unused = a;
    unused.texGen[3] = kTexGenSphereMap;
    // texGen[3] lies past textureUnitCount 1, so no ordering compares it.
    EXPECT_TRUE(equivalent(programLess, a, unused));
}

TEST_F(ShaderGeneratorGLES20, UnsupportedCombinerPartsStillGiveText)
{
    // Function 2 and operation 9 appear in none of the table rows. The generator still writes a
    // colour line, the same mix text as the lerp, and a constant 1.0 alpha line.
    FixedFunctionSourceGLES20 source = WithUnits({{kTexDim2D, Combiner(1, 0, 0, 0, ThreeArguments(1, 0, 2), 1),
        Combiner(1, 0, 0, 0, 9, 1), kTexGenNone}});
    FixedFunctionStateGLES20 key;
    BuildFixedFunctionState(source, {}, key);
    const std::string text = GenerateFragmentShaderGLES20(key);
    EXPECT_NE(text.find("        color.rgb = mix((prev).rgb, (texture).rgb, (texture).a);\n"), std::string::npos);
    EXPECT_NE(text.find("        color.a = float(1.0);\n"), std::string::npos);
}

// ---- On a context ----


TEST_F(ShaderGeneratorGLES20, EveryKeyCompilesAndLinks)
{
    for (const GeneratorCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const FixedFunctionStateGLES20 key = KeyOf(c);
        // Each row's key must produce a linked program, as well as separately compiling vertex and
        // fragment texts.
        const FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(key);
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->GetGLProgram(), 0u);
        EXPECT_TRUE(Compiles(GL_VERTEX_SHADER, GenerateVertexShaderGLES20(key)));
        EXPECT_TRUE(Compiles(GL_FRAGMENT_SHADER, GenerateFragmentShaderGLES20(key)));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderGeneratorGLES20, CachesShareShadersAndProgramsByKey)
{
    FixedFunctionStateGLES20 key;
    key.textureUnitCount = 1;
    // Colour and alpha words are set equal, so each key's fragment text has a single rgba combiner
    // line.
    key.colorCombiners[0] = key.alphaCombiners[0] = kModulateTexturePrevious;
    FixedFunctionProgramGLES20* first = GetFixedFunctionProgramGLES20(key);
    // Asking again with an equal key returns the same cached program object.
    EXPECT_EQ(GetFixedFunctionProgramGLES20(key), first);

    FixedFunctionStateGLES20 otherCombiner = key;
    otherCombiner.colorCombiners[0] = otherCombiner.alphaCombiners[0] = kReplaceTexture;
    // Only the combiner differs, so the vertex shader is shared: one vertex shader, two fragment
    // shaders and two programs.
    EXPECT_NE(GetFixedFunctionProgramGLES20(otherCombiner), first);
    FixedFunctionCacheCounts counts = GetFixedFunctionCacheCounts();
    EXPECT_EQ(counts.vertexShaders, 1);
    EXPECT_EQ(counts.fragmentShaders, 2);
    EXPECT_EQ(counts.programs, 2);

    FixedFunctionStateGLES20 fogged = key;
    // Fog changes both stages, so each cache grows by one: two vertex shaders, three fragment
    // shaders and three programs.
    fogged.fogMode = kFogLinear;
    GetFixedFunctionProgramGLES20(fogged);
    counts = GetFixedFunctionCacheCounts();
    EXPECT_EQ(counts.vertexShaders, 2);
    EXPECT_EQ(counts.fragmentShaders, 3);
    EXPECT_EQ(counts.programs, 3);

    DeleteFixedFunctionPrograms();
    counts = GetFixedFunctionCacheCounts();
    EXPECT_EQ(counts.programs + counts.vertexShaders + counts.fragmentShaders, 0);
}

TEST_F(ShaderGeneratorGLES20, GeneratedProgramRegistersItsUniforms)
{
    FixedFunctionStateGLES20 key;
    // A directional light with separate specular plus linear fog puts the MVP, modelview and
    // normal matrices to use.
    BuildFixedFunctionState(Lit(1, 1, kColorMaterialDisabled, true), Fog(kFogLinear), key);
    const FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(key);
    ASSERT_NE(program->GetGLProgram(), 0u);
    const GpuProgramParams& params = program->GetParams();
    EXPECT_GE(params.GetBuiltinMatrixBindings()[kShaderMatParamMVP].location, 0);
    EXPECT_GE(params.GetBuiltinMatrixBindings()[kShaderMatParamModelView].location, 0);
    EXPECT_GE(params.GetBuiltinMatrixBindings()[kShaderMatParamNormalMatrix].location, 0);
    // The normal matrix is a mat3 in the text, so its binding has 3 rows.
    EXPECT_EQ(params.GetBuiltinMatrixBindings()[kShaderMatParamNormalMatrix].rows, 3);
    // No texture units are used, so no sampler parameters are registered.
    EXPECT_TRUE(params.GetTextureParams().empty());
    std::vector<int32_t> ids;
    for (const GpuProgramParams::VectorParam& param : params.GetVectorParams())
        ids.push_back(param.nameID);
    for (const char* name : {"velto_LightColor0", "glstate_lightmodel_ambient", "_glesFrontMaterial.diffuse",
             "_glesFogParams"}) {
        SCOPED_TRACE(name);
        // Vector parameters are matched through the IDs that TagBuiltinShaderPropertyName gives
        // each uniform name, including the struct member name _glesFrontMaterial.diffuse.
        EXPECT_NE(std::find(ids.begin(), ids.end(), TagBuiltinShaderPropertyName(name)), ids.end());
    }
}

} // namespace
