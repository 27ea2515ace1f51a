/*
 * Tests the shader-text scanner and the ShaderErrors collector. Scan drives the scanner's global
 * begin, next and end cycle over a string and copies out each token. Kinds turns that list into
 * one string of kind names with values, so each table case is a single string comparison. Other
 * tests cover line counting, the #line, #warning and #error directives, failures that end the
 * token stream, very long tokens, and how ShaderErrors orders, drops and clears entries.
 */
#include "External/shadertext/Library/lexer.h"

#include "External/shadertext/Library/shadererrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

using namespace ShaderText;

// Holds a copy of the scanner's current token value, so the collected list still exists after the
// scan has ended.
struct Token {
    int kind;
    std::string text;
    float number;
    int integer;
};

// The scanner keeps its state globally, so the steps must run in this order: set the error sink,
// BeginScan, NextToken until kTokenEnd, read CurrentLine, EndScan, then clear the sink. With no
// errors argument, messages go to a local collector and are dropped. If lastLine is given, it
// receives the line counter as it stands at the end of the text.
std::vector<Token> Scan(const std::string& text, ShaderErrors* errors = nullptr, int32_t* lastLine = nullptr)
{
    ShaderErrors local;
    // A local collector stands in when the caller gives none, so the scanner has somewhere to
    // write messages during this scan.
    SetScanErrors(errors != nullptr ? errors : &local);
    BeginScan(text.data(), text.size());
    std::vector<Token> tokens;
    // The end token itself is not stored, so an empty text gives an empty vector.
    for (int kind = NextToken(); kind != kTokenEnd; kind = NextToken()) {
        const TokenValue& value = CurrentTokenValue();
        tokens.push_back({kind, value.text, value.number, value.integer});
    }
    // This is read while the scan is still open, before EndScan.
    if (lastLine != nullptr)
        *lastLine = CurrentLine();
    EndScan();
    // Resetting the sink stops the scanner from keeping a pointer to `local`, which is destroyed
    // when this function returns.
    SetScanErrors(nullptr);
    return tokens;
}

// The kinds of a text, in order, as names ("CHAR:{" for characters).
std::string Kinds(const std::string& text)
{
    std::string out;
    for (const Token& token : Scan(text)) {
        if (!out.empty())
            out += ' ';
        out += GetTokenKindName(token.kind);
        // Kinds 1 to 255 are single characters and show that character. IDs, strings and property
        // references show their text. Numbers show the first six characters of std::to_string: 0.5
        // gives "0.500000" and so "0.5000", while -0.5 gives "-0.500". Kinds from kTokenCmpFunc
        // upward show their integer value.
        if (token.kind > 0 && token.kind < 256)
            out += std::string(":") + static_cast<char>(token.kind);
        else if (token.kind == kTokenID || token.kind == kTokenString || token.kind == kTokenPropRef)
            out += ":" + token.text;
        else if (token.kind == kTokenNumber)
            out += ":" + std::to_string(token.number).substr(0, 6);
        else if (token.kind >= kTokenCmpFunc)
            out += ":" + std::to_string(token.integer);
    }
    return out;
}

