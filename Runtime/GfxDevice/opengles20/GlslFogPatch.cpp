#include "Runtime/GfxDevice/opengles20/GlslFogPatch.h"

#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace Velto {

namespace {

const char kVertexDeclarations[] = "uniform highp vec4 _velto_FogParams;\nvarying lowp float _velto_FogVar;\n";
const char kFragmentDeclarations[] = "uniform lowp vec4 _velto_FogColor;\nvarying lowp float _velto_FogVar;\n";

// Fog factor (1 = no fog, 0 = fog colour) from the clip-space depth. The device
// scales the density by 1/ln 2 (mode 2) and 1/sqrt(ln 2) (mode 3) so that exp2
// gives exp(-density z) and exp(-(density z)^2).
const char kLinearFog[] =
    "  _velto_FogVar = clamp (_velto_FogParams.z * gl_Position.z + _velto_FogParams.w, 0.0, 1.0);\n";
const char kExponentialFog[] = "  float _patchFog = _velto_FogParams.y * gl_Position.z;\n"
                               "  _velto_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
const char kExponentialSquaredFog[] = "  float _patchFog = _velto_FogParams.x * gl_Position.z;\n"
                                      "  _patchFog = _patchFog * _patchFog;\n"
                                      "  _velto_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";

const char kFragDataOutput[] = "gl_FragData[0]";
const char kFragColorOutput[] = "gl_FragColor";
const char kLocalColor[] = "_patchFragColor";
const char kLocalColorDeclaration[] = "lowp vec4 _patchFragColor;\n";
const char kFogMix[] = "  _patchFragColor.rgb = mix (_velto_FogColor.rgb, _patchFragColor.rgb, _velto_FogVar); ";

const char* FogComputation(int fogMode)
{
    switch (fogMode) {
    case 1:
        return kLinearFog;
    case 2:
        return kExponentialFog;
    case 3:
        return kExponentialSquaredFog;
    default:
        return "";
    }
}

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Where the local colour is declared: just behind the nearest ';' or '{' before
// the first colour write, past any blanks. npos when there is none.
size_t FindDeclarationPoint(const std::string& text, size_t firstWrite)
{
    size_t point = text.find_last_of(";{", firstWrite);
    if (point == std::string::npos)
        return std::string::npos;
    ++point;
    while (point < text.size() && IsBlank(text[point]))
        ++point;
    return point;
}

} // namespace

bool SkipToStatementEnd(const std::string& text, size_t& position)
{
    const size_t semicolon = text.find(';', position);
    if (semicolon == std::string::npos)
        return false;
    size_t end = semicolon + 1;
    while (end < text.size() && (text[end] == '\r' || text[end] == '\n'))
        ++end;
    position = end;
    return end < text.size();
}

void ReplaceAllOccurrences(std::string& text, const std::string& search, const std::string& replacement,
                           size_t start)
{
    ReplaceAllInString(text, search, replacement, start);
}

bool PatchGlslFog(std::string& vertexText, std::string& fragmentText, int fogMode)
{
    vertexText.insert(0, kVertexDeclarations);
    fragmentText.insert(0, kFragmentDeclarations);

    size_t fogPoint = vertexText.find("gl_Position");
    if (fogPoint == std::string::npos || !SkipToStatementEnd(vertexText, fogPoint))
        return false;
    vertexText.insert(fogPoint, FogComputation(fogMode));

    // A program that writes gl_FragData[0] is patched on that name even when it
    // also mentions gl_FragColor.
    const char* output = fragmentText.find(kFragDataOutput) != std::string::npos ? kFragDataOutput : kFragColorOutput;
    const size_t firstWrite = fragmentText.find(output);
    if (firstWrite == std::string::npos)
        return false;
    ReplaceAllOccurrences(fragmentText, output, kLocalColor, 0);

    size_t writeEnd = firstWrite;
    if (!SkipToStatementEnd(fragmentText, writeEnd))
        return false;
    const size_t declarationPoint = FindDeclarationPoint(fragmentText, firstWrite);
    if (declarationPoint == std::string::npos)
        return false;
    fragmentText.insert(declarationPoint, kLocalColorDeclaration);
    // The declaration lies before the write, so the write's end moves with it.
    writeEnd += std::strlen(kLocalColorDeclaration);

    std::string mixAndWrite = kFogMix;
    mixAndWrite += output;
    mixAndWrite += " = _patchFragColor;\n";
    fragmentText.insert(writeEnd, mixAndWrite);
    return true;
}

} // namespace Velto
