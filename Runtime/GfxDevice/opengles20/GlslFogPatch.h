#pragma once
#include <cstddef>
#include <string>

namespace Velto {

// OpenGL ES 2.0 has no fixed-function fog: a GLSL program pair gets it by text
// surgery. The patched vertex program computes a fog factor from the clip-space
// depth right after it writes gl_Position; the patched fragment program mixes
// the colour of its first colour write towards the fog colour. The device sets
// the uniforms "_velto_FogParams" (vertex) and "_velto_FogColor" (fragment).
//
// fogMode: 1 linear, 2 exponential, 3 exponential squared; any other value adds
// no fog computation (the fragment text is still rewritten).
//
// Both texts are changed in place. False when a place to patch is missing; the
// texts may then already be partly changed, so patch copies and drop them on
// failure (the program then has no fogged variant).
bool PatchGlslFog(std::string& vertexText, std::string& fragmentText, int fogMode);

// Moves position to the first ';' at or after it, then past that ';' and every
// '\r' and '\n' right behind it. False when there is no ';' (position is left
// as it was) or when the new position is the end of the text.
bool SkipToStatementEnd(const std::string& text, size_t& position);

// Replaces every occurrence of search at or after start, going on behind each
// inserted replacement (a replacement that contains search is not replaced
// again). An empty search changes nothing.
void ReplaceAllOccurrences(std::string& text, const std::string& search, const std::string& replacement,
                           size_t start);

} // namespace Velto
