#pragma once
#include "External/shadertext/Library/channels.h"
#include "External/shadertext/Library/pass.h"
#include "External/shadertext/Library/properties.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The parse tree of one ShaderText text and the parser that builds it.
namespace Velto::ShaderText {

class ShaderErrors;

enum ParserPropertyType : int32_t {
    kPropertyColor = 0,
    kPropertyVector = 1,
    kPropertyFloat = 2,
    kPropertyRange = 3,
    kPropertyTexture = 4,
};

// Options of a texture property.
struct ParserTexEnv {
    std::string matrixName;   // empty: none
    std::string defaultTextureName;
    int32_t dimension = 5;   // any
    int32_t texGen = 0;   // none
};

struct ParserProperty {
    std::string name;
    std::string description;
    int32_t type = kPropertyColor;
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ParserTexEnv texEnv;
};

// The render state statements in force at one point of the text. Values
// naming a property hold its FastPropertyName.
struct ParserState {
    ParserState();

    std::string m_Name;
    int32_t m_ZTest = 4;
    int32_t m_AlphaTest = 0;
    FloatValue m_AlphaRef;
    FloatValue m_Shininess;
    int32_t m_Cull = 2;
    bool m_ZWrite = true;
    bool m_Lighting = false;
    bool m_AlphaToMask = false;
    int32_t m_SrcBlend = 1;
    int32_t m_DstBlend = 0;
    int32_t m_SrcBlendAlpha = 1;
    int32_t m_DstBlendAlpha = 0;
    int32_t m_ColorMask = 15;
    VectorValue m_Color;
    VectorValue m_Diffuse;
    VectorValue m_Ambient;
    VectorValue m_Specular;
    VectorValue m_Emission;
    bool m_SeparateSpecular = false;
    FloatValue m_FogStart;
    FloatValue m_FogEnd;
    FloatValue m_FogDensity;
    VectorValue m_FogColor;
    int32_t m_FogMode = -1;
    float m_OffsetFactor = 0.0f;
    float m_OffsetUnits = 0.0f;
    int32_t m_ColorMaterial = 0;
    ChannelAssignments m_Channels;
    std::map<int, int> m_Tags;
    int32_t m_LOD = 0;
};

struct ParserSubProgram {
    std::string programText;
    uint32_t keywordMask = 0;
};

struct ParserProgram {
    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
};

struct ParserBasePass {
    explicit ParserBasePass(int32_t passType)
        : type(passType)
    {
    }
    virtual ~ParserBasePass() = default;
    int32_t type;   // 0 pass, 1 use-pass, 2 grab pass
};

struct ParserPass final : ParserBasePass {
    ParserPass()
        : ParserBasePass(0)
    {
    }
    ParserState state;
    std::vector<TextureStage> textureStages;
    std::array<std::unique_ptr<ParserProgram>, 3> programs;   // slot 1 vertex, 2 fragment
};

struct ParserUsePass final : ParserBasePass {
    ParserUsePass()
        : ParserBasePass(1)
    {
    }
    std::string name;
};

struct ParserGrabPass final : ParserBasePass {
    ParserGrabPass()
        : ParserBasePass(2)
    {
    }
    std::string name;
    std::string textureName;
    std::map<int, int> tags;
};

struct ParserSubShader {
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    std::map<int, int> tags;
    int32_t lod = 0;
};

struct ParsedShader {
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};

// The name the last parse read after "Shader" (process-wide; cleared when a
// parse starts). Nested look-ups save and restore it.
extern std::string CurrentShaderName;

// Parses the scanner's current text into the parse target: 0 accepted,
// 1 after a syntax error, 2 after "memory exhausted". The parse target, the
// message list and the renderer kind are set by ParseText.
int ParseTokens();
void SetParseTarget(ParsedShader* target);
void SetParseRendererKind(int rendererKind);

// Whether a named sub-program is skipped on a renderer kind.
bool IsSubProgramSkipped(const std::string& name, int rendererKind);

// The stage a bare "SetTexture [x]" gets: Combine Texture, Texture.
TextureStage MakeDefaultTextureStage();

} // namespace Velto::ShaderText
