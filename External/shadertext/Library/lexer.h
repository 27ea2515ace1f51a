#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Velto::ShaderText {

class ShaderErrors;

// Token kinds of the ShaderText scanner. 0 is the end of the text; a single
// character no other rule takes comes back as its own code (1-255); a zero
// byte inside the text comes back as kTokenZeroByte.
enum TokenKind : int {
    kTokenEnd = 0,
    kTokenZeroByte = 256,
    kTokenShader = 257,
    kTokenProperties,
    kTokenRange,
    kTokenBind,
    kTokenBindChannels,
    kTokenTags,
    kTokenLOD,
    kTokenSubShader,
    kTokenCategory,
    kTokenFallback,
    kTokenDependency,
    kTokenTrue,
    kTokenFalse,
    kTokenSeparateSpecular,
    kTokenOffset,
    kTokenName,
    kTokenZWrite,
    kTokenZTest,
    kTokenAlphaTest,
    kTokenFog,
    kTokenColorMask,
    kTokenAlphaToMask,
    kTokenCull,
    kTokenMaterial,
    kTokenAmbient,
    kTokenDiffuse,
    kTokenSpecular,
    kTokenEmission,
    kTokenShininess,
    kTokenBlend,
    kTokenColorMaterial,
    kTokenColor,
    kTokenLighting,
    kTokenPass,
    kTokenGrabPass,
    kTokenUsePass,
    kTokenProgram,
    kTokenSubProgram,
    kTokenSetTexture,
    kTokenFloat,
    kTokenVector,
    kTokenMatrix,
    kTokenKeywords,
    kTokenConstBuffer,
    kTokenBindCB,
    kTokenConstantColor,
    kTokenCombine,
    kTokenOne,
    kTokenDouble,
    kTokenQuad,
    kTokenLerp,
    kTokenDot3,
    kTokenDot3RGBA,
    kTokenLightmapMode,
    kTokenTexGen,
    kTokenMode,
    kTokenDensity,
    kTokenID,           // value: text
    kTokenString,       // value: text between the quotes
    kTokenPropRef,      // value: name without the brackets
    kTokenNumber,       // value: number
    kTokenCmpFunc,      // value: integer 1-8
    kTokenBlendFactor,  // 0-10
    kTokenCullMode,     // 1, 2
    kTokenFogMode,      // -1, 0-3
    kTokenMaskBits,     // 0-15
    kTokenCMatMode,     // 1, 2
    kTokenTexDim,       // 2-5
    kTokenTexGenMode,   // 1-5
    kTokenCombSource,   // 0-7
    kTokenChannel,      // 1-28
};

// The value of the token NextToken returned last.
struct TokenValue {
    std::string text;
    float number = 0.0f;
    int integer = 0;
};

// One text is scanned at a time (process-wide state, main thread).
// BeginScan copies the text; NextToken returns kinds until 0; EndScan frees
// the copy. Scanning problems become "Parse error: ..." messages in the
// message list set with SetScanErrors, and end the token stream.
void BeginScan(const char* text, size_t length);
int NextToken();
void EndScan();
const TokenValue& CurrentTokenValue();
int32_t CurrentLine();
void SetScanErrors(ShaderErrors* errors);
ShaderErrors* GetScanErrors();
// Adds "Parse error: <text>" as an error at the current line.
void ReportParseError(const char* text);

// A readable name of a token kind (for tests and messages).
const char* GetTokenKindName(int kind);

// The whole part of a number token, held within int32_t: a long run of
// digits scans as infinity, and a text must not make that undefined.
int32_t NumberToInt32(float number);

} // namespace Velto::ShaderText
