// The content tool given hostile or careless sources: files that are no
// regular files, absolute paths on bundle lines, lines that would set
// nothing, a fault in a scene file that several levels share, unknown words,
// characters that cannot be seen, words of megabytes, bytes of no UTF-8 in
// any file the tool reads, files that are not UTF-8 text, and empty
// arguments. Each run ends (a FIFO is never opened) with its status
// and its lines, and writes nothing into the folder it runs in.
#include "Support/TemporaryDirectory.h"
#include "Support/TestPaths.h"
#include "tools/player/PlayerRun.h"

#include "Runtime/Utilities/XorshiftRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Velto {
namespace {

// The tool's own lines ("velto-content: ..."), with the folder written as FOLDER.
std::vector<std::string> ToolLines(const std::string& output, const std::string& folder)
{
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        // The prefix test (rfind at position 0) keeps only lines the tool itself prints, so lines
        // from the shell or from timeout never reach the comparison.
        if (line.rfind("velto-content: ", 0) != 0)
            continue;
        // Each pass searches again from the start and swaps one copy of the folder path for
        // FOLDER, so "/tmp/x/level.scene:1: /tmp/x/part.scene" becomes "FOLDER/level.scene:1:
        // FOLDER/part.scene".
        for (size_t at = line.find(folder); at != std::string::npos; at = line.find(folder))
            line.replace(at, folder.size(), "FOLDER");
        lines.push_back(line);
    }
    // Lines come back in the order the tool printed them, which is the order each case expects.
    return lines;
}

// Writes bytes as they are (zero bytes too).
void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode stops newline translation, and streaming a std::string writes its full size, so
    // zero bytes and the UTF-16 or UTF-32 units land unchanged; the temporary stream closes at the
    // end of the statement, before the tool runs.
    std::ofstream(path, std::ios::binary) << bytes;
}

// ASCII text as an editor saves it in UTF-16 or UTF-32 (unitSize 2 or 4),
// little- or big-endian: the byte-order mark, then one unit a character.
std::string Encoded(const std::string& ascii, size_t unitSize, bool bigEndian)
{
    std::string bytes;
    // Writes unitSize bytes of one character, taking byte k from a shift of 8k (little-endian) or
    // 8(unitSize-1-k) (big-endian); the shift binds before the mask. For 0xFEFF with unitSize 2
    // little-endian this gives FF FE, and with unitSize 4 big-endian it gives 00 00 FE FF.
    const auto append = [&](uint32_t character) {
        for (size_t k = 0; k < unitSize; ++k)
            bytes += static_cast<char>(character >> (8 * (bigEndian ? unitSize - 1 - k : k)) & 0xFF);
    };
    // The byte-order mark goes first, as an editor writes it, so the tool can tell the encoding
    // from the file's first bytes.
    append(0xFEFF);
    for (const char c : ascii)
        append(static_cast<unsigned char>(c));
    return bytes;
}

// count bytes of a fixed random sequence, each from lowest to 255.
std::string RandomBytes(size_t count, int lowest)
{
    // The fixed seed gives the same bytes on every run, so the expected "not UTF-8 text" line
    // stays stable.
    XorshiftRandom random(7);
    std::string bytes;
    while (bytes.size() < count) {
        // The draw is shifted right by 24 bits; a value below lowest is dropped and drawn again
        // rather than clamped. With lowest 0 zero bytes can appear, and with lowest 1 none do, so
        // the two random cases test text with and without zero bytes.
        const int byte = static_cast<int>(random.Get() >> 24);
        if (byte >= lowest)
            bytes += static_cast<char>(byte);
    }
    return bytes;
}

constexpr const char* kAssemblies = "assembly VeltoEngine.dll\nassembly VeltoEngineEditor.dll\n"
                                    "assembly DemoScripts.dll\n";

