/*
 * Scans shader text into tokens for the parser using one shared scanner. BeginScan copies the text
 * and resets line and state; each NextToken returns a token kind and leaves its value for
 * CurrentTokenValue; EndScan frees the copy. At each position every rule measures its match, the
 * longest wins, and ties go to the rule listed first in Rule. The start state decides which
 * keyword tables take part, and keywords can move the state, so "Less" is a compare token only
 * after ZTest or AlphaTest. Line numbers count breaks in the text, in strings and in block
 * comments; #LINE sets them, and #warning and #error go to the ShaderErrors given to
 * SetScanErrors.
 */
#include "External/shadertext/Library/lexer.h"

#include "External/shadertext/Library/shadererrors.h"

#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace Velto::ShaderText {

namespace {

// Start states: which keywords are recognised, and so which token a word gives.
enum StartState : int {
    // The state at the start of every scan and after an argument state ends.
    kStateMain,
    kStateCompareArg,
    kStateColorMaskArg,
    kStateTextureBlock,
    kStateFogBlock,
    kStateColorMaterialArg,
    kStateTexGenArg,
    kStateBindArg,
};

// A nextState that leaves the current state as it is.
constexpr int kUnchanged = -1;

// kind is the token NextToken returns, value goes to TokenValue.integer, and nextState is applied
// after the match.
struct Keyword {
    const char* word;   // may hold one blank (the two-word combiner sources)
    int kind;
    int value;
    int nextState;
};

// Structural and state keywords (Main, TexGenArg, BindArg; Color not in BindArg).
constexpr Keyword kStructuralKeywords[] = {
    {"Shader", kTokenShader, 0, kUnchanged},
    {"Properties", kTokenProperties, 0, kUnchanged},
    {"Range", kTokenRange, 0, kUnchanged},
    {"Bind", kTokenBind, 0, kStateBindArg},
    {"BindChannels", kTokenBindChannels, 0, kUnchanged},
    {"Tags", kTokenTags, 0, kUnchanged},
    {"LOD", kTokenLOD, 0, kUnchanged},
    {"SubShader", kTokenSubShader, 0, kUnchanged},
    {"Category", kTokenCategory, 0, kUnchanged},
    {"Fallback", kTokenFallback, 0, kUnchanged},
    {"Dependency", kTokenDependency, 0, kUnchanged},
    {"On", kTokenTrue, 0, kUnchanged},
    {"True", kTokenTrue, 0, kUnchanged},
    {"Off", kTokenFalse, 0, kUnchanged},
    {"False", kTokenFalse, 0, kUnchanged},
    {"SeparateSpecular", kTokenSeparateSpecular, 0, kUnchanged},
    {"Offset", kTokenOffset, 0, kUnchanged},
    {"Name", kTokenName, 0, kUnchanged},
    {"ZWrite", kTokenZWrite, 0, kUnchanged},
    {"ZTest", kTokenZTest, 0, kStateCompareArg},
    {"AlphaTest", kTokenAlphaTest, 0, kStateCompareArg},
    {"Fog", kTokenFog, 0, kStateFogBlock},
    {"ColorMask", kTokenColorMask, 0, kStateColorMaskArg},
    {"AlphaToMask", kTokenAlphaToMask, 0, kUnchanged},
    {"Cull", kTokenCull, 0, kUnchanged},
    {"Front", kTokenCullMode, 1, kUnchanged},
    {"Back", kTokenCullMode, 2, kUnchanged},
    {"Material", kTokenMaterial, 0, kUnchanged},
    {"Ambient", kTokenAmbient, 0, kUnchanged},
    {"Diffuse", kTokenDiffuse, 0, kUnchanged},
    {"Specular", kTokenSpecular, 0, kUnchanged},
    {"Emission", kTokenEmission, 0, kUnchanged},
    {"Shininess", kTokenShininess, 0, kUnchanged},
    {"Blend", kTokenBlend, 0, kUnchanged},
    {"ColorMaterial", kTokenColorMaterial, 0, kStateColorMaterialArg},
    {"Lighting", kTokenLighting, 0, kUnchanged},
    {"Pass", kTokenPass, 0, kUnchanged},
    {"GrabPass", kTokenGrabPass, 0, kUnchanged},
    {"UsePass", kTokenUsePass, 0, kUnchanged},
    {"Program", kTokenProgram, 0, kUnchanged},
    {"SubProgram", kTokenSubProgram, 0, kUnchanged},
};
// Kept out of the structural table so BindArg can leave it out: there "Color" must match the
// channel keyword, which an equal-length entry from an earlier-searched table would beat.
constexpr Keyword kColorKeyword = {"Color", kTokenColor, 0, kUnchanged};

// ConstantColor and ConstantAlpha give value 1, as One does; their OneMinus forms give 0, as Zero
// does.
constexpr Keyword kBlendFactorKeywords[] = {
    {"Zero", kTokenBlendFactor, 0, kUnchanged},
    {"One", kTokenBlendFactor, 1, kUnchanged},
    {"DstColor", kTokenBlendFactor, 2, kUnchanged},
    {"SrcColor", kTokenBlendFactor, 3, kUnchanged},
    {"OneMinusDstColor", kTokenBlendFactor, 4, kUnchanged},
    {"SrcAlpha", kTokenBlendFactor, 5, kUnchanged},
    {"OneMinusSrcColor", kTokenBlendFactor, 6, kUnchanged},
    {"DstAlpha", kTokenBlendFactor, 7, kUnchanged},
    {"OneMinusDstAlpha", kTokenBlendFactor, 8, kUnchanged},
    {"SrcAlphaSaturate", kTokenBlendFactor, 9, kUnchanged},
    {"OneMinusSrcAlpha", kTokenBlendFactor, 10, kUnchanged},
    {"ConstantColor", kTokenBlendFactor, 1, kUnchanged},
    {"ConstantAlpha", kTokenBlendFactor, 1, kUnchanged},
    {"OneMinusConstantColor", kTokenBlendFactor, 0, kUnchanged},
    {"OneMinusConstantAlpha", kTokenBlendFactor, 0, kUnchanged},
};

// Main and TextureBlock.
constexpr Keyword kTextureKeywords[] = {
    {"SetTexture", kTokenSetTexture, 0, kStateTextureBlock},
    {"2D", kTokenTexDim, 2, kStateTextureBlock},
    {"3D", kTokenTexDim, 3, kStateTextureBlock},
    {"Cube", kTokenTexDim, 4, kStateTextureBlock},
    {"Rect", kTokenTexDim, 2, kStateTextureBlock},
    {"Any", kTokenTexDim, 5, kStateTextureBlock},
    {"Float", kTokenFloat, 0, kUnchanged},
    {"Vector", kTokenVector, 0, kUnchanged},
    {"Matrix", kTokenMatrix, 0, kUnchanged},
    {"Keywords", kTokenKeywords, 0, kUnchanged},
    {"ConstBuffer", kTokenConstBuffer, 0, kUnchanged},
    {"BindCB", kTokenBindCB, 0, kUnchanged},
};

// TextureBlock only.
constexpr Keyword kCombinerKeywords[] = {
    {"Bind", kTokenBind, 0, kUnchanged},
    {"ConstantColor", kTokenConstantColor, 0, kUnchanged},
    {"Combine", kTokenCombine, 0, kUnchanged},
    {"Previous", kTokenCombSource, 0, kUnchanged},
    {"Texture", kTokenCombSource, 1, kUnchanged},
    {"Constant", kTokenCombSource, 2, kUnchanged},
    {"Primary", kTokenCombSource, 3, kUnchanged},
    {"Previous Alpha", kTokenCombSource, 4, kUnchanged},
    {"Texture Alpha", kTokenCombSource, 5, kUnchanged},
    {"Constant Alpha", kTokenCombSource, 6, kUnchanged},
    {"Primary Alpha", kTokenCombSource, 7, kUnchanged},
    {"One", kTokenOne, 0, kUnchanged},
    {"Double", kTokenDouble, 0, kUnchanged},
    {"Quad", kTokenQuad, 0, kUnchanged},
    {"Lerp", kTokenLerp, 0, kUnchanged},
    {"Dot3", kTokenDot3, 0, kUnchanged},
    {"Dot3RGBA", kTokenDot3RGBA, 0, kUnchanged},
    {"LightmapMode", kTokenLightmapMode, 0, kUnchanged},
    {"TexGen", kTokenTexGen, 0, kStateTexGenArg},
};

// Every entry returns to Main, so the state covers one argument; a word that is none of these
// leaves it in CompareArg. True gives 4, the value of LEqual.
constexpr Keyword kCompareKeywords[] = {
    {"Never", kTokenCmpFunc, 1, kStateMain},
    {"Less", kTokenCmpFunc, 2, kStateMain},
    {"Equal", kTokenCmpFunc, 3, kStateMain},
    {"LEqual", kTokenCmpFunc, 4, kStateMain},
    {"Greater", kTokenCmpFunc, 5, kStateMain},
    {"NotEqual", kTokenCmpFunc, 6, kStateMain},
    {"GEqual", kTokenCmpFunc, 7, kStateMain},
    {"Always", kTokenCmpFunc, 8, kStateMain},
    {"True", kTokenCmpFunc, 4, kStateMain},
    {"False", kTokenFalse, 0, kStateMain},
    {"Off", kTokenFalse, 0, kStateMain},
};

// No entry changes the state; NextToken leaves FogBlock at a closing brace.
constexpr Keyword kFogKeywords[] = {
    {"Color", kTokenColor, 0, kUnchanged},
    {"Mode", kTokenMode, 0, kUnchanged},
    {"Density", kTokenDensity, 0, kUnchanged},
    {"Range", kTokenRange, 0, kUnchanged},
    {"Off", kTokenFogMode, 0, kUnchanged},
    {"Linear", kTokenFogMode, 1, kUnchanged},
    {"Exp", kTokenFogMode, 2, kUnchanged},
    {"Exp2", kTokenFogMode, 3, kUnchanged},
    {"Global", kTokenFogMode, -1, kUnchanged},
};

// Read by ScanColorMaterialArg, not by MatchKeyword.
constexpr Keyword kColorMaterialKeywords[] = {
    {"Emission", kTokenCMatMode, 1, kStateMain},
    {"AmbientAndDiffuse", kTokenCMatMode, 2, kStateMain},
};

// Each mode returns to TextureBlock, the state TexGen was read in.
constexpr Keyword kTexGenKeywords[] = {
    {"SphereMap", kTokenTexGenMode, 1, kStateTextureBlock},
    {"ObjectLinear", kTokenTexGenMode, 2, kStateTextureBlock},
    {"EyeLinear", kTokenTexGenMode, 3, kStateTextureBlock},
    {"CubeReflect", kTokenTexGenMode, 4, kStateTextureBlock},
    {"CubeNormal", kTokenTexGenMode, 5, kStateTextureBlock},
};

// Values follow the ChannelTarget numbering: 1 Vertex, 2 Color, 3 Normal, 4 TexCoord, 5 to 12 for
// TexCoord0 to 7, and 13 to 28 for ATTR0 to 15. Longest match keeps TexCoord1 from reading as
// TexCoord and ATTR12 from reading as ATTR1.
constexpr Keyword kChannelKeywords[] = {
    {"Vertex", kTokenChannel, 1, kStateMain},
    {"Color", kTokenChannel, 2, kStateMain},
    {"Color0", kTokenChannel, 2, kStateMain},
    {"Normal", kTokenChannel, 3, kStateMain},
    {"TexCoord", kTokenChannel, 4, kStateMain},
    {"TexCoord0", kTokenChannel, 5, kStateMain},
    {"TexCoord1", kTokenChannel, 6, kStateMain},
    {"TexCoord2", kTokenChannel, 7, kStateMain},
    {"TexCoord3", kTokenChannel, 8, kStateMain},
    {"TexCoord4", kTokenChannel, 9, kStateMain},
    {"TexCoord5", kTokenChannel, 10, kStateMain},
    {"TexCoord6", kTokenChannel, 11, kStateMain},
    {"TexCoord7", kTokenChannel, 12, kStateMain},
    {"ATTR0", kTokenChannel, 13, kStateMain},
    {"ATTR1", kTokenChannel, 14, kStateMain},
    {"ATTR2", kTokenChannel, 15, kStateMain},
    {"ATTR3", kTokenChannel, 16, kStateMain},
    {"ATTR4", kTokenChannel, 17, kStateMain},
    {"ATTR5", kTokenChannel, 18, kStateMain},
    {"ATTR6", kTokenChannel, 19, kStateMain},
    {"ATTR7", kTokenChannel, 20, kStateMain},
    {"ATTR8", kTokenChannel, 21, kStateMain},
    {"ATTR9", kTokenChannel, 22, kStateMain},
    {"ATTR10", kTokenChannel, 23, kStateMain},
    {"ATTR11", kTokenChannel, 24, kStateMain},
    {"ATTR12", kTokenChannel, 25, kStateMain},
    {"ATTR13", kTokenChannel, 26, kStateMain},
    {"ATTR14", kTokenChannel, 27, kStateMain},
    {"ATTR15", kTokenChannel, 28, kStateMain},
};

// The three directives, active wherever the common rules are.
enum Directive { kDirectiveNone, kDirectiveLine, kDirectiveWarning, kDirectiveError };

struct Scanner {
    std::vector<char> text;   // the copy, with two zero bytes after it
    size_t length = 0;
    // pos indexes text; every match stops at length, before the two trailing zero bytes.
    size_t pos = 0;
    int state = kStateMain;
    int32_t line = 1;
    ShaderErrors* errors = nullptr;
    // Filled by NextToken for the token it returns and cleared at the start of each call.
    TokenValue value;
};

// One scanner for the process: a second BeginScan resets any scan in progress.
Scanner& GetScanner()
{
    static Scanner scanner;
    return scanner;
}

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the keyword when the text at pos starts with it (letter case
// ignored), else 0.
size_t MatchWord(const Scanner& s, const char* word)
{
    size_t i = 0;
    // No word boundary is checked, so "Offset" also matches "Off"; the longest-match rule in
    // NextToken then chooses between them.
    for (; word[i] != '\0'; ++i) {
        if (s.pos + i >= s.length || LowerAscii(s.text[s.pos + i]) != LowerAscii(word[i]))
            return 0;
    }
    return i;
}

template<size_t N>
void MatchTable(const Scanner& s, const Keyword (&table)[N], const Keyword*& best, size_t& bestLength)
{
    for (const Keyword& keyword : table) {
        const size_t length = MatchWord(s, keyword.word);
        // Only a strictly longer match replaces the best one, so on equal length the earlier
        // entry, or the earlier-searched table, wins.
        if (length > bestLength) {
            bestLength = length;
            best = &keyword;
        }
    }
}

void MatchKeyword(const Scanner& s, const Keyword*& best, size_t& bestLength)
{
    switch (s.state) {
    case kStateMain:
        MatchTable(s, kStructuralKeywords, best, bestLength);
        if (const size_t length = MatchWord(s, kColorKeyword.word); length > bestLength) {
            bestLength = length;
            best = &kColorKeyword;
        }
        MatchTable(s, kBlendFactorKeywords, best, bestLength);
        MatchTable(s, kTextureKeywords, best, bestLength);
        break;
    case kStateCompareArg:
        MatchTable(s, kCompareKeywords, best, bestLength);
        break;
    case kStateTextureBlock:
        MatchTable(s, kTextureKeywords, best, bestLength);
        MatchTable(s, kCombinerKeywords, best, bestLength);
        break;
    case kStateFogBlock:
        MatchTable(s, kFogKeywords, best, bestLength);
        break;
    // Besides the TexGen modes, this state searches the structural, Color and blend-factor words,
    // so those keep their Main meaning while a mode is awaited.
    case kStateTexGenArg:
        MatchTable(s, kStructuralKeywords, best, bestLength);
        if (const size_t length = MatchWord(s, kColorKeyword.word); length > bestLength) {
            bestLength = length;
            best = &kColorKeyword;
        }
        MatchTable(s, kBlendFactorKeywords, best, bestLength);
        MatchTable(s, kTexGenKeywords, best, bestLength);
        break;
    // Without the Color keyword, so "Color" here is the channel.
    case kStateBindArg:
        MatchTable(s, kStructuralKeywords, best, bestLength);
        MatchTable(s, kBlendFactorKeywords, best, bestLength);
        MatchTable(s, kChannelKeywords, best, bestLength);
        break;
    // ColorMaskArg and ColorMaterialArg search no keyword table here.
    default:
        break;
    }
}

size_t MatchIdentifier(const Scanner& s)
{
    // Reading text[pos] needs pos < length, which NextToken checks before any match.
    if (!IsNameStart(s.text[s.pos]))
        return 0;
    size_t end = s.pos + 1;
    while (end < s.length && IsNameChar(s.text[end]))
        ++end;
    return end - s.pos;
}

size_t MatchNumber(const Scanner& s)
{
    // Example: "-12.5" gives 5, "5." gives 2 and "-" alone gives 0. There is no exponent, so "1e3"
    // scans as 1 followed by the identifier e3.
    size_t p = s.pos;
    if (s.text[p] == '-')
        ++p;
    if (p < s.length && IsDigit(s.text[p])) {
        while (p < s.length && IsDigit(s.text[p]))
            ++p;
        if (p < s.length && s.text[p] == '.') {
            ++p;
            while (p < s.length && IsDigit(s.text[p]))
                ++p;
        }
        return p - s.pos;
    }
    // The form with no integer part: "-.5" gives 3.
    if (p + 1 < s.length && s.text[p] == '.' && IsDigit(s.text[p + 1])) {
        p += 1;
        while (p < s.length && IsDigit(s.text[p]))
            ++p;
        return p - s.pos;
    }
    return 0;
}

// Without the platform's locale: digits accumulated in double precision.
float ConvertNumber(const char* text, size_t length)
{
    // Example: "-2.25" accumulates 2, then 2.2 and 2.25, and returns -2.25.
    size_t i = 0;
    bool negative = false;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }
    double value = 0.0;
    for (; i < length && IsDigit(text[i]); ++i)
        value = value * 10.0 + (text[i] - '0');
    if (i < length && text[i] == '.') {
        ++i;
        double weight = 0.1;
        for (; i < length && IsDigit(text[i]); ++i) {
            value += (text[i] - '0') * weight;
            weight *= 0.1;
        }
    }
    return static_cast<float>(negative ? -value : value);
}

size_t MatchColorMask(const Scanner& s)
{
    size_t p = s.pos;
    // strchr also finds the set's terminating zero when the byte is '\0', so the extra test keeps
    // zero bytes out of a mask.
    while (p < s.length && std::strchr("RGBArgba0", s.text[p]) != nullptr && s.text[p] != '\0')
        ++p;
    return p - s.pos;
}

int ColorMaskValue(const char* text, size_t length)
{
    // Example: "RGB" gives 8|4|2 = 14, "A" gives 1 and "0" gives 0.
    int bits = 0;
    for (size_t i = 0; i < length; ++i) {
        switch (LowerAscii(text[i])) {
        case 'r': bits |= 8; break;
        case 'g': bits |= 4; break;
        case 'b': bits |= 2; break;
        case 'a': bits |= 1; break;
        default: break;
        }
    }
    return bits;
}

size_t MatchBracketedName(const Scanner& s)
{
    // Example: "[_Color]" gives 8, and NextToken keeps "_Color"; "[]" or a missing ']' gives 0.
    if (s.text[s.pos] != '[' || s.pos + 1 >= s.length || !IsNameStart(s.text[s.pos + 1]))
        return 0;
    size_t p = s.pos + 2;
    while (p < s.length && IsNameChar(s.text[p]))
        ++p;
    return (p < s.length && s.text[p] == ']') ? p + 1 - s.pos : 0;
}

size_t MatchString(const Scanner& s)
{
    // No escapes: the first following quote ends the string. A string never closed gives 0, and
    // its quote becomes a single-character token.
    if (s.text[s.pos] != '"')
        return 0;
    for (size_t p = s.pos + 1; p < s.length; ++p) {
        if (s.text[p] == '"')
            return p + 1 - s.pos;
    }
    return 0;
}

Directive MatchDirective(const Scanner& s, size_t& length)
{
    // The words are matched in any letter case, so "#Warning" and "#line" also match.
    if (s.text[s.pos] != '#')
        return kDirectiveNone;
    if ((length = MatchWord(s, "#warning")) != 0)
        return kDirectiveWarning;
    if ((length = MatchWord(s, "#error")) != 0)
        return kDirectiveError;
    if ((length = MatchWord(s, "#LINE")) != 0)
        return kDirectiveLine;
    return kDirectiveNone;
}

// Line counting saturates at the largest line number a #LINE can set.
void NextLine(Scanner& s)
{
    if (s.line < INT32_MAX)
        ++s.line;
}

// The next character of the text, or -1 at its end.
int ReadChar(Scanner& s)
{
    if (s.pos >= s.length)
        return -1;
    // Returned unsigned so a byte of 0xFF is not confused with the end value -1.
    return static_cast<unsigned char>(s.text[s.pos++]);
}

// After "/*": false at the end of the text (reported).
bool SkipBlockComment(Scanner& s)
{
    int depth = 1;
    for (;;) {
        int c = ReadChar(s);
        if (c == -1)
            break;
        if (c == '*') {
            do
                c = ReadChar(s);
            while (c == '*');
            if (c == -1)
                break;
            if (c == '/') {
                if (--depth == 0)
                    return true;
                c = ReadChar(s);
                if (c == -1)
                    break;
                if (c == '*')
                    ++depth;
            }
        } else if (c == '/') {
            c = ReadChar(s);
            if (c == -1)
                break;
            if (c == '*')
                ++depth;
        } else if (c == '\r') {
            NextLine(s);
            // The '\n' after a '\r' is consumed uncounted, so "\r\n" counts one line and "\r\r"
            // counts two.
            c = ReadChar(s);
            if (c == -1)
                break;
            if (c == '\r')
                NextLine(s);
        } else if (c == '\n') {
            NextLine(s);
        }
    }
    ReportParseError("Block comment not closed (EOF in comment)");
    return false;
}

// After "#LINE": false at the end of the text (reported). Values beyond the
// int32 range saturate.
bool ReadLineDirective(Scanner& s)
{
    constexpr int kMaxDigits = 255;
    int digits = 0;
    int64_t value = 0;
    for (;;) {
        const int c = ReadChar(s);
        if (c == -1) {
            ReportParseError("EOF in #LINE directive");
            return false;
        }
        // Stops after 255 digits; the character already read at that point is consumed.
        if (digits >= kMaxDigits)
            break;
        if (c == ' ' || c == '\t')
            continue;
        if (c < '0' || c > '9')
            break;
        ++digits;
        value = value * 10 + (c - '0');
        // Clamped at every step, so the accumulator never grows past the int64 range.
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    s.line = static_cast<int32_t>(value);
    return true;
}

// After "#warning" or "#error": false when the message is not terminated.
bool ReadMessageDirective(Scanner& s, bool warning)
{
    const char* const notTerminated = warning ? "#warning not terminated" : "#error not terminated";
    // Leading blanks are dropped; the message runs to the end of the line.
    while (s.pos < s.length && (s.text[s.pos] == ' ' || s.text[s.pos] == '\t'))
        ++s.pos;
    const size_t start = s.pos;
    while (s.pos < s.length && s.text[s.pos] != '\r' && s.text[s.pos] != '\n')
        ++s.pos;
    // An empty message and reaching the end of the text before a line break both fail.
    if (s.pos == start || s.pos >= s.length) {
        ReportParseError(notTerminated);
        return false;
    }
    const std::string message(s.text.data() + start, s.pos - start);
    ++s.pos;   // the line break, not counted
    // With no error sink set, the message is dropped and the directive still succeeds.
    if (s.errors != nullptr)
        s.errors->AddMessage(message, s.line, warning);
    return true;
}

// Rule priorities for matches of equal length; lower wins.
enum Rule : int {
    // Because the keyword rule comes first, "Pass" reads as a keyword although the identifier rule
    // matches the same four characters.
    kRuleKeyword,
    kRuleColorMask,
    kRuleBracketed,
    kRuleNumber,
    kRuleIdentifier,
    kRuleString,
    kRuleBlanks,
    kRuleLineComment,
    kRuleLineBreak,
    kRuleBlockComment,
    kRuleCharacter,
};

int ScanColorMaterialArg(Scanner& s)
{
    // Skips every character, blanks and line breaks included, until Emission or AmbientAndDiffuse
    // matches, then returns to Main through that entry. With neither before the end, the result is
    // kTokenEnd.
    while (s.pos < s.length) {
        const Keyword* keyword = nullptr;
        size_t length = 0;
        MatchTable(s, kColorMaterialKeywords, keyword, length);
        if (keyword != nullptr) {
            s.pos += length;
            s.state = keyword->nextState;
            s.value.integer = keyword->value;
            return keyword->kind;
        }
        ++s.pos;
    }
    return kTokenEnd;
}

} // namespace

int32_t NumberToInt32(float number)
{
    // NaN is the only value unequal to itself; it gives 0.
    if (!(number == number))
        return 0;
    // 2147483647.0f rounds to 2^31 as a float, so this test catches every value too large for
    // int32, for example 3e9.
    if (number >= 2147483647.0f)
        return INT32_MAX;
    if (number <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(number);
}

void BeginScan(const char* text, size_t length)
{
    Scanner& s = GetScanner();
    s.text.clear();
    s.length = 0;
    s.pos = 0;
    s.line = 1;
    s.state = kStateMain;
    try {
        s.text.assign(text, text + length);
        s.text.push_back('\0');
        s.text.push_back('\0');
        s.length = length;
    } catch (const std::bad_alloc&) {
        // The copy failed: an empty text, reported instead of ending the process.
        s.text.assign(2, '\0');
        // Goes to the sink given to SetScanErrors, so that call has to come first for this message
        // to be kept.
        ReportParseError("out of memory");
    }
}

void EndScan()
{
    Scanner& s = GetScanner();
    // Swapping with an empty vector releases the storage, which clear would keep. The error sink
    // stays set.
    std::vector<char>().swap(s.text);
    s.length = 0;
    s.pos = 0;
    s.value = TokenValue();
}

const TokenValue& CurrentTokenValue()
{
    return GetScanner().value;
}

int32_t CurrentLine()
{
    return GetScanner().line;
}

void SetScanErrors(ShaderErrors* errors)
{
    GetScanner().errors = errors;
}

ShaderErrors* GetScanErrors()
{
    return GetScanner().errors;
}

void ReportParseError(const char* text)
{
    Scanner& s = GetScanner();
    // Recorded at the current line as an error, not a warning, with the "Parse error: " prefix.
    if (s.errors != nullptr)
        s.errors->AddMessage(std::string("Parse error: ") + text, s.line, false);
}

int NextToken()
{
    Scanner& s = GetScanner();
    // Cleared so each token sets only the fields it uses.
    s.value.text.clear();
    s.value.number = 0.0f;
    s.value.integer = 0;
    for (;;) {
        if (s.pos >= s.length)
            return kTokenEnd;
        // The ColorMaterial argument bypasses every other rule.
        if (s.state == kStateColorMaterialArg)
            return ScanColorMaterialArg(s);

        const char c = s.text[s.pos];
        size_t bestLength = 0;
        int bestRule = kRuleCharacter;
        // A zero-length match never wins; on equal length the lower rule number wins.
        auto consider = [&](size_t length, int rule) {
            if (length > bestLength || (length == bestLength && length != 0 && rule < bestRule)) {
                bestLength = length;
                bestRule = rule;
            }
        };

        const Keyword* keyword = nullptr;
        size_t keywordLength = 0;
        MatchKeyword(s, keyword, keywordLength);
        size_t directiveLength = 0;
        const Directive directive = MatchDirective(s, directiveLength);
        // A directive replaces the keyword only when longer; the null keyword then marks it for
        // the switch below. "#warning" ties with the identifier and wins by rule, but "#LINE5"
        // loses to the six-character identifier.
        if (directiveLength > keywordLength) {
            keyword = nullptr;
            keywordLength = directiveLength;
        }
        consider(keywordLength, kRuleKeyword);
        // Only in ColorMaskArg. "RGB" ties with the identifier rule and "0" with the number rule,
        // and the mask rule wins both.
        if (s.state == kStateColorMaskArg)
            consider(MatchColorMask(s), kRuleColorMask);
        consider(MatchBracketedName(s), kRuleBracketed);
        consider(MatchNumber(s), kRuleNumber);
        consider(MatchIdentifier(s), kRuleIdentifier);
        consider(MatchString(s), kRuleString);
        if (c == ' ' || c == '\t') {
            size_t p = s.pos;
            while (p < s.length && (s.text[p] == ' ' || s.text[p] == '\t'))
                ++p;
            consider(p - s.pos, kRuleBlanks);
        }
        if (c == '/' && s.pos + 1 < s.length && s.text[s.pos + 1] == '/') {
            size_t p = s.pos;
            while (p < s.length && s.text[p] != '\r' && s.text[p] != '\n')
                ++p;
            consider(p - s.pos, kRuleLineComment);
        }
        if (c == '\r' || c == '\n') {
            // "\r\n" or "\n\r" is one break; "\n\n" is two, taken one at a time.
            const bool pair = s.pos + 1 < s.length && (s.text[s.pos + 1] == '\r' || s.text[s.pos + 1] == '\n')
                && s.text[s.pos + 1] != c;
            consider(pair ? 2 : 1, kRuleLineBreak);
        }
        if (c == '/' && s.pos + 1 < s.length && s.text[s.pos + 1] == '*')
            consider(2, kRuleBlockComment);
        // Nothing matched, so a single character becomes the token.
        if (bestLength == 0) {
            bestLength = 1;
            bestRule = kRuleCharacter;
        }

        const char* const start = s.text.data() + s.pos;
        s.pos += bestLength;
        switch (bestRule) {
        case kRuleKeyword:
            // A directive: its argument or message is read and the loop goes on, while a failed
            // read ends the scan.
            if (keyword == nullptr) {
                const bool ok = directive == kDirectiveLine ? ReadLineDirective(s)
                                                            : ReadMessageDirective(s, directive == kDirectiveWarning);
                if (!ok) {
                    s.pos = s.length;
                    return kTokenEnd;
                }
                continue;
            }
            if (keyword->nextState != kUnchanged)
                s.state = keyword->nextState;
            s.value.integer = keyword->value;
            return keyword->kind;
        case kRuleColorMask:
            s.value.integer = ColorMaskValue(start, bestLength);
            // A mask is one argument, so the state returns to Main.
            s.state = kStateMain;
            return kTokenMaskBits;
        case kRuleBracketed:
            // The brackets are stripped; only the name is kept.
            s.value.text.assign(start + 1, bestLength - 2);
            return kTokenPropRef;
        case kRuleNumber:
            s.value.number = ConvertNumber(start, bestLength);
            return kTokenNumber;
        case kRuleIdentifier:
            s.value.text.assign(start, bestLength);
            return kTokenID;
        case kRuleString:
            s.value.text.assign(start + 1, bestLength - 2);
            // A string may span lines; each '\n' inside it counts a line, but a lone '\r' does
            // not.
            for (const char ch : s.value.text) {
                if (ch == '\n')
                    NextLine(s);
            }
            return kTokenString;
        case kRuleBlanks:
        case kRuleLineComment:
            continue;
        case kRuleLineBreak:
            NextLine(s);
            continue;
        case kRuleBlockComment:
            if (!SkipBlockComment(s)) {
                s.pos = s.length;
                return kTokenEnd;
            }
            continue;
        default:
            // A zero byte inside the given text gets its own token kind.
            if (c == '\0')
                return kTokenZeroByte;
            // Any '}' in TextureBlock or FogBlock, inner braces included, returns the state to
            // Main.
            if (c == '}' && (s.state == kStateTextureBlock || s.state == kStateFogBlock))
                s.state = kStateMain;
            // Other characters come back as their byte value, 1 to 255.
            return static_cast<unsigned char>(c);
        }
    }
}

const char* GetTokenKindName(int kind)
{
    // Read at kind - kTokenShader, so the order of names follows the token numbering from
    // kTokenShader on.
    static const char* const kNames[] = {"SHADER", "PROPERTIES", "RANGE", "BIND", "BINDCHANNELS", "TAGS", "LOD",
        "SUBSHADER", "CATEGORY", "FALLBACK", "DEPENDENCY", "TRUE", "FALSE", "SEPARATESPECULAR", "OFFSET", "NAME",
        "ZWRITE", "ZTEST", "ALPHATEST", "FOG", "COLORMASK", "ALPHATOMASK", "CULL", "MATERIAL", "AMBIENT", "DIFFUSE",
        "SPECULAR", "EMISSION", "SHININESS", "BLEND", "COLORMATERIAL", "COLOR", "LIGHTING", "PASS", "GRABPASS",
        "USEPASS", "PROGRAM", "SUBPROGRAM", "SETTEXTURE", "FLOAT", "VECTOR", "MATRIX", "KEYWORDS", "CONSTBUFFER",
        "BINDCB", "CONSTANTCOLOR", "COMBINE", "ONE", "DOUBLE", "QUAD", "LERP", "DOT3", "DOT3RGBA", "LIGHTMAPMODE",
        "TEXGEN", "MODE", "DENSITY", "ID", "STRING", "PROPREF", "NUMBER", "CMPFUNC", "BLENDFACTOR", "CULLMODE",
        "FOGMODE", "MASKBITS", "CMATMODE", "TEXDIM", "TEXGENMODE", "COMBSOURCE", "CHANNEL"};
    if (kind == kTokenEnd)
        return "END";
    if (kind == kTokenZeroByte)
        return "ZERO";
    // Kinds 1 to 255 are single-character tokens.
    if (kind > 0 && kind < 256)
        return "CHAR";
    const int index = kind - kTokenShader;
    if (index >= 0 && index < static_cast<int>(std::size(kNames)))
        return kNames[index];
    return "?";
}

} // namespace Velto::ShaderText
