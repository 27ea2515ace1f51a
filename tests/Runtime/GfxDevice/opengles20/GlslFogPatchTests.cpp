/*
 * Checks the fog patch on GLSL ES text. PatchGlslFog first prepends the fog declarations to both
 * programs. It then inserts a fog computation behind the vertex program's gl_Position statement,
 * and routes the fragment program's colour write through a local that is mixed with the fog
 * colour. The two helpers it builds on are tested on their own: SkipToStatementEnd finds where a
 * statement and its line breaks end, and ReplaceAllOccurrences renames from a given position on.
 * Refusals are checked for each place the patch cannot find, together with how the text looks
 * after a refusal.
 */
#include "Runtime/GfxDevice/opengles20/GlslFogPatch.h"

#include <gtest/gtest.h>

#include <string>

using namespace Velto;

namespace {

const std::string kVertexDeclarations =
    "uniform highp vec4 _velto_FogParams;\nvarying lowp float _velto_FogVar;\n";
const std::string kFragmentDeclarations =
    "uniform lowp vec4 _velto_FogColor;\nvarying lowp float _velto_FogVar;\n";
// kMix ends in a space, not a line break, so in the expected fragment text the write of the local
// back to the output follows on the same line.
const std::string kMix = "  _patchFragColor.rgb = mix (_velto_FogColor.rgb, _patchFragColor.rgb, _velto_FogVar); ";

// The gl_Position line ends in \r\n, so the fog computation must go in behind both characters;
// kVertexAfterPosition keeps them with that line.
const std::string kVertexBefore = "attribute vec4 vertex;\n"
                                  "uniform mat4 mvp;\n"
                                  "void main() {\n"
                                  "  gl_Position = mvp * vertex;\r\n"
                                  "  gl_PointSize = 1.0;\n"
                                  "}\n";
const std::string kVertexAfterPosition = "attribute vec4 vertex;\n"
                                         "uniform mat4 mvp;\n"
                                         "void main() {\n"
                                         "  gl_Position = mvp * vertex;\r\n";
const std::string kVertexRest = "  gl_PointSize = 1.0;\n"
                                "}\n";

const std::string kFragmentBefore = "precision mediump float;\n"
                                    "uniform vec4 tint;\n"
                                    "void main() {\n"
                                    "    vec4 c = tint * 2.0;\n"
                                    "\t gl_FragColor = c;\n"
                                    "}\n";
// The indentation of the output write ("\t ") stays in front of the local's declaration, the
// renamed write starts a fresh line, and the mix and the copy back to gl_FragColor follow before
// the closing brace.
const std::string kFragmentAfter = kFragmentDeclarations + "precision mediump float;\n"
                                                           "uniform vec4 tint;\n"
                                                           "void main() {\n"
                                                           "    vec4 c = tint * 2.0;\n"
                                                           "\t lowp vec4 _patchFragColor;\n"
                                                           "_patchFragColor = c;\n" +
                                   kMix + "gl_FragColor = _patchFragColor;\n" + "}\n";

struct ModeCase {
    int fogMode;
    std::string fogComputation;
};

TEST(GlslFogPatchTests, PatchesBothProgramsForEachFogMode)
{
    // Modes 1 to 3 each insert their own computation from gl_Position.z: mode 1 uses the z and w
    // components, mode 2 scales by y, and mode 3 scales by x and squares the product before exp2.
    const ModeCase cases[] = {
        {1, "  _velto_FogVar = clamp (_velto_FogParams.z * gl_Position.z + _velto_FogParams.w, 0.0, 1.0);\n"},
        {2, "  float _patchFog = _velto_FogParams.y * gl_Position.z;\n"
            "  _velto_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {3, "  float _patchFog = _velto_FogParams.x * gl_Position.z;\n"
            "  _patchFog = _patchFog * _patchFog;\n"
            "  _velto_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        // Any other mode only declares; the fragment program is rewritten all the same.
        {0, ""},
        {4, ""},
        {-1, ""},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.fogMode);
        std::string vertex = kVertexBefore;
        std::string fragment = kFragmentBefore;
        ASSERT_TRUE(PatchGlslFog(vertex, fragment, c.fogMode));
        // Expected vertex text: the declarations, everything up to and including the gl_Position
        // line, the mode's computation, then the rest untouched.
        EXPECT_EQ(vertex, kVertexDeclarations + kVertexAfterPosition + c.fogComputation + kVertexRest);
        EXPECT_EQ(fragment, kFragmentAfter);
    }
}

TEST(GlslFogPatchTests, FragDataOutputWinsOverFragColor)
{
    std::string vertex = kVertexBefore;
    // The comment names gl_FragColor before any gl_FragData write, yet the patch takes
    // gl_FragData[0] and leaves the comment as it is.
    std::string fragment = "// once wrote gl_FragColor\n"
                           "void main() {\n"
                           "  gl_FragData[0] = vec4(1.0);\n"
                           "  gl_FragData[0].a = 0.5;\n"
                           "}\n";
    ASSERT_TRUE(PatchGlslFog(vertex, fragment, 1));
    // Only the first write gets the local's declaration and the mix; the renaming runs on from
    // there to the end, so the later .a write names the local as well.
    EXPECT_EQ(fragment, kFragmentDeclarations + "// once wrote gl_FragColor\n"
                                                "void main() {\n"
                                                "  lowp vec4 _patchFragColor;\n"
                                                "_patchFragColor = vec4(1.0);\n" +
                            kMix + "gl_FragData[0] = _patchFragColor;\n" +
                            "  _patchFragColor.a = 0.5;\n"
                            "}\n");
}

struct RefusalCase {
    const char* name;
    std::string vertex;
    std::string fragment;
};

TEST(GlslFogPatchTests, RefusesProgramsWithoutAPlaceToPatch)
{
    // Each case lacks one thing the patch needs: a gl_Position or colour write, a semicolon ending
    // it, or text left behind the semicolon and its line breaks.
    const RefusalCase cases[] = {
        {"vertex program without gl_Position", "void main() { gl_PointSize = 1.0; }\n", kFragmentBefore},
        {"gl_Position without a statement end", "void main() { gl_Position = vec4(1.0) }\n", kFragmentBefore},
        {"gl_Position statement ends the text", "void main() {\n  gl_Position = vec4(1.0);\n\r\n", kFragmentBefore},
        {"fragment program writes no colour", kVertexBefore, "void main() { discard; }\n"},
        {"colour write is the last text", kVertexBefore, "void main() {\n  gl_FragColor = vec4(1.0);\n\n"},
        {"colour write without a statement end", kVertexBefore, "void main() { gl_FragColor = vec4(1.0) }\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string vertex = c.vertex;
        std::string fragment = c.fragment;
        EXPECT_FALSE(PatchGlslFog(vertex, fragment, 1));
        // Both declarations go in first, so a refused pair is already changed.
        EXPECT_EQ(vertex.rfind(kVertexDeclarations, 0), 0u);
        EXPECT_EQ(fragment.rfind(kFragmentDeclarations, 0), 0u);
    }
}

TEST(GlslFogPatchTests, VertexRefusalLeavesTheFragmentProgramWithItsDeclarationsOnly)
{
    // With no gl_Position the vertex patch fails, and the fragment program gets its declarations
    // but no rewrite of its output.
    std::string vertex = "void main() {}\n";
    std::string fragment = kFragmentBefore;
    EXPECT_FALSE(PatchGlslFog(vertex, fragment, 2));
    EXPECT_EQ(vertex, kVertexDeclarations + "void main() {}\n");
    EXPECT_EQ(fragment, kFragmentDeclarations + kFragmentBefore);
}

struct SkipCase {
    const char* text;
    size_t start;
    bool result;
    size_t position;   // afterwards
};

TEST(GlslFogPatchTests, SkipToStatementEndStopsBehindTheLineBreaksAfterTheSemicolon)
{
    // Trace of the first case: the semicolon is at 1, then \r and \n are skipped, stopping at 4 on
    // "b", so the result is true. Spaces are not skipped ("a; b" stops at 2). Reaching the end
    // returns false but still moves the position; finding no semicolon leaves the position where
    // it was.
    const SkipCase cases[] = {
        {"a;\r\nb", 0, true, 4},  {"a;b;c", 2, true, 4}, {";x", 0, true, 1},  {"a; b", 0, true, 2},
        {"a;", 0, false, 2},      {"a;\n\r\n", 0, false, 5}, {"abc", 1, false, 1}, {"a;", 2, false, 2},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.text);
        size_t position = c.start;
        EXPECT_EQ(SkipToStatementEnd(c.text, position), c.result);
        EXPECT_EQ(position, c.position);
    }
}

struct ReplaceCase {
    std::string text;
    std::string search;
    std::string replacement;
    size_t start;
    std::string result;
};

TEST(GlslFogPatchTests, ReplaceAllOccurrencesGoesOnBehindEachReplacement)
{
    // The third case shows the search resuming behind each inserted text: each "a" becomes "aa"
    // once and is not replaced again. An empty search changes nothing, and text before the start
    // position is left alone.
    const ReplaceCase cases[] = {
        {"a.a.a", "a", "b", 0, "b.b.b"},
        {"a.a.a", "a", "b", 1, "a.b.b"},
        {"aa", "a", "aa", 0, "aaaa"},
        {"xyx", "", "z", 0, "xyx"},
        {"gl_FragColor = c; gl_FragColor.a = 1.0;", "gl_FragColor", "_patchFragColor", 0,
         "_patchFragColor = c; _patchFragColor.a = 1.0;"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.search);
        std::string text = c.text;
        ReplaceAllOccurrences(text, c.search, c.replacement, c.start);
        EXPECT_EQ(text, c.result);
    }
}

} // namespace