// Each case is one run of the tool: the files it starts from, an optional step that adds or
// replaces files, and the exact status and tool lines the run must end with.
struct InputCase {
    const char* name;
    // An empty bundle means no bundle.txt is written, so prepare can put a FIFO or a UTF-16 or
    // UTF-32 file in its place.
    std::string bundle;   // bundle.txt; FOLDER stands for the test's folder
    // An empty string means no level.scene is written; prepare then writes the file itself or puts
    // a FIFO there.
    const char* scene;    // level.scene (and shared.scene)
    // Runs after the bundle and scene are written, so the files it makes replace or add to them.
    std::function<void(const std::string& folder)> prepare;
    // The expected exit status: 0 for the run that writes a level, 1 for faults in the sources, 2
    // for an empty argument.
    int status;
    // Every line the tool prints, in order; a case with faults on two lines expects both.
    std::vector<std::string> lines;
    // The tool's arguments, FOLDER standing for the test's folder; empty for
    // FOLDER/bundle.txt, FOLDER/out and the demo bundle's assemblies.
    std::vector<std::string> arguments = {};
};

TEST(ContentToolInputTests, HostileAndCarelessSourcesEndWithOneLineEach)
{
    // Built from VELTO_DEMO_SOURCES and written onto a skin line, so the bundle names a path
    // outside its own folder.
    const std::string skin = VELTO_DEMO_SOURCES + "/../builtin/GameSkin.skin";
    const InputCase cases[] = {
        {"a FIFO for the bundle file", "", "", [](const std::string& folder) {
             // The FIFO stands where the bundle file would be; opening a FIFO to read waits for a
             // writer, so the tool must refuse it by its file type instead of opening it.
             mkfifo((folder + "/bundle.txt").c_str(), 0600);
         },
         1, {"velto-content: FOLDER/bundle.txt: cannot be read (it is not a regular file)"}},
        {"a FIFO for a scene file", std::string(kAssemblies) + "level level.scene\n", "",
         [](const std::string& folder) { mkfifo((folder + "/level.scene").c_str(), 0600); }, 1,
         {"velto-content: FOLDER/level.scene: cannot be read (it is not a regular file)"}},
        {"a FIFO for an included file", std::string(kAssemblies) + "level level.scene\n",
         "include part.scene\nobject A\n",
         [](const std::string& folder) { mkfifo((folder + "/part.scene").c_str(), 0600); }, 1,
         {"velto-content: FOLDER/level.scene:1: FOLDER/part.scene: cannot be read (it is not a regular file)"}},
        {"a FIFO for a texture", std::string(kAssemblies) + "level level.scene\n",
         "texture T picture.png\nobject A\n",
         [](const std::string& folder) { mkfifo((folder + "/picture.png").c_str(), 0600); }, 1,
         {"velto-content: FOLDER/level.scene:1: FOLDER/picture.png: it is not a regular file"}},
        {"an absolute skin path is used as it stands",
         std::string(kAssemblies) + "skin " + skin + "\nlevel level.scene\n", "object A\n", nullptr, 0,
         {"velto-content: wrote 1 level(s) into FOLDER/out/Data"}},
        {"a field line under a component line", std::string(kAssemblies) + "level level.scene\n",
         "object Drone\n    script Mover\n    component Camera\n        field speed 3\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:4: 'field' under component Camera (FOLDER/level.scene:3): field lines "
          "follow their script line, set lines their component line"}},
        {"a set line under a script line", std::string(kAssemblies) + "level level.scene\n",
         "object Drone\n    component Camera\n    script Mover\n        set m_Depth 3\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:4: 'set' under script Mover (FOLDER/level.scene:3): set lines follow "
          "their component line, field lines their script line"}},
        {"a fault in a scene file three levels share",
         std::string(kAssemblies) + "level level.scene\nlevel shared.scene as a\nlevel shared.scene as b\n"
                                    "level shared.scene as c\n",
         "object A\n",
         [](const std::string& folder) {
             // Three level lines name shared.scene, yet exactly one line is expected, so the tool
             // must report a fault in a shared file once and not once per level.
             std::ofstream(folder + "/shared.scene") << "object B\n    positon 1 2 3\n";
         },
         1, {"velto-content: FOLDER/shared.scene:2: unknown word 'positon'"}},
        {"a script fault in a scene file three levels share",
         std::string(kAssemblies) + "level level.scene\nlevel shared.scene as a\nlevel shared.scene as b\n"
                                    "level shared.scene as c\n",
         "object A\n",
         [](const std::string& folder) {
             // The same single report holds when the fault is in a script field's value rather
             // than in an unknown word.
             std::ofstream(folder + "/shared.scene") << "object B\n    script Mover\n        field speed fast\n";
         },
         1, {"velto-content: FOLDER/shared.scene:3: 'fast' for 'speed': expected a number"}},
        {"a byte-order mark inside a scene", std::string(kAssemblies) + "level level.scene\n",
         "object A\n    position 1 2 3\n\xEF\xBB\xBFobject B\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:3: unknown word '\\xEF\\xBB\\xBFobject'"}},
        {"a control character in a word", std::string(kAssemblies) + "level level.scene\n",
         "object A\n    \x1B[8mposition 1 2 3\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:2: unknown word '\\x1B[8mposition'"}},
        {"a known word with too few values", std::string(kAssemblies) + "level level.scene\n",
         "object A\n    scale 1 2\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:2: cannot read 'scale' with 2 value(s) here"}},
        {"faults on two lines", std::string(kAssemblies) + "level level.scene\n",
         "object A\n    positon 1 2 3\nobject B\n    scale 1 2\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:2: unknown word 'positon'",
          "velto-content: FOLDER/level.scene:4: cannot read 'scale' with 2 value(s) here"}},
        {"an unknown word in the bundle file", std::string(kAssemblies) + "levle level.scene\nlevel level.scene\n",
         "object A\n", nullptr, 1, {"velto-content: FOLDER/bundle.txt:4: unknown word 'levle'"}},
        {"bytes of no UTF-8 in a word", std::string(kAssemblies) + "level level.scene\n",
         "object A\n    pos\xFFit\xC3(on 1 2 3\n    parent \xED\xA0\x80\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:2: the line holds bytes of no UTF-8: 'pos\\xFFit\\xC3(on'",
          "velto-content: FOLDER/level.scene:3: the line holds bytes of no UTF-8: '\\xED\\xA0\\x80'"}},
        {"bytes of no UTF-8 in a quoted text", std::string(kAssemblies) + "level level.scene\n",
         "object Title\n    component GUIText\n        set m_Text \"VELTO \xFF\xFE SHOOTER\"\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:3: the line holds bytes of no UTF-8: 'VELTO \\xFF\\xFE SHOOTER'"}},
        {"names of no UTF-8 and a Latin-1 comment", std::string(kAssemblies) + "level level.scene\n",
         "object Pf\xC3\x28\xA0\xFF" "erd\n# S\xE4ulen\nobject S\xE4ule\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:1: the line holds bytes of no UTF-8: 'Pf\\xC3(\\xA0\\xFF" "erd'",
          "velto-content: FOLDER/level.scene:2: the line holds bytes of no UTF-8: '# S\\xE4ulen'",
          "velto-content: FOLDER/level.scene:3: the line holds bytes of no UTF-8: 'S\\xE4ule'"}},
        {"bytes of no UTF-8 in the bundle file",
         std::string(kAssemblies) + "product \"Caf\xE9\"\nlevel level.scene\n",
         "object A\n", nullptr, 1,
         {"velto-content: FOLDER/bundle.txt:4: the line holds bytes of no UTF-8: 'Caf\\xE9'"}},
        {"bytes of no UTF-8 in a skin file", std::string(kAssemblies) + "skin hud.skin\nlevel level.scene\n",
         "object A\n",
         [](const std::string& folder) {
             // The literal is split after \xDF because a hex escape takes every hex digit that
             // follows, and 'e' is one.
             std::ofstream(folder + "/hud.skin") << "field m_Name \"Gr\xFC\xDF" "e\"\n";
         },
         1,
         {"velto-content: FOLDER/hud.skin:1: the line holds bytes of no UTF-8: 'Gr\\xFC\\xDF" "e'"}},
        {"bytes of no UTF-8 in a mesh file", std::string(kAssemblies) + "level level.scene\n",
         "mesh Card card.mesh\nobject A\n",
         [](const std::string& folder) {
             // The mesh is otherwise whole (header, three vertices, one triangle), so only the
             // comment's byte is at fault; the error is expected nested under the scene line that
             // names the mesh.
             std::ofstream(folder + "/card.mesh") << "velto-mesh 1\n# K\xE4rtchen\nvertex 0 0 0 0 1 0 0 0\n"
                                                     "vertex 1 0 0 0 1 0 1 0\nvertex 0 0 1 0 1 0 0 1\ntriangle 0 1 2\n";
         },
         1,
         {"velto-content: FOLDER/level.scene:1: mesh 'Card': FOLDER/card.mesh:2: the line holds bytes of no UTF-8: "
          "'# K\\xE4rtchen'"}},
        {"a no-break space in a word", std::string(kAssemblies) + "level level.scene\n",
         "object A\n    position\xC2\xA0" "1 2 3\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:2: unknown word 'position\\xC2\\xA01'"}},
        {"a right-to-left override in a name", std::string(kAssemblies) + "level level.scene\n",
         "object A\n    parent \xE2\x80\xAE" "A\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:2: parent '\\xE2\\x80\\xAE" "A' is not an earlier object of this scene"}},
        {"a word of five megabytes", std::string(kAssemblies) + "level level.scene\n", "",
         [](const std::string& folder) {
             // 5242880 is 5 × 1024 × 1024 bytes of 'a'. The expected line quotes only the first 80
             // bytes, then an ellipsis and the byte count, so the tool must cut the word short in
             // its message.
             std::ofstream(folder + "/level.scene") << "object A\n    " << std::string(5242880, 'a') << " 1 2 3\n";
         },
         1, {"velto-content: FOLDER/level.scene:2: unknown word '" + std::string(80, 'a') + "\u2026' (5242880 bytes)"}},
        {"UTF-8 letters in a word", std::string(kAssemblies) + "level level.scene\n",
         "object Caf\xC3\xA9\n    parent \xE2\x82\xAC\xF0\x9F\x98\x80\n", nullptr, 1,
         {"velto-content: FOLDER/level.scene:2: parent '\xE2\x82\xAC\xF0\x9F\x98\x80' is not an earlier object of "
          "this scene"}},
        {"a UTF-16 scene file", std::string(kAssemblies) + "level level.scene\n", "",
         [](const std::string& folder) {
             WriteBytes(folder + "/level.scene", Encoded("object A\n    position 1 2 3\nobject B\n", 2, false));
         },
         1, {"velto-content: FOLDER/level.scene:1: the file is UTF-16 text, not UTF-8 (save it as UTF-8)"}},
        {"a UTF-16 bundle file", "", "object A\n",
         [](const std::string& folder) {
             // The bundle field is empty, so the loop writes no bundle.txt and this UTF-16 one is
             // the only one.
             WriteBytes(folder + "/bundle.txt", Encoded(std::string(kAssemblies) + "level level.scene\n", 2, false));
         },
         1, {"velto-content: FOLDER/bundle.txt:1: the file is UTF-16 text, not UTF-8 (save it as UTF-8)"}},
        {"a UTF-32 scene file", std::string(kAssemblies) + "level level.scene\n", "",
         [](const std::string& folder) {
             // Unit size 4 with the same text, so the message must tell UTF-32 from UTF-16.
             WriteBytes(folder + "/level.scene", Encoded("object A\n    position 1 2 3\nobject B\n", 4, false));
         },
         1, {"velto-content: FOLDER/level.scene:1: the file is UTF-32 text, not UTF-8 (save it as UTF-8)"}},
        {"a big-endian UTF-32 bundle file", "", "object A\n",
         [](const std::string& folder) {
             // Big-endian, so the tool must spot the encoding from its mark in either byte order.
             WriteBytes(folder + "/bundle.txt", Encoded(std::string(kAssemblies) + "level level.scene\n", 4, true));
         },
         1, {"velto-content: FOLDER/bundle.txt:1: the file is UTF-32 text, not UTF-8 (save it as UTF-8)"}},
        {"a big-endian UTF-16 included file", std::string(kAssemblies) + "level level.scene\n",
         "object A\ninclude included.scene\n",
         [](const std::string& folder) { WriteBytes(folder + "/included.scene", Encoded("object B\n", 2, true)); }, 1,
         {"velto-content: FOLDER/level.scene:2: FOLDER/included.scene:1: the file is UTF-16 text, not UTF-8 (save it "
          "as UTF-8)"}},
        {"random bytes for a scene file", std::string(kAssemblies) + "level level.scene\n", "",
         [](const std::string& folder) { WriteBytes(folder + "/level.scene", RandomBytes(4000, 0)); }, 1,
         {"velto-content: FOLDER/level.scene:1: the file is not UTF-8 text"}},
        {"random bytes without a zero byte for an included file", std::string(kAssemblies) + "level level.scene\n",
         "object A\ninclude included.scene\n",
         [](const std::string& folder) { WriteBytes(folder + "/included.scene", RandomBytes(4000, 1)); }, 1,
         {"velto-content: FOLDER/level.scene:2: FOLDER/included.scene:1: the file is not UTF-8 text"}},
        {"an empty output folder", std::string(kAssemblies) + "level level.scene\n", "object A\n", nullptr, 2,
         {"velto-content: an empty argument is no output folder"}, {"FOLDER/bundle.txt", "", VELTO_DEMO_BUNDLE}},
        {"an empty assembly folder", std::string(kAssemblies) + "level level.scene\n", "object A\n", nullptr, 2,
         {"velto-content: an empty argument is no assembly folder"}, {"FOLDER/bundle.txt", "FOLDER/out", ""}},
        {"an empty web stream file", std::string(kAssemblies) + "level level.scene\n", "object A\n", nullptr, 2,
         {"velto-content: an empty argument is no web stream file"},
         {"--web-stream", "", "FOLDER/bundle.txt", "FOLDER/out", VELTO_DEMO_BUNDLE}},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TemporaryDirectory folder;
        // Written only when the case gives text, leaving the name free for prepare.
        if (!c.bundle.empty())
            std::ofstream(folder / "bundle.txt") << c.bundle;
        // Every case gives a string (at least ""), so reading its first character is enough to
        // tell whether a scene file is wanted.
        if (c.scene[0] != '\0')
            std::ofstream(folder / "level.scene") << c.scene;
        if (c.prepare)
            c.prepare(folder.Path());
        // The case itself stays const; only this copy gets its FOLDER words replaced.
        std::vector<std::string> arguments = c.arguments;
        // An empty list stands for the usual three arguments: bundle, output folder, and the demo
        // bundle's assemblies.
        if (arguments.empty())
            arguments = {"FOLDER/bundle.txt", "FOLDER/out", VELTO_DEMO_BUNDLE};
        for (std::string& argument : arguments) {
            // Only a leading FOLDER is swapped, six characters, so "FOLDER/out" becomes the test
            // folder plus "/out", while "", "--web-stream" and the demo bundle path stay as they
            // are.
            if (argument.rfind("FOLDER", 0) == 0)
                argument.replace(0, 6, folder.Path());
        }
        // The tool runs in the test's folder; a run that waited on a FIFO
        // would be stopped here.
        const PlayerRun run =
            RunProgram(VELTO_CONTENT_TOOL, arguments, "cd '" + folder.Path() + "' && timeout 60");
        EXPECT_EQ(run.status, c.status) << run.output;
        // The whole list is compared, so a missing, extra or reordered line fails the case.
        EXPECT_EQ(ToolLines(run.output, folder.Path()), c.lines) << run.output;
        // The tool runs inside the test folder, so a Data folder here would mean it wrote relative
        // to its working folder, even in the run that succeeds and writes into FOLDER/out/Data.
        EXPECT_FALSE(std::filesystem::exists(folder / "Data")) << run.output;
    }
}

} // namespace
} // namespace Velto
