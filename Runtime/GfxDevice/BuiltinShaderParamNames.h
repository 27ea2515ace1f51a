#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The four tables of built-in shader parameter names. Three of them name the
// device's built-in values (vectors, engine matrices, texture environments)
// and let the shader property registry tag those names; the fourth names the
// matrices the ES 2.0 device uploads to every program itself.
namespace Velto {

// Indices of the device's built-in vectors (BuiltinShaderParamValues).
enum BuiltinShaderVectorParam : int32_t {
    kShaderVecLightColor0 = 0,   // .. 3
    kShaderVecLightPosition0 = 4,   // .. 7
    kShaderVecLightSpotDirection0 = 8,   // .. 11
    kShaderVecLightAtten0 = 12,   // .. 15
    kShaderVecLightModelAmbient = 16,
    kShaderVecWorldSpaceLightPos0 = 17,
    kShaderVecLightColor0Forward = 18,
    kShaderVecWorldSpaceCameraPos = 19,
    kShaderVecProjectionParams = 20,
    kShaderVecScreenParams = 21,
    kShaderVecZBufferParams = 22,
    kShaderVecLightPositionRange = 23,
    kShaderVecAmbient = 24,
    kShaderVecLightmapFade = 25,
    kShaderVecShadowOffsets0 = 26,   // .. 29
    kShaderVecLightShadowData = 30,
    kShaderVecLightShadowBias = 31,
    kShaderVecLightSplitsNear = 32,
    kShaderVecLightSplitsFar = 33,
    kShaderVecShadowSplitSpheres0 = 34,   // .. 37
    kShaderVecShadowSplitSqRadii = 38,
    kShaderVecShadowFadeCenterAndType = 39,
    kShaderVecScale = 40,
    kShaderVecSHAr = 41,
    kShaderVecSHAg = 42,
    kShaderVecSHAb = 43,
    kShaderVecSHBr = 44,
    kShaderVecSHBg = 45,
    kShaderVecSHBb = 46,
    kShaderVecSHC = 47,
    kShaderVecTime = 48,
    kShaderVecSinTime = 49,
    kShaderVecCosTime = 50,
    kShaderVecPiTime = 51,
    kShaderVec4LightPosX0 = 52,
    kShaderVec4LightPosY0 = 53,
    kShaderVec4LightPosZ0 = 54,
    kShaderVec4LightAtten0 = 55,
    kShaderVecLightmapST = 56,
    kShaderVecFogStart = 57,
    kShaderVecFogEnd = 58,
    kShaderVecFogDensity = 59,
    kShaderVecFogColor = 60,
    kShaderVecBuiltinTexelSize0 = 61,   // .. 71, one per built-in texture
    kShaderVecLightTextureB0TexelSize = 72,
    kShaderVecGUIClipTextureTexelSize = 73,
    kShaderVecFFColor = 74,
    kShaderVecTextureEnvColor0 = 75,   // .. 82
    kShaderVecFrontMaterialEmission = 83,
    kShaderVecFrontMaterialAmbient = 84,
    kShaderVecFrontMaterialDiffuse = 85,
    kShaderVecFrontMaterialSpecular = 86,
    kShaderVecFrontMaterialShininess = 87,
    kShaderVecAlphaTestReference = 88,
    kShaderVecGlesFogColor = 89,
    kShaderVecGlesFogParams = 90,
    kShaderVecCount = 91,
};

// Indices of the device's built-in engine matrices.
enum BuiltinEngineMatrixParam : int32_t {
    kShaderMatWorldToCamera = 0,
    kShaderMatCameraToWorld = 1,
    kShaderMatWorld2Shadow = 2,   // .. 5
    kShaderMatLightmapMatrix = 6,
    kShaderMatProjector = 7,
    kShaderMatProjectorDistance = 8,
    kShaderMatProjectorClip = 9,
    kShaderMatGUIClipTextureMatrix = 10,
    kShaderMatLightMatrix0 = 11,
    kShaderMatCount = 12,
};

// Indices of the device's built-in texture environments.
enum BuiltinTextureParam : int32_t {
    kShaderTexWhite = 0,
    kShaderTexBlack = 1,
    kShaderTexRed = 2,
    kShaderTexGray = 3,
    kShaderTexGrey = 4,
    kShaderTexGrayscaleRamp = 5,
    kShaderTexGreyscaleRamp = 6,
    kShaderTexBump = 7,
    kShaderTexLightmap = 8,
    kShaderTexVeltoLightmap = 9,
    kShaderTexVeltoLightmapInd = 10,
    kShaderTexCount = 11,
};

// Indices of the per-program built-in matrix bindings.
enum BuiltinMatrixParam : int32_t {
    kShaderMatParamMVP = 0,
    kShaderMatParamModelView = 1,
    kShaderMatParamObject2World = 2,
    kShaderMatParamProjection = 3,
    kShaderMatParamWorld2Object = 4,
    kShaderMatParamTransposeModelView = 5,
    kShaderMatParamInvTransModelView = 6,
    kShaderMatParamTexture0 = 7,   // .. 14
    kShaderMatParamNormalMatrix = 15,
    kShaderMatParamCount = 16,
};

// Names by index; null for an index outside the table. The vector and engine
// matrix tables also answer for their alias indices (91-102 and 12-16).
const char* GetBuiltinTextureName(int index);
const char* GetBuiltinEngineMatrixName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);

// Exact, case-sensitive search, first match wins. On a match the index (the
// aliased one for an alias) goes to outIndex when it is given; nothing is
// written otherwise.
bool FindBuiltinTextureName(const char* name, int* outIndex = nullptr);
bool FindBuiltinEngineMatrixName(const char* name, int* outIndex = nullptr);
bool FindBuiltinShaderParam(const char* name, int* outIndex = nullptr);

// When the name is a built-in matrix parameter name, stores location, rows and
// columns in its entry of the table (kShaderMatParamCount entries) and returns
// true.
bool SetBuiltinMatrixBinding(BuiltinMatrixParamBinding* table, const char* name, int location, int rows, int columns);

} // namespace Velto
