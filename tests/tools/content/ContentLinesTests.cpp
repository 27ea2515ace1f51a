/*
 * Tests the content tool's line-based sources from reading to playing. Bundle files are parsed for
 * tags, layers, levels with parameters and settings, and scene files for includes, parameters,
 * prefabs, meshes and byte-order marks; each error case checks the message with its file and line.
 * Other tests build one-level bundles and check their errors, then inspect the built content-lines
 * bundle and run the player on it. LinesSource loads the bundle sources once and OneLevel swaps in
 * a single parsed level. BuildErrors expects that build to fail, and the fixture starts the script
 * host before each test so scripts named by scenes resolve.
 */
#include "BundleBuilder.h"
#include "ContentSource.h"
#include "MeshSource.h"
#include "SceneLineReader.h"
#include "Support/TestPaths.h"

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Utilities/GUID.h"
#include "SerializedFileInspector.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/PngDecoder.h"
#include "Support/TemporaryDirectory.h"
#include "tools/player/PlayerRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

// The content tool's lines of game content: prefabs, asset fields of every
// kind, user tags and layers, resources, skins and fonts, includes and level
// parameters; read, built, inspected and played (the bundle of
// prefab-bundle/ with the test scripts of scripts/).
namespace Velto {
namespace {

using testing::HasSubstr;
using testing::Not;

// Creates the parent folders first, so nested names such as "parts/walls.scene" can be written
// straight into a fresh temporary directory.
void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so the file is closed and flushed when this statement ends,
    // before any parser opens it.
    std::ofstream(path) << text;
}

// The content lines bundle's sources, read once.
const BundleSource& LinesSource()
{
    // A function-local static, so the bundle file is parsed once per process. A load failure is
    // reported by whichever test calls this first; later callers get the same, possibly partial,
    // bundle without a new failure.
    static const BundleSource source = [] {
        BundleSource bundle;
        std::vector<std::string> errors;
        // errors[0] is read only when the vector is non-empty, so a failure with no message cannot
        // index an empty vector.
        EXPECT_TRUE(LoadBundleSource(VELTO_CONTENT_LINES_SOURCES + "/bundle.txt", bundle, errors))
            << (errors.empty() ? "" : errors[0]);
        return bundle;
    }();
    return source;
}

// The text velto-inspect gives for a file of the built bundle.
std::string Inspect(const std::string& name)
{
    std::string text;
    std::string error;
    // The name is a file under the built bundle's Data folder, e.g. "mainData" or
    // "sharedassets0.assets".
    EXPECT_TRUE(InspectSerializedFile(VELTO_CONTENT_LINES_BUNDLE + "/Data/" + name, text, error)) << error;
    return text;
}

// The fields of the first object of the inspected text of the class
// (`header`: "TagManager (78)") that hold `name`; empty when none.
std::string ObjectText(const std::string& text, const std::string& header, const std::string& name = "")
{
    // The header followed by ", " matches both the object's own block and its entry in the object
    // table; the check below tells them apart.
    const std::string start = header + ", ";
    // Each match is tried in turn by restarting the search one character past it, until a block
    // passes the name filter.
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        // A table entry continues with "bytes" right after the header, so comparing those five
        // characters skips it.
        if (text.compare(at + start.size(), 5, "bytes") == 0)
            continue;   // the object table's line, not the object
        // An object's text runs up to the next line that starts with "Object ", or to the end of
        // the text for the last object.
        const size_t end = text.find("\nObject ", at);
        const std::string object = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // With a name, the first block containing it anywhere wins. Callers pass it quoted, e.g.
        // "\"Eye\"", so a longer name that merely contains it does not match.
        if (name.empty() || object.find(name) != std::string::npos)
            return object;
    }
    // ADD_FAILURE lets the test go on. The empty result also makes every HasSubstr check on it
    // fail, so the cause shows once here.
    ADD_FAILURE() << "no " << header << " " << name << " in\n" << text;
    return std::string();
}

// Each test starts from a fresh object model with the default tags and layers registered before
// any bundle's user tags are applied.
class ContentLinesTests : public testing::Test {
protected:
    void SetUp() override
    {
        Testing::InitializeObjectModelForTests();
        RegisterDefaultTagsAndLayers();
        // The scenes configure the test scripts: the script host runs the
        // bundle's assemblies, as in the player.
        std::vector<std::string> errors;
        // The capture lives only through SetUp, so it keeps just the script host's start-up output
        // out of the console.
        Testing::ConsoleCapture capture;
        // A fatal failure in SetUp stops gtest from running the test body, so no test runs without
        // its script host.
        ASSERT_TRUE(StartContentScriptHost(LinesSource(), VELTO_CONTENT_LINES_BUNDLE + "/Data", errors))
            << (errors.empty() ? "" : errors[0]);
    }

    // The bundle's settings with one level read from the text (as "level.scene"
    // in the folder of the bundle's sources, so its includes are found).
    static BundleSource OneLevel(const std::string& text, std::vector<std::string>& outErrors)
    {
        // Copies the cached sources, so their shaders, assets and tags stay. Resizing to one level
        // and assigning a fresh SceneSource leaves nothing of the cached first level behind.
        BundleSource bundle = LinesSource();
        bundle.levels.resize(1);
        bundle.levels[0] = SceneSource();
        bundle.levels[0].path = "level.scene";
        // The path places the text beside the bundle's sources, so "include assets/assets.scene"
        // resolves there and errors read ".../level.scene:N".
        ParseSceneSource(text, VELTO_CONTENT_LINES_SOURCES + "/level.scene", bundle.levels[0], outErrors);
        return bundle;
    }

