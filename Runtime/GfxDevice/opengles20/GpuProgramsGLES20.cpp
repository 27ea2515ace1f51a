/*
 * Builds, caches and applies the GLSL programs of the ES 2.0 device. A user program's text is
 * split into shared, vertex and fragment parts, and its engine attributes are bound to fixed
 * locations. The linked program is loaded from, or stored to, the program binary folder, and its
 * active uniforms are registered under engine names. Fog is a variant per fog mode, built on first
 * use by patching copies of the stored texts. Fixed-function states get generated programs kept in
 * process-wide maps keyed by state. Program changes made through UseProgramGLES20 are tracked in
 * g_CurrentProgram; a change made any other way leaves that record stale until
 * InvalidateCurrentProgramGLES20 is called.
 */
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderRuntime.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/GlslFogPatch.h"
#include "Runtime/GfxDevice/opengles20/ProgramBinaryCacheGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <GLES2/gl2.h>

namespace Velto {

namespace {

// ---- Attributes ----

struct AttributeName {
    const char* name;
    int32_t index;   // -1: never bound
    const char* channelName;   // the mesh channel that feeds it
};

// Scanned in order both when binding a user program's attributes and when binding every attribute
// of a fixed-function program; the last entry has index -1 and both scans skip it.
const AttributeName kAttributes[] = {
    {"_glesVertex", kAttribVertex, "Vertex"},
    {"_glesColor", kAttribColor, "Color"},
    {"_glesNormal", kAttribNormal, "Normal"},
    {"_glesMultiTexCoord0", kAttribTexCoord0 + 0, "TexCoord"},
    {"_glesMultiTexCoord1", kAttribTexCoord0 + 1, "TexCoord1"},
    {"_glesMultiTexCoord2", kAttribTexCoord0 + 2, "TexCoord2"},
    {"_glesMultiTexCoord3", kAttribTexCoord0 + 3, "TexCoord3"},
    {"_glesMultiTexCoord4", kAttribTexCoord0 + 4, "TexCoord4"},
    {"_glesMultiTexCoord5", kAttribTexCoord0 + 5, "TexCoord5"},
    {"_glesMultiTexCoord6", kAttribTexCoord0 + 6, "TexCoord6"},
    {"_glesMultiTexCoord7", kAttribTexCoord0 + 7, "TexCoord7"},
    {"_gles_unused__", -1, ""},
};

// Prepended to both stage texts, so program text can use these precision macros in either stage.
const char kStageDefines[] = "#define IN_HIGHP highp\n#define IN_MEDIUMP mediump\n#define IN_LOWP lowp\n";
const char kFogParamsName[] = "_velto_FogParams";
const char kFogColorName[] = "_velto_FogColor";
// Uniform arrays register at most this many elements.
constexpr int kMaxUniformArraySize = 99;
// Current GL program; this value when not known.
constexpr uint32_t kUnknownProgram = 0xFFFFFFFFu;

// Starts at the unknown value, so the first request for a real program is sent to GL.
uint32_t g_CurrentProgram = kUnknownProgram;

// Mesh channel of a channel name; -1 for names without a channel of their own
// (texture coordinates beyond the second set).
int ChannelOfName(const char* name)
{
    // A name's position in this list is its channel number, checked up to kVertexChannelCount;
    // names such as TexCoord2 match no entry and give -1.
    static const char* const kChannelNames[] = {"Vertex", "Normal", "Color", "TexCoord", "TexCoord1", "Tangent"};
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        if (std::string_view(kChannelNames[channel]) == name)
            return channel;
    }
    return -1;
}

int TargetOfAttribute(int attribute)
{
    // Example: kAttribTexCoord0 + 3 gives kVertexTargetTexCoord0 + 3. Every attribute other than
    // vertex, colour and normal is treated as a texture coordinate.
    switch (attribute) {
    case kAttribVertex:
        return kVertexTargetPosition;
    case kAttribColor:
        return kVertexTargetColor;
    case kAttribNormal:
        return kVertexTargetNormal;
    default:
        return kVertexTargetTexCoord0 + (attribute - kAttribTexCoord0);
    }
}

bool AttributeAvailable(int attribute)
{
    // Attribute indices are used directly as GL locations, so an index must be below the
    // platform's vertex attribute count.
    return attribute < GetGraphicsCaps().maxVertexAttribs;
}

int CountOccurrences(const std::string& text, std::string_view word)
{
    int count = 0;
    // Counts non-overlapping matches, resuming the search just past each one.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// Binds the engine attributes the vertex text uses and records their
// channels; the tangent rides on a free texture-coordinate attribute of units
// 4-7. False (and the text printed as a failed vertex shader) when the
// platform has too few attributes.
bool BindVertexAttributes(GLuint program, const std::string& text, ChannelAssigns& assigns)
{
    // An attribute is bound whenever its name appears anywhere in the text as a substring,
    // including inside a comment or a longer identifier.
    for (const AttributeName& attribute : kAttributes) {
        if (attribute.index < 0 || text.find(attribute.name) == std::string::npos)
            continue;
        if (!AttributeAvailable(attribute.index)) {
            VELTO_ERROR("Shader uses too many vertex attributes for this platform");
            ConsolePrintf("GLES20: failed to compile vertex shader:\n%s\n", text.c_str());
            return false;
        }
        glBindAttribLocation(program, static_cast<GLuint>(attribute.index), attribute.name);
        // TexCoord2 to TexCoord7 have no channel of their own: their locations are bound, but no
        // channel is assigned to them.
        const int channel = ChannelOfName(attribute.channelName);
        if (channel >= 0)
            assigns.Bind(channel, TargetOfAttribute(attribute.index));
    }
    // A text that mentions TANGENT fewer than twice gets no tangent binding.
    if (CountOccurrences(text, "TANGENT") < 2)
        return true;
    // Only the first unit from 4 up whose target no channel feeds is tried. When that unit's
    // attribute is past the platform limit, the tangent stays unbound and later units are not
    // tried.
    for (int unit = 4; unit < kMaxFixedFunctionUnitsGLES20; ++unit) {
        const int attribute = kAttribTexCoord0 + unit;
        const int target = TargetOfAttribute(attribute);
        if (assigns.GetSourceForTarget(target) >= 0)
            continue;
        if (AttributeAvailable(attribute)) {
            assigns.Bind(kVertexChannelTangent, target);
            glBindAttribLocation(program, static_cast<GLuint>(attribute), "_glesTANGENT");
        }
        break;
    }
    return true;
}

// The texts the two stages compile: the stage defines first, and the
// fragment stage's default precision.
std::string VertexShaderText(const std::string& stageText)
{
    return kStageDefines + stageText;
}

std::string FragmentShaderText(const std::string& stageText)
{
    return std::string(kStageDefines) + "precision mediump float;\n" + stageText;
}

GLuint CompileStage(GLenum kind, const std::string& text)
{
    const GLuint shader = glCreateShader(kind);
    // On failure the shader is deleted and 0 is returned; CompileShaderGLES20 has already printed
    // the info log.
    if (!CompileShaderGLES20(shader, text)) {
        ConsolePrintf("GLES20: failed to compile %s shader:\n%s\n", kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                      text.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool LinkProgram(GLuint program, GLuint vertexShader, GLuint fragmentShader)
{
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    // linked starts as false, so a query that writes nothing reads as a failed link.
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

std::string ShaderSource(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    // The buffer has at least one byte so data() is writable even for an empty source. The count
    // GL reports as written then trims the buffer, dropping the terminator GL adds.
    std::string source(static_cast<size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetShaderSource(shader, length, &written, source.data());
    source.resize(static_cast<size_t>(std::max(written, 0)));
    return source;
}

void PrintLinkFailure(GLuint program, GLuint vertexShader, GLuint fragmentShader)
{
    PrintGlslInfoLog(program, 2);
    ConsolePrintf("Vertex Shader:\n%s\n", ShaderSource(vertexShader).c_str());
    ConsolePrintf("Fragment Shader:\n%s\n", ShaderSource(fragmentShader).c_str());
}

// Loads the program from the program binary folder when it holds the one the
// texts and the binding rule make, else compiles the two texts and links them
// (and stores the result); the attributes are bound already. The shaders
// compiled go to outVertexShader and outFragmentShader (0 when the program
// was loaded or a stage failed). False when the program cannot be built, the
// failure printed.
bool LoadOrCompileAndLink(GLuint program, std::string_view binding, const std::string& vertexText,
                          const std::string& fragmentText, GLuint& outVertexShader, GLuint& outFragmentShader)
{
    outVertexShader = 0;
    outFragmentShader = 0;
    // The key covers the binding rule as well as both texts, so the same texts bound by different
    // rules never share a stored binary.
    const std::string key = ProgramBinaryKeyGLES20(binding, vertexText, fragmentText);
    if (LoadProgramBinaryGLES20(program, key))
        return true;
    outVertexShader = CompileStage(GL_VERTEX_SHADER, vertexText);
    // The fragment stage is compiled only when the vertex stage compiled. A stage that failed has
    // already been deleted and reported by CompileStage.
    outFragmentShader = outVertexShader != 0 ? CompileStage(GL_FRAGMENT_SHADER, fragmentText) : 0;
    if (outVertexShader == 0 || outFragmentShader == 0)
        return false;
    if (!LinkProgram(program, outVertexShader, outFragmentShader)) {
        PrintLinkFailure(program, outVertexShader, outFragmentShader);
        return false;
    }
    StoreProgramBinaryGLES20(program, key);
    return true;
}

void DeleteProgram(uint32_t program)
{
    if (program == 0)
        return;
    // Clearing the record before deleting means a later program that GL gives the same name is not
    // mistaken for the current one.
    if (g_CurrentProgram == program)
        g_CurrentProgram = kUnknownProgram;
    glDeleteProgram(program);
}

// ---- Uniforms ----

enum UniformKind { kUniformFloat = 0, kUniformVector = 1, kUniformMatrix4 = 2, kUniformMatrix3 = 3 };

struct UniformAlias {
    std::string accepted;
    std::string engine;
    int kind;
};

// The accepted uniform names and the engine names they register under.
const std::vector<UniformAlias>& UniformAliases()
{
    // Built once, on first use. Lookups scan the rows in order, so the first row whose accepted or
    // engine name matches decides the result.
    static const std::vector<UniformAlias> aliases = [] {
        std::vector<UniformAlias> table;
        auto matrix = [](int index) { return std::string(GetBuiltinMatrixParamName(index)); };
        auto vector = [](int index) { return std::string(GetBuiltinVectorParamName(index)); };
        table.push_back({"gl_ProjectionMatrix", matrix(kShaderMatParamProjection), kUniformMatrix4});
        table.push_back({"_glesNormalMatrix", "_glesNormalMatrix", kUniformMatrix3});
        table.push_back({"gl_ModelViewProjectionMatrix", matrix(kShaderMatParamMVP), kUniformMatrix4});
        table.push_back(
            {"gl_ModelViewMatrixTranspose", matrix(kShaderMatParamTransposeModelView), kUniformMatrix4});
        table.push_back(
            {"gl_ModelViewMatrixInverseTranspose", matrix(kShaderMatParamInvTransModelView), kUniformMatrix4});
        table.push_back({"gl_ModelViewMatrix", matrix(kShaderMatParamModelView), kUniformMatrix4});
        // gl_TextureMatrix0 to gl_TextureMatrix7 map to the engine's texture matrices 0 to 7.
        for (int unit = 0; unit < 8; ++unit)
            table.push_back(
                {"gl_TextureMatrix" + std::to_string(unit), matrix(kShaderMatParamTexture0 + unit), kUniformMatrix4});
        table.push_back({"_glesAlphaTestReference", "_glesAlphaTestReference", kUniformFloat});
        const struct {
            const char* member;
            int firstVector;
        } kLightMembers[] = {
            {"diffuse", kShaderVecLightColor0},
            {"position", kShaderVecLightPosition0},
            {"spotDirection", kShaderVecLightSpotDirection0},
            {"atten", kShaderVecLightAtten0},
        };
        // Adds 16 rows. For example, _glesLightSource[2].position registers as vector
        // kShaderVecLightPosition0 + 2.
        for (const auto& member : kLightMembers) {
            for (int light = 0; light < 4; ++light)
                table.push_back({"_glesLightSource[" + std::to_string(light) + "]." + member.member,
                    vector(member.firstVector + light), kUniformVector});
        }
        table.push_back({"_glesLightModel.ambient", vector(kShaderVecLightModelAmbient), kUniformVector});
        // Every vector index from emission through specular registers under its own engine name.
        for (int index = kShaderVecFrontMaterialEmission; index <= kShaderVecFrontMaterialSpecular; ++index)
            table.push_back({vector(index), vector(index), kUniformVector});
        table.push_back({vector(kShaderVecFrontMaterialShininess), vector(kShaderVecFrontMaterialShininess),
            kUniformFloat});
        table.push_back({"_glesFogColor", "_glesFogColor", kUniformVector});
        table.push_back({"_glesFogParams", "_glesFogParams", kUniformVector});
        table.push_back({"_glesFFColor", "_glesFFColor", kUniformVector});
        for (int unit = 0; unit < 8; ++unit)
            table.push_back({vector(kShaderVecTextureEnvColor0 + unit), vector(kShaderVecTextureEnvColor0 + unit),
                kUniformVector});
        return table;
    }();
    return aliases;
}

int32_t GetLocationGL(uint32_t program, const char* name)
{
    // Returns -1 when the name is not an active uniform, as GL defines.
    return glGetUniformLocation(program, name);
}

void SetSamplerGL(int32_t location, int32_t unit)
{
    glUniform1i(location, unit);
}

// AddActiveUniformGLES20 reaches GL only through this table of a location lookup and a sampler
// setter.
const UniformScanFunctions kGLScanFunctions = {&GetLocationGL, &SetSamplerGL};

// Registers one element (or a whole non-array uniform) by GL type.
void AddUniformElement(GpuProgramParams& params, const char* name, int location, uint32_t type, bool withTextures,
    int& textureCount, const UniformScanFunctions& gl)
{
    switch (type) {
    case GL_FLOAT:
        params.AddVectorParam(location, 1, name);
        break;
    case GL_FLOAT_VEC2:
        params.AddVectorParam(location, 2, name);
        break;
    case GL_FLOAT_VEC3:
        params.AddVectorParam(location, 3, name);
        break;
    case GL_FLOAT_VEC4:
        params.AddVectorParam(location, 4, name);
        break;
    case GL_FLOAT_MAT3:
        params.AddMatrixParam(location, name, 3, 3);
        break;
    case GL_FLOAT_MAT4:
        params.AddMatrixParam(location, name, 4, 4);
        break;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE:
        // Samplers are skipped entirely when textures are off, so textureCount counts only
        // registered textures.
        if (!withTextures)
            break;
        // Each sampler is pointed at the next unit in scan order, the same counting from 0 that
        // BindTextures uses when it binds one unit per texture parameter.
        gl.setSampler(location, textureCount);
        params.AddTextureParam(location, name, type == GL_SAMPLER_2D ? kTexDim2D : kTexDimCUBE);
        ++textureCount;
        break;
    default:
        break;
    }
}

// Registers every active uniform of the linked program, which becomes current.
void ScanProgramUniforms(GLuint program, GpuProgramParams& params, bool withTextures)
{
    // glUniform1i on a sampler acts on the current program, so the program is made current before
    // the scan.
    UseProgramGLES20(program);
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // The buffer is sized by the longest active name, with at least one byte; each name is then
    // cut to the length GL reports.
    std::string name(static_cast<size_t>(std::max(maxLength, 1)), '\0');
    int textureCount = 0;
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
            name.data());
        const ActiveUniformGLES20 uniform {std::string_view(name.data(), static_cast<size_t>(std::max(length, 0))),
            type, size};
        AddActiveUniformGLES20(params, program, uniform, withTextures, textureCount, kGLScanFunctions);
    }
}

// ---- Uploading parameters ----

// Values the program already holds (cache) are not sent again: the slots are
// the vector parameters, then the matrix parameters.
void UploadVectorsAndMatrices(const GpuProgramParams& params, const ShaderText::ShaderPropertySheet* props,
    uint32_t program, UniformValueCacheGLES20& cache)
{
    ShaderRuntime& shaders = GetShaderRuntime();
    const auto& vectors = params.GetVectorParams();
    const auto& matrices = params.GetMatrixParams();
    // Slots are numbered vectors first, then matrices. With 3 vectors and 2 matrices, the first
    // matrix is slot 3.
    cache.Begin(program, vectors.size() + matrices.size());
    size_t slot = 0;
    for (const GpuProgramParams::VectorParam& param : vectors) {
        if (param.components == 1) {
            const float value = shaders.GetFloat(props, param.nameID);
            // A value is sent to GL only when the cache reports it differs from the slot's last
            // value. The slot number advances either way, so later parameters keep their slots.
            if (cache.Changed(slot++, &value, 1))
                glUniform1fv(param.location, 1, &value);
            continue;
        }
        const Vector4f value = shaders.GetVector(props, param.nameID);
        const float values[4] = {value.x, value.y, value.z, value.w};
        // Compares between two and four floats; any component count other than 2 or 3 uploads a
        // vec4.
        if (!cache.Changed(slot++, values, std::clamp(param.components, 2, 4)))
            continue;
        if (param.components == 2)
            glUniform2fv(param.location, 1, values);
        else if (param.components == 3)
            glUniform3fv(param.location, 1, values);
        else
            glUniform4fv(param.location, 1, values);
    }
    for (const GpuProgramParams::MatrixParam& param : matrices) {
        const Matrix4x4f& matrix = shaders.GetMatrix(props, param.nameID);
        if (param.rows == 3) {
            // A 3-row matrix sends floats 0-2, 4-6 and 8-10 of the 16 stored ones: the first three
            // floats of each of the first three groups of four.
            const float upperLeft[9] = {matrix[0], matrix[1], matrix[2], matrix[4], matrix[5], matrix[6], matrix[8],
                matrix[9], matrix[10]};
            if (cache.Changed(slot++, upperLeft, 9))
                glUniformMatrix3fv(param.location, 1, GL_FALSE, upperLeft);
        } else if (cache.Changed(slot++, matrix.GetPtr(), 16)) {
            glUniformMatrix4fv(param.location, 1, GL_FALSE, matrix.GetPtr());
        }
    }
}

void BindTextures(const GpuProgramParams& params, const ShaderText::ShaderPropertySheet* props)
{
    int unit = 0;
    // Units are assigned from 0, one per texture parameter, in parameter order.
    for (const GpuProgramParams::TextureParam& param : params.GetTextureParams()) {
        TextureUnitBinding binding;
        GetShaderRuntime().PrepareTexturePropertyBinding(props, param.nameID, param.dimension, binding);
        ApplyTextureUnitBinding(unit, binding);
        ++unit;
    }
}

} // namespace

// ---- Program text ----

std::string ExtractGlslSection(std::string& text, std::string_view stage)
{
    // Cuts the first #ifdef block of the stage out of text and returns its body. Any line starting
    // with #if (so also #ifdef and #ifndef) raises the depth, and #endif lowers it; leading spaces
    // and tabs are skipped, and #else gets no special handling.
    const std::string opening = "#ifdef " + std::string(stage);
    const size_t begin = text.find(opening);
    if (begin == std::string::npos)
        return std::string();
    const size_t start = begin + opening.size();
    int depth = 1;
    size_t line = text.find('\n', start);
    while (line != std::string::npos) {
        const size_t lineStart = line + 1;
        const size_t directive = text.find_first_not_of(" \t", lineStart);
        if (directive != std::string::npos && text.compare(directive, 3, "#if") == 0) {
            ++depth;
        } else if (directive != std::string::npos && text.compare(directive, 6, "#endif") == 0 && --depth == 0) {
            // Example: for "#ifdef VERTEX\nA\n#endif\nB" the section is "\nA\n" and text becomes
            // "\nB". The erase runs from the #ifdef through the six characters of #endif.
            std::string section = text.substr(start, lineStart - start);
            text.erase(begin, directive + 6 - begin);
            return section;
        }
        line = text.find('\n', lineStart);
    }
    // Without a matching #endif, the section runs to the end of the text, and everything from the
    // #ifdef on is removed. When the stage is absent, an empty string is returned and text is left
    // unchanged.
    std::string section = text.substr(start);
    text.erase(begin);
    return section;
}

std::string_view GetGlslUniformEngineName(std::string_view name)
{
    // An unknown name comes back unchanged, as a view of the caller's text, so that result lives
    // only as long as name does.
    for (const UniformAlias& alias : UniformAliases()) {
        if (alias.accepted == name || alias.engine == name)
            return alias.engine;
    }
    return name;
}

const UniformScanFunctions& GetGLUniformScanFunctions()
{
    return kGLScanFunctions;
}

void AddActiveUniformGLES20(GpuProgramParams& params, uint32_t program, const ActiveUniformGLES20& uniform,
    bool withTextures, int& textureCount, const UniformScanFunctions& gl)
{
    // The fog uniforms are set directly by ApplyGlslProgramGLES20 from the device's fog state, so
    // they are never registered as parameters.
    if (uniform.name == kFogParamsName || uniform.name == kFogColorName)
        return;
    std::string glName(uniform.name);
    int size = uniform.size;
    // Example: "lights[0]" of size 3 registers "lights", "lights[1]" and "lights[2]". A size of
    // 150 reports an error and registers only 99 elements.
    if (size >= 2) {
        if (size > kMaxUniformArraySize) {
            VELTO_ERROR("GLSL: array sizes larger than %d not supported", kMaxUniformArraySize);
            size = kMaxUniformArraySize;
        }
        if (glName.size() >= 3 && glName.compare(glName.size() - 3, 3, "[0]") == 0)
            glName.resize(glName.size() - 3);
    }
    const std::string engineName(GetGlslUniformEngineName(glName));
    // Built-in gl_ names that the alias table does not rename are not registered.
    if (engineName.compare(0, 3, "gl_") == 0)
        return;
    // The engine name is what gets registered, while the location is looked up with the GL name.
    AddUniformElement(params, engineName.c_str(), gl.getLocation(program, glName.c_str()), uniform.type,
        withTextures, textureCount, gl);
    std::string elementName;
    std::string elementGLName;
    for (int element = 1; element < size; ++element) {
        const std::string suffix = "[" + std::to_string(element) + "]";
        elementName.assign(engineName).append(suffix);
        elementGLName.assign(glName).append(suffix);
        AddUniformElement(params, elementName.c_str(), gl.getLocation(program, elementGLName.c_str()), uniform.type,
            withTextures, textureCount, gl);
    }
}

// ---- Compiling ----

bool CompileShaderGLES20(uint32_t shader, const std::string& text)
{
    const char* source = text.c_str();
    // A null length array makes GL read the text up to its terminating zero.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return true;
    // Prints the failed shader's log as kind 0 and leaves deleting the shader to the caller.
    PrintGlslInfoLog(shader, 0);
    return false;
}

bool PrintGlslInfoLog(uint32_t object, int kind)
{
    // Kinds 0 and 1 read a shader's log and kind 2 a program's; any other value prints an error
    // and returns false.
    if (kind < 0 || kind > 2) {
        ConsolePrintf("Unknown error type\n");
        return false;
    }
    const bool program = kind == 2;
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // A length of 0 or 1 means there is no text beyond the terminator, so nothing is printed and
    // false is returned.
    if (length <= 1)
        return false;
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(object, length, &written, log.data());
    else
        glGetShaderInfoLog(object, length, &written, log.data());
    log.resize(static_cast<size_t>(std::max(written, 0)));
    ConsolePrintf("-------- GLSL info log: %s\n\n", log.c_str());
    return true;
}

void UseProgramGLES20(uint32_t program)
{
    // Stats are counted only once the graphics device exists. A request for the program already
    // current is counted as redundant and not sent to GL.
    GfxDeviceStats* stats = IsGfxDeviceCreated() ? &GetGfxDevice().GetFrameStats() : nullptr;
    if (program == g_CurrentProgram) {
        if (stats != nullptr)
            ++stats->redundantChanges[kStatProgramBinds];
        return;
    }
    glUseProgram(program);
    g_CurrentProgram = program;
    if (stats != nullptr)
        ++stats->stateChanges[kStatProgramBinds];
}

void InvalidateCurrentProgramGLES20()
{
    g_CurrentProgram = kUnknownProgram;
    InvalidateUniformValueCachesGLES20();
}

// ---- User programs ----

GlslGpuProgramGLES20::GlslGpuProgramGLES20(std::string_view source)
    : GpuProgramGL(kGpuProgramGLES20, source)
{
    // Without text or without GLSL support, nothing is built and nothing is marked here.
    if (m_Source.empty() || !GetGraphicsCaps().hasGLSL)
        return;
    // common keeps the text outside both stage blocks and is prepended to each stage, so
    // declarations outside the blocks reach both stages.
    std::string common = m_Source;
    std::string vertexSection = ExtractGlslSection(common, "VERTEX");
    std::string fragmentSection = ExtractGlslSection(common, "FRAGMENT");
    Link(common + vertexSection, common + fragmentSection);
}

void GlslGpuProgramGLES20::Link(std::string vertexText, std::string fragmentText)
{
    // The name is stored before building, so DeleteVariant(0) removes it even when linking fails.
    const GLuint program = glCreateProgram();
    m_GLPrograms[0] = program;
    const std::string vertexShaderText = VertexShaderText(vertexText);
    bool linked = false;
    // Attribute bindings take effect at link time, so they are set first. A stored binary is only
    // found for the same binding rule and texts.
    if (BindVertexAttributes(program, vertexShaderText, m_ChannelAssigns))
        linked = LoadOrCompileAndLink(program, "by-text", vertexShaderText, FragmentShaderText(fragmentText),
                                      m_VertexShaders[0], m_FragmentShaders[0]);
    if (linked) {
        // Only texts that linked are kept. BuildFogVariant patches copies of these texts.
        m_VertexText = std::move(vertexText);
        m_FragmentText = std::move(fragmentText);
        ScanProgramUniforms(program, m_Params[0], true);
    } else {
        m_Failed[0] = true;
    }
    const int textures = static_cast<int>(m_Params[0].GetTextureParams().size());
    // A program with more samplers than the platform's texture image units is marked not supported
    // even though it linked.
    if (!linked || textures > GetGraphicsCaps().maxTexImageUnits)
        SetNotSupported(true);
}

GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
    // Index 0 is the base program; every variant's shaders and program are released.
    for (int fogMode = 0; fogMode < kFogVariants; ++fogMode)
        DeleteVariant(fogMode);
}

void GlslGpuProgramGLES20::DeleteVariant(int fogMode)
{
    if (m_VertexShaders[fogMode] != 0)
        glDeleteShader(m_VertexShaders[fogMode]);
    if (m_FragmentShaders[fogMode] != 0)
        glDeleteShader(m_FragmentShaders[fogMode]);
    // DeleteProgram also clears the current-program record when this program was current.
    DeleteProgram(m_GLPrograms[fogMode]);
    m_VertexShaders[fogMode] = 0;
    m_FragmentShaders[fogMode] = 0;
    m_GLPrograms[fogMode] = 0;
    // Zeroing the names keeps a second DeleteVariant, such as the destructor's after a failed
    // build, from deleting them again.
    m_UniformValues[fogMode].Forget();
}

bool GlslGpuProgramGLES20::BuildFogVariant(int fogMode)
{
    // Works on copies because PatchGlslFog may leave the texts partly changed on failure. The
    // failure is recorded, so ApplyGlslProgramGLES20 never tries this mode again.
    std::string vertexText = m_VertexText;
    std::string fragmentText = m_FragmentText;
    if (!PatchGlslFog(vertexText, fragmentText, fogMode)) {
        m_Failed[fogMode] = true;
        return false;
    }
    const GLuint program = glCreateProgram();
    m_GLPrograms[fogMode] = program;
    const std::string vertexShaderText = VertexShaderText(vertexText);
    bool linked = false;
    if (BindVertexAttributes(program, vertexShaderText, m_ChannelAssigns)) {
        // The variant reads its attributes where the base program does.
        const GLuint base = m_GLPrograms[0];
        GLint count = 0;
        GLint maxLength = 0;
        // Reads the base program's active attributes by index; a name without a location (-1) is
        // not copied.
        glGetProgramiv(base, GL_ACTIVE_ATTRIBUTES, &count);
        glGetProgramiv(base, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
        std::string name(static_cast<size_t>(std::max(maxLength, 1)), '\0');
        for (GLint i = 0; i < count; ++i) {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(base, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                name.data());
            const std::string attribute(name.data(), static_cast<size_t>(std::max(length, 0)));
            const GLint location = glGetAttribLocation(base, attribute.c_str());
            if (location >= 0)
                glBindAttribLocation(program, static_cast<GLuint>(location), attribute.c_str());
        }
        // A binding rule different from the base's keeps these binaries apart from programs bound
        // by text alone.
        linked = LoadOrCompileAndLink(program, "by-text-as-base", vertexShaderText, FragmentShaderText(fragmentText),
                                      m_VertexShaders[fogMode], m_FragmentShaders[fogMode]);
    }
    if (!linked) {
        // Removes the half-built program and any compiled shaders before marking the mode as
        // failed.
        DeleteVariant(fogMode);
        m_Failed[fogMode] = true;
        return false;
    }
    ScanProgramUniforms(program, m_Params[fogMode], true);
    // Looked up here because AddActiveUniformGLES20 never registers the fog uniforms. A location
    // is -1 when the link dropped that uniform, and GL ignores glUniform calls on -1.
    m_FogParamsLocations[fogMode] = glGetUniformLocation(program, kFogParamsName);
    m_FogColorLocations[fogMode] = glGetUniformLocation(program, kFogColorName);
    return true;
}

int ApplyGlslProgramGLES20(GlslGpuProgramGLES20& program, const ShaderText::ShaderPropertySheet* props)
{
    const GfxFogParams& fog = GetGfxDevice().GetFogParams();
    int variant = 0;
    // The fog mode is the variant index. Fog is used only for a mode from kFogLinear to kFogExp2
    // that has not failed, and only when the base program has text and linked.
    if (fog.mode >= kFogLinear && fog.mode <= kFogExp2 && !program.m_Failed[fog.mode] && !program.m_Source.empty()
        && !program.m_Failed[0])
        variant = fog.mode;
    // A variant is built on its first use. When the build fails, the base program is drawn without
    // fog.
    if (variant != 0 && program.m_GLPrograms[variant] == 0 && !program.BuildFogVariant(variant))
        variant = 0;

    UseProgramGLES20(program.m_GLPrograms[variant]);
    const GpuProgramParams& params = program.m_Params[variant];
    // Each variant has its own parameters and value cache, because uniform locations differ
    // between programs.
    UploadVectorsAndMatrices(params, props, program.m_GLPrograms[variant], program.m_UniformValues[variant]);
    BindTextures(params, props);
    if (variant != 0) {
        // Fog values bypass the value cache and are sent on every apply.
        const float color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
        glUniform4fv(program.m_FogColorLocations[variant], 1, color);
        // The linear factor is clamp(z * -1/range + end/range) = (end - z) / (end - start); with
        // start 10, end 20 and z 15 it is 0.5. A range within 0.0001 of zero sets z and w to 0, so
        // the factor is 0, which means full fog colour.
        const float range = fog.end - fog.start;
        const bool linear = fog.mode == kFogLinear && std::fabs(range) > 0.0001f;
        // x is read by the exponential-squared text and y by the exponential text, each with the
        // density scaled as the fog patch describes.
        const float fogParams[4] = {fog.density * 1.2011224f, fog.density * 1.442695f,
            linear ? -1.0f / range : 0.0f, linear ? fog.end / range : 0.0f};
        glUniform4fv(program.m_FogParamsLocations[variant], 1, fogParams);
    }
    // Returns the index of the bound variant; 0 means no fog.
    return variant;
}

GpuProgram* CreateGlslGpuProgramGLES20(std::string_view source)
{
    return new GlslGpuProgramGLES20(source);
}

// ---- Fixed-function programs ----

FixedFunctionProgramGLES20::FixedFunctionProgramGLES20(uint32_t linkedProgram)
    : m_Program(linkedProgram)
{
    // A program of 0, from missing GLSL or a failed link, makes an empty object.
    // GetFixedFunctionProgramGLES20 still caches it, so the key is not linked again.
    if (m_Program == 0)
        return;
    UseProgramGLES20(m_Program);
    // Each existing sampler uniform u_samplerN is fixed to unit N once, which is why the scan
    // below registers no textures.
    for (int unit = 0; unit < kMaxFixedFunctionUnitsGLES20; ++unit) {
        const std::string sampler = "u_sampler" + std::to_string(unit);
        const GLint location = glGetUniformLocation(m_Program, sampler.c_str());
        if (location >= 0)
            glUniform1i(location, unit);
    }
    ScanProgramUniforms(m_Program, m_Params, false);
}

FixedFunctionProgramGLES20::~FixedFunctionProgramGLES20()
{
    DeleteProgram(m_Program);
}

void ApplyFixedFunctionProgram(const FixedFunctionProgramGLES20& program, const ShaderText::ShaderPropertySheet* props)
{
    UseProgramGLES20(program.GetGLProgram());
    // Binds no textures; only vectors and matrices are uploaded.
    UploadVectorsAndMatrices(program.GetParams(), props, program.GetGLProgram(), program.UniformValues());
}

namespace {

// Process-wide caches of generated shaders (GL names, 0 never) and programs.
struct FixedFunctionCaches {
    // Each map orders keys with its own comparator, so states that a comparator finds equivalent
    // share one shader or program.
    std::map<FixedFunctionStateGLES20, GLuint, FixedFunctionVertexKeyLess> vertexShaders;
    std::map<FixedFunctionStateGLES20, GLuint, FixedFunctionFragmentKeyLess> fragmentShaders;
    std::map<FixedFunctionStateGLES20, std::unique_ptr<FixedFunctionProgramGLES20>, FixedFunctionProgramKeyLess>
        programs;
};

FixedFunctionCaches& Caches()
{
    // Created on first use and kept for the whole process; DeleteFixedFunctionPrograms only
    // empties it.
    static FixedFunctionCaches caches;
    return caches;
}

// A generated shader of the key, compiled from its text; a failed compile
// keeps its name so the key is not tried again.
template <typename Map>
GLuint FindOrCompileShader(Map& cache, const FixedFunctionStateGLES20& key, GLenum kind, const std::string& text)
{
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const GLuint shader = glCreateShader(kind);
    // A failed compile's log is printed here, and a program linked from that shader then fails to
    // link.
    CompileShaderGLES20(shader, text);
    cache.emplace(key, shader);
    return shader;
}

// The key's program, linked: loaded from the program binary folder, or linked
// from the generated shaders (compiled once per key and shared between the
// programs that use them) and stored; 0 when it does not link.
GLuint LinkFixedFunctionProgram(FixedFunctionCaches& caches, const FixedFunctionStateGLES20& key)
{
    const GLuint program = glCreateProgram();
    // Binds every engine attribute the platform has, because the generated texts are not searched
    // for names.
    for (const AttributeName& attribute : kAttributes) {
        if (attribute.index >= 0 && AttributeAvailable(attribute.index))
            glBindAttribLocation(program, static_cast<GLuint>(attribute.index), attribute.name);
    }
    const std::string vertexText = GenerateVertexShaderGLES20(key);
    const std::string fragmentText = GenerateFragmentShaderGLES20(key);
    const std::string binaryKey = ProgramBinaryKeyGLES20("every-attribute", vertexText, fragmentText);
    // When the binary loads, no shader of the key is compiled or cached.
    if (LoadProgramBinaryGLES20(program, binaryKey))
        return program;
    const GLuint vertexShader = FindOrCompileShader(caches.vertexShaders, key, GL_VERTEX_SHADER, vertexText);
    const GLuint fragmentShader = FindOrCompileShader(caches.fragmentShaders, key, GL_FRAGMENT_SHADER, fragmentText);
    // On a failed link the program is deleted, but its shaders stay in the caches.
    if (!LinkProgram(program, vertexShader, fragmentShader)) {
        PrintGlslInfoLog(program, 2);
        glDeleteProgram(program);
        return 0;
    }
    StoreProgramBinaryGLES20(program, binaryKey);
    return program;
}

} // namespace

FixedFunctionProgramGLES20* GetFixedFunctionProgramGLES20(const FixedFunctionStateGLES20& key)
{
    FixedFunctionCaches& caches = Caches();
    const auto found = caches.programs.find(key);
    if (found != caches.programs.end())
        return found->second.get();
    // Without GLSL no program is linked, and the empty object is cached all the same.
    const GLuint program = GetGraphicsCaps().hasGLSL ? LinkFixedFunctionProgram(caches, key) : 0;
    auto made = std::make_unique<FixedFunctionProgramGLES20>(program);
    FixedFunctionProgramGLES20* result = made.get();
    // The returned pointer stays valid until DeleteFixedFunctionPrograms, since map insertion does
    // not move existing nodes.
    caches.programs.emplace(key, std::move(made));
    return result;
}

void DeleteFixedFunctionPrograms()
{
    FixedFunctionCaches& caches = Caches();
    // Programs are cleared first, their destructors deleting the GL programs, and then the shared
    // shaders are deleted.
    caches.programs.clear();
    for (const auto& [key, shader] : caches.vertexShaders)
        glDeleteShader(shader);
    for (const auto& [key, shader] : caches.fragmentShaders)
        glDeleteShader(shader);
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
}

FixedFunctionCacheCounts GetFixedFunctionCacheCounts()
{
    // These counts include entries for shaders that failed to compile and for programs of 0.
    const FixedFunctionCaches& caches = Caches();
    return {static_cast<int>(caches.vertexShaders.size()), static_cast<int>(caches.fragmentShaders.size()),
        static_cast<int>(caches.programs.size())};
}

} // namespace Velto
