/*
 * Parses the ShaderText token stream into the ParsedShader set with SetParseTarget, one token of
 * look-ahead at a time. ParseTokens builds a fresh Parser whose Run pulls tokens from the scanner,
 * so a text must already be begun with BeginScan. Properties, subshaders, passes, fallback and
 * dependencies are appended to the target as each is read. Category, SubShader and Pass blocks
 * push a copy of the current ParserState, so settings flow inward and end at the closing brace,
 * while programs gather in per-pass slots. The first failure reports one parse error and every
 * caller unwinds with false, so Run returns 0, 1 or 2.
 */
#include "External/shadertext/Library/parser.h"

#include "External/shadertext/Library/KeywordQueries.h"
#include "External/shadertext/Library/lexer.h"
#include "External/shadertext/Library/shadererrors.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>

namespace Velto::ShaderText {

// Set by Run as soon as the Shader header's string is read, and left in place after the parse
// ends.
std::string CurrentShaderName;

namespace {

// A parse stops with "memory exhausted" when categories nest deeper than this
// (the parser's stack would have grown past its limit).
constexpr int kMaxCategoryDepth = 2000;

// Return codes of Run and ParseTokens; Fail records only the first one of a parse.
enum ParseResult : int { kAccepted = 0, kSyntaxError = 1, kMemoryExhausted = 2 };

// Receives everything the parse produces; ParseTokens refuses to run while it is null.
ParsedShader* g_Target = nullptr;
// Selects which named sub-programs IsSubProgramSkipped drops; changed only through
// SetParseRendererKind.
int g_RendererKind = 8;

// One parse: the look-ahead token, the state stack and the program slots.
class Parser {
public:
    // Parses one whole shader and returns kAccepted or the first failure code recorded.
    int Run();

private:
    // Each returns false after reporting the parse's failure.
    bool Fail(int result = kSyntaxError);
    // Expect consumes the look-ahead when it has the given kind and otherwise fails; Accept does
    // the same without failing, which is how optional tokens are read.
    bool Expect(int kind);
    bool Accept(int kind);
    void Advance();
    // The state of the innermost open block. Run pushes a default state first and each pop follows
    // its own push, so the stack is not empty while parsing.
    ParserState& Top() { return m_States.back(); }

    bool ParseProperties();
    bool ParseProperty();
    bool ParseLiteralVector(float out[4]);
    bool ParseShaderBody(int depth);
    bool ParseCategory(int depth);
    bool ParseSubShader();
    bool ParseFallback();
    bool ParsePassBlock(ParserSubShader& subShader);
    bool ParsePass(ParserSubShader& subShader);
    bool ParseGrabPass(ParserSubShader& subShader);
    bool ParseTagList(std::map<int, int>& tags);
    bool ParseStateList();
    bool IsStateStart() const;
    bool ParseStateStatement();
    bool ParseBindings();
    bool ParseMaterialBlock();
    bool ParseFogBlock();
    bool ParseProgram();
    bool ParseSubProgram(ParserProgram& program);
    bool ParseSubProgramBody(ParserSubProgram* subProgram);
    bool ParseTextureStages(std::vector<TextureStage>& stages);
    bool ParseCombiner(uint32_t& word);
    bool ParseCombinerSource(int& source);
    bool ParseFloatValue(FloatValue& out);
    bool ParseColorValue(VectorValue& out);
    bool ParseOnOff(bool& out);

