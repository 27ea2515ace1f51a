#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <string>

// OpenGL ES 2.0 has no fixed-function pipeline: the fixed-function state the
// device records becomes a small key, and each distinct key becomes a GLSL ES
// vertex and fragment shader. Main thread only.
namespace Velto {

constexpr int kMaxFixedFunctionUnitsGLES20 = 8;

// The fixed-function key. Built on every fixed-function draw and compared in
// the program caches, so it stays a plain record of a few words.
struct FixedFunctionStateGLES20 {
    uint32_t colorCombiners[kMaxFixedFunctionUnitsGLES20] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    uint32_t alphaCombiners[kMaxFixedFunctionUnitsGLES20] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    uint8_t cubeMap[kMaxFixedFunctionUnitsGLES20] = {};   // the unit's texture is a cubemap
    int32_t texGen[kMaxFixedFunctionUnitsGLES20] = {};   // TexGenMode
    int32_t textureUnitCount = 0;
    uint8_t lightingEnabled = 0;
    uint8_t separateSpecular = 1;
    uint8_t allLightsDirectional = 0;
    int8_t lightCount = 0;
    int8_t fogMode = kFogDisabled;
    int8_t alphaTest = kFuncDisabled;   // 0: no test
    uint8_t noVertexColors = 0;   // the constant colour replaces the vertex colours
    uint8_t colorMaterialAmbientDiffuse = 0;
    uint8_t colorMaterialEmission = 0;
};

// Orderings of the three caches: by the fields the vertex shader reads, the
// fields the fragment shader reads, and the whole key. Programs that differ
// only in combiners share the vertex shader; programs that differ only in
// lighting share the fragment shader.
struct FixedFunctionVertexKeyLess {
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionFragmentKeyLess {
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};
struct FixedFunctionProgramKeyLess {
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const;
};

// The recorded device state the key is built from.
struct FixedFunctionSourceGLES20 {
    struct Unit {
        int32_t dimension = 0;   // TextureDimension
        uint32_t colorCombiner = ~0u;
        uint32_t alphaCombiner = ~0u;
        int32_t texGen = kTexGenNone;
    };
    Unit units[kMaxFixedFunctionUnitsGLES20];
    int32_t unitsInUse = 0;
    bool lightingEnabled = false;
    bool separateSpecular = false;
    int32_t colorMaterial = kColorMaterialDisabled;
    int32_t lightCount = 0;   // active lights
    int32_t lightTypes[kMaxFixedFunctionUnitsGLES20] = {1, 1, 1, 1, 1, 1, 1, 1};   // 1: directional
    bool vertexStreamHasColors = true;
    int32_t alphaTest = kFuncDisabled;   // CompareFunction, -1 unknown
};

// Fills a default-constructed key from the recorded state and the fog
// parameters. Allocates nothing.
void BuildFixedFunctionState(const FixedFunctionSourceGLES20& source, const GfxFogParams& fog,
    FixedFunctionStateGLES20& outKey);

// GLSL ES texts of a key; compiling and linking them is the program code's.
std::string GenerateVertexShaderGLES20(const FixedFunctionStateGLES20& key);
std::string GenerateFragmentShaderGLES20(const FixedFunctionStateGLES20& key);

} // namespace Velto