    // The errors of building a bundle of one level of that text.
    static std::vector<std::string> BuildErrors(const std::string& text)
    {
        std::vector<std::string> errors;
        const BundleSource bundle = OneLevel(text, errors);
        // Parse errors come back without a build, so callers compare one vector whether parsing or
        // building refused the text.
        if (!errors.empty())
            return errors;
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        // The failing build writes into a temporary Data folder that is removed with `output`. The
        // capture keeps its console messages out of the test log.
        EXPECT_FALSE(BuildBundle(bundle, output / "Data", VELTO_CONTENT_LINES_BUNDLE + "/Data", errors));
        return errors;
    }
};

// ---- Reading the lines ----

TEST_F(ContentLinesTests, BundleLinesGiveUserTagsLayersAndLevelsWithParameters)
{
    BundleSource bundle;
    std::vector<std::string> errors;
    // The tag lines come out of number order (20001 before 20000), and a quoted name may hold a
    // space.
    ASSERT_TRUE(ParseBundleSource("tag-name 20001 \"Dead Enemy\"\ntag-name 20000 Enemy\nlayer-name 31 Landmark\n"
                                  "level a.scene\nlevel stage.scene as stage1 param stage 1 param title \"Stage 1\"\n"
                                  "level stage.scene as stage2 param stage 2\n",
                                  "bundle", bundle, errors))
        << errors[0];
    ASSERT_EQ(bundle.userTags.size(), 2u);
    // Sorting puts 20000 "Enemy" first, although its line came second.
    EXPECT_EQ(bundle.userTags[0].number, 20000) << "sorted by number";
    EXPECT_EQ(bundle.userTags[0].name, "Enemy");
    EXPECT_EQ(bundle.userTags[1].name, "Dead Enemy");
    ASSERT_EQ(bundle.userLayers.size(), 1u);
    EXPECT_EQ(bundle.userLayers[0].number, 31);
    EXPECT_EQ(bundle.userLayers[0].name, "Landmark");
    ASSERT_EQ(bundle.levels.size(), 3u);
    // The first level has no "as NAME", so its level name stays empty.
    EXPECT_EQ(bundle.levels[0].levelName, "");
    EXPECT_EQ(bundle.levels[1].path, "stage.scene");
    EXPECT_EQ(bundle.levels[1].levelName, "stage1");
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    // Parameters keep the order of the line, and the quoted value "Stage 1" keeps its space.
    EXPECT_EQ(bundle.levels[1].parameters, (Parameters{{"stage", "1"}, {"title", "Stage 1"}}));
    EXPECT_EQ(bundle.levels[2].parameters, (Parameters{{"stage", "2"}}));
}

