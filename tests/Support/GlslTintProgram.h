#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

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

// Linear fog to blue from depth 0 to 1: the tinted quad at depth 0.5 comes
// out halfway to the fog colour.
inline GfxFogParams LinearFogToBlue()
{
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    fog.start = 0.0f;
    fog.end = 1.0f;
    fog.density = 1.0f;
    return fog;
}

} // namespace Velto::Testing
