#pragma once

namespace Velto::Testing {

// A GLSL program of the engine's text form: a quad at depth 0.5 in the
// colour of its "tint" uniform, which the fog patch can fog.
inline constexpr char kTintProgramText[] = "#ifdef VERTEX\n"
                                           "attribute vec4 _glesVertex;\n"
                                           "void main() {\n"
                                           "    gl_Position = vec4(_glesVertex.xy, 0.5, 1.0);\n"
                                           "}\n"
                                           "#endif\n"
                                           "#ifdef FRAGMENT\n"
                                           "uniform vec4 tint;\n"
                                           "void main() {\n"
                                           "    gl_FragColor = tint;\n"
                                           "}\n"
                                           "#endif\n";

} // namespace Velto::Testing