TEST(ShaderTextLexer, TokenTable)
{
    const struct {
        const char* text;
        const char* kinds;
    } cases[] = {
        // Keywords ignore letter case; a longer word is an identifier.
        {"Shader shader SHADER Shaders shader2", "SHADER SHADER SHADER ID:Shaders ID:shader2"},
        // Color and One depend on the start state.
        {"Color", "COLOR"},
        {"Fog { Color (1,1,1) }", "FOG CHAR:{ COLOR CHAR:( NUMBER:1.0000 CHAR:, NUMBER:1.0000 CHAR:, NUMBER:1.0000 CHAR:) CHAR:}"},
        {"Bind \"v\", Color", "BIND STRING:v CHAR:, CHANNEL:2"},
        {"Bind \"v\", texcoord3 Color", "BIND STRING:v CHAR:, CHANNEL:8 COLOR"},
        {"One", "BLENDFACTOR:1"},
        {"SetTexture [_A] { One }", "SETTEXTURE PROPREF:_A CHAR:{ ONE CHAR:}"},
        {"ZTest True True", "ZTEST CMPFUNC:4 TRUE"},
        {"ZTest Off Off", "ZTEST FALSE FALSE"},
        {"AlphaTest Greater 0.5", "ALPHATEST CMPFUNC:5 NUMBER:0.5000"},
        {"ZTest Foo LEqual", "ZTEST ID:Foo CMPFUNC:4"},
        // After 2D the scanner stays in the texture block until }.
        {"2D Color Range Pass } Color", "TEXDIM:2 ID:Color ID:Range ID:Pass CHAR:} COLOR"},
        {"Rect Any Cube 3D", "TEXDIM:2 TEXDIM:5 TEXDIM:4 TEXDIM:3"},
        {"SetTexture [_A] Bind \"x\" Vertex", "SETTEXTURE PROPREF:_A BIND STRING:x ID:Vertex"},
        // Colour masks.
        {"ColorMask RGB", "COLORMASK MASKBITS:14"},
        {"ColorMask 0", "COLORMASK MASKBITS:0"},
        {"ColorMask a", "COLORMASK MASKBITS:1"},
        {"ColorMask Off RGBA", "COLORMASK ID:Off MASKBITS:15"},
        {"ColorMask RGBX", "COLORMASK ID:RGBX"},
        // Two-word sources need exactly one blank.
        {"SetTexture [_A] { Previous Alpha }", "SETTEXTURE PROPREF:_A CHAR:{ COMBSOURCE:4 CHAR:}"},
        {"SetTexture [_A] { Previous  Alpha }", "SETTEXTURE PROPREF:_A CHAR:{ COMBSOURCE:0 ID:Alpha CHAR:}"},
        {"SetTexture [_A] { Texture\tAlpha }", "SETTEXTURE PROPREF:_A CHAR:{ COMBSOURCE:1 ID:Alpha CHAR:}"},
        {"SetTexture [_A] { Primary Alpha Constant Alpha Texture Alpha }",
            "SETTEXTURE PROPREF:_A CHAR:{ COMBSOURCE:7 COMBSOURCE:6 COMBSOURCE:5 CHAR:}"},
        {"SetTexture [_A] { TexGen CubeNormal Lerp Dot3 Dot3RGBA Double Quad }",
            "SETTEXTURE PROPREF:_A CHAR:{ TEXGEN TEXGENMODE:5 LERP DOT3 DOT3RGBA DOUBLE QUAD CHAR:}"},
        // Numbers: no exponents, no plus sign, locale-free.
        {"1e5", "NUMBER:1.0000 ID:e5"},
        {"+1", "CHAR:+ NUMBER:1.0000"},
        {"1.2.3", "NUMBER:1.2000 NUMBER:0.3000"},
        {"-.5", "NUMBER:-0.500"},
        {"- 5", "CHAR:- NUMBER:5.0000"},
        {"7.", "NUMBER:7.0000"},
        {". /", "CHAR:. CHAR:/"},
        // Brackets, strings, comments.
        {"[_Main#Tex2] [2x] [", "PROPREF:_Main#Tex2 CHAR:[ NUMBER:2.0000 ID:x CHAR:] CHAR:["},
        {"\"open", "CHAR:\" ID:open"},
        {"a // comment\nb", "ID:a ID:b"},
        {"a /* x /* y */ z */ b", "ID:a ID:b"},
        // Blend factors and structural keywords.
        {"Blend SrcAlpha OneMinusSrcAlpha", "BLEND BLENDFACTOR:5 BLENDFACTOR:10"},
        {"ConstantColor OneMinusConstantAlpha", "BLENDFACTOR:1 BLENDFACTOR:0"},
        {"Cull Front Back Off", "CULL CULLMODE:1 CULLMODE:2 FALSE"},
        {"On True Off False", "TRUE TRUE FALSE FALSE"},
        {"Fog { Mode Exp2 Off Global Linear Exp Density Range }",
            "FOG CHAR:{ MODE FOGMODE:3 FOGMODE:0 FOGMODE:-1 FOGMODE:1 FOGMODE:2 DENSITY RANGE CHAR:}"},
        {"ColorMaterial { \n AmbientAndDiffuse Lighting", "COLORMATERIAL CMATMODE:2 LIGHTING"},
        {"ColorMaterial Emission", "COLORMATERIAL CMATMODE:1"},
        {"Bind \"a\", ATTR15", "BIND STRING:a CHAR:, CHANNEL:28"},
        {"Keywords ConstBuffer BindCB Float Vector Matrix", "KEYWORDS CONSTBUFFER BINDCB FLOAT VECTOR MATRIX"},
        {"GrabPass UsePass Program SubProgram Category Fallback Dependency",
            "GRABPASS USEPASS PROGRAM SUBPROGRAM CATEGORY FALLBACK DEPENDENCY"},
    };
    // Each case starts a fresh scan; when a case fails, its input text is printed with the
    // failure.
    for (const auto& c : cases)
        EXPECT_EQ(Kinds(c.text), c.kinds) << c.text;
}

TEST(ShaderTextLexer, ZeroByteInsideTheLengthIsAnUnexpectedToken)
{
    // The length argument keeps the embedded zero byte; the const char* constructor would stop at
    // it. The zero becomes its own token, and scanning goes on to "b".
    const std::vector<Token> tokens = Scan(std::string("a\0b", 3));
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].kind, kTokenZeroByte);
    EXPECT_EQ(tokens[2].text, "b");
}

