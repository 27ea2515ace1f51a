/*
 * Reduces fixed-function state (lighting, vertex colours, fog, texture units with their combiners
 * and texgen, alpha test) to a compact key and generates GLSL ES vertex and fragment shader text
 * from it. BuildFixedFunctionState fills the key. The three comparators order keys for the vertex
 * shader, the fragment shader and the whole program, each reading only the fields that output
 * depends on, so two states that differ elsewhere compare equivalent under it. Both generators
 * read only the key and declare each unit's varying through UnitVarying, which keeps the two
 * stages' varyings matching.
 */
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

// ---- Keys ----

namespace {

// Lexicographic comparison, one field at a time: the first difference decides.
class KeyCompare {
public:
    // Only the first differing pair is recorded and every later call is ignored, so fields count
    // in call order; equal keys leave Less false, as a strict ordering requires.
    template <typename T>
    void Next(T a, T b)
    {
        if (!m_Decided && a != b) {
            m_Decided = true;
            m_Less = a < b;
        }
    }
    bool Decided() const { return m_Decided; }
    bool Less() const { return m_Less; }

private:
    bool m_Decided = false;
    bool m_Less = false;
};

// The vertex shader's fields up to and including the unit count.
void CompareVertexHead(KeyCompare& c, const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b)
{
    c.Next(a.lightingEnabled, b.lightingEnabled);
    c.Next(a.separateSpecular, b.separateSpecular);
    c.Next(a.allLightsDirectional, b.allLightsDirectional);
    c.Next(a.lightCount, b.lightCount);
    c.Next(a.noVertexColors, b.noVertexColors);
    c.Next(a.colorMaterialAmbientDiffuse, b.colorMaterialAmbientDiffuse);
    c.Next(a.colorMaterialEmission, b.colorMaterialEmission);
    c.Next(a.fogMode, b.fogMode);
    c.Next(a.textureUnitCount, b.textureUnitCount);
}

// Per unit cube flag, texgen and (withCombiners) both combiner words; the
// unit counts are equal when this runs undecided.
void CompareUnits(KeyCompare& c, const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b,
    bool withCombiners)
{
    // Only a's count is clamped: being undecided on entry means the counts compared equal. A count
    // above the array size is clamped, so no entry past the arrays is read.
    const int count = std::clamp(a.textureUnitCount, 0, kMaxFixedFunctionUnitsGLES20);
    for (int i = 0; i < count && !c.Decided(); ++i) {
        c.Next(a.cubeMap[i], b.cubeMap[i]);
        c.Next(a.texGen[i], b.texGen[i]);
        if (withCombiners) {
            c.Next(a.colorCombiners[i], b.colorCombiners[i]);
            c.Next(a.alphaCombiners[i], b.alphaCombiners[i]);
        }
    }
}

} // namespace

// Combiners and alpha test are left out, so states that differ only in them share a vertex shader.
bool FixedFunctionVertexKeyLess::operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
{
    KeyCompare c;
    CompareVertexHead(c, a, b);
    CompareUnits(c, a, b, false);
    return c.Less();
}

