/*
 * Maps built-in shader parameter names to the indices the device uses, both ways. Each of the
 * texture, engine-matrix and vector tables lists one entry per enum value in enum order, followed
 * by aliases that carry an earlier entry's index. A name search therefore returns the same index
 * for an alias and its main name, while the by-index getters read a table position and can also
 * return alias names. The matrix parameter names are a plain array in BuiltinMatrixParam order,
 * used to fill a per-program binding table.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include <cstring>
#include <iterator>

namespace Velto {

namespace {

// One name of a table and the index it stands for (its own, or the aliased one).
struct BuiltinName {
    // Never null in these tables; FindName compares it with strcmp.
    const char* name;
    // The entry's own position for main names; for an alias, the position of the name it stands
    // for.
    int index;
};

// Position equals index here; the table has no aliases.
const BuiltinName kTextureNames[] = {
    {"white", 0},
    {"black", 1},
    {"red", 2},
    {"gray", 3},
    {"grey", 4},
    {"grayscaleRamp", 5},
    {"greyscaleRamp", 6},
    {"bump", 7},
    {"lightmap", 8},
    {"velto_Lightmap", 9},
    {"velto_LightmapInd", 10},
};

// The aliases come after all kShaderMatCount main entries, so the main entries keep position equal
// to index; "velto_World2Shadow" and "velto_World2Shadow0" both resolve to 2.
const BuiltinName kEngineMatrixNames[] = {
    {"_WorldToCamera", 0},
    {"_CameraToWorld", 1},
    {"_World2Shadow", 2},
    {"_World2Shadow1", 3},
    {"_World2Shadow2", 4},
    {"_World2Shadow3", 5},
    {"velto_LightmapMatrix", 6},
    {"_Projector", 7},
    {"_ProjectorDistance", 8},
    {"_ProjectorClip", 9},
    {"_GUIClipTextureMatrix", 10},
    {"_LightMatrix0", 11},
    // Aliases.
    {"velto_World2Shadow", 2},
    {"velto_World2Shadow0", 2},
    {"velto_World2Shadow1", 3},
    {"velto_World2Shadow2", 4},
    {"velto_World2Shadow3", 5},
};

// The twelve aliases give the fixed-function names for light colour, position and attenuation
// (indices 0-7 and 12-15); spot direction has none.
const BuiltinName kVectorNames[] = {
    {"velto_LightColor0", 0},
    {"velto_LightColor1", 1},
    {"velto_LightColor2", 2},
    {"velto_LightColor3", 3},
    {"velto_LightPosition0", 4},
    {"velto_LightPosition1", 5},
    {"velto_LightPosition2", 6},
    {"velto_LightPosition3", 7},
    {"glstate_light0_spotDirection", 8},
    {"glstate_light1_spotDirection", 9},
    {"glstate_light2_spotDirection", 10},
    {"glstate_light3_spotDirection", 11},
    {"velto_LightAtten0", 12},
    {"velto_LightAtten1", 13},
    {"velto_LightAtten2", 14},
    {"velto_LightAtten3", 15},
    {"glstate_lightmodel_ambient", 16},
    {"_WorldSpaceLightPos0", 17},
    {"_LightColor0", 18},
    {"_WorldSpaceCameraPos", 19},
    {"_ProjectionParams", 20},
    {"_ScreenParams", 21},
    {"_ZBufferParams", 22},
    {"_LightPositionRange", 23},
    {"velto_Ambient", 24},
    {"velto_LightmapFade", 25},
    {"_ShadowOffsets0", 26},
    {"_ShadowOffsets1", 27},
    {"_ShadowOffsets2", 28},
    {"_ShadowOffsets3", 29},
    {"_LightShadowData", 30},
    {"velto_LightShadowBias", 31},
    {"_LightSplitsNear", 32},
    {"_LightSplitsFar", 33},
    {"velto_ShadowSplitSpheres0", 34},
    {"velto_ShadowSplitSpheres1", 35},
    {"velto_ShadowSplitSpheres2", 36},
    {"velto_ShadowSplitSpheres3", 37},
    {"velto_ShadowSplitSqRadii", 38},
    {"velto_ShadowFadeCenterAndType", 39},
    {"velto_Scale", 40},
    {"velto_SHAr", 41},
    {"velto_SHAg", 42},
    {"velto_SHAb", 43},
    {"velto_SHBr", 44},
    {"velto_SHBg", 45},
    {"velto_SHBb", 46},
    {"velto_SHC", 47},
    {"_Time", 48},
    {"_SinTime", 49},
    {"_CosTime", 50},
    {"_PiTime", 51},
    {"velto_4LightPosX0", 52},
    {"velto_4LightPosY0", 53},
    {"velto_4LightPosZ0", 54},
    {"velto_4LightAtten0", 55},
    {"velto_LightmapST", 56},
    {"velto_FogStart", 57},
    {"velto_FogEnd", 58},
    {"velto_FogDensity", 59},
    {"velto_FogColor", 60},
    // The texel sizes of the built-in textures, in texture order.
    {"white_TexelSize", 61},
    {"black_TexelSize", 62},
    {"red_TexelSize", 63},
    {"gray_TexelSize", 64},
    {"grey_TexelSize", 65},
    {"grayscaleRamp_TexelSize", 66},
    {"greyscaleRamp_TexelSize", 67},
    {"bump_TexelSize", 68},
    {"lightmap_TexelSize", 69},
    {"velto_Lightmap_TexelSize", 70},
    {"velto_LightmapInd_TexelSize", 71},
    {"_LightTextureB0_TexelSize", 72},
    {"_GUIClipTexture_TexelSize", 73},
    {"_glesFFColor", 74},
    {"_glesTextureEnvColor0", 75},
    {"_glesTextureEnvColor1", 76},
    {"_glesTextureEnvColor2", 77},
    {"_glesTextureEnvColor3", 78},
    {"_glesTextureEnvColor4", 79},
    {"_glesTextureEnvColor5", 80},
    {"_glesTextureEnvColor6", 81},
    {"_glesTextureEnvColor7", 82},
    {"_glesFrontMaterial.emission", 83},
    {"_glesFrontMaterial.ambient", 84},
    {"_glesFrontMaterial.diffuse", 85},
    {"_glesFrontMaterial.specular", 86},
    {"_glesFrontMaterial.shininess", 87},
    {"_glesAlphaTestReference", 88},
    {"_glesFogColor", 89},
    {"_glesFogParams", 90},
    // Aliases.
    {"glstate_light0_diffuse", 0},
    {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 4},
    {"glstate_light1_position", 5},
    {"glstate_light2_position", 6},
    {"glstate_light3_position", 7},
    {"glstate_light0_attenuation", 12},
    {"glstate_light1_attenuation", 13},
    {"glstate_light2_attenuation", 14},
    {"glstate_light3_attenuation", 15},
};

// The order must follow BuiltinMatrixParam, because SetBuiltinMatrixBinding writes entry i for
// name i.
const char* const kMatrixParamNames[] = {
    "glstate_matrix_mvp",
    "glstate_matrix_modelview0",
    "_Object2World",
    "glstate_matrix_projection",
    "_World2Object",
    "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0",
    "glstate_matrix_texture1",
    "glstate_matrix_texture2",
    "glstate_matrix_texture3",
    "glstate_matrix_texture4",
    "glstate_matrix_texture5",
    "glstate_matrix_texture6",
    "glstate_matrix_texture7",
    "_glesNormalMatrix",
};

// These tie each table's length to its enum, so an enum value added without a name, or an alias
// added without updating the +5 or +12, fails to compile.
static_assert(std::size(kTextureNames) == kShaderTexCount);
static_assert(std::size(kEngineMatrixNames) == kShaderMatCount + 5);
static_assert(std::size(kVectorNames) == kShaderVecCount + 12);
static_assert(std::size(kMatrixParamNames) == kShaderMatParamCount);

// Reads by position, not by entry.index; for example, vector index 93 is the third alias and
// returns "glstate_light2_diffuse".
template <size_t Count> const char* NameAt(const BuiltinName (&table)[Count], int index)
{
    return index >= 0 && static_cast<size_t>(index) < Count ? table[index].name : nullptr;
}

// A linear scan in table order, so a main name is found before any alias. For example,
// "velto_World2Shadow1" writes 3, the same value as "_World2Shadow1".
template <size_t Count> bool FindName(const BuiltinName (&table)[Count], const char* name, int* outIndex)
{
    if (name == nullptr)
        return false;
    for (const BuiltinName& entry : table) {
        if (std::strcmp(entry.name, name) == 0) {
            if (outIndex != nullptr)
                *outIndex = entry.index;
            return true;
        }
    }
    return false;
}

} // namespace

const char* GetBuiltinTextureName(int index)
{
    return NameAt(kTextureNames, index);
}

const char* GetBuiltinEngineMatrixName(int index)
{
    return NameAt(kEngineMatrixNames, index);
}

const char* GetBuiltinVectorParamName(int index)
{
    return NameAt(kVectorNames, index);
}

// kShaderMatParamCount equals the array length, which the static_assert above checks.
const char* GetBuiltinMatrixParamName(int index)
{
    return index >= 0 && index < kShaderMatParamCount ? kMatrixParamNames[index] : nullptr;
}

bool FindBuiltinTextureName(const char* name, int* outIndex)
{
    return FindName(kTextureNames, name, outIndex);
}

bool FindBuiltinEngineMatrixName(const char* name, int* outIndex)
{
    return FindName(kEngineMatrixNames, name, outIndex);
}

bool FindBuiltinShaderParam(const char* name, int* outIndex)
{
    return FindName(kVectorNames, name, outIndex);
}

// table must hold kShaderMatParamCount entries. location has to fit int16_t, and rows and columns
// uint8_t; the casts keep only the low bits of larger values.
bool SetBuiltinMatrixBinding(BuiltinMatrixParamBinding* table, const char* name, int location, int rows, int columns)
{
    if (name == nullptr)
        return false;
    for (int i = 0; i < kShaderMatParamCount; ++i) {
        if (std::strcmp(kMatrixParamNames[i], name) == 0) {
            table[i].location = static_cast<int16_t>(location);
            table[i].rows = static_cast<uint8_t>(rows);
            table[i].columns = static_cast<uint8_t>(columns);
            return true;
        }
    }
    // An unknown or null name leaves the table untouched.
    return false;
}

} // namespace Velto