TEST(ShaderTextLexer, LineCounting)
{
    const struct {
        const char* text;
        int32_t line;
    } cases[] = {
        {"a\r\nb", 2},
        {"a\n\rb", 2},
        {"a\r\rb", 3},
        {"a\n\nb", 3},
        {"\"x\ny\nz\" b", 3},
        {"#line 10\nb", 10},
        {"#line 10\r\nb", 11},
        {"#LINE 1 2\nb", 12},
        {"#line\nb", 0},
        {"/* a\n b \r\n */ c", 3},
        {"a\n#line 99999999999999999999\nb", INT32_MAX},
    };
    for (const auto& c : cases) {
        int32_t line = 0;
        Scan(c.text, nullptr, &line);
        EXPECT_EQ(line, c.line) << c.text;
    }
}

TEST(ShaderTextLexer, LineDirectiveStopsAfter255Digits)
{
    // This is 300 nines. The line value saturates, and the last token must still be "b", so the 45
    // digits beyond the 255 that are read do not come out as a number token.
    const std::string text = "#line " + std::string(300, '9') + "\nb";
    int32_t line = 0;
    const std::vector<Token> tokens = Scan(text, nullptr, &line);
    EXPECT_EQ(line, INT32_MAX);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().text, "b");
}

TEST(ShaderTextLexer, Directives)
{
    ShaderErrors errors;
    Scan("a\n\n#warning hello there\nb #error bad\nc", &errors);
    ASSERT_EQ(errors.GetEntries().size(), 2u);
    // Same line (the lone LF after the warning was not counted): by text.
    auto it = errors.GetEntries().begin();
    EXPECT_EQ(it->message, "bad");
    EXPECT_EQ(it->line, 3);
    EXPECT_FALSE(it->warning);
    ++it;
    EXPECT_EQ(it->message, "hello there");
    EXPECT_EQ(it->line, 3);
    EXPECT_TRUE(it->warning);
    // The non-warning "bad" entry is what makes HasErrors true.
    EXPECT_TRUE(errors.HasErrors());
}

TEST(ShaderTextLexer, ScanningFailuresEndTheStreamAsParseErrors)
{
    const struct {
        const char* text;
        const char* message;
        size_t tokens;
    } cases[] = {
        {"a /* never closed", "Parse error: Block comment not closed (EOF in comment)", 1},
        {"a #warning", "Parse error: #warning not terminated", 1},
        {"a #error \nb", "Parse error: #error not terminated", 1},
        {"a #warning no line break", "Parse error: #warning not terminated", 1},
        {"a #line 12", "Parse error: EOF in #LINE directive", 1},
    };
    // Each failure adds exactly one non-warning "Parse error:" entry and ends the stream, so only
    // the leading "a" is returned. An #error followed only by a blank and a line break counts as
    // unterminated, so "b" is never scanned.
    for (const auto& c : cases) {
        ShaderErrors errors;
        EXPECT_EQ(Scan(c.text, &errors).size(), c.tokens) << c.text;
        ASSERT_EQ(errors.GetEntries().size(), 1u) << c.text;
        EXPECT_EQ(errors.GetEntries().begin()->message, c.message);
        EXPECT_FALSE(errors.GetEntries().begin()->warning);
    }
}

TEST(ShaderTextLexer, VeryLongTokensScan)
{
    // This is 1,048,576 characters, used both as an identifier and as a string. Both must come
    // back whole.
    const std::string name(1 << 20, 'x');
    const std::vector<Token> tokens = Scan(name + " \"" + name + "\"");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text.size(), name.size());
    EXPECT_EQ(tokens[1].kind, kTokenString);
}

TEST(ShaderTextErrors, OrderAndDuplicates)
{
    ShaderErrors errors;
    errors.AddMessage("b", 2, false);
    errors.AddMessage("a", 2, true);
    errors.AddMessage("z", -1, true);
    errors.AddMessage("b", 2, true);   // same line and text: the first stays
    // With the fourth argument set to true, the entry survives ClearTransient.
    errors.AddMessage("kept", 5, true, true);
    ASSERT_EQ(errors.GetEntries().size(), 4u);
    auto it = errors.GetEntries().begin();
    EXPECT_EQ(it->line, -1);
    EXPECT_EQ((++it)->message, "a");
    EXPECT_EQ((++it)->message, "b");
    EXPECT_FALSE(it->warning);
    errors.ClearTransient();
    ASSERT_EQ(errors.GetEntries().size(), 1u);
    EXPECT_EQ(errors.GetEntries().begin()->message, "kept");
    // Only the warning "kept" remains, so no error is left.
    EXPECT_FALSE(errors.HasErrors());
}

} // namespace
} // namespace Velto