TEST_F(ContentLinesTests, BundleLineErrorsNameTheFileAndLine)
{
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // Boundaries: 19999 is one below the user tag range, and layer 4 is below the user layers that
    // start at 8. The gap case skips 20001, which the numbering rule requires.
    const Case cases[] = {
        {"tag below the user range", "tag-name 19999 A\n",
         "bundle:1: a user tag's number is 20000 to 30000, not '19999'"},
        {"built-in layer", "layer-name 4 Pond\n", "bundle:1: a user layer's number is 8 to 31, not '4'"},
        {"a tag of the engine", "tag-name 20000 Player\n", "bundle:1: 'Player' is a tag of the engine"},
        {"a layer of the engine", "layer-name 8 Water\n", "bundle:1: 'Water' is a layer of the engine"},
        {"tag number twice", "tag-name 20000 A\ntag-name 20000 B\n", "bundle:2: tag 20000 is named twice (line 1)"},
        {"tag name twice", "tag-name 20000 A\ntag-name 20001 A\n", "bundle:2: the name 'A' is given twice (line 1)"},
        {"layer number twice", "layer-name 9 A\nlayer-name 9 B\n", "bundle:2: layer 9 is named twice (line 1)"},
        {"empty tag", "tag-name 20000 \"\"\n", "bundle:1: a tag needs a name"},
        {"a gap in the tags", "tag-name 20000 A\ntag-name 20002 C\n",
         "bundle:2: user tag 20001 is missing (user tags are numbered from 20000 without gaps)"},
        {"level name with a folder", "level a.scene as x/y\n",
         "bundle:1: 'x/y' is no level name (no folder, no extension)"},
        {"two levels of one name", "level a.scene\nlevel b.scene as A\n",
         "bundle:2: two levels are named 'A' (give one another name with 'as NAME')"},
        {"a parameter without its value", "level a.scene param stage\n",
         "bundle:1: a level line is 'level FILE [as NAME] [param KEY VALUE]...'"},
        {"a parameter twice", "level a.scene param a 1 param a 2\n",
         "bundle:1: the level gives the parameter 'a' twice"},
        {"quality out of range", "quality 9\n", "bundle:1: '9' for 'quality' is out of range (0 to 5)"},
        {"quality below 0", "quality -1\n", "bundle:1: '-1' for 'quality' is out of range (0 to 5)"},
        {"a display buffer of 24 bits", "display-buffer 24\n", "bundle:1: '24' for 'display-buffer' is not 16 or 32"},
        {"a switch neither on nor off", "run-in-background yes\n",
         "bundle:1: 'yes' for 'run-in-background' is not on or off"},
        {"a product name of no UTF-8", "product \"Caf\xE9 Velto\"\n",
         "bundle:1: the line holds bytes of no UTF-8: 'Caf\xE9 Velto'"},
        {"a level file of no UTF-8", "level S\xE4ule.scene\n",
         "bundle:1: the line holds bytes of no UTF-8: 'S\xE4ule.scene'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BundleSource bundle;
        std::vector<std::string> errors;
        // A level line is appended to cases that have none. It goes at the end, so the case's own
        // lines keep their numbers and the expected "bundle:1" and "bundle:2" locations hold.
        EXPECT_FALSE(ParseBundleSource(std::string(c.text) + (std::string(c.text).find("level") == std::string::npos
                                                                  ? "level a.scene\n"
                                                                  : ""),
                                       "bundle", bundle, errors));
        ASSERT_FALSE(errors.empty());
        // Only the first error is compared; a case may report more after it.
        EXPECT_EQ(errors[0], c.error);
    }
}

TEST_F(ContentLinesTests, IncludesAndParametersAreAppliedWithTheirFilesAndLines)
{
    Testing::TemporaryDirectory folder;
    WriteText(folder / "parts/walls.scene", "# the walls\nobject \"${side} Wall\"\n    position ${x} 0 0\n");
    // `side` is declared without a default and `x` with default 5. The level supplies `side`
    // below, and `x` falls back to 5.
    WriteText(folder / "stage.scene", "param side\nparam x 5\ninclude parts/walls.scene\nobject After\n");
    std::string text;
    {
        std::ifstream file(folder / "stage.scene");
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    SceneSource scene;
    // The level's values are set before parsing, as a level line's "param" pairs would be.
    scene.parameters = {{"side", "North"}};
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseSceneSource(text, folder / "stage.scene", scene, errors)) << errors[0];
    // Included objects come in place of the include line: "North Wall" first, then "After".
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[0].name, "North Wall");
    EXPECT_EQ(scene.objects[0].position.x, 5.0f) << "the default of x";
    EXPECT_EQ(SceneLocation(scene, scene.objects[0].line), folder / "parts/walls.scene:2");
    // The folder of the included file is where relative paths on its lines are resolved.
    EXPECT_EQ(SceneFileFolder(scene, scene.objects[0].line), folder / "parts");
    EXPECT_EQ(scene.objects[1].name, "After");
    EXPECT_EQ(SceneLocation(scene, scene.objects[1].line), folder / "stage.scene:4");
    EXPECT_EQ(SceneFileFolder(scene, scene.objects[1].line), folder.Path());

    // Errors name the file and line they stand on.
    WriteText(folder / "loop.scene", "include loop.scene\n");
    WriteText(folder / "bad.scene", "object A\n  position ${y} 0 0\n");
    WriteText(folder / "latin1.scene", "object A\n  position 1 2 3\nobject S\xE4ule\n");
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<std::string, std::string>> parameters;
        std::string error;
    };
    // Each case is parsed as if it were folder/s.scene. That file is never written; the path only
    // gives the locations and the base for includes.
    const Case cases[] = {
        {"unknown parameter in an included file", "include bad.scene\n", {},
         folder / "bad.scene:2: unknown parameter 'y' (declare it with a param line before its use)"},
        {"no value", "param stage\n", {},
         folder / "s.scene:1: the parameter 'stage' has no default and the level gives no value for it"},
        {"declared twice", "param a 1\nparam a 2\n", {}, folder / "s.scene:2: the parameter 'a' is declared twice"},
        {"not declared", "object A\n", {{"stage", "2"}},
         folder / "s.scene: the level gives the parameter 'stage', which the scene does not declare with a param line"},
        {"open substitution", "param a 1\nobject ${a\n", {}, folder / "s.scene:2: '${' without its '}' in '${a'"},
        {"missing include", "include nowhere.scene\n", {},
         folder / "s.scene:1: " + (folder / "nowhere.scene") + ": cannot be read"},
        {"include loop", "include loop.scene\n", {},
         folder / "loop.scene:1: " + (folder / "loop.scene") + " includes itself"},
        {"include without a file", "include\n", {}, folder / "s.scene:1: an include needs one file"},
        {"bytes of no UTF-8 in an included file", "object B\ninclude latin1.scene\n", {},
         folder / "latin1.scene:3: the line holds bytes of no UTF-8: 'S\xE4ule'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneSource bad;
        bad.parameters = c.parameters;
        std::vector<std::string> caseErrors;
        // The case's level-given values go in before parsing, which is how "not declared" gets a
        // value the scene never declares.
        EXPECT_FALSE(ParseSceneSource(c.text, folder / "s.scene", bad, caseErrors));
        ASSERT_FALSE(caseErrors.empty());
        // Errors of an included file name that file and its line: bad.scene:2 and latin1.scene:3,
        // not the s.scene line that includes them.
        EXPECT_EQ(caseErrors[0], c.error);
    }
}

