#pragma once
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParams.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/opengles20/UniformValueCacheGLES20.h"

#include <cstdint>
#include <string>
#include <string_view>

// GLSL ES programs of the OpenGL ES 2.0 device: the programs of shaders'
// "!!GLES" texts with their fog variants, and the programs linked from the
// generated fixed-function shaders. Both bind the engine's vertex attributes
// by name (fixed indices, below) and fill their uniforms from a property sheet
// before each draw; the device uploads the built-in matrices itself. Main
// thread only, with the device's context current.
namespace Velto {

namespace ShaderText {
class ShaderPropertySheet;
} // namespace ShaderText

// Vertex attribute indices, the same for every program and for the vertex
// buffers: position 0, colour 1, normal 2, texture coordinates of unit u 3 + u.
enum VertexAttributeGLES20 : int32_t {
    kAttribVertex = 0,
    kAttribColor = 1,
    kAttribNormal = 2,
    kAttribTexCoord0 = 3,
    kAttribCount = 11,
};

// A shader's GLSL program: the text holds both stages (each in an "#ifdef
// VERTEX" resp. "#ifdef FRAGMENT" section) and a common part. Linked at
// construction without fog; the fog variants (fog modes 1-3) are patched and
// linked on first use, once each.
class GlslGpuProgramGLES20 final : public GpuProgramGL {
public:
    static constexpr int kFogVariants = 4;

    // The text without the "!!GLES" prefix; an empty text gives an empty
    // program.
    explicit GlslGpuProgramGLES20(std::string_view source);
    ~GlslGpuProgramGLES20() override;

    GpuProgram* GetProgramObject() override { return this; }
    // Filled while the vertex stage compiles: which mesh channel feeds which
    // attribute.
    const ChannelAssigns* GetChannelAssigns() const override { return &m_ChannelAssigns; }
    // The fog-off variant's parameters.
    const GpuProgramParams* GetParams() const override { return &m_Params[0]; }
    const GpuProgramParams& GetVariantParams(int fogMode) const { return m_Params[fogMode]; }
    bool HasVariantFailed(int fogMode) const { return m_Failed[fogMode]; }

private:
    friend int ApplyGlslProgramGLES20(GlslGpuProgramGLES20& program, const ShaderText::ShaderPropertySheet* props);

    void Link(std::string vertexText, std::string fragmentText);
    // Patches, links and scans the variant; false (marked failed) on failure.
    bool BuildFogVariant(int fogMode);
    void DeleteVariant(int fogMode);

    GpuProgramParams m_Params[kFogVariants];
    std::string m_VertexText;   // kept after a successful link, for the fog variants
    std::string m_FragmentText;
    uint32_t m_VertexShaders[kFogVariants] = {};
    uint32_t m_FragmentShaders[kFogVariants] = {};
    int32_t m_FogColorLocations[kFogVariants] = {-1, -1, -1, -1};
    int32_t m_FogParamsLocations[kFogVariants] = {-1, -1, -1, -1};
    bool m_Failed[kFogVariants] = {};
    UniformValueCacheGLES20 m_UniformValues[kFogVariants];
    ChannelAssigns m_ChannelAssigns;
};

// A program linked from a generated vertex and fragment shader (the shaders
// belong to the fixed-function caches). Program name 0 when it did not link.
class FixedFunctionProgramGLES20 {
public:
    // Takes the linked program (0: none, the key did not link) and sets its
    // samplers to their units.
    explicit FixedFunctionProgramGLES20(uint32_t linkedProgram);
    ~FixedFunctionProgramGLES20();
    FixedFunctionProgramGLES20(const FixedFunctionProgramGLES20&) = delete;
    FixedFunctionProgramGLES20& operator=(const FixedFunctionProgramGLES20&) = delete;

    uint32_t GetGLProgram() const { return m_Program; }
    const GpuProgramParams& GetParams() const { return m_Params; }
    UniformValueCacheGLES20& UniformValues() const { return m_UniformValues; }

private:
    uint32_t m_Program = 0;
    GpuProgramParams m_Params;
    // What the program's uniforms hold; the programs are shared and const.
    mutable UniformValueCacheGLES20 m_UniformValues;
};

// Makes the program's variant for the device's fog mode current (building it
// when needed) and fills its uniforms and textures from the sheet. Returns the
// fog variant used, whose parameters hold the built-in matrix bindings.
int ApplyGlslProgramGLES20(GlslGpuProgramGLES20& program, const ShaderText::ShaderPropertySheet* props);
// Makes the program current and fills its uniforms from the sheet.
void ApplyFixedFunctionProgram(const FixedFunctionProgramGLES20& program, const ShaderText::ShaderPropertySheet* props);

// Compiles the text into the shader; a failure prints the info log.
bool CompileShaderGLES20(uint32_t shader, const std::string& text);
// Prints the info log of a shader (kind 0 or 1) or program (kind 2) when it
// has one; returns whether it did.
bool PrintGlslInfoLog(uint32_t object, int kind);
// glUseProgram unless the program is current (counted as a redundant bind).
void UseProgramGLES20(uint32_t program);
// Forgets which program is current (after the context was used elsewhere).
void InvalidateCurrentProgramGLES20();

// Cuts the "#ifdef <stage>" section up to its matching "#endif" out of the
// text and returns it (without the two lines' keywords); empty when there is
// none. A section without its "#endif" runs to the end of the text.
std::string ExtractGlslSection(std::string& text, std::string_view stage);

// The engine name a uniform is registered under: the alias table's engine
// name for an accepted name, else the name itself.
std::string_view GetGlslUniformEngineName(std::string_view name);

// One active uniform as GL reports it, and how the scan reaches GL (tests
// substitute their own).
struct ActiveUniformGLES20 {
    std::string_view name;
    uint32_t type;
    int32_t size;
};
struct UniformScanFunctions {
    int32_t (*getLocation)(uint32_t program, const char* name);
    void (*setSampler)(int32_t location, int32_t unit);
};
const UniformScanFunctions& GetGLUniformScanFunctions();
// Registers one active uniform (and its array elements) in the parameters;
// samplers only with withTextures, each on the next unit (textureCount).
void AddActiveUniformGLES20(GpuProgramParams& params, uint32_t program, const ActiveUniformGLES20& uniform,
    bool withTextures, int& textureCount, const UniformScanFunctions& gl);

// ---- Fixed-function programs ----

// The program of a key, generating, compiling and linking what the caches do
// not hold yet. Failures are cached too and never retried.
FixedFunctionProgramGLES20* GetFixedFunctionProgramGLES20(const FixedFunctionStateGLES20& key);
// Deletes every cached generated shader and program.
void DeleteFixedFunctionPrograms();

// What the fixed-function caches hold.
struct FixedFunctionCacheCounts {
    int vertexShaders = 0;
    int fragmentShaders = 0;
    int programs = 0;
};
FixedFunctionCacheCounts GetFixedFunctionCacheCounts();

} // namespace Velto
