#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The entry through which a ShaderText text becomes a runtime shader: scan,
// parse, reject texts with errors, convert the parse tree.
namespace Velto::ShaderText {

class IntShader;
class Pass;
class ShaderErrors;
class SubShader;
struct ParsedShader;
struct ParserPass;
struct ParserGrabPass;
struct ParserProgram;
struct ParserState;
struct ParserSubShader;
struct ShaderState;
class Program;

// The runtime shader of the text for the current device, or null when the
// text has errors or nothing can run (always without a graphics device).
// The parse tree (null when the parse
// failed) goes to outParsed either way.
std::unique_ptr<IntShader> ParseShader(const char* text, size_t length, std::unique_ptr<ParsedShader>& outParsed,
    ShaderErrors& errors);
// The parse tree for a renderer kind (named sub-programs are chosen for
// it), or null after a syntax error.
std::unique_ptr<ParsedShader> ParseText(const char* text, size_t length, int rendererKind, ShaderErrors& errors);

std::unique_ptr<IntShader> BuildIntShader(const ParsedShader& parsed, ShaderErrors& errors);
// Null when a UsePass in it added no pass: the whole subshader is dropped.
std::unique_ptr<SubShader> BuildSubShader(const ParserSubShader& parsed, std::vector<int>& dependencyShaders,
    ShaderErrors& errors);
Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors);
Pass* BuildGrabPass(const ParserGrabPass& parsed);
void BuildShaderState(ShaderState& state, const ParserState& parsed);
Program* BuildProgram(const ParserProgram& parsed, ShaderErrors& errors);

} // namespace Velto::ShaderText