// A text file may begin with the UTF-8 byte-order mark some editors write.
// It is no part of the first line of any source the tool reads: the bundle
// file, its shaders, the scenes and the files they include, skin and mesh
// files. Each case gives the mark to one file of a small bundle.
TEST_F(ContentLinesTests, SourcesStartingWithAByteOrderMarkAreReadWithoutIt)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::map<std::string, std::string> files = {
        {"bundle.txt", "shader glow.shader\nlevel level.scene\n"},
        {"glow.shader", "Shader \"Glow\" { }\n"},
        {"level.scene", "object Camera\ninclude part.scene\nskin Hud hud.skin\nmesh Card card.mesh\n"},
        {"part.scene", "object Included\n"},
        {"hud.skin", "field m_Font Big\n"},
        {"card.mesh", "velto-mesh 1\nvertex 0 0 0 0 1 0 0 0\nvertex 1 0 0 0 1 0 1 0\nvertex 0 0 1 0 1 0 0 1\n"
                      "triangle 0 1 2\n"},
    };
    // One file carries the mark per iteration. Each iteration writes all files into a new folder,
    // so no mark from an earlier case is left.
    for (const auto& [marked, unused] : files) {
        SCOPED_TRACE(marked);
        Testing::TemporaryDirectory folder;
        for (const auto& [name, text] : files)
            WriteText(folder / name, (name == marked ? mark : "") + text);
        BundleSource bundle;
        std::vector<std::string> errors;
        ASSERT_TRUE(LoadBundleSource(folder / "bundle.txt", bundle, errors)) << errors[0];
        ASSERT_EQ(bundle.shaders.size(), 1u);
        // The shader text must equal the unmarked text, so the mark is dropped rather than kept at
        // the start.
        EXPECT_EQ(bundle.shaders[0].text, files.at("glow.shader"));
        ASSERT_EQ(bundle.levels.size(), 1u);
        const SceneSource& scene = bundle.levels[0];
        // Two objects prove the include was followed even when either level.scene or part.scene
        // begins with the mark.
        ASSERT_EQ(scene.objects.size(), 2u);
        EXPECT_EQ(scene.objects[0].name, "Camera");
        EXPECT_EQ(scene.objects[1].name, "Included");
        ASSERT_EQ(scene.skins.size(), 1u);
        ASSERT_EQ(scene.skins[0].fields.size(), 1u);
        EXPECT_EQ(scene.skins[0].fields[0].name, "m_Font");
        ASSERT_EQ(scene.meshFiles.size(), 1u);
        MeshSource mesh;
        // The mesh file is resolved through the line of its mesh entry, relative to the file that
        // holds that line.
        EXPECT_TRUE(LoadMeshSource(ResolveSceneFile(scene, scene.meshFiles[0].line, scene.meshFiles[0].file), mesh,
                                   errors))
            << errors[0];
        // Three vertex lines give three positions, so the mesh file's "velto-mesh 1" header was
        // read past a leading mark.
        EXPECT_EQ(mesh.positions.size(), 3u);
    }
}

TEST_F(ContentLinesTests, PrefabBlocksHoldTheirObjectsApartFromTheScenes)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // Lines between "prefab Enemy" and "end-prefab" belong to the prefab. The tag and layer lines
    // right after the prefab line apply to its root object, which takes the prefab's name.
    ASSERT_TRUE(ParseSceneSource("object Camera\nprefab Enemy\n  tag Enemy\n  layer Enemies\nobject Eye\n"
                                 "  parent Enemy\nend-prefab\nobject Light\n  layer 3\n",
                                 "scene", scene, errors))
        << errors[0];
    // Only Camera and Light remain as scene objects; Enemy and Eye went into the prefab.
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[1].name, "Light");
    // A numeric layer fills `layer`, while a named one ("Enemies") stays in `layerName` for the
    // build to resolve.
    EXPECT_EQ(scene.objects[1].layer, 3u);
    ASSERT_EQ(scene.prefabs.size(), 1u);
    const ScenePrefabSource& prefab = scene.prefabs[0];
    EXPECT_EQ(prefab.name, "Enemy");
    ASSERT_EQ(prefab.objects.size(), 2u);
    EXPECT_EQ(prefab.objects[0].name, "Enemy");
    EXPECT_EQ(prefab.objects[0].tag, "Enemy");
    EXPECT_EQ(prefab.objects[0].layerName, "Enemies");
    // Both prefab objects carry index 0, the position of their prefab in scene.prefabs.
    EXPECT_EQ(prefab.objects[0].prefab, 0);
    EXPECT_EQ(prefab.objects[1].parent, "Enemy");
    EXPECT_EQ(prefab.objects[1].prefab, 0);
}