bool FixedFunctionFragmentKeyLess::operator()(
    const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
{
    KeyCompare c;
    // Fog, unit count, per-unit data with combiners and alpha test; lighting and vertex colours
    // play no part in the fragment shader's key.
    c.Next(a.fogMode, b.fogMode);
    c.Next(a.textureUnitCount, b.textureUnitCount);
    CompareUnits(c, a, b, true);
    c.Next(a.alphaTest, b.alphaTest);
    return c.Less();
}

bool FixedFunctionProgramKeyLess::operator()(
    const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
{
    // Every field either shader reads, in vertex-key order followed by the fragment-only fields.
    KeyCompare c;
    CompareVertexHead(c, a, b);
    CompareUnits(c, a, b, true);
    c.Next(a.alphaTest, b.alphaTest);
    return c.Less();
}

void BuildFixedFunctionState(const FixedFunctionSourceGLES20& source, const GfxFogParams& fog,
    FixedFunctionStateGLES20& outKey)
{
    // Only fields that apply are written: the colour-material flags are set to 1 and never
    // cleared, and units past the count are not touched, so the key passed in should start zeroed.
    if (source.lightingEnabled) {
        outKey.lightingEnabled = 1;
        const int active = std::clamp(source.lightCount, 0, kMaxFixedFunctionUnitsGLES20);
        bool allDirectional = true;
        for (int i = 0; i < active; ++i)
            allDirectional = allDirectional && source.lightTypes[i] == 1;
        outKey.allLightsDirectional = allDirectional ? 1 : 0;
        // Mixed light types round the count up to a multiple of four (1 becomes 4, 5 becomes 8);
        // all-directional keeps the exact count. The vertex shader emits at most four lights
        // either way.
        outKey.lightCount = static_cast<int8_t>(allDirectional ? active : (active + 3) / 4 * 4);
        outKey.separateSpecular = source.separateSpecular ? 1 : 0;
        // Emission and ambient-and-diffuse each set their own flag; any mode other than disabled
        // is reported and sets neither.
        if (source.colorMaterial == kColorMaterialEmission)
            outKey.colorMaterialEmission = 1;
        else if (source.colorMaterial == kColorMaterialAmbientAndDiffuse)
            outKey.colorMaterialAmbientDiffuse = 1;
        else if (source.colorMaterial != kColorMaterialDisabled)
            VELTO_ERROR("Unsupported color material mode");
    } else {
        outKey.lightingEnabled = 0;
        outKey.lightCount = 0;
    }
    outKey.noVertexColors = source.vertexStreamHasColors ? 0 : 1;

    const int units = std::clamp(source.unitsInUse, 0, kMaxFixedFunctionUnitsGLES20);
    outKey.textureUnitCount = units;
    for (int i = 0; i < units; ++i) {
        const FixedFunctionSourceGLES20::Unit& unit = source.units[i];
        outKey.cubeMap[i] = unit.dimension == kTexDimCUBE ? 1 : 0;
        outKey.colorCombiners[i] = unit.colorCombiner;
        outKey.alphaCombiners[i] = unit.alphaCombiner;
        outKey.texGen[i] = unit.texGen;
    }
    // Unknown fog becomes disabled, so it keys and generates exactly like no fog.
    outKey.fogMode = static_cast<int8_t>(fog.mode == kFogUnknown ? kFogDisabled : fog.mode);
    const int alphaTest = source.alphaTest;
    // -1, disabled, never and always all collapse to kFuncDisabled, so those states share one key
    // and no test code is emitted for them.
    const bool noTest = alphaTest == -1 || alphaTest == kFuncDisabled || alphaTest == kFuncNever
        || alphaTest == kFuncAlways;
    outKey.alphaTest = static_cast<int8_t>(noTest ? kFuncDisabled : alphaTest);
}

// ---- Vertex shader ----

namespace {

bool HasAlphaTest(const FixedFunctionStateGLES20& key)
{
    return key.alphaTest != kFuncDisabled && key.alphaTest != kFuncAlways;
}

int UnitCount(const FixedFunctionStateGLES20& key)
{
    return std::clamp(key.textureUnitCount, 0, kMaxFixedFunctionUnitsGLES20);
}

bool NeedsEyePosition(const FixedFunctionStateGLES20& key)
{
    // An eye-space position is needed for non-directional lights, any fog, or a cube-reflect unit;
    // only then is the model-view matrix declared.
    if (key.lightingEnabled && key.lightCount > 0 && !key.allLightsDirectional)
        return true;
    if (key.fogMode != kFogDisabled)
        return true;
    for (int i = 0; i < UnitCount(key); ++i) {
        if (key.texGen[i] == kTexGenCubeReflect)
            return true;
    }
    return false;
}

std::string Num(int value)
{
    return std::to_string(value);
}

std::string TextureMatrixName(int unit)
{
    return GetBuiltinMatrixParamName(kShaderMatParamTexture0 + unit);
}

// The varying that carries unit i's coordinates, without ";\n".
std::string UnitVarying(const FixedFunctionStateGLES20& key, int i)
{
    // Cube units carry a vec3, object-texgen units a full vec4 divided per fragment, and the rest
    // a vec2 already divided in the vertex shader.
    if (key.cubeMap[i])
        return "varying highp vec3 v_texCoord" + Num(i);
    if (key.texGen[i] == kTexGenObject)
        return "varying highp vec4 v_texGenObjCoord" + Num(i);
    return "varying highp vec2 v_texCoord" + Num(i);
}

void AppendLightingDeclarations(std::string& s, const FixedFunctionStateGLES20& key, const char* diffuse)
{
    s += "struct LightModelParameters {\n"
         "    vec4 ambient;\n"
         "};\n"
         "struct MaterialParameters {\n"
         "    vec4 emission;\n"
         "    vec4 ambient;\n"
         "    vec4 diffuse;\n"
         "    vec4 specular;\n"
         "    float shininess;\n"
         "};\n"
         "uniform LightModelParameters _glesLightModel;\n"
         "uniform MaterialParameters _glesFrontMaterial;\n";
    // With lighting on but no lights, only the material and light-model uniforms are declared;
    // AppendLightingStatements then emits only emission and ambient.
    if (key.lightCount <= 0)
        return;
    s += "struct LightSourceParameters {\n"
         "    vec4 diffuse;\n"
         "    vec4 position;\n"
         "    vec3 spotDirection;\n"
         "    vec4 atten;\n"
         "};\n";
    s += "uniform vec4 " + std::string(GetBuiltinVectorParamName(kShaderVecLightModelAmbient)) + ";\n";
    // Uniforms for four lights are declared whenever any light exists, whatever lightCount says.
    for (int k = 0; k < 4; ++k) {
        for (const int index : {kShaderVecLightColor0, kShaderVecLightPosition0, kShaderVecLightSpotDirection0,
                 kShaderVecLightAtten0})
            s += "uniform vec4 " + std::string(GetBuiltinVectorParamName(index + k)) + ";\n";
    }
    s += "uniform mat3 _glesNormalMatrix;\n";
    // For a point light (w = 1) and a vertex (w = 1) this is light minus vertex. For a directional
    // light (w = 0) it is the light's xyz scaled by the vertex's w.
    s += "\nvec3 direction (vec4 from, vec4 to)\n"
         "{\n"
         "    return (to.xyz * from.w - from.xyz * to.w);\n"
         "}\n";
    s += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
         "{\n"
         "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
    // The diffuse source is spliced in by name, so it becomes vertexColor under
    // ambient-and-diffuse colour material; specular uses a half vector toward a fixed +z eye
    // direction.
    s += "    vec3 color = NdotL * " + std::string(diffuse) + ".rgb * light.diffuse.rgb;\n";
    if (key.separateSpecular) {
        s += "    if (NdotL > 0.0)\n"
             "    {\n"
             "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
             "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
             "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
             "light.diffuse.rgb;\n"
             "    }\n";
    }
    s += "    return color;\n"
         "}\n";
    s += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"
         "{\n"
         "    vec3 dirToLight = light.position.xyz;\n"
         "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
         "}\n";
    // atten.z scales the squared-distance falloff, and atten.x and atten.y shape the cone. For
    // example, atten.z = 1 at distSqr = 3 gives att = 0.25, and rho = 0.9 with atten.x = 0.8 and
    // atten.y = 5 gives spotAtt = 0.5.
    s += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
         "{\n"
         "    vec3 dirToLight = direction(eyePosition, light.position);\n"
         "    float distSqr = dot(dirToLight, dirToLight);\n"
         "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
         "    dirToLight *= inversesqrt(distSqr);\n"
         "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
         "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
         "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
         "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
         "}\n";
}

void AppendTexCoordStatements(std::string& s, const FixedFunctionStateGLES20& key)
{
    // Reflecting units are counted first so that a single one keeps the plain name n.
    int reflectingUnits = 0;
    for (int i = 0; i < UnitCount(key); ++i)
        reflectingUnits += key.cubeMap[i] && key.texGen[i] == kTexGenCubeReflect ? 1 : 0;
    for (int i = 0; i < UnitCount(key); ++i) {
        const std::string unit = Num(i);
        const std::string matrix = TextureMatrixName(i);
        if (key.cubeMap[i]) {
            s += "    v_texCoord" + unit + " = vec3(" + matrix + " * _glesMultiTexCoord" + unit + ");\n";
            if (key.texGen[i] == kTexGenCubeReflect) {
                // GLSL refuses a second "n" in main: with several reflecting
                // units each gets its own.
                const std::string n = reflectingUnits > 1 ? "n" + unit : "n";
                s += "    vec3 " + n + " = v_texCoord" + unit + ".xyz;\n";
                s += "    v_texCoord" + unit + " = reflect(eyePosition.xyz * eyePosition.w, " + n + ");\n";
            }
        } else if (key.texGen[i] == kTexGenObject) {
            // Object texgen passes the whole transformed vec4; the divide by w happens per
            // fragment.
            s += "    v_texGenObjCoord" + unit + " = (" + matrix + " * _glesMultiTexCoord" + unit + ").xyzw;\n";
        } else {
            // Other 2D units project here by dividing by w: (2, 4, 0, 2) becomes (1, 2).
            s += "    vec4 tmpTexCoord" + unit + " = (" + matrix + " * _glesMultiTexCoord" + unit + ").xyzw;\n";
            s += "    v_texCoord" + unit + " = tmpTexCoord" + unit + ".xy / tmpTexCoord" + unit + ".w;\n";
        }
    }
}

void AppendFogStatements(std::string& s, int fogMode)
{
    // Modes outside linear to exp2 add no statements, though the fog varying and uniform are
    // declared whenever fog is not disabled.
    if (fogMode < kFogLinear || fogMode > kFogExp2)
        return;
    s += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
    // exp gives 2^(-y·d) and exp2 gives 2^(-(x·d)²); linear gives z·d + w, so z = -0.1 and w = 1
    // at d = 5 give 0.5. Every result is clamped to 0..1.
    if (fogMode == kFogExp) {
        s += "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n"
             "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n";
    } else if (fogMode == kFogExp2) {
        s += "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n"
             "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n";
    } else {
        s += "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n";
    }
}

void AppendLightingStatements(std::string& s, const FixedFunctionStateGLES20& key, const char* diffuse,
    const char* ambient, const char* emission)
{
    // Unlit: the vertex colour, from the attribute or from _glesFFColor, passes straight through.
    if (!key.lightingEnabled) {
        s += "    v_color = vertexColor;\n";
        return;
    }
    s += "    vec3 color        = " + std::string(emission) + ".rgb + " + ambient
        + ".rgb * _glesLightModel.ambient.rgb;\n";
    if (key.lightCount > 0) {
        s += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
        // Each emitted light copies its uniforms into a struct and adds its clamped contribution;
        // the cap of four matches the four declared uniform sets.
        const int lights = std::min<int>(key.lightCount, 4);
        for (int k = 0; k < lights; ++k) {
            const std::string light = "light" + Num(k);
            s += "    LightSourceParameters " + light + ";\n";
            s += "    " + light + ".diffuse = " + GetBuiltinVectorParamName(kShaderVecLightColor0 + k) + ";\n";
            s += "    " + light + ".position = " + GetBuiltinVectorParamName(kShaderVecLightPosition0 + k) + ";\n";
            s += "    " + light + ".spotDirection = "
                + GetBuiltinVectorParamName(kShaderVecLightSpotDirection0 + k) + ".xyz;\n";
            s += "    " + light + ".atten = " + GetBuiltinVectorParamName(kShaderVecLightAtten0 + k) + ";\n";
            if (key.allLightsDirectional)
                s += "    color += computeDirLight(" + light + ", eyeNormal, vertexColor);\n";
            else
                s += "    color += computeSpotLight(" + light + ", eyePosition, eyeNormal, vertexColor);\n";
        }
    }
    // Alpha comes from the diffuse source alone, and the summed rgb is not clamped again.
    s += "    float alpha = " + std::string(diffuse) + ".a;\n";
    s += "    v_color = vec4(color, alpha);\n";
}

} // namespace

std::string GenerateVertexShaderGLES20(const FixedFunctionStateGLES20& key)
{
    const bool eyePosition = NeedsEyePosition(key);
    const char* mvp = GetBuiltinMatrixParamName(kShaderMatParamMVP);
    const char* modelView = GetBuiltinMatrixParamName(kShaderMatParamModelView);
    // Colour material works by substituting vertexColor for the material terms in the generated
    // text.
    const char* diffuse = key.colorMaterialAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";
    const char* ambient = key.colorMaterialAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.ambient";
    const char* emission = key.colorMaterialEmission ? "vertexColor" : "_glesFrontMaterial.emission";

    std::string s;
    s.reserve(4096);
    s += "uniform highp mat4 " + std::string(mvp) + ";\n";
    if (eyePosition)
        s += "uniform highp mat4 " + std::string(modelView) + ";\n";
    s += "attribute highp vec4 _glesVertex;\n"
         "attribute mediump vec3 _glesNormal;\n";
    // Without a colour stream the colour comes from a uniform instead of an attribute.
    s += key.noVertexColors ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n";
    s += "varying lowp vec4 v_color;\n";
    if (key.fogMode != kFogDisabled) {
        s += "uniform highp vec4 _glesFogParams;\n"
             "varying lowp float _glesFogFactor;\n";
    }
    for (int i = 0; i < UnitCount(key); ++i) {
        s += "attribute highp vec4 _glesMultiTexCoord" + Num(i) + ";\n";
        s += UnitVarying(key, i) + ";\n";
        s += "uniform highp mat4 " + TextureMatrixName(i) + ";\n";
    }
    if (key.lightingEnabled)
        AppendLightingDeclarations(s, key, diffuse);

    s += "\nvoid main()\n"
         "{\n";
    s += "    gl_Position = " + std::string(mvp) + " * _glesVertex;\n";
    s += key.noVertexColors ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n";
    // Declared before the texcoord and fog statements, which read it.
    if (eyePosition)
        s += "    highp vec4 eyePosition  = " + std::string(modelView) + " * _glesVertex;\n";
    AppendTexCoordStatements(s, key);
    AppendFogStatements(s, key.fogMode);
    // Texcoords and fog come before lighting, which writes v_color last.
    AppendLightingStatements(s, key, diffuse, ambient, emission);
    s += "}\n";
    return s;
}

// ---- Fragment shader ----

namespace {

enum CombinerPart { kPartAll, kPartRGB, kPartAlpha };

enum CombinerMode {
    kModeReplace = 0,
    kModeModulate = 1,
    kModeAdd = 2,
    kModeAddSigned = 3,
    kModeSubtract = 4,
    kModeInterpolate = 5,
    kModeDot3RGB = 6,
    kModeDot3RGBA = 7,
    // The three-argument modes sit above 0xFF, so they never clash with a mode taken straight from
    // the operation byte.
    kModeMultiplyAdd = 0x100,   // three-argument functions, outside the byte's modes
    kModeMultiplySubtract = 0x101,
};

// One combiner word taken apart.
struct CombinerWord {
    int source[3];
    int operand[3];
    int mode;
    int scale;
};

// Bits 0–1 and 2–7 hold source and operand 1, bits 8–15 the operation, bits 16–17 and 18–23 source
// and operand 0, and the top byte the scale. An operation with bit 7 clear is itself the mode.
// With bit 7 set, bits 5–6 choose the three-argument function, and bits 0–1 and 2–4 give argument
// 2's source and operand.
CombinerWord DecodeCombiner(uint32_t word)
{
    CombinerWord c {};
    c.source[1] = static_cast<int>(word & 3u);
    c.operand[1] = static_cast<int>((word >> 2) & 0x3Fu);
    c.source[0] = static_cast<int>((word >> 16) & 3u);
    c.operand[0] = static_cast<int>((word >> 18) & 0x3Fu);
    c.scale = static_cast<int>(word >> 24);
    const uint32_t operation = (word >> 8) & 0xFFu;
    c.source[2] = static_cast<int>(operation & 3u);
    // Operand 2 is forced odd, so argument 2 always reads alpha. For example, operation 0xA0 has
    // bit 7 set, (0xA0 >> 5) & 3 = 1 selects multiply-add, and argument 2 gets source 0 and
    // operand 1.
    c.operand[2] = static_cast<int>((operation >> 2) & 7u) | 1;
    if ((operation & 0x80u) == 0) {
        c.mode = static_cast<int>(operation);
        return c;
    }
    switch ((operation >> 5) & 3u) {
    case 1:
        c.mode = kModeMultiplyAdd;
        break;
    case 3:
        c.mode = kModeMultiplySubtract;
        break;
    case 2:
        VELTO_ERROR("Combiner function not supported by OpenGLES, defaulting to LERP!");
        c.mode = kModeInterpolate;
        break;
    default:
        c.mode = kModeInterpolate;
        break;
    }
    return c;
}

bool IsDot3(int mode)
{
    return mode == kModeDot3RGB || mode == kModeDot3RGBA;
}

std::string CombinerArgument(int source, int operand, CombinerPart part, int unit)
{
    std::string s = "(";
    // Operands 2 and 3 invert the value, and operands 1 and 3 take alpha, so 3 means one minus
    // alpha. The part picks the swizzle: vec4, rgb or the single alpha.
    if (operand == 2 || operand == 3)
        s += "vec4(1.0) - ";
    switch (source) {
    case 0:
        s += "prev";
        break;
    case 1:
        s += "texture";
        break;
    case 2:
        s += "_glesTextureEnvColor" + Num(unit);
        break;
    case 3:
        s += "v_color";
        break;
    // An unknown source is reported and read as vec4(1.0).
    default:
        ConsolePrintf("Error: Unsupported combiner source %d\n", source);
        s += "vec4(1.0)";
        break;
    }
    s += ")";
    const bool alpha = operand == 1 || operand == 3;
    static const char* const kColorSwizzles[] = {".rgba", ".rgb", ".a"};
    static const char* const kAlphaSwizzles[] = {".aaaa", ".aaa", ".a"};
    s += alpha ? kAlphaSwizzles[part] : kColorSwizzles[part];
    return s;
}

std::string CombinerStatement(const CombinerWord& c, CombinerPart part, int unit)
{
    static const char* const kSuffixes[] = {"", ".rgb", ".a"};
    static const char* const kTypes[] = {"vec4", "vec3", "float"};
    const std::string type = kTypes[part];
    const std::string a0 = CombinerArgument(c.source[0], c.operand[0], part, unit);
    const std::string a1 = CombinerArgument(c.source[1], c.operand[1], part, unit);
    // Argument 2 is always a float alpha, whatever part is being built.
    const std::string a2 = CombinerArgument(c.source[2], c.operand[2], kPartAlpha, unit);
    std::string e;
    switch (c.mode) {
    case kModeReplace:
        e = a0;
        break;
    case kModeModulate:
        e = a0 + " * " + a1;
        break;
    case kModeAdd:
        e = "(" + a0 + " + " + a1 + ")";
        break;
    case kModeAddSigned:
        e = "(" + a0 + " + " + a1 + " - " + type + "(0.5))";
        break;
    case kModeSubtract:
        e = "(" + a0 + " - " + a1 + ")";
        break;
    case kModeInterpolate:
        // mix(a1, a0, a2) equals a0·a2 + a1·(1 − a2), so a2 weights argument 0.
        e = "mix(" + a1 + ", " + a0 + ", " + a2 + ")";
        break;
    // Dot3 shifts both rgb arguments from 0..1 to −0.5..0.5 and scales the dot product by 4. RGB
    // mode keeps argument 0's alpha; RGBA mode puts the dot product in all four channels.
    case kModeDot3RGB:
        e = type + "(vec3(4.0 * dot(" + CombinerArgument(c.source[0], c.operand[0], kPartRGB, unit)
            + " - vec3(0.5), " + CombinerArgument(c.source[1], c.operand[1], kPartRGB, unit) + " - vec3(0.5))), "
            + CombinerArgument(c.source[0], c.operand[0], kPartAlpha, unit) + ")";
        break;
    case kModeDot3RGBA:
        e = type + "(4.0 * dot(" + CombinerArgument(c.source[0], c.operand[0], kPartRGB, unit) + " - vec3(0.5), "
            + CombinerArgument(c.source[1], c.operand[1], kPartRGB, unit) + " - vec3(0.5)))";
        break;
    case kModeMultiplyAdd:
        e = "(" + a0 + " * " + a2 + " + " + a1 + ")";
        break;
    case kModeMultiplySubtract:
        e = "(" + a0 + " * " + a2 + " - " + a1 + ")";
        break;
    default:
        VELTO_ERROR("Error: Unsupported combiner operation %d\n", c.mode);
        e = type + "(1.0)";
        break;
    }
    std::string s = "        color" + std::string(kSuffixes[part]) + " = " + e;
    // The scale multiplies the whole result: scale 2 appends " * float(2.0)".
    if (c.scale != 1)
        s += " * float(" + Num(c.scale) + ".0)";
    s += ";\n";
    return s;
}

void AppendCombiner(std::string& s, uint32_t colorWord, uint32_t alphaWord, int unit)
{
    const CombinerWord color = DecodeCombiner(colorWord);
    // Equal words, or a dot3 colour mode, produce one vec4 statement and the alpha word is not
    // read; otherwise rgb and alpha get separate statements.
    if (colorWord == alphaWord || IsDot3(color.mode)) {
        s += CombinerStatement(color, kPartAll, unit);
        return;
    }
    s += CombinerStatement(color, kPartRGB, unit);
    s += CombinerStatement(DecodeCombiner(alphaWord), kPartAlpha, unit);
}

// The comparison that fails the alpha test, by compare function.
const char* AlphaTestFailOperator(int function)
{
    // Indexed by compare function; a fragment is discarded when color.a against the reference
    // holds under this operator. For example, function 4 gives ">". Values out of range give an
    // empty string.
    static const char* const kOperators[] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
    return function >= 0 && function < 8 ? kOperators[function] : "";
}

} // namespace

std::string GenerateFragmentShaderGLES20(const FixedFunctionStateGLES20& key)
{
    const bool fog = key.fogMode != kFogDisabled;
    std::string s;
    s.reserve(2048);
    s += "varying lowp vec4 v_color;\n";
    // The reference uniform is declared only when the test itself is emitted below.
    if (HasAlphaTest(key))
        s += "uniform lowp float _glesAlphaTestReference;\n";
    if (fog) {
        s += "uniform lowp vec4 _glesFogColor;\n"
             "varying lowp float _glesFogFactor;\n";
    }
    for (int i = 0; i < UnitCount(key); ++i) {
        s += UnitVarying(key, i) + ";\n";
        s += (key.cubeMap[i] ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") + Num(i) + ";\n";
        s += "uniform mediump vec4 _glesTextureEnvColor" + Num(i) + ";\n";
    }
    s += "\nvoid main()\n"
         "{\n"
         "    lowp vec4 color = v_color;\n";
    for (int i = 0; i < UnitCount(key); ++i) {
        // Object-texgen units declare their 2D coordinate here, dividing the vec4 varying by w per
        // fragment before the combiners read v_texCoordN.
        if (!key.cubeMap[i] && key.texGen[i] == kTexGenObject) {
            const std::string unit = Num(i);
            s += "\thighp vec2 v_texCoord" + unit + " = v_texGenObjCoord" + unit + ".xy / v_texGenObjCoord" + unit
                + ".w;\n";
        }
    }
    for (int i = 0; i < UnitCount(key); ++i) {
        const std::string unit = Num(i);
        // Each unit sits in its own block so texture and prev can be declared again per unit; prev
        // is v_color for unit 0 and the running colour after that.
        s += "    {\n        /* Combiner " + unit + " */\n";
        s += std::string("        lowp vec4 texture = ") + (key.cubeMap[i] ? "textureCube" : "texture2D")
            + "(u_sampler" + unit + ", v_texCoord" + unit + ");\n";
        s += std::string("        lowp vec4 prev = ") + (i == 0 ? "v_color" : "color") + ";\n";
        AppendCombiner(s, key.colorCombiners[i], key.alphaCombiners[i], i);
        s += "    }\n";
    }
    if (HasAlphaTest(key)) {
        s += "    if (color.a " + std::string(AlphaTestFailOperator(key.alphaTest)) + "_glesAlphaTestReference)\n";
        s += "        discard;\n";
    }
    // Fog mixes toward the fog colour by the factor computed per vertex, where 1 keeps the colour;
    // alpha is left unchanged.
    if (fog)
        s += "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n";
    else
        s += "    gl_FragColor = color;\n";
    s += "}\n";
    return s;
}

} // namespace Velto