    // The kind and value of the token NextToken gave last; every Parse method reads these to pick
    // its rule before consuming anything.
    int m_Token = kTokenEnd;
    TokenValue m_Value;
    int m_Result = kAccepted;
    // Scopes of render state; each nested block pushes a copy of the top one.
    std::vector<ParserState> m_States;
    // Program slots of the pass being parsed: ParseProgram puts "vp" in slot 1 and "fp" in slot 2,
    // and nothing writes slot 0.
    std::array<std::unique_ptr<ParserProgram>, 3> m_Programs;
};

// The value is copied out because the scanner's value describes only its latest token and the next
// NextToken replaces it.
void Parser::Advance()
{
    m_Token = NextToken();
    m_Value = CurrentTokenValue();
}

// Only the first failure sets m_Result and reports, so the Fail calls made while callers unwind
// add nothing: a missing '}' deep inside a pass yields a single "syntax error" message.
bool Parser::Fail(int result)
{
    if (m_Result == kAccepted) {
        m_Result = result;
        ReportParseError(result == kMemoryExhausted ? "memory exhausted" : "syntax error");
    }
    return false;
}

bool Parser::Accept(int kind)
{
    if (m_Token != kind)
        return false;
    Advance();
    return true;
}

// True when the token matched and was consumed; otherwise Fail reports and its false is returned.
bool Parser::Expect(int kind)
{
    return Accept(kind) || Fail();
}

// Accepts exactly Shader "name" { [Properties] body } followed by the end of the text; a token
// after the closing brace is a syntax error.
int Parser::Run()
{
    // The outermost scope with default state, which every nested block copies.
    m_States.push_back(ParserState());
    Advance();
    // The name is checked but left unconsumed so its text can still be read below.
    bool ok = Expect(kTokenShader) && m_Token == kTokenString;
    if (ok) {
        g_Target->name = m_Value.text;
        CurrentShaderName = m_Value.text;
        Advance();
        // The chain follows the grammar order, and the first false stops it with m_Result already
        // set.
        ok = Expect('{') && ParseProperties() && ParseShaderBody(0) && Expect('}') && (m_Token == kTokenEnd || Fail());
    } else {
        Fail();
    }
    return ok ? kAccepted : m_Result;
}

// ---- Properties ----

bool Parser::ParseProperties()
{
    // The Properties block is optional and nothing is consumed without its keyword. Each entry
    // starts with an identifier, so the first other token ends the list and must be '}'.
    if (!Accept(kTokenProperties))
        return true;
    if (!Expect('{'))
        return false;
    while (m_Token == kTokenID) {
        if (!ParseProperty())
            return false;
    }
    return Expect('}');
}

// Reads three or four comma-separated numbers in parentheses; with three, w is 1, so (0.5, 0.5,
// 0.5) gives {0.5, 0.5, 0.5, 1}. Two numbers fail on the missing ','.
bool Parser::ParseLiteralVector(float out[4])
{
    if (!Expect('('))
        return false;
    for (int i = 0; i < 4; ++i) {
        if (i == 3 && m_Token == ')') {
            out[3] = 1.0f;
            break;
        }
        if (i > 0 && !Expect(','))
            return false;
        if (m_Token != kTokenNumber)
            return Fail();
        out[i] = m_Value.number;
        Advance();
    }
    return Expect(')');
}

// Parses name ( "description" , type ) = default and appends it to the target. The type token is
// kept in kind and looked at again after '=' to decide how the default is read.
bool Parser::ParseProperty()
{
    ParserProperty property;
    property.name = m_Value.text;
    Advance();
    if (!Expect('(') || m_Token != kTokenString)
        return Fail();
    property.description = m_Value.text;
    Advance();
    if (!Expect(','))
        return false;
    const int kind = m_Token;
    // For a texture type the token's integer holds its dimension; it is read now because Advance
    // replaces m_Value.
    const int dimension = m_Value.integer;
    float rangeMin = 0.0f;
    switch (kind) {
    case kTokenColor:
    case kTokenFloat:
    case kTokenVector:
        Advance();
        break;
    // Range(min, max) requires both limits to be numbers, and its default after '=' is a single
    // number.
    case kTokenRange:
        Advance();
        if (!Expect('(') || m_Token != kTokenNumber)
            return Fail();
        rangeMin = m_Value.number;
        Advance();
        if (!Expect(',') || m_Token != kTokenNumber)
            return Fail();
        Advance();
        if (!Expect(')'))
            return false;
        break;
    case kTokenTexDim:
        Advance();
        break;
    default:
        return Fail();
    }
    (void)rangeMin;   // the limits are read and not kept
    if (!Expect(')') || !Expect('='))
        return false;
    switch (kind) {
    case kTokenColor:
        property.type = kPropertyColor;
        if (!ParseLiteralVector(property.value))
            return false;
        break;
    case kTokenVector:
        property.type = kPropertyVector;
        if (!ParseLiteralVector(property.value))
            return false;
        break;
    case kTokenFloat:
        // A Float type takes either one number or a parenthesised vector, and the vector form
        // makes the property a vector one.
        if (m_Token == '(') {
            property.type = kPropertyVector;
            if (!ParseLiteralVector(property.value))
                return false;
        } else if (m_Token == kTokenNumber) {
            property.type = kPropertyFloat;
            property.value[0] = m_Value.number;
            Advance();
        } else {
            return Fail();
        }
        break;
    case kTokenRange:
        if (m_Token != kTokenNumber)
            return Fail();
        property.type = kPropertyRange;
        property.value[0] = m_Value.number;
        Advance();
        break;
    default: {   // a texture
        // A texture default is a string name followed by an optional block of dimension, TexGen
        // mode, Matrix [prop] and LightmapMode entries in any order, ending at the first token
        // that fits none.
        if (m_Token != kTokenString)
            return Fail();
        property.type = kPropertyTexture;
        const std::string defaultName = m_Value.text;
        Advance();
        if (Accept('{')) {
            for (;;) {
                if (m_Token == kTokenTexDim) {
                    property.texEnv.dimension = m_Value.integer;
                    Advance();
                } else if (m_Token == kTokenTexGen) {
                    Advance();
                    if (m_Token != kTokenTexGenMode)
                        return Fail();
                    property.texEnv.texGen = m_Value.integer;
                    Advance();
                } else if (m_Token == kTokenMatrix) {
                    Advance();
                    if (m_Token != kTokenPropRef)
                        return Fail();
                    property.texEnv.matrixName = m_Value.text;
                    Advance();
                } else if (m_Token == kTokenLightmapMode) {
                    Advance();
                } else {
                    break;
                }
            }
            if (!Expect('}'))
                return false;
        }
        // The dimension stored here is the one read from the type token before '='.
        property.texEnv.defaultTextureName = defaultName;
        property.texEnv.dimension = dimension;
        break;
    }
    }
    // Only a fully parsed property reaches the target; on any failure the local one is discarded.
    g_Target->properties.push_back(std::move(property));
    return true;
}

// ---- Shader body ----

bool Parser::ParseShaderBody(int depth)
{
    // Takes Category, SubShader, Fallback and Dependency entries in any mix and order. The first
    // other token ends the body unconsumed, leaving the caller to expect '}'; each Category gets
    // depth + 1 so nesting is counted.
    for (;;) {
        bool ok = true;
        if (m_Token == kTokenCategory)
            ok = ParseCategory(depth + 1);
        else if (m_Token == kTokenSubShader)
            ok = ParseSubShader();
        else if (m_Token == kTokenFallback || m_Token == kTokenDependency)
            ok = ParseFallback();
        else
            return true;
        if (!ok)
            return false;
    }
}

// Category { states body }: states set here apply to every SubShader and Pass nested inside and
// end when the copy is popped. Depth is 1 for the outermost category, so the 2001st nested level
// fails as memory exhausted before reading anything.
bool Parser::ParseCategory(int depth)
{
    if (depth > kMaxCategoryDepth)
        return Fail(kMemoryExhausted);
    Advance();
    if (!Expect('{'))
        return false;
    m_States.push_back(Top());
    if (!ParseStateList() || !ParseShaderBody(depth) || !Expect('}'))
        return false;
    m_States.pop_back();
    return true;
}

// Handles Dependency "name" = "shader", Fallback with the false token, and Fallback "name" with an
// optional ', number' whose value is read and dropped. A later Fallback overwrites fallbackName,
// while dependencies accumulate.
bool Parser::ParseFallback()
{
    if (Accept(kTokenDependency)) {
        if (m_Token != kTokenString)
            return Fail();
        std::string name = m_Value.text;
        Advance();
        if (!Expect('=') || m_Token != kTokenString)
            return Fail();
        g_Target->dependencies.emplace_back(std::move(name), m_Value.text);
        Advance();
        return true;
    }
    // Callers arrive only on Fallback or Dependency, so this skips the Fallback keyword.
    Advance();   // Fallback
    if (Accept(kTokenFalse)) {
        g_Target->fallbackOff = true;
        return true;
    }
    if (m_Token != kTokenString)
        return Fail();
    g_Target->fallbackName = m_Value.text;
    Advance();
    if (Accept(',')) {
        if (m_Token != kTokenNumber)
            return Fail();
        Advance();
    }
    return true;
}

// SubShader { states pass states pass ... }: state statements may precede each pass, and the tags
// and LOD of its own state copy are stored, including values inherited from an enclosing Category.
bool Parser::ParseSubShader()
{
    Advance();
    if (!Expect('{'))
        return false;
    m_States.push_back(Top());
    auto subShader = std::make_unique<ParserSubShader>();
    // At least one pass block is required: a '}' right after the states fails inside
    // ParsePassBlock.
    do {
        if (!ParseStateList() || !ParsePassBlock(*subShader))
            return false;
    } while (m_Token != '}');
    // Consumes the closing brace the loop stopped on.
    Advance();
    subShader->tags = Top().m_Tags;
    subShader->lod = Top().m_LOD;
    m_States.pop_back();
    g_Target->subShaders.push_back(std::move(subShader));
    return true;
}

// UsePass "name" records only the name; any token other than Pass, GrabPass or UsePass is a syntax
// error.
bool Parser::ParsePassBlock(ParserSubShader& subShader)
{
    switch (m_Token) {
    case kTokenPass:
        return ParsePass(subShader);
    case kTokenGrabPass:
        return ParseGrabPass(subShader);
    case kTokenUsePass: {
        Advance();
        if (m_Token != kTokenString)
            return Fail();
        auto usePass = std::make_unique<ParserUsePass>();
        usePass->name = m_Value.text;
        Advance();
        subShader.passes.push_back(std::move(usePass));
        return true;
    }
    default:
        return Fail();
    }
}

// Pass { states texture stages }: every state statement must come before the first SetTexture,
// because ParseTextureStages stops at the first other token and '}' is then required.
bool Parser::ParsePass(ParserSubShader& subShader)
{
    Advance();
    if (!Expect('{'))
        return false;
    m_States.push_back(Top());
    // Clearing the slots means the pass receives only programs parsed inside its own braces.
    for (auto& slot : m_Programs)
        slot.reset();
    auto pass = std::make_unique<ParserPass>();
    if (!ParseStateList() || !ParseTextureStages(pass->textureStages) || !Expect('}'))
        return false;
    // The pass keeps a copy of the state at its closing brace, inherited values included.
    pass->state = Top();
    // Each slot is moved into the pass, so an empty slot gives a null program and the slots are
    // empty afterwards.
    for (size_t i = 0; i < m_Programs.size(); ++i)
        pass->programs[i] = std::move(m_Programs[i]);
    m_States.pop_back();
    subShader.passes.push_back(std::move(pass));
    return true;
}

// GrabPass { ... } takes Tags blocks, Name "x" (uppercased) and a bare string texture name, in any
// order and repeatable; it does not touch the state stack.
bool Parser::ParseGrabPass(ParserSubShader& subShader)
{
    Advance();
    if (!Expect('{'))
        return false;
    auto grab = std::make_unique<ParserGrabPass>();
    for (;;) {
        if (Accept(kTokenTags)) {
            std::map<int, int> tags;
            if (!Expect('{') || !ParseTagList(tags) || !Expect('}'))
                return false;
            // std::map::insert keeps keys already present, so the first Tags block to name a key
            // wins over later ones.
            grab->tags.insert(tags.begin(), tags.end());
        } else if (Accept(kTokenName)) {
            if (m_Token != kTokenString)
                return Fail();
            grab->name = ToUpperString(m_Value.text);
            Advance();
        } else if (m_Token == kTokenString) {
            grab->textureName = m_Value.text;
            Advance();
        } else {
            break;
        }
    }
    if (!Expect('}'))
        return false;
    subShader.passes.push_back(std::move(grab));
    return true;
}

// Reads key = value pairs where both sides are identifiers or both are strings, so a mixed pair
// fails. Both sides become IDs through GetTagID, and a key repeated within one list keeps its last
// value.
bool Parser::ParseTagList(std::map<int, int>& tags)
{
    while (m_Token == kTokenID || m_Token == kTokenString) {
        const int kind = m_Token;
        const std::string key = m_Value.text;
        Advance();
        if (!Expect('=') || m_Token != kind)
            return Fail();
        tags[GetTagID(key)] = GetTagID(m_Value.text);
        Advance();
    }
    return true;
}

// ---- States ----

bool Parser::IsStateStart() const
{
    // ParseStateList loops while this holds, so a kind listed here must also have a case in
    // ParseStateStatement, or it reaches that switch's default and fails.
    switch (m_Token) {
    case kTokenLOD:
    case kTokenName:
    case kTokenTags:
    case kTokenBindChannels:
    case kTokenMaterial:
    case kTokenFog:
    case kTokenColor:
    case kTokenLighting:
    case kTokenAlphaToMask:
    case kTokenZTest:
    case kTokenZWrite:
    case kTokenColorMaterial:
    case kTokenColorMask:
    case kTokenAlphaTest:
    case kTokenCull:
    case kTokenBlend:
    case kTokenSeparateSpecular:
    case kTokenOffset:
    case kTokenProgram:
        return true;
    default:
        return false;
    }
}

bool Parser::ParseStateList()
{
    while (IsStateStart()) {
        if (!ParseStateStatement())
            return false;
    }
    return true;
}

// Accepts only the true and false tokens and consumes the one found.
bool Parser::ParseOnOff(bool& out)
{
    if (m_Token != kTokenTrue && m_Token != kTokenFalse)
        return Fail();
    out = m_Token == kTokenTrue;
    Advance();
    return true;
}

// The keyword is consumed first, then its arguments go into the top state, so the statement
// affects the innermost open block and everything nested after it.
bool Parser::ParseStateStatement()
{
    ParserState& state = Top();
    const int statement = m_Token;
    Advance();
    switch (statement) {
    case kTokenLOD:
        if (m_Token != kTokenNumber)
            return Fail();
        state.m_LOD = NumberToInt32(m_Value.number);
        Advance();
        return true;
    case kTokenName:
        if (m_Token != kTokenString)
            return Fail();
        state.m_Name = ToUpperString(m_Value.text);
        Advance();
        return true;
    case kTokenTags: {
        std::map<int, int> tags;
        if (!Expect('{') || !ParseTagList(tags) || !Expect('}'))
            return false;
        // Tags merge into the inherited ones, and an inherited key is not replaced because map
        // insert keeps existing keys.
        state.m_Tags.insert(tags.begin(), tags.end());
        return true;
    }
    case kTokenBindChannels:
        return ParseBindings();
    case kTokenMaterial:
        return ParseMaterialBlock();
    case kTokenFog:
        return ParseFogBlock();
    case kTokenColor:
        return ParseColorValue(state.m_Color);
    case kTokenLighting:
        return ParseOnOff(state.m_Lighting);
    case kTokenAlphaToMask:
        return ParseOnOff(state.m_AlphaToMask);
    case kTokenZWrite:
        return ParseOnOff(state.m_ZWrite);
    case kTokenSeparateSpecular:
        return ParseOnOff(state.m_SeparateSpecular);
    // ZTest takes a comparison token (1-8) or the false token, which stores 0; ColorMask and Cull
    // below follow the same pattern.
    case kTokenZTest:
        if (m_Token == kTokenCmpFunc)
            state.m_ZTest = m_Value.integer;
        else if (m_Token == kTokenFalse)
            state.m_ZTest = 0;
        else
            return Fail();
        Advance();
        return true;
    case kTokenColorMaterial:
        if (m_Token != kTokenCMatMode)
            return Fail();
        state.m_ColorMaterial = m_Value.integer;
        Advance();
        return true;
    case kTokenColorMask:
        if (m_Token == kTokenMaskBits)
            state.m_ColorMask = m_Value.integer;
        else if (m_Token == kTokenFalse)
            state.m_ColorMask = 0;
        else
            return Fail();
        Advance();
        return true;
    // The false token stores 0; otherwise a comparison is followed by a reference value that may
    // be a number or a property reference.
    case kTokenAlphaTest:
        if (m_Token == kTokenFalse) {
            state.m_AlphaTest = 0;
            Advance();
            return true;
        }
        if (m_Token != kTokenCmpFunc)
            return Fail();
        state.m_AlphaTest = m_Value.integer;
        Advance();
        return ParseFloatValue(state.m_AlphaRef);
    case kTokenCull:
        if (m_Token == kTokenCullMode)
            state.m_Cull = m_Value.integer;
        else if (m_Token == kTokenFalse)
            state.m_Cull = 0;
        else
            return Fail();
        Advance();
        return true;
    // The false token stores source 1 and destination 0 for colour and alpha. Otherwise two
    // factors set colour and alpha alike and an optional ', C D' sets alpha apart: factor codes 5
    // then 10 give {5, 10, 5, 10}.
    case kTokenBlend: {
        if (Accept(kTokenFalse)) {
            state.m_SrcBlend = state.m_SrcBlendAlpha = 1;
            state.m_DstBlend = state.m_DstBlendAlpha = 0;
            return true;
        }
        int factors[4] = {};
        for (int i = 0; i < 4; ++i) {
            if (i == 2) {
                if (!Accept(',')) {
                    factors[2] = factors[0];
                    factors[3] = factors[1];
                    break;
                }
            }
            if (m_Token != kTokenBlendFactor)
                return Fail();
            factors[i] = m_Value.integer;
            Advance();
        }
        state.m_SrcBlend = factors[0];
        state.m_DstBlend = factors[1];
        state.m_SrcBlendAlpha = factors[2];
        state.m_DstBlendAlpha = factors[3];
        return true;
    }
    // Offset factor, units: both must be number tokens and are stored as floats.
    case kTokenOffset:
        if (m_Token != kTokenNumber)
            return Fail();
        state.m_OffsetFactor = m_Value.number;
        Advance();
        if (!Expect(',') || m_Token != kTokenNumber)
            return Fail();
        state.m_OffsetUnits = m_Value.number;
        Advance();
        return true;
    case kTokenProgram:
        return ParseProgram();
    default:
        return Fail();
    }
}

bool Parser::ParseBindings()
{
    if (!Expect('{'))
        return false;
    ChannelAssignments bindings;
    bool any = false;
    while (Accept(kTokenBind)) {
        if (m_Token != kTokenString)
            return Fail();
        const int source = ParseVertexSource(m_Value.text.c_str());
        Advance();
        if (!Expect(',') || m_Token != kTokenChannel)
            return Fail();
        const int target = m_Value.integer;
        Advance();
        any = true;
        // Any source may go to a target at or past kTargetAttr0; vertex, normal and color sources
        // must go to their own targets, and texcoord or tangent sources to a target in the
        // texcoord range below kTargetAttr0.
        const bool valid = target >= kTargetAttr0 || (source == kSourceVertex && target == kTargetVertex)
            || (source == kSourceNormal && target == kTargetNormal) || (source == kSourceColor && target == kTargetColor)
            || ((source == kSourceTexCoord0 || source == kSourceTexCoord1 || source == kSourceTangent)
                && target >= kTargetTexCoord && target < kTargetAttr0);
        if (!valid) {
            char message[64];
            std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
            if (ShaderErrors* errors = GetScanErrors())
                errors->AddMessage(message, 0, false);
            continue;
        }
        bindings.Bind(source, target);
    }
    if (!any)
        return Fail();
    if (!Expect('}'))
        return false;
    Top().m_Channels.Merge(bindings);
    return true;
}

// Ambient, Diffuse, Specular and Emission colours and Shininess may come in any order and repeat,
// the last winning; the first token of any other kind must be the closing brace.
bool Parser::ParseMaterialBlock()
{
    if (!Expect('{'))
        return false;
    ParserState& state = Top();
    for (;;) {
        VectorValue* target = nullptr;
        switch (m_Token) {
        case kTokenAmbient: target = &state.m_Ambient; break;
        case kTokenDiffuse: target = &state.m_Diffuse; break;
        case kTokenSpecular: target = &state.m_Specular; break;
        case kTokenEmission: target = &state.m_Emission; break;
        case kTokenShininess:
            Advance();
            if (!ParseFloatValue(state.m_Shininess))
                return false;
            continue;
        default:
            return Expect('}');
        }
        Advance();
        if (!ParseColorValue(*target))
            return false;
    }
}

// Color, Mode, Density and Range start, end may come in any order; each replaces the property
// references ParserState's constructor put in the fog fields.
bool Parser::ParseFogBlock()
{
    if (!Expect('{'))
        return false;
    ParserState& state = Top();
    for (;;) {
        switch (m_Token) {
        case kTokenColor:
            Advance();
            if (!ParseColorValue(state.m_FogColor))
                return false;
            break;
        case kTokenMode:
            Advance();
            if (m_Token != kTokenFogMode)
                return Fail();
            state.m_FogMode = m_Value.integer;
            Advance();
            break;
        case kTokenDensity:
            Advance();
            if (!ParseFloatValue(state.m_FogDensity))
                return false;
            break;
        case kTokenRange:
            Advance();
            if (!ParseFloatValue(state.m_FogStart) || !Expect(',') || !ParseFloatValue(state.m_FogEnd))
                return false;
            break;
        default:
            return Expect('}');
        }
    }
}

// Takes a literal number or a [property] reference. out is reset to a default FloatValue first, so
// the field not set here cannot keep an earlier value.
bool Parser::ParseFloatValue(FloatValue& out)
{
    if (m_Token == kTokenNumber) {
        out = FloatValue();
        out.val = m_Value.number;
    } else if (m_Token == kTokenPropRef) {
        out = FloatValue();
        out.ptr = FastPropertyName::LookupOrRegister(m_Value.text.c_str());
    } else {
        return Fail();
    }
    Advance();
    return true;
}

// A colour is either one [property] reference for the whole vector or ( x, y, z [, w] ) whose
// parts are each a number or reference, with w a literal 1 when omitted. Parts are built in a
// local, so out is unchanged when parsing fails.
bool Parser::ParseColorValue(VectorValue& out)
{
    if (m_Token == kTokenPropRef) {
        out = VectorValue();
        out.ptr = FastPropertyName::LookupOrRegister(m_Value.text.c_str());
        Advance();
        return true;
    }
    if (!Expect('('))
        return false;
    VectorValue value;
    FloatValue* components[4] = {&value.x, &value.y, &value.z, &value.w};
    for (int i = 0; i < 4; ++i) {
        if (i == 3 && m_Token == ')') {
            value.w.val = 1.0f;
            break;
        }
        if (i > 0 && !Expect(','))
            return false;
        if (!ParseFloatValue(*components[i]))
            return false;
    }
    if (!Expect(')'))
        return false;
    out = value;
    return true;
}

// ---- Programs ----

bool Parser::ParseProgram()
{
    // Program "type" { SubProgram ... }: the line is taken before Advance so messages point at the
    // type string. A type other than "vp" or "fp" is reported as having errors and dropped, yet
    // the parse continues.
    if (m_Token != kTokenString)
        return Fail();
    const std::string type = m_Value.text;
    const int32_t line = CurrentLine();
    Advance();
    if (!Expect('{'))
        return false;
    auto program = std::make_unique<ParserProgram>();
    while (m_Token == kTokenSubProgram) {
        if (!ParseSubProgram(*program))
            return false;
    }
    if (!Expect('}'))
        return false;
    ShaderErrors* const errors = GetScanErrors();
    const int slot = type == "vp" ? 1 : (type == "fp" ? 2 : 0);
    if (slot == 0) {
        if (errors != nullptr)
            errors->AddMessage("Shader program had errors", line, false);
        return true;
    }
    // A second program of the same type in one pass replaces the first after a warning message.
    if (m_Programs[slot] != nullptr && errors != nullptr) {
        char message[256];
        std::snprintf(message, sizeof(message), "Shader program of type '%s' already exists", type.c_str());
        errors->AddMessage(message, line, false);
    }
    m_Programs[slot] = std::move(program);
    return true;
}

// SubProgram ["name"] { body }: a name is checked with IsSubProgramSkipped, and an unnamed one is
// always kept. A skipped body is still parsed with a null target so its syntax is checked.
bool Parser::ParseSubProgram(ParserProgram& program)
{
    Advance();
    bool skip = false;
    if (m_Token == kTokenString) {
        skip = IsSubProgramSkipped(m_Value.text, g_RendererKind);
        Advance();
    }
    if (!Expect('{'))
        return false;
    std::unique_ptr<ParserSubProgram> subProgram;
    if (!skip)
        subProgram = std::make_unique<ParserSubProgram>();
    if (!ParseSubProgramBody(subProgram.get()) || !Expect('}'))
        return false;
    if (subProgram != nullptr)
        program.subPrograms.push_back(std::move(subProgram));
    return true;
}

// Loops over entries until a token no case takes, leaving it for the caller's '}'. Only the
// program text (the last string wins) and the keyword mask are stored; the other entries are
// checked for shape and discarded.
bool Parser::ParseSubProgramBody(ParserSubProgram* subProgram)
{
    for (;;) {
        switch (m_Token) {
        case kTokenString:
            if (subProgram != nullptr)
                subProgram->programText = m_Value.text;
            Advance();
            break;
        case kTokenBind:
            Advance();
            if (m_Token != kTokenString)
                return Fail();
            Advance();
            if (!Expect(kTokenChannel))
                return false;
            break;
        case kTokenFloat:
        case kTokenVector:
        // Each takes an index number and a [property] reference, and Matrix may add one more
        // number.
        case kTokenMatrix: {
            const bool matrix = m_Token == kTokenMatrix;
            Advance();
            if (!Expect(kTokenNumber) || !Expect(kTokenPropRef))
                return false;
            if (matrix)
                Accept(kTokenNumber);
            break;
        }
        case kTokenSetTexture:
            Advance();
            Accept(kTokenNumber);
            if (!Expect(kTokenPropRef) || !Expect(kTokenTexDim))
                return false;
            break;
        case kTokenKeywords: {
            Advance();
            if (!Expect('{'))
                return false;
            // Each keyword sets the bit of its registered index, so index 3 sets 0x8; keywords are
            // registered even for a skipped sub-program, and an index outside 0-31 sets no bit.
            uint32_t mask = 0;
            while (m_Token == kTokenString) {
                const int index = GetKeywordQueries().RegisterKeyword(m_Value.text);
                if (index >= 0 && index < 32)
                    mask |= 1u << index;
                Advance();
            }
            if (!Expect('}'))
                return false;
            if (subProgram != nullptr)
                subProgram->keywordMask = mask;
            break;
        }
        case kTokenConstBuffer:
        case kTokenBindCB:
            Advance();
            if (!Expect(kTokenString) || !Expect(kTokenNumber))
                return false;
            break;
        default:
            return true;
        }
    }
}

// ---- Texture stages ----

bool Parser::ParseTextureStages(std::vector<TextureStage>& stages)
{
    // Reads zero or more SetTexture [prop] [ { ... } ] stages in order. Each starts from
    // MakeDefaultTextureStage, and its ConstantColor, Combine and Matrix entries may repeat, the
    // last winning.
    while (Accept(kTokenSetTexture)) {
        if (m_Token != kTokenPropRef)
            return Fail();
        TextureStage stage = MakeDefaultTextureStage();
        stage.texture = FastPropertyName::LookupOrRegister(m_Value.text.c_str());
        Advance();
        if (Accept('{')) {
            for (;;) {
                if (Accept(kTokenConstantColor)) {
                    if (!ParseColorValue(stage.constantColor))
                        return false;
                    stage.hasConstantColor = true;
                } else if (Accept(kTokenCombine)) {
                    uint32_t color = 0;
                    if (!ParseCombiner(color))
                        return false;
                    // Without a ', alpha' part the alpha word equals the colour word; an explicit
                    // alpha word gets bits 0x40004 ORed in, as the default stage's alpha word has.
                    uint32_t alpha = color;
                    if (Accept(',')) {
                        if (!ParseCombiner(alpha))
                            return false;
                        alpha |= 0x40004u;
                    }
                    stage.colorCombiner = color;
                    stage.alphaCombiner = alpha;
                } else if (Accept(kTokenMatrix)) {
                    if (m_Token != kTokenPropRef)
                        return Fail();
                    stage.matrix = FastPropertyName::LookupOrRegister(m_Value.text.c_str());
                    Advance();
                } else {
                    break;
                }
            }
            if (!Expect('}'))
                return false;
        }
        stages.push_back(stage);
    }
    return true;
}

// Reads a source code 0-7, or One - source, which adds 8: One - code 2 gives 10.
bool Parser::ParseCombinerSource(int& source)
{
    if (Accept(kTokenOne)) {
        if (!Expect('-') || m_Token != kTokenCombSource)
            return Fail();
        source = m_Value.integer + 8;
        Advance();
        return true;
    }
    if (m_Token != kTokenCombSource)
        return Fail();
    source = m_Value.integer;
    Advance();
    return true;
}

// Packs scale<<24 | first<<16 | operation<<8 | low. A lone source 1 gives 0x01010000, the default
// stage word; with sources 2 and 3, '2 * 3' gives operation 1, low 3 and word 0x01020103, and
// Double makes the top byte 2.
bool Parser::ParseCombiner(uint32_t& word)
{
    int first = 0;
    if (!ParseCombinerSource(first))
        return false;
    uint32_t operation = 0;
    uint32_t low = 0;
    if (Accept('*')) {
        int second = 0;
        if (!ParseCombinerSource(second))
            return false;
        // 'a * b + c' and 'a * b + - c' put b over 0xA0 or 0xC0 in the operation byte and c in the
        // low byte; 'a * b - c' uses 0xE0.
        if (Accept('+')) {
            const bool signedAdd = Accept('-');
            int third = 0;
            if (!ParseCombinerSource(third))
                return false;
            operation = (signedAdd ? 0xC0u : 0xA0u) + static_cast<uint32_t>(second);
            low = static_cast<uint32_t>(third);
        } else if (Accept('-')) {
            int third = 0;
            if (!ParseCombinerSource(third))
                return false;
            operation = 0xE0u + static_cast<uint32_t>(second);
            low = static_cast<uint32_t>(third);
        } else {
            operation = 1;
            low = static_cast<uint32_t>(second);
        }
    } else {
        bool binary = true;
        // '+' gives 2, '+ -' 3, '-' 4, Dot3 6, Dot3RGBA 7 and Lerp(s) 0x80 plus the code of s;
        // each is then followed by a second source that goes in the low byte.
        if (Accept('+'))
            operation = Accept('-') ? 3 : 2;
        else if (Accept('-'))
            operation = 4;
        else if (Accept(kTokenDot3))
            operation = 6;
        else if (Accept(kTokenDot3RGBA))
            operation = 7;
        else if (Accept(kTokenLerp)) {
            if (!Expect('(') || m_Token != kTokenCombSource)
                return Fail();
            operation = 0x80u + static_cast<uint32_t>(m_Value.integer);
            Advance();
            if (!Expect(')'))
                return false;
        } else {
            binary = false;
        }
        if (binary) {
            int second = 0;
            if (!ParseCombinerSource(second))
                return false;
            low = static_cast<uint32_t>(second);
        }
    }
    uint32_t scale = 1;
    if (Accept(kTokenDouble))
        scale = 2;
    else if (Accept(kTokenQuad))
        scale = 4;
    word = (scale << 24) | (static_cast<uint32_t>(first) << 16) | (operation << 8) | low;
    return true;
}

} // namespace

// Material colours and Color start as literal (0, 0, 0, 1), while the fog fields refer to global
// properties registered by name, so they follow those properties until a Fog block sets values.
ParserState::ParserState()
{
    m_Color = VectorValue::Literal(0.0f, 0.0f, 0.0f, 1.0f);
    m_Diffuse = m_Color;
    m_Ambient = m_Color;
    m_Specular = m_Color;
    m_Emission = m_Color;
    m_FogStart.ptr = FastPropertyName::LookupOrRegister("velto_FogStart");
    m_FogEnd.ptr = FastPropertyName::LookupOrRegister("velto_FogEnd");
    m_FogDensity.ptr = FastPropertyName::LookupOrRegister("velto_FogDensity");
    m_FogColor.ptr = FastPropertyName::LookupOrRegister("velto_FogColor");
}

// Read as ParseCombiner packs it, the colour word is scale 1, first source 1 and no operation; the
// alpha word adds the 0x40004 bits an explicit alpha combiner gets.
TextureStage MakeDefaultTextureStage()
{
    TextureStage stage;
    stage.colorCombiner = 0x01010000u;
    stage.alphaCombiner = 0x01010000u | 0x40004u;
    return stage;
}

// Keeps a named sub-program only when its name contains the tag of the renderer kind, so kind 2
// skips one named "d3d9". Kind 5 skips every named sub-program and an unlisted kind skips none.
bool IsSubProgramSkipped(const std::string& name, int rendererKind)
{
    const char* tag = nullptr;
    switch (rendererKind) {
    case 0: tag = "opengl"; break;
    case 1: tag = "d3d9"; break;
    case 2: tag = "d3d11"; break;
    case 3: tag = "ps3"; break;
    case 6: tag = "xbox360"; break;
    case 8: tag = "gles "; break;
    case 9: tag = "molehill"; break;
    case 10: tag = "glesdesktop "; break;
    case 5: return true;
    default: return false;
    }
    return name.find(tag) == std::string::npos;
}

// Must be set before ParseTokens; properties, subshaders and dependencies are appended to what the
// target already holds.
void SetParseTarget(ParsedShader* target)
{
    g_Target = target;
}

// Read by IsSubProgramSkipped through ParseSubProgram; it starts at 8.
void SetParseRendererKind(int rendererKind)
{
    g_RendererKind = rendererKind;
}

// Without a target this returns kSyntaxError without reading a token or reporting. Each call uses
// a fresh Parser, so the state stack and program slots never carry over between texts.
int ParseTokens()
{
    if (g_Target == nullptr)
        return kSyntaxError;
    Parser parser;
    return parser.Run();
}

} // namespace Velto::ShaderText