TEST_F(ContentLinesTests, SceneLineErrorsNameTheFileAndLine)
{
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"prefab inside a prefab", "prefab A\nprefab B\n",
         "scene:2: prefab 'B' inside prefab 'A' (end it with end-prefab first)"},
        {"prefab without its end", "prefab A\n  tag Enemy\n", "scene:1: prefab 'A' has no end-prefab line"},
        {"end without a prefab", "end-prefab\n", "scene:1: end-prefab without a prefab line"},
        {"prefab named twice", "prefab A\nend-prefab\nprefab A\nend-prefab\n", "scene:3: prefab 'A' is named twice"},
        {"prefab object without a parent", "prefab A\nobject B\nend-prefab\n",
         "scene:3: object 'B' of prefab 'A' needs a parent line naming an object of the prefab"},
        {"prefab parent outside", "object S\nprefab A\nobject B\n  parent S\nend-prefab\n",
         "scene:4: parent 'S' is not an earlier object of this prefab"},
        {"scene parent inside a prefab", "prefab A\nend-prefab\nobject S\n  parent A\n",
         "scene:4: parent 'A' is not an earlier object of this scene"},
        {"root with a parent", "prefab A\n  parent A\nend-prefab\n",
         "scene:2: parent 'A' is not an earlier object of this prefab"},
        {"inactive prefab", "prefab A\n  inactive\nend-prefab\n",
         "scene:2: 'inactive' in a prefab: its clones are always active"},
        {"an object line after end-prefab", "object S\nprefab A\nend-prefab\n  position 1 2 3\n",
         "scene:4: 'position' after end-prefab belongs to no object (an object line must come first)"},
        {"prefab of an object's name", "object A\nprefab A\nend-prefab\n",
         "scene:2: prefab 'A' has the name of the scene's object at scene:1"},
        {"resource in capitals", "resource \"Explosion/Smoke\" Smoke\n",
         "scene:1: resource path 'Explosion/Smoke' is not in lower case"},
        {"resource without an asset", "resource a\n",
         "scene:1: a resource needs a path and the name of an asset of the scene"},
        {"resource twice", "resource a B\nresource a B\n", "scene:2: resource 'a' is given twice"},
        {"font too small", "font Tiny 5\n", "scene:1: a font's pixel size is 6 to 128, not '5'"},
        {"font twice", "font F 10\nfont F 12\n", "scene:2: font 'F' is named twice"},
        {"skin without a file", "skin Hud\n", "scene:1: a skin needs a name and a skin file"},
        {"skin twice", "skin Hud a.skin\nskin Hud b.skin\n", "scene:2: skin 'Hud' is named twice"},
        {"layer out of range", "object A\nlayer 32\n", "scene:2: '32' for 'layer' is out of range (0 to 31)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneSource scene;
        std::vector<std::string> errors;
        // Every case must fail parsing, and its first error must carry the "scene:N" location of
        // the offending line.
        EXPECT_FALSE(ParseSceneSource(c.text, "scene", scene, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.error);
    }
}

// ---- Building ----

// A field naming an unknown asset, or one of another kind, fails the build
// with the file and line of the field.
TEST_F(ContentLinesTests, UnknownNamesAndWrongKindsAreRefusedWithFileAndLine)
{
    const std::string where = VELTO_CONTENT_LINES_SOURCES + "/level.scene:3: ";
    struct Case {
        const char* field;
        std::string error;
    };
    const Case cases[] = {
        {"clip Nothing", "no AudioClip 'Nothing' in the bundle"},
        {"clip Red", "'Red' is a Material, not an AudioClip"},
        {"clips Beep Smoke", "'Smoke' is a Texture2D, not an AudioClip"},
        {"material Beep", "'Beep' is an AudioClip, not a Material"},
        {"materials Red Nothing", "no Material 'Nothing' in the bundle"},
        {"texture Hud", "'Hud' is a GUISkin, not a Texture2D"},
        {"skin Big", "'Big' is a Font, not a GUISkin"},
        {"animationClip Enemy", "'Enemy' is a GameObject, not an AnimationClip"},
        {"mesh Cube", "no Mesh 'Cube' in the bundle"},
        {"font Arial", "no Font 'Arial' in the bundle"},
        {"prefab Nobody", "no object 'Nobody' with a GameObject in the scene"},
        {"prefabBody Eye", "no object 'Eye' with a Rigidbody in the scene"},
        {"mask Water Swamp", "'Swamp' is no layer (a layer's name or a number from 0 to 31)"},
        {"mask 32", "'32' is no layer (a layer's name or a number from 0 to 31)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The assets the fields name (Red, Beep, Smoke, Hud, Big, Enemy and others) come from the
        // include after the field, so the names are only checked once the whole scene is read.
        EXPECT_EQ(BuildErrors("object A\n  script AssetFields\n    field " + std::string(c.field) +
                              "\ninclude assets/assets.scene\n"),
                  std::vector<std::string>{where + c.error});
    }
}

// A component field takes the one component of its class on the named
// object; where the object has several (a Behaviour field on an object with
// an audio source, an image and a script), "NAME:CLASS" names which, and a
// bare name is refused rather than taking whichever came first.
TEST_F(ContentLinesTests, AComponentFieldTakesTheOneComponentOfItsClass)
{
    // Lamp has two Behaviours, a GUITexture and an audio source, so a bare "Lamp" is ambiguous.
    // Lone has only the GUITexture, so a bare name suffices.
    const std::string lamp = "object Lamp\n  component GUITexture\n  audio-source Beep\n"
                             "object Lone\n  component GUITexture\n";
    const std::string where = VELTO_CONTENT_LINES_SOURCES + "/level.scene:3: ";
    struct Case {
        const char* field;
        std::string error;   // empty: the bundle builds
    };
    // The GUIElement case builds although Lamp has no component of that exact name, so the class
    // after the colon need not be the component's own class.
    const Case cases[] = {
        {"control Lamp", "'Lamp' has 2 components that are a Behaviour (AudioSource, GUITexture): name one, as in "
                         "'Lamp:GUITexture'"},
        {"control Lamp:Light", "'Lamp' has no Light that is a Behaviour"},
        {"control Lamp:Nothing", "'Lamp' has no Nothing that is a Behaviour"},
        {"control Nobody:GUITexture", "no object 'Nobody:GUITexture' with a Behaviour in the scene"},
        {"prefabBody Lamp", "no object 'Lamp' with a Rigidbody in the scene"},
        {"control Lamp:GUITexture", ""},
        {"control Lamp:AudioSource", ""},
        {"control Lamp:GUIElement", ""},
        {"control Lone", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string text = "object A\n  script AssetFields\n    field " + std::string(c.field) +
                                 "\ninclude assets/assets.scene\n" + lamp;
        // Refused cases go through BuildErrors, which expects a failed build. Accepted cases build
        // directly below, where success is required.
        if (!c.error.empty()) {
            EXPECT_EQ(BuildErrors(text), std::vector<std::string>{where + c.error});
            continue;
        }
        std::vector<std::string> errors;
        const BundleSource bundle = OneLevel(text, errors);
        // gtest builds the streamed message only when the assertion fails, so errors.front() is
        // never read on an empty vector.
        ASSERT_TRUE(errors.empty()) << errors.front();
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        EXPECT_TRUE(BuildBundle(bundle, output / "Data", VELTO_CONTENT_LINES_BUNDLE + "/Data", errors));
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// A mesh line of an included file reads its mesh file beside that file; the
// mesh is an asset of the level by name (fields, resources), and a file that
// cannot be read fails the build naming the included file and line.
TEST_F(ContentLinesTests, MeshLinesOfIncludedFilesReadTheirFilesBesideThem)
{
    Testing::TemporaryDirectory folder;
    // Three vertices and one triangle, enough for a mesh the build accepts.
    WriteText(folder / "parts/card.mesh", "velto-mesh 1\nvertex 0 0 0 0 1 0 0 0\nvertex 1 0 0 0 1 0 1 0\n"
                                          "vertex 0 0 1 0 1 0 0 1\ntriangle 0 1 2\n");
    WriteText(folder / "parts/card.scene", "# a card\nmesh Card card.mesh\n");
    WriteText(folder / "parts/lost.scene", "\nmesh Lost lost.mesh\n");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"a mesh of an included file", "include parts/card.scene\nobject A\n  script AssetFields\n    field mesh Card\n"
                                       "resource \"meshes/card\" Card\n", {}},
        {"a mesh field of another kind", "include parts/card.scene\nobject A\n  script AssetFields\n"
                                         "    field material Card\n",
         {folder / "s.scene:4: 'Card' is a Mesh, not a Material"}},
        {"a mesh file that cannot be read", "include parts/lost.scene\n",
         {folder / "parts/lost.scene:2: mesh 'Lost': " + (folder / "parts/lost.mesh") + ": cannot be read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Same setup as OneLevel, but the level sits in the temporary folder, so "include
        // parts/..." resolves beside s.scene.
        BundleSource bundle = LinesSource();
        bundle.levels.resize(1);
        bundle.levels[0] = SceneSource();
        bundle.levels[0].path = "s.scene";
        std::vector<std::string> errors;
        ASSERT_TRUE(ParseSceneSource(c.text, folder / "s.scene", bundle.levels[0], errors)) << errors[0];
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        // The build must succeed exactly when the case expects no errors, and the error list must
        // match in full.
        EXPECT_EQ(BuildBundle(bundle, output / "Data", VELTO_CONTENT_LINES_BUNDLE + "/Data", errors), c.errors.empty());
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(ContentLinesTests, PrefabReferencesStayInsideThePrefab)
{
    const std::string where = VELTO_CONTENT_LINES_SOURCES + "/level.scene:";
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"a prefab's field naming the scene",
         "object Camera\nprefab P\n  script EnemyProbe\n    field eye Camera\nend-prefab\n",
         where + "4: no object 'Camera' with a GameObject in the scene"},
        {"an unknown tag", "prefab P\n  tag Monster\nend-prefab\n", where + "1: unknown tag 'Monster'"},
        {"an unknown layer", "object A\n  layer Swamp\n", where + "1: unknown layer 'Swamp'"},
        {"a resource of an unknown asset", "resource \"a/b\" Nothing\n",
         where + "1: resource 'a/b': no asset of the scene is named 'Nothing'"},
        {"a resource of an ambiguous name", "texture Twin " + VELTO_DEMO_SOURCES + "/textures/checker.png\nfont Twin 10\n"
         "resource \"a/b\" Twin\n",
         where + "3: resource 'a/b': several assets are named 'Twin'; give them different names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildErrors(c.text), std::vector<std::string>{c.error});
    }
}

// Network instantiation may clone a prefab of level 0 (not an object inside one).
TEST_F(ContentLinesTests, NetworkPrefabsNameLevelZerosPrefabs)
{
    struct Case {
        const char* name;
        const char* object;
        bool builds;
    };
    // Drone is the prefab's root; Rotor is an object inside it, which the network prefab list may
    // not name.
    const Case cases[] = {{"a prefab", "Drone", true}, {"an object of a prefab", "Rotor", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errors;
        BundleSource bundle = OneLevel("prefab Drone\nobject Rotor\n  parent Drone\nend-prefab\n", errors);
        ASSERT_TRUE(errors.empty()) << errors[0];
        GUID guid;
        // Any fixed, valid GUID serves; the refusal message repeats it in the same hex form.
        ASSERT_TRUE(StringToGUID("0d7e0e5d000000000000000000000002", guid));
        bundle.networkPrefabs = {{guid, c.object}};
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        EXPECT_EQ(BuildBundle(bundle, output / "Data", VELTO_CONTENT_LINES_BUNDLE + "/Data", errors), c.builds);
        if (!c.builds) {
            EXPECT_EQ(errors, std::vector<std::string>{"network-prefab 0d7e0e5d000000000000000000000002: level 0 "
                                                       "has no object 'Rotor'"});
        }
    }
}

// Each new line, written by the build of prefab-bundle/ and read back by the
// inspector (what velto-inspect shows).
TEST_F(ContentLinesTests, EveryLineIsWrittenAndReadBack)
{
    // These checks read the bundle built beforehand from the content-lines sources; nothing is
    // built in this test.
    const std::string mainData = Inspect("mainData");
    // The user tags after the built-in ones, in number order, and the layers.
    const std::string tags = ObjectText(mainData, "TagManager (78)");
    // The user tags follow in number order: 20000 "Enemy", then "Stun", then an empty third entry.
    EXPECT_THAT(tags, HasSubstr("tags (vector)\n    Array (Array) = 3 elements\n      [0] (string) = \"Enemy\"\n"
                                "      [1] (string) = \"Stun\"\n      [2] (string) = \"\""));
    EXPECT_THAT(tags, HasSubstr("User Layer 9 (string) = \"Enemies\""));
    EXPECT_THAT(tags, HasSubstr("User Layer 12 (string) = \"Pickups\""));
    // The resources: three paths, in path order, each naming an object.
    const std::string resources = ObjectText(mainData, "ResourceManager (147)");
    EXPECT_THAT(resources, HasSubstr("= 3 elements"));
    // Positions in the text give the order; the NE and LT checks need them in path order: enemies,
    // explosion, sounds.
    const size_t enemy = resources.find("\"enemies/enemy\"");
    const size_t smoke = resources.find("\"explosion/smoke\"");
    const size_t beep = resources.find("\"sounds/beep\"");
    EXPECT_NE(enemy, std::string::npos);
    EXPECT_LT(enemy, smoke);
    EXPECT_LT(smoke, beep);
    // The level names of the two levels of one scene file.
    const std::string build = ObjectText(mainData, "BuildSettings (141)");
    EXPECT_THAT(build, HasSubstr("\"first\""));
    EXPECT_THAT(build, HasSubstr("\"second\""));

    // The prefab: game objects stored inactive in the shared assets, with
    // their components; the skin and the font beside them.
    const std::string shared = Inspect("sharedassets0.assets");
    // The quoted name selects the GameObject whose block holds "Enemy", the prefab's root.
    const std::string prefab = ObjectText(shared, "GameObject (1)", "\"Enemy\"");
    EXPECT_THAT(prefab, HasSubstr("m_IsActive (UInt8) = 0"));
    // 20000 is the first user tag, Enemy, and layer 9 is the user layer named "Enemies" above.
    EXPECT_THAT(prefab, HasSubstr("m_Tag (UInt16) = 20000"));
    EXPECT_THAT(prefab, HasSubstr("m_Layer (UInt32) = 9"));
    EXPECT_THAT(ObjectText(shared, "GameObject (1)", "\"Eye\""), HasSubstr("m_IsActive (UInt8) = 0"));
    // The skin is a script object of the built-in skin's script asset.
    EXPECT_THAT(ObjectText(shared, "MonoBehaviour (114)", "\"Hud\""),
                HasSubstr("m_Script (PPtr<MonoScript>) = file 1, path 12001"));
    EXPECT_THAT(ObjectText(shared, "Font (128)", "\"Big\""), HasSubstr("m_FontSize (float) = 24"));
    // The scene's objects stay in the level's file.
    const size_t spawner = mainData.find("\"Spawner\"");
    EXPECT_NE(spawner, std::string::npos);
    // Eye exists only inside the prefab, so finding it in mainData would mean prefab objects
    // leaked into the level's file.
    EXPECT_EQ(mainData.find("\"Eye\""), std::string::npos) << "prefab objects are shared assets";
    // The second level, from the same scene file, has no resources of its own
    // and a prefab of its own.
    EXPECT_NE(Inspect("sharedassets1.assets").find("\"Enemy\""), std::string::npos);
}

// The bundle played: two active clones whose Awake and Start ran, the prefab
// inactive and not drawn, tags and layers by name, resources by path before
// and after a level switch, every asset field filled.
TEST_F(ContentLinesTests, ThePlayerClonesPrefabsAndFindsTagsAndResources)
{
    Testing::TemporaryDirectory output;
    // A fixed seed and frame count keep the run repeatable; the log and frames are written into
    // `output`.
    const PlayerRun run = RunPlayer({"--fast", "--frames", "40", "--seed", "7", "--output", output.Path(),
                                     VELTO_CONTENT_LINES_BUNDLE});
    // A non-zero exit fails at once with the player's output, since every later check reads files
    // the run writes.
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = ReadText(output / "player.log");
    // Both spawners, labelled "one" and "two", must log the full set of lines.
    for (const char* label : {"one", "two"}) {
        SCOPED_TRACE(label);
        const std::string spawner = std::string("PrefabSpawner ") + label + ": ";
        EXPECT_THAT(log, HasSubstr(spawner + "prefab Enemy active False"));
        EXPECT_THAT(log, HasSubstr(spawner + "clone Enemy(Clone) active True tag Enemy layer 9 at -2"));
        EXPECT_THAT(log, HasSubstr(spawner + "clone Enemy(Clone) active True tag Enemy layer 9 at 2"));
        EXPECT_THAT(log, HasSubstr(spawner + "Template(Clone) active True, its template active False"));
        EXPECT_THAT(log, HasSubstr(spawner + "2 objects tagged Enemy, the first Enemy(Clone), CompareTag True"));
        EXPECT_THAT(log, HasSubstr(spawner + "1 tagged Stun, 1 tagged Enemy"));
        EXPECT_THAT(log, HasSubstr(spawner + "resource explosion/smoke is Texture2D Smoke"));
        // "Explosion/SMOKE" finds the same texture as the lower-case path, so resource lookup
        // ignores case.
        EXPECT_THAT(log, HasSubstr(spawner + "resource Explosion/SMOKE is Texture2D Smoke"));
        EXPECT_THAT(log, HasSubstr(spawner + "resource enemies/enemy is GameObject Enemy"));
        EXPECT_THAT(log, HasSubstr(spawner + "resource sounds/beep is AudioClip Beep"));
        EXPECT_THAT(log, HasSubstr(spawner + "resource no/such/thing is null"));
        EXPECT_THAT(log, HasSubstr(spawner + "enemies/enemy as a Rigidbody: Rigidbody"));
    }
    // Two clones per level woke and started; the prefab itself never did.
    const auto count = [&log](const std::string& text) {
        size_t found = 0;
        // Each pattern ends in "\n", so "Awake Enemy\n" cannot match "Awake Enemy(Clone)\n", and
        // each line counts once.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    // Four means two clones in each of the two levels; the matching Start line shows the clone's
    // child Eye and clip Bob were wired up.
    EXPECT_EQ(count("EnemyProbe: Awake Enemy(Clone)\n"), 4u) << log;
    EXPECT_EQ(count("EnemyProbe: Start Enemy(Clone) eye Eye child of Enemy(Clone) clip Bob\n"), 4u) << log;
    EXPECT_EQ(count("EnemyProbe: Awake Enemy\n"), 0u);
    // So did the clone of an inactive object of the scene, and not the object.
    EXPECT_EQ(count("EnemyProbe: Awake Template(Clone)\n"), 2u) << log;
    EXPECT_EQ(count("EnemyProbe: Start Template(Clone) eye null child of nothing clip null\n"), 2u) << log;
    EXPECT_EQ(count("EnemyProbe: Awake Template\n"), 0u);
    // One line lists every asset field with the value the build filled in, so a field left empty
    // would change the line.
    EXPECT_THAT(log, HasSubstr("AssetFields: clip Beep, clips 2 Beep, material Red, materials Red Default-Diffuse, "
                               "texture Smoke, textures 1, skin Hud font Big, clip Bob, mesh Cube, font Big, "
                               "prefab Enemy active False, body of Enemy"));
    // No clone may raise this error, which would show an attempt to activate the prefab itself.
    EXPECT_THAT(log, Not(HasSubstr("Prefab GameObject's can not be made active!")));

    // The clones are drawn red left and right of the centre, where the prefab
    // would stand: there the blue background shows.
    Testing::DecodedPng image;
    std::string error;
    ASSERT_TRUE(Testing::DecodePngFile(output / "frame-00003.png", image, error)) << error;
    // Three channels, so each pixel is three bytes, as the indexing below assumes.
    ASSERT_EQ(image.channels, 3);
    // Rows are stored top to bottom at width*3 bytes. In a 480-pixel-wide image, x 148 on row 160
    // starts at (160*480+148)*3 = 230844.
    const auto pixel = [&image](int x, int y) { return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3]; };
    struct Spot {
        const char* name;
        int x;
        bool red;
    };
    // 148 and 332 lie 92 pixels either side of x 240, where the inactive prefab stands undrawn.
    const Spot spots[] = {{"left clone", 148, true}, {"prefab", 240, false}, {"right clone", 332, true}};
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        const uint8_t* const rgb = pixel(spot.x, image.height / 2);
        if (spot.red) {
            // Loose bounds allow for lighting: clearly red but not exact.
            EXPECT_GT(rgb[0], 60);
            EXPECT_LT(rgb[2], 40);
        } else {
            // The bare background is pure blue, so this spot must show no red at all.
            EXPECT_EQ(rgb[0], 0);
            EXPECT_EQ(rgb[2], 255);
        }
    }
}

} // namespace
} // namespace Velto
