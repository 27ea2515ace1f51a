/*
 * Checks the content tool: how bundle, scene, skin and mesh source texts are read into source
 * structures, the exact messages it gives for bad input, and what its builds write. Parse tests
 * call the parsers directly and compare every error, file and line included. Build tests start
 * from the demo bundle's sources, often with one scene of their own in place of the demo's levels,
 * build into a folder of their own, and read the written files back either as inspected text or as
 * loaded objects. The fixture prepares the object model and the demo's script host before each
 * test. After each test it destroys the objects that test loaded, because every test's persistent
 * manager starts numbering instance IDs afresh.
 */
#include "BundleBuilder.h"
#include "ContentSource.h"
#include "Support/TestPaths.h"
#include "WebStreamPacker.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"
#include "Support/TemporaryDirectory.h"
#include "Runtime/Utilities/GUID.h"
#include "SerializedFileInspector.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Velto {
namespace {

namespace fs = std::filesystem;

// Returns every byte of the file at the path. A file that cannot be opened gives an empty vector,
// so callers that need content check for emptiness first.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    // Binary mode keeps line ends as they are on disk, so the bytes compare one for one with files
    // the tool wrote.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The serialized files of a bundle's Data folder (the managed folder aside).
std::vector<std::string> SerializedFilesOf(const std::string& dataFolder)
{
    // Only regular files are kept, which leaves out subfolders such as the managed one.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataFolder)) {
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    }
    // Directory iteration order is unspecified, so the names are sorted to let two folders be
    // compared as lists and walked in a fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

// The demo bundle's sources, read once.
const BundleSource& DemoSource()
{
    // The lambda runs once, on the first call from whichever test comes first, so a load failure
    // is reported in that test alone. Every later caller gets the bundle as it stood then, even if
    // loading failed.
    static const BundleSource source = [] {
        BundleSource bundle;
        std::vector<std::string> errors;
        // The error texts are dropped here; the EXPECT marks the failure, and a bundle that did
        // not load shows up in the tests that use it.
        EXPECT_TRUE(LoadBundleSource(VELTO_DEMO_SOURCES + "/bundle.txt", bundle, errors));
        return bundle;
    }();
    return source;
}

// The first error of a bundle text with one level after the given lines.
std::string FirstBundleError(const std::string& lines)
{
    // Each case is an error, so the parse must fail. The appended level line keeps "bundle: no
    // level" from being the first or only error, so the first error comes from the given lines.
    BundleSource bundle;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseBundleSource(lines + "level a.scene\n", "bundle", bundle, errors));
    // An empty string comes back when the parse reported nothing, so the caller's comparison fails
    // and shows the empty text.
    return errors.empty() ? std::string() : errors[0];
}

// The demo's settings with one level read from the scene text (as
// "level.scene"); its network prefab is dropped, the scene lacks it.
BundleSource OneSceneBundle(const std::string& sceneText)
{
    // A copy of the demo source: the shared static stays untouched for other tests.
    BundleSource bundle = DemoSource();
    // A network prefab must name an object of level 0, and the build refuses a bundle whose level
    // 0 lacks it, so any scene here would fail on the demo's prefab.
    bundle.networkPrefabs.clear();
    // Shrinking to one entry keeps the demo's other settings but only one level, which is then
    // cleared completely so no demo object or asset is left in it.
    bundle.levels.resize(1);
    bundle.levels[0] = SceneSource();
    // This path is the prefix of the build's error texts, as in "level.scene:2: ...", which the
    // error tables compare against.
    bundle.levels[0].path = "level.scene";
    std::vector<std::string> errors;
    // The scene's own parse errors mark a failure here but the bundle is still returned, so the
    // caller's build then reports whatever is wrong.
    EXPECT_TRUE(ParseSceneSource(sceneText, "level.scene", bundle.levels[0], errors));
    return bundle;
}

// The inspected main data file of a bundle built from one scene, and the
// fields of the last object whose header (": MeshRenderer (23)") it holds;
// both empty, with a failure, when the bundle cannot be built or has no such
// object.
struct BuiltObjectText {
    // The whole inspected text of the main data file.
    std::string file;
    // From the object's header up to the next "\nObject " line, or to the end of the text.
    std::string object;
};

// Builds a one-scene bundle into a fresh folder, inspects its main data file, and cuts out one
// object's part by its header. Any step that fails adds a test failure and returns both strings
// empty, so the caller's searches then fail too.
BuiltObjectText BuildAndInspect(const std::string& sceneText, const char* header)
{
    std::vector<std::string> errors;
    Testing::TemporaryDirectory output;
    // The capture holds the build's console output for the duration of this call.
    Testing::ConsoleCapture capture;
    // Every build in these tests passes the demo bundle's Data folder as the third argument, next
    // to the output folder.
    if (!BuildBundle(OneSceneBundle(sceneText), output / "Data", VELTO_DEMO_BUNDLE + "/Data", errors)) {
        ADD_FAILURE() << (errors.empty() ? "" : errors[0]);
        return {};
    }
    BuiltObjectText text;
    std::string error;
    if (!InspectSerializedFile(output / "Data/mainData", text.file, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    // The header occurs in the file's table of contents as well as before the object's fields. The
    // last occurrence is used so the cut covers fields, and with several objects of the class it
    // is the last one written.
    const size_t start = text.file.rfind(header);
    if (start == std::string::npos) {
        ADD_FAILURE() << "no " << header << " in\n" << text.file;
        return {};
    }
    // When no "\nObject " follows, find returns npos. npos minus start is still larger than what
    // remains, and substr clamps it, so the last object runs to the end of the text.
    text.object = text.file.substr(start, text.file.find("\nObject ", start) - start);
    return text;
}

// The fixture every test here uses. SetUp runs before each test and TearDown after it, including
// after a failed ASSERT.
class ContentToolTests : public testing::Test {
protected:
    void SetUp() override
    {
        // The object model and the default tags and layers must be in place before any source is
        // built or any file is loaded.
        Testing::InitializeObjectModelForTests();
        RegisterDefaultTagsAndLayers();
        // The demo's scenes configure scripts: the script host runs the
        // demo's assemblies, as in the player.
        std::vector<std::string> errors;
        Testing::ConsoleCapture capture;
        // An ASSERT in SetUp stops the test before its body when the script host cannot start.
        // Only the first error is shown.
        ASSERT_TRUE(StartContentScriptHost(DemoSource(), VELTO_DEMO_BUNDLE + "/Data", errors))
            << (errors.empty() ? "" : errors[0]);
    }

    // Each test reads files through a persistent manager of its own, whose
    // instance IDs start afresh: the objects an earlier one loaded would
    // answer for the next one's IDs. They go with their test (game objects
    // with their components first).
    void TearDown() override
    {
        std::vector<InstanceID> loaded;
        // Collects the IDs of every registered object, since every class derives from Object.
        FindInstanceIDsOfClass(ClassIDs::Object, &loaded, false);
        // Only objects with positive instance IDs are destroyed; those at zero or below are left
        // registered.
        std::erase_if(loaded, [](InstanceID instanceID) { return instanceID <= 0; });
        // Two passes over the same list: game objects first, then whatever is still registered.
        for (const ClassID pass : {ClassIDs::GameObject, ClassIDs::Object}) {
            for (const InstanceID instanceID : loaded) {
                // The registry is asked again for each ID because destroying a game object in the
                // first pass also takes its components. Their IDs then find nothing, and the null
                // check skips them.
                Object* const object = FindObjectInRegistry(instanceID);
                if (object != nullptr && ObjectIsOfClass(object, pass))
                    DestroyObjectImmediately(object, true);
            }
        }
    }
};

TEST_F(ContentToolTests, SourceErrorsNameTheFileAndLine)
{
    // One bad scene text, the name shown by SCOPED_TRACE, and the single message its parse must
    // give.
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // Line numbers count from 1 and include blank and comment lines. In "bad vector" the scale
    // line is the fourth line after a blank line and a comment, so the message says "scene:4".
    // Floats out of range are refused with the float's limits, and non-finite numbers are refused
    // as well. Words of another block, such as "wrap" in an object, are reported by value count
    // rather than as unknown.
    const Case cases[] = {
        {"property before an object", "position 1 2 3\n", "scene:1: 'position' before the first object"},
        {"unknown word before an object", "positon 1 2 3\n", "scene:1: unknown word 'positon'"},
        {"unknown word of an object", "object A\npositon 1 2 3\n", "scene:2: unknown word 'positon'"},
        {"unknown word of a prefab", "prefab P\n  positon 1 2 3\nend-prefab\n", "scene:2: unknown word 'positon'"},
        {"unknown word after end-prefab", "object S\nprefab A\nend-prefab\n  positon 1 2 3\n",
         "scene:4: unknown word 'positon'"},
        {"unknown word in a clip", "clip C\nwarp loop\n", "scene:2: unknown word 'warp'"},
        // Bytes of no UTF-8 anywhere on a line: the engine would draw no such
        // text, and no script finds an object of such a name.
        {"quoted text of no UTF-8",
         "object Title\n  component GUIText\n    set m_Text \"VELTO \xFF\xFE SHOOTER\"\n",
         "scene:3: the line holds bytes of no UTF-8: 'VELTO \xFF\xFE SHOOTER'"},
        {"name of no UTF-8", "object Pf\xC3\x28\xA0\xFF" "erd\n",
         "scene:1: the line holds bytes of no UTF-8: 'Pf\xC3(\xA0\xFF" "erd'"},
        {"Latin-1 letter in a name", "object A\nobject S\xE4ule\n",
         "scene:2: the line holds bytes of no UTF-8: 'S\xE4ule'"},
        {"Latin-1 letter in a keyword", "object A\n  p\xF6sition 1 2 3\n",
         "scene:2: the line holds bytes of no UTF-8: 'p\xF6sition'"},
        {"byte of no UTF-8 in a clip's name", "clip \"Sw\xE4y\"\n",
         "scene:1: the line holds bytes of no UTF-8: 'Sw\xE4y'"},
        {"byte of no UTF-8 in a comment", "object A\n# Caf\xE9 \n",
         "scene:2: the line holds bytes of no UTF-8: '# Caf\xE9'"},
        {"byte of no UTF-8 after a word", "object A # Caf\xE9\n",
         "scene:1: the line holds bytes of no UTF-8: 'object A # Caf\xE9'"},
        {"byte of no UTF-8 in an open quote", "object \"Caf\xE9\n",
         "scene:1: the line holds bytes of no UTF-8: 'object \"Caf\xE9'"},
        {"unknown word after a material", "material M\nshader \"Diffuse\"\ncolour _C 1 1 1 1\n",
         "scene:3: unknown word 'colour'"},
        {"clip line in an object", "object A\nwrap loop\n", "scene:2: cannot read 'wrap' with 1 value(s) here"},
        {"material line in an object", "object A\nshader \"Diffuse\"\n",
         "scene:2: cannot read 'shader' with 1 value(s) here"},
        {"unknown parent", "object A\nparent B\n", "scene:2: parent 'B' is not an earlier object of this scene"},
        {"bad vector", "object A\n\n# c\nscale 1 x 3\n", "scene:4: 'x' for 'scale' is not a number"},
        {"vector of too few numbers", "object A\nscale 1 3\n", "scene:2: cannot read 'scale' with 2 value(s) here"},
        {"position beyond a float", "object A\nposition 1e39 0 0\n",
         "scene:2: '1e39' for 'position' is out of range (-3.40282e+38 to 3.40282e+38)"},
        {"infinite rotation", "object A\nrotation 0 -inf 0\n",
         "scene:2: '-inf' for 'rotation' is out of range (-3.40282e+38 to 3.40282e+38)"},
        {"scale not a number", "object A\nscale 1 1 nan\n", "scene:2: 'nan' for 'scale' is not a number"},
        {"layer out of range", "object A\nlayer 32\n", "scene:2: '32' for 'layer' is out of range (0 to 31)"},
        {"layer below 0", "object A\nlayer -1\n", "scene:2: '-1' for 'layer' is out of range (0 to 31)"},
        {"layer in parts", "object A\nlayer 1.5\n", "scene:2: '1.5' for 'layer' is not a whole number"},
        {"sample rate of 0", "clip C\nsample-rate 0\n", "scene:2: '0' for 'sample-rate' is out of range (above 0)"},
        {"sample rate beyond a float", "clip C\nsample-rate 1e39\n",
         "scene:2: '1e39' for 'sample-rate' is out of range (-3.40282e+38 to 3.40282e+38)"},
        {"open quote", "object \"A\n", "scene:1: unterminated quoted text"},
        {"field without a script", "object A\nfield speed 3\n", "scene:2: 'field' before the object's first script"},
        {"script without a class", "object A\nscript\n", "scene:2: cannot read 'script' with 0 value(s) here"},
        {"texture without a file", "texture T\n", "scene:1: a texture needs a name, a file and option pairs"},
        {"skinned cylinder without bones", "skinned-cylinder Arm 0.25 2 12\n",
         "scene:1: a skinned cylinder needs a name, a radius and a height above 0, 3 to 256 segments and 1 to 64 bones"},
        {"skinned cylinder of no height", "skinned-cylinder Arm 0.25 0 12 2\n",
         "scene:1: a skinned cylinder needs a name, a radius and a height above 0, 3 to 256 segments and 1 to 64 bones"},
        {"skinned cylinder named twice", "skinned-cylinder Arm 1 2 12 2\nskinned-cylinder Arm 1 2 12 3\n",
         "scene:2: skinned mesh 'Arm' is named twice"},
        {"mesh without a file", "mesh Tri\n", "scene:1: a mesh needs a name and a file"},
        {"mesh named twice", "mesh Tri a.mesh\nmesh Tri b.mesh\n", "scene:2: mesh 'Tri' is named twice"},
        {"mesh named as a skinned cylinder", "skinned-cylinder Arm 1 2 12 2\nmesh Arm a.mesh\n",
         "scene:2: mesh 'Arm' is named twice"},
        {"skinned cylinder named as a mesh", "mesh Arm a.mesh\nskinned-cylinder Arm 1 2 12 2\n",
         "scene:2: skinned mesh 'Arm' is named twice"},
        {"unknown texture format", "texture T t.png format DXT1\n", "scene:1: cannot read texture option 'format DXT1'"},
        {"bad wrap", "texture T t.png wrap mirror\n", "scene:1: cannot read texture option 'wrap mirror'"},
        {"unknown clip", "object A\naudio-source Ping\n",
         "scene:2: audio clip 'Ping' is not an earlier audio-clip of this scene"},
        {"clip without a file", "audio-clip Ping\n", "scene:1: an audio clip needs a name and a file"},
        {"bad stream", "audio-clip Ping a.wav stream 3\n", "scene:1: cannot read 'stream' of an audio clip"},
        {"bad rolloff", "audio-clip P a.wav\nobject A\naudio-source P rolloff cubic\n",
         "scene:3: unknown rolloff 'cubic'"},
        {"audio curve without a source", "object A\naudio-curve spread key 0 1 0 0\n",
         "scene:2: 'audio-curve' before the object's first audio-source"},
        {"unknown audio curve", "audio-clip P a.wav\nobject A\naudio-source P\naudio-curve cone key 0 1 0 0\n",
         "scene:4: unknown audio curve 'cone'"},
        {"audio curve without keys", "audio-clip P a.wav\nobject A\naudio-source P\naudio-curve spread\n",
         "scene:4: an audio curve takes one or more keys as 'key TIME VALUE IN-SLOPE OUT-SLOPE'"},
        {"short audio curve key", "audio-clip P a.wav\nobject A\naudio-source P\naudio-curve rolloff key 0 1 0\n",
         "scene:4: an audio curve takes one or more keys as 'key TIME VALUE IN-SLOPE OUT-SLOPE'"},
        {"bad audio curve number", "audio-clip P a.wav\nobject A\naudio-source P\naudio-curve rolloff key 0 x 0 0\n",
         "scene:4: cannot read 'x' of an audio curve key"},
        {"clip without a name", "clip\n", "scene:1: a clip needs one name"},
        {"unknown wrap mode", "clip C\nwrap sometimes\n", "scene:2: unknown wrap mode 'sometimes'"},
        {"short curve key", "clip C\ncurve position \"\" 0 1 2\n",
         "scene:2: a position curve takes keys of 4 numbers"},
        {"unknown curve kind", "clip C\ncurve colour A 0 1\n", "scene:2: unknown curve kind 'colour'"},
        {"events out of order", "clip C\nevent 2 Step\nevent 1 Step\n", "scene:3: events must come in time order"},
        {"object line in a clip", "clip C\nposition 1 2 3\n",
         "scene:2: cannot read 'position' with 3 value(s) in a clip"},
        {"second collider", "object A\nbox-collider 1 1 1\nsphere-collider 1\n",
         "scene:3: the object already has a box collider"},
        {"box with five numbers", "object A\nbox-collider 1 1 1 0 0\n",
         "scene:2: cannot read 'box-collider' with 5 value(s) here"},
        {"infinite box", "object A\nbox-collider 1 inf 1\n",
         "scene:2: a box collider needs a size and an optional centre of finite numbers"},
        {"capsule direction", "object A\ncapsule-collider 0.5 2 3\n",
         "scene:2: a capsule collider needs a radius, a height and a direction 0, 1 or 2"},
        {"trigger without a collider", "object A\ntrigger\n", "scene:2: 'trigger' before the object's collider"},
        {"controller option", "object A\ncharacter-controller 0.3 2 jump 1\n",
         "scene:2: unknown character controller option 'jump'"},
        {"controller option without value", "object A\ncharacter-controller 0.3 2 step\n",
         "scene:2: cannot read 'character-controller' with 3 value(s) here"},
        {"controller negative skin", "object A\ncharacter-controller 0.3 2 skin -1\n",
         "scene:2: a character controller needs a step offset and a skin width of 0 or more"},
        {"controller slope nan", "object A\ncharacter-controller 0.3 2 slope nan\n",
         "scene:2: 'nan' is not a number for slope"},
        {"controller trigger", "object A\ncharacter-controller 0.3 2\ntrigger\n",
         "scene:3: a character controller cannot be a trigger"},
        {"controller and box", "object A\ncharacter-controller 0.3 2\nbox-collider 1 1 1\n",
         "scene:3: the object already has a character controller collider"},
        {"zero mass", "object A\nrigidbody 0\n", "scene:2: '0' is not a mass above 0"},
        {"nan mass", "object A\nrigidbody nan\n", "scene:2: 'nan' is not a mass above 0"},
        {"rigidbody option", "object A\nrigidbody 1 floating\n", "scene:2: unknown rigidbody option 'floating'"},
        {"force without a body", "object A\nconstant-force 0 1 0\n",
         "scene:2: 'constant-force' needs the object's rigidbody line before it"},
        {"unknown built-in mesh", "object A\nmesh-collider Teapot\n",
         "scene:2: 'Teapot' is not a built-in mesh (Sphere, Cube, Cylinder, Plane or Capsule)"},
        {"mesh collider option", "object A\nmesh-collider Cube hollow\n",
         "scene:2: unknown mesh collider option 'hollow'"},
        {"mesh and box", "object A\nmesh-collider Plane\nbox-collider 1 1 1\n",
         "scene:3: the object already has a mesh collider"},
        {"hinge without a body", "object A\nhinge-joint 0 0 1 anchor 0 0.5 0\n",
         "scene:2: 'hinge-joint' needs the object's rigidbody line before it"},
        {"hinge without anchor", "object A\nrigidbody 1\nhinge-joint 0 0 1 pivot 0 0.5 0\n",
         "scene:3: a hinge joint needs an axis, then 'anchor' and a point, of finite numbers"},
        {"hinge option", "object A\nrigidbody 1\nhinge-joint 0 0 1 anchor 0 0 0 friction 1\n",
         "scene:3: unknown hinge joint option 'friction'"},
        {"hinge option short", "object A\nrigidbody 1\nhinge-joint 0 0 1 anchor 0 0 0 spring 1 2\n",
         "scene:3: hinge joint option 'spring' needs 3 value(s)"},
        {"hinge limit nan", "object A\nrigidbody 1\nhinge-joint 0 0 1 anchor 0 0 0 limits nan 2\n",
         "scene:3: 'nan' is not a number for hinge joint option 'limits'"},
        {"hinge negative break", "object A\nrigidbody 1\nhinge-joint 0 0 1 anchor 0 0 0 break -1 1\n",
         "scene:3: '-1' is not a number for hinge joint option 'break'"},
        {"second hinge", "object A\nrigidbody 1\nhinge-joint 0 0 1 anchor 0 0 0\nhinge-joint 1 0 0 anchor 0 0 0\n",
         "scene:4: the object already has a hinge joint"},
        {"material without a name", "material\n", "scene:1: a material needs one name"},
        {"material without a shader", "material M\ncolor _C 1 1 1 1\nobject A\n",
         "scene:3: material 'M' needs a shader line"},
        {"material without a shader at the end", "object A\nmaterial M\n", "scene:2: material 'M' needs a shader line"},
        {"material colour", "material M\nshader \"Diffuse\"\ncolor _C 1 x 1 1\n",
         "scene:3: a material colour needs four finite numbers"},
        {"material float", "material M\nshader \"Diffuse\"\nfloat _F inf\n",
         "scene:3: a material float needs a finite number"},
    };
    // Each case parses into a fresh scene and error list, so no error carries over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneSource scene;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseSceneSource(c.text, "scene", scene, errors));
        // Each bad text must give exactly one error, which means the parser does not add follow-on
        // errors. An ASSERT here ends the whole test at the first case with a different count.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
    }
    // The bundle parser keeps going after a bad line. It reports the unknown orientation with its
    // line, then the missing level line with no line number, in that order.
    BundleSource bundle;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseBundleSource("orientation sideways\n", "bundle", bundle, errors));
    EXPECT_EQ(errors, (std::vector<std::string>{"bundle:1: unknown orientation 'sideways'", "bundle: no level"}));
}

// The tool prints a message with the words it quotes made visible: the
// bytes of characters that cannot be seen (controls, zero-width characters,
// bidirectional marks, no-break spaces) and bytes of no well-formed UTF-8
// become escapes, other UTF-8 letters stay as they are.
TEST_F(ContentToolTests, QuotedWordsShowEveryByteOfTheirSource)
{
    // Raw input bytes, possibly with zero bytes inside, and the text VisibleText must return for
    // them.
    struct Case {
        const char* name;
        std::string_view text;
        const char* visible;
    };
    // Each escaped byte becomes a backslash, an x and two upper-case hex digits. A character of
    // several bytes escapes every one of its bytes, and an ill-formed sequence escapes each byte
    // it holds. Tab and line break pass through as they are. The zero-byte case is built from a
    // string_view of explicit length 3, since a plain literal would end at the zero.
    const Case cases[] = {
        {"plain word", "position", "position"},
        {"tab and line break", "a\tb\n", "a\tb\n"},
        {"UTF-8 letters", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"byte-order mark", "\xEF\xBB\xBFobject", "\\xEF\\xBB\\xBFobject"},
        {"control character", "\x1B[8m", "\\x1B[8m"},
        {"byte that starts no letter", "a\xFF" "b", "a\\xFFb"},
        {"stray continuation byte", "a\x80", "a\\x80"},
        {"lead byte without its continuation", "\xC3(", "\\xC3("},
        {"letter cut off by the end", "\xF0\x9F\x98", "\\xF0\\x9F\\x98"},
        {"overlong form", "\xC0\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"zero byte", std::string_view("a\0b", 3), "a\\x00b"},
        {"DEL and C1 controls", "\x7F \xC2\x80 \xC2\x9B \xC2\x9F", "\\x7F \\xC2\\x80 \\xC2\\x9B \\xC2\\x9F"},
        {"no-break spaces", "position\xC2\xA0" "1 \xE2\x80\x87 \xE2\x80\xAF",
         "position\\xC2\\xA01 \\xE2\\x80\\x87 \\xE2\\x80\\xAF"},
        {"zero-width characters", "a\xE2\x80\x8B" "b\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xA0\xEF\xBB\xBF",
         "a\\xE2\\x80\\x8Bb\\xE2\\x80\\x8C\\xE2\\x80\\x8D\\xE2\\x81\\xA0\\xEF\\xBB\\xBF"},
        {"bidirectional marks", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C"},
        {"embeddings and overrides", "\xE2\x80\xAA\xE2\x80\xAE" "evil\xE2\x80\xAC",
         "\\xE2\\x80\\xAA\\xE2\\x80\\xAEevil\\xE2\\x80\\xAC"},
        {"isolates", "\xE2\x81\xA6" "a\xE2\x81\xA9", "\\xE2\\x81\\xA6" "a\\xE2\\x81\\xA9"},
        {"visible neighbours of escaped characters",
         "\xC2\xA1 \xD8\x9B \xE2\x80\x86 \xE2\x80\x90 \xE2\x80\xB0 \xE2\x81\xB0 \xEF\xBB\xBE",
         "\xC2\xA1 \xD8\x9B \xE2\x80\x86 \xE2\x80\x90 \xE2\x80\xB0 \xE2\x81\xB0 \xEF\xBB\xBE"},
    };
    // Every case is checked; SCOPED_TRACE names the failing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisibleText(c.text), c.visible);
    }
}

// A quoted word is cut after 80 characters, at the end of a character, with
// its size: a word of megabytes gives a message of one line.
TEST_F(ContentToolTests, QuotedWordsAreCutAfterEightyCharactersWithTheirSize)
{
    // Exactly the limit: a word of this many one-byte characters is quoted whole.
    const std::string eighty(80, 'a');
    std::string letters;   // 81 two-byte letters
    for (int i = 0; i < 81; ++i)
        letters += "\xC3\xA9";
    struct Case {
        const char* name;
        std::string word;
        std::string quoted;
    };
    // Only cut words get an ellipsis and their total byte count, and the count is in bytes, not
    // characters. For 81 two-byte letters, 80 letters (160 bytes) are kept and the size is 162.
    // With 79 a's and a three-byte letter, the letter is the 80th character and is kept whole; the
    // b is cut, keeping 82 of 83 bytes. Each byte of no UTF-8 counts as one character.
    const Case cases[] = {
        {"empty word", "", "''"},
        {"short word", "positon", "'positon'"},
        {"eighty characters", eighty, "'" + eighty + "'"},
        {"eighty-one characters", eighty + "b", "'" + eighty + "\u2026' (81 bytes)"},
        {"a word of megabytes", std::string(5242880, 'a'), "'" + eighty + "\u2026' (5242880 bytes)"},
        {"letters of two bytes", letters, "'" + letters.substr(0, 160) + "\u2026' (162 bytes)"},
        {"a letter across the cut", std::string(79, 'a') + "\xE2\x82\xAC" + "b",
         "'" + std::string(79, 'a') + "\xE2\x82\xAC\u2026' (83 bytes)"},
        {"bytes of no UTF-8 count as one each", std::string(80, '\xFF') + "b",
         "'" + std::string(80, '\xFF') + "\u2026' (81 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuotedWord(c.word), c.quoted);
    }
    // The messages quote through it.
    EXPECT_EQ(UnknownWordProblem(eighty + "bc"), "unknown word '" + eighty + "\u2026' (82 bytes)");
    // The first word is the keyword that gets quoted; the words after it are counted as values, so
    // one more word gives "with 1 value(s)".
    EXPECT_EQ(ValueCountProblem({eighty + "b", "1"}),
              "cannot read '" + eighty + "\u2026' (81 bytes) with 1 value(s) here");
}

TEST_F(ContentToolTests, ScenesReadMaterialBlocks)
{
    // A material block starts at its material line and ends at the next object line. Inside it, a
    // texture line names a shader property and a texture asset; outside, it defines a texture
    // asset.
    SceneSource scene;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseSceneSource("texture T t.png\nmaterial \"Red Paint\"\nshader \"Diffuse\"\ncolor _Color 1 0 0 1\n"
                                 "float _Shininess 0.5\ntexture _MainTex T\nobject A\ntexture U u.png\n",
                                 "scene", scene, errors))
        << errors[0];
    // One material, although the scene has three texture lines.
    ASSERT_EQ(scene.materials.size(), 1u);
    const SceneMaterialSource& material = scene.materials[0];
    EXPECT_EQ(material.name, "Red Paint");
    EXPECT_EQ(material.shader, "Diffuse");
    ASSERT_EQ(material.colors.size(), 1u);
    // The colour's property name is the pair's first member, and its four numbers are the second.
    EXPECT_EQ(material.colors[0].second, (std::vector<float>{1, 0, 0, 1}));
    ASSERT_EQ(material.floats.size(), 1u);
    ASSERT_EQ(material.textures.size(), 1u);
    EXPECT_EQ(material.textures[0].second, "T");
    // The texture line before the block and the one after "object A" are assets. The one inside
    // the block is the material's property, so two assets in all.
    EXPECT_EQ(scene.textures.size(), 2u);   // after the block: a texture asset again
}

TEST_F(ContentToolTests, ABundleShaderWithASyntaxErrorIsRefusedWithItsFileAndLine)
{
    // A bundle folder of the test's own, holding a bundle text, a shader with an unknown Cull
    // value on its third line, and a one-object level.
    Testing::TemporaryDirectory folder;
    const fs::path root = folder.Path();
    std::ofstream(root / "bundle.txt") << "shader broken.shader\nlevel level.scene\n";
    std::ofstream(root / "broken.shader") << "Shader \"Broken\" {\nSubShader {\n\tPass { Cull Sideways }\n}\n}\n";
    std::ofstream(root / "level.scene") << "object A\n";
    BundleSource bundle;
    std::vector<std::string> errors;
    // Loading the bundle does not compile its shaders, so the broken shader passes here and is
    // listed among the bundle's shaders.
    ASSERT_TRUE(LoadBundleSource((root / "bundle.txt").string(), bundle, errors));
    ASSERT_EQ(bundle.shaders.size(), 1u);
    Testing::ConsoleCapture capture;
    // The build compiles the shader and fails.
    EXPECT_FALSE(BuildBundle(bundle, (root / "out" / "Data").string(), VELTO_DEMO_BUNDLE + "/Data", errors));
    ASSERT_FALSE(errors.empty());
    // The message starts with the shader file's path as the bundle resolved it, and the line of
    // the bad Cull value.
    EXPECT_EQ(errors[0], (root / "broken.shader").string() + ":3: Parse error: syntax error");
}

TEST_F(ContentToolTests, TheBuiltinResourcesHoldEveryShaderAndTheDefaultMaterials)
{
    const std::string path = VELTO_DEMO_BUNDLE + "/Data/velto default resources";
    std::string text;
    std::string error;
    // Inspection turns the built-in resources file into text with one "Object ID: Class (class
    // number)" header per object, which the searches below look for.
    ASSERT_TRUE(InspectSerializedFile(path, text, error)) << error;
    // The table must be filled before it is read. Its shader entries are the ones the file is
    // checked against.
    FillBuiltinResourceTable();
    int shaders = 0;
    // Every table entry of class Shader must appear under its local ID in the file; other classes
    // are skipped.
    for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources()) {
        if (resource.classID != ClassIDs::Shader)
            continue;
        ++shaders;
        EXPECT_NE(text.find("Object " + std::to_string(resource.localID) + ": Shader (48)"), std::string::npos)
            << resource.name;
    }
    // The count pins the table's shader total as well, so a shader added to or dropped from the
    // table fails here.
    EXPECT_EQ(shaders, 63);
    EXPECT_NE(text.find("Object 10302: Material (21)"), std::string::npos);
    // Local ID 10301 is the material a later test loads as "Default-Particle".
    EXPECT_NE(text.find("Object 10301: Material (21)"), std::string::npos);
}

TEST_F(ContentToolTests, TheBuiltinResourcesHoldTheSkinItsScriptAndItsImages)
{
    const std::string path = VELTO_DEMO_BUNDLE + "/Data/velto default resources";
    std::string text;
    std::string error;
    ASSERT_TRUE(InspectSerializedFile(path, text, error)) << error;
    // The skin object is a MonoBehaviour, and its script is a MonoScript in the same file.
    EXPECT_NE(text.find("Object 11000: MonoBehaviour (114)"), std::string::npos);
    EXPECT_NE(text.find("Object 12001: MonoScript (115)"), std::string::npos);
    FillBuiltinResourceTable();
    int images = 0;
    for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources()) {
        // rfind with position 0 only matches at the start, so this keeps Texture2D entries whose
        // names begin with "GameSkin/".
        if (resource.classID != ClassIDs::Texture2D || resource.name.rfind("GameSkin/", 0) != 0)
            continue;
        ++images;
        EXPECT_NE(text.find("Object " + std::to_string(resource.localID) + ": Texture2D (28)"), std::string::npos)
            << resource.name;
    }
    // The number of skin images in the table, each found in the file by its local ID.
    EXPECT_EQ(images, 26);
}

TEST_F(ContentToolTests, SkinLinesAndSkinFilesAreRead)
{
    BundleSource bundle;
    std::vector<std::string> errors;
    // The skin path is kept as written, relative part included.
    ASSERT_TRUE(ParseBundleSource("skin ../builtin/GameSkin.skin\nlevel a.scene\n", "bundle", bundle, errors));
    ASSERT_EQ(bundle.skins.size(), 1u);
    EXPECT_EQ(bundle.skins[0].file, "../builtin/GameSkin.skin");
    BundleSource twice;
    // A second skin line is refused. errors was not cleared, so the newest message is the last
    // one.
    EXPECT_FALSE(ParseBundleSource("skin a.skin\nskin b.skin\nlevel a.scene\n", "bundle", twice, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "bundle:2: the skin is given twice");

    BundleSkinSource skin;
    errors.clear();
    // A skin text holds comments and field lines only. A field name is kept whole, dots and index
    // parts included, and its values stay as words.
    ASSERT_TRUE(ParseSkinSource("# comment\nfield m_Button.border 6 6 4 4\nfield m_CustomStyles.0.name hud\n",
                                "skin", skin, errors));
    ASSERT_EQ(skin.fields.size(), 2u);
    EXPECT_EQ(skin.fields[0].name, "m_Button.border");
    EXPECT_EQ(skin.fields[0].words, (std::vector<std::string>{"6", "6", "4", "4"}));
    EXPECT_EQ(skin.fields[1].line, 3);
    // The skin parser goes on after a bad line and reports each one. The three bad lines give
    // three errors in line order; errors was cleared just before.
    EXPECT_FALSE(ParseSkinSource("field\nobject x\nfield m_Name \"Gr\xFC\xDF" "e\"\n", "skin", skin, errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "skin:1: cannot read 'field' with 0 value(s) here");
    EXPECT_EQ(errors[1], "skin:2: unknown word 'object'");
    EXPECT_EQ(errors[2], "skin:3: the line holds bytes of no UTF-8: 'Gr\xFC\xDF" "e'");
}

TEST_F(ContentToolTests, BundlesReadPhysicsSettings)
{
    BundleSource bundle;
    std::vector<std::string> errors;
    // Two ignore pairs on separate lines, one of them with its larger layer first.
    ASSERT_TRUE(ParseBundleSource("gravity 0 -3.5 1\nignore-layer-collision 2 8\nignore-layer-collision 31 0\n"
                                  "level a.scene\n",
                                  "bundle", bundle, errors));
    EXPECT_EQ(bundle.gravity.y, -3.5f);
    EXPECT_EQ(bundle.gravity.z, 1.0f);
    // The pairs are kept in the given order and as written: 31 and 0 are not swapped.
    EXPECT_EQ(bundle.ignoredLayerCollisions, (std::vector<std::pair<int32_t, int32_t>>{{2, 8}, {31, 0}}));

    struct Case {
        const char* text;
        const char* error;
    };
    // Object words such as "position" are unknown in a bundle text. Layers must lie in 0 to 31 on
    // both sides of a pair, and gravity needs exactly three finite numbers.
    const Case cases[] = {
        {"gravity 0 -9.81\n", "bundle:1: cannot read 'gravity' with 2 value(s) here"},
        {"gravty 0 -9.81 0\n", "bundle:1: unknown word 'gravty'"},
        {"position 0 -9.81 0\n", "bundle:1: unknown word 'position'"},
        {"gravity 0 nan 0\n", "bundle:1: gravity needs three finite numbers"},
        {"ignore-layer-collision 2 32\n", "bundle:1: layers must be numbers from 0 to 31"},
        {"ignore-layer-collision -1 3\n", "bundle:1: layers must be numbers from 0 to 31"},
        {"ignore-layer-collision 4\n", "bundle:1: cannot read 'ignore-layer-collision' with 1 value(s) here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case is a single bundle line; FirstBundleError adds the level line the bundle
        // needs.
        EXPECT_EQ(FirstBundleError(c.text), c.error);
    }
}

TEST_F(ContentToolTests, BundlesReadNetworkPrefabs)
{
    BundleSource bundle;
    std::vector<std::string> errors;
    // A GUID of 32 hex digits in either case, then an object name that may be quoted.
    ASSERT_TRUE(ParseBundleSource("network-prefab 0123456789ABCDEF0123456789abcdef \"Drone Prefab\"\n"
                                  "network-prefab 00000000000000000000000000000002 Other\nlevel a.scene\n",
                                  "bundle", bundle, errors));
    ASSERT_EQ(bundle.networkPrefabs.size(), 2u);
    // The GUID reads back in lower case: the upper-case letters of the first prefab are not kept
    // as written.
    EXPECT_EQ(GUIDToString(bundle.networkPrefabs[0].first), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(bundle.networkPrefabs[0].second, "Drone Prefab");
    EXPECT_EQ(bundle.networkPrefabs[1].second, "Other");

    struct Case {
        const char* text;
        const char* error;
    };
    // The GUID must be exactly 32 hex digits; a short one or one with a non-hex letter gets the
    // same message. A prefab line without a name is a value-count error. The same GUID twice is
    // refused on its second line, even under another name.
    const Case cases[] = {
        {"network-prefab 0123 Drone\n", "bundle:1: a network prefab needs a GUID of 32 hexadecimal digits and an "
                                          "object name"},
        {"network-prefab 0123456789abcdef0123456789abcdeg Drone\n",
         "bundle:1: a network prefab needs a GUID of 32 hexadecimal digits and an object name"},
        {"network-prefab 00000000000000000000000000000001\n",
         "bundle:1: cannot read 'network-prefab' with 1 value(s) here"},
        {"network-prefab 00000000000000000000000000000001 A\nnetwork-prefab 00000000000000000000000000000001 B\n",
         "bundle:2: the network prefab GUID 00000000000000000000000000000001 is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FirstBundleError(c.text), c.error);
    }

    // The object must be one of level 0.
    BundleSource missing;
    // The bundle parse only checks the prefab's GUID and name; whether the object exists is left
    // to the build.
    ASSERT_TRUE(ParseBundleSource("network-prefab 00000000000000000000000000000001 Nowhere\nlevel a.scene\n",
                                  "bundle", missing, errors));
    // ParseBundleSource makes an entry per level line, and the scene's text is read into that
    // entry separately.
    ASSERT_TRUE(ParseSceneSource("object Somewhere\n", "a.scene", missing.levels[0], errors));
    Testing::TemporaryDirectory output;
    Testing::ConsoleCapture capture;
    errors.clear();
    // The build looks the name up among level 0's objects. Its message names the GUID and the
    // level, with no file or line.
    EXPECT_FALSE(BuildBundle(missing, output / "Data", VELTO_DEMO_BUNDLE + "/Data", errors));
    EXPECT_EQ(errors, std::vector<std::string>{"network-prefab 00000000000000000000000000000001: level 0 has no "
                                               "object 'Nowhere'"});
}

TEST_F(ContentToolTests, ScenesReadNamesTransformsAndFlags)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // Quoted names keep their space, a "#" comment after a word is dropped, and indentation is
    // ignored. An object's lines apply to the latest object line.
    ASSERT_TRUE(ParseSceneSource("object \"Main Camera\"  # the eye\n  position 1 2 3\n  rotation 0 90 0\n"
                                 "object Child\n  parent \"Main Camera\"\n  layer 8\n  tag MainCamera\n  inactive\n",
                                 "scene", scene, errors));
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[0].name, "Main Camera");
    EXPECT_EQ(scene.objects[0].position, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(scene.objects[0].eulerDegrees, Vector3f(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(scene.objects[1].parent, "Main Camera");
    // Layer 8 is stored as an unsigned number; the range check against 0 to 31 is in the error
    // table.
    EXPECT_EQ(scene.objects[1].layer, 8u);
    EXPECT_EQ(scene.objects[1].tag, "MainCamera");
    // "inactive" alone turns the object's active flag off; without it an object is active.
    EXPECT_FALSE(scene.objects[1].active);
}

TEST_F(ContentToolTests, TextureLinesGoAnywhereInTheScene)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // Options come as word pairs after the file, in any order.
    ASSERT_TRUE(ParseSceneSource("texture \"Checker Board\" t/checker.png format Alpha8 mipmaps off wrap clamp\n"
                                 "object A\ntexture Plain p.png\n",
                                 "scene", scene, errors));
    ASSERT_EQ(scene.textures.size(), 2u);
    EXPECT_EQ(scene.textures[0].name, "Checker Board");
    EXPECT_EQ(scene.textures[0].file, "t/checker.png");
    // Following the two texture lines: "format Alpha8" reads as 1 and "wrap clamp" as 1. With no
    // options a texture gets format 4, mipmaps on and wrap 0.
    EXPECT_EQ(scene.textures[0].format, 1);
    EXPECT_FALSE(scene.textures[0].mipMaps);
    EXPECT_EQ(scene.textures[0].wrapMode, 1);
    EXPECT_EQ(scene.textures[1].format, 4);
    EXPECT_TRUE(scene.textures[1].mipMaps);
    EXPECT_EQ(scene.textures[1].wrapMode, 0);
    // The texture line after "object A" is still an asset of the scene, not a line of the object,
    // which keeps one object in the scene.
    EXPECT_EQ(scene.objects.size(), 1u);
}

TEST_F(ContentToolTests, ScenesReadAudioClipsListenersAndSources)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // An audio clip line holds a name, a file and options. An audio-source line names a clip
    // defined earlier; an object may hold several sources.
    ASSERT_TRUE(ParseSceneSource("audio-clip \"Ping Pong\" sounds/p.wav 3d stream 1\naudio-clip Flat f.wav\n"
                                 "object Ears\n  audio-listener\nobject Speaker\n"
                                 "  audio-source \"Ping Pong\" loop play-on-awake volume 0.5 pitch 2 min 3 max 40 "
                                 "rolloff linear\n  audio-source Flat\n",
                                 "scene", scene, errors));
    ASSERT_EQ(scene.audioClips.size(), 2u);
    EXPECT_EQ(scene.audioClips[0].name, "Ping Pong");
    EXPECT_EQ(scene.audioClips[0].file, "sounds/p.wav");
    EXPECT_TRUE(scene.audioClips[0].is3D);
    // "stream 1" is stored as the load type as written.
    EXPECT_EQ(scene.audioClips[0].loadType, 1);
    EXPECT_FALSE(scene.audioClips[1].is3D);
    EXPECT_TRUE(scene.objects[0].audioListener);
    ASSERT_EQ(scene.objects[1].audioSources.size(), 2u);
    const SceneAudioSourceSource& source = scene.objects[1].audioSources[0];
    EXPECT_TRUE(source.loop);
    EXPECT_TRUE(source.playOnAwake);
    EXPECT_FLOAT_EQ(source.volume, 0.5f);
    EXPECT_FLOAT_EQ(source.pitch, 2.0f);
    EXPECT_FLOAT_EQ(source.minDistance, 3.0f);
    EXPECT_FLOAT_EQ(source.maxDistance, 40.0f);
    // "rolloff linear" reads as 1.
    EXPECT_EQ(source.rolloffMode, 1);
    // Each flag is off unless its word is given, so the bare second source does not play on awake.
    EXPECT_FALSE(scene.objects[1].audioSources[1].playOnAwake);
}

TEST_F(ContentToolTests, AStreamedClipGoesToItsSharedAssetsStreamedImage)
{
    BundleSource bundle;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseBundleSource("level a.scene\n", "bundle", bundle, errors));
    SceneSource& scene = bundle.levels[0];
    // Both clips use the same sound file; only the first has "stream 2".
    ASSERT_TRUE(ParseSceneSource("audio-clip Streamed sounds/beacon.wav 3d stream 2\naudio-clip Inline "
                                 "sounds/beacon.wav\nobject Speaker\n  audio-source Streamed\n",
                                 "a.scene", scene, errors));
    // Load type 2 is the one the build writes to a streamed image.
    EXPECT_EQ(scene.audioClips[0].loadType, 2);
    // The clip files are given relative to the scene, so the scene's folder must point at the demo
    // sources for the build to find them.
    scene.folder = VELTO_DEMO_SOURCES;
    Testing::TemporaryDirectory output;
    const std::string data = output / "Data";
    {
        Testing::ConsoleCapture capture;
        // The capture is scoped to the build so it ends before the reading below starts.
        ASSERT_TRUE(BuildBundle(bundle, data, VELTO_DEMO_BUNDLE + "/Data", errors)) << (errors.empty() ? "" : errors[0]);
    }
    const std::vector<uint8_t> wav = ReadBytes(VELTO_DEMO_SOURCES + "/sounds/beacon.wav");
    ASSERT_FALSE(wav.empty());
    const std::string shared = data + "/sharedassets0.assets";
    // The shared assets' image holds the wav file's bytes unchanged and nothing else. The inline
    // clip does not add its data to it.
    EXPECT_EQ(ReadBytes(shared + ".streamingResourceImage"), wav);
    // Level 0 writes no image of its own: the streamed data goes with the shared assets.
    EXPECT_FALSE(fs::exists(data + "/level0.streamingResourceImage"));

    // Read back as the player reads it: the streamed clip names its range of the image.
    const std::string baseFolder = GetBaseFolderPath();
    SetBaseFolderPath(data);
    {
        // The manager is scoped to the block, so it and what it opened go before the base folder
        // is restored.
        PathNamePersistentManager persistent(4);
        Testing::ConsoleCapture capture;
        std::vector<int32_t> localIDs;
        {
            // The file mutex is held only for opening the file and listing its objects, and the
            // lock is released before the objects are loaded.
            Mutex::AutoLock lock(persistent.GetFileMutex());
            SerializedFile* file = persistent.GetSerializedFile("sharedassets0.assets");
            ASSERT_NE(file, nullptr);
            file->ListLoadableObjects(localIDs);
        }
        std::vector<std::string> streamed;
        for (const int32_t localID : localIDs) {
            if (persistent.GetClassIDOfLocalObject("sharedassets0.assets", localID) != ClassIDs::AudioClip)
                continue;
            // Loading each audio clip by its local ID reads it as the player would, through the
            // manager's instance ID.
            const AudioClip* const clip = DynamicObjectCast<AudioClip>(
                PPtrToObject(persistent.InstanceIDForPathAndLocalID("sharedassets0.assets", localID)));
            ASSERT_NE(clip, nullptr);
            // A clip with an empty streamed path keeps its data inline and is skipped.
            if (clip->GetStreamedResource().path.empty())
                continue;
            streamed.push_back(clip->GetName());
            // The streamed range starts at byte 0 and covers the whole wav, since it is the only
            // data in the image.
            EXPECT_EQ(clip->GetStreamedResource().offset, 0u);
            EXPECT_EQ(clip->GetStreamedResource().size, wav.size());
            EXPECT_TRUE(clip->GetStreamedResource().path.ends_with("sharedassets0.assets.streamingResourceImage"));
        }
        // Exactly one clip streams, and it is the one named "Streamed".
        EXPECT_EQ(streamed, std::vector<std::string>{"Streamed"});
    }
    SetBaseFolderPath(baseFolder);

    // A web stream carries no data files beside its levels: packing refuses.
    std::string error;
    // Packing with one level refuses the Data folder, because the shared assets refer to their
    // image beside them. The error names the file that streams.
    EXPECT_FALSE(PackBundleWebStream(data, 1, output / "bundle.velto", error));
    EXPECT_NE(error.find("sharedassets0.assets streams data from"), std::string::npos) << error;
}

TEST_F(ContentToolTests, ScenesReadTheDistanceCurvesOfAnAudioSource)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // Each audio-curve line applies to the latest audio-source of the object and takes its keys as
    // four numbers each.
    ASSERT_TRUE(ParseSceneSource("audio-clip P a.wav\nobject A\n  audio-source P rolloff custom\n"
                                 "  audio-curve rolloff key 0 1 0 0 key 20 0 -0.05 -0.05\n"
                                 "  audio-curve pan-level key 0 0.5 0 0\n  audio-source P\n"
                                 "  audio-curve spread key 2 0.25 0 0\n",
                                 "scene", scene, errors));
    ASSERT_EQ(scene.objects[0].audioSources.size(), 2u);
    const SceneAudioSourceSource& first = scene.objects[0].audioSources[0];
    // "rolloff custom" reads as 2.
    EXPECT_EQ(first.rolloffMode, 2);
    // Two keys stored flat, four floats per key in the order of the line.
    EXPECT_EQ(first.rolloffCurve, (std::vector<float> {0, 1, 0, 0, 20, 0, -0.05f, -0.05f}));
    EXPECT_EQ(first.panLevelCurve, (std::vector<float> {0, 0.5f, 0, 0}));
    // The spread curve line comes after the second source, so it lands there and the first source
    // keeps an empty curve.
    EXPECT_TRUE(first.spreadCurve.empty());
    EXPECT_EQ(scene.objects[0].audioSources[1].spreadCurve, (std::vector<float> {2, 0.25f, 0, 0}));
}

TEST_F(ContentToolTests, ScenesReadPhysicsComponents)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // A box collider takes a size, then a centre. "trigger" applies to the collider before it.
    // Rigidbody options follow the mass. "constant-force" needs the rigidbody line before it.
    ASSERT_TRUE(ParseSceneSource("object Box\n  box-collider 2 1 3 0 0.5 0\n  trigger\n"
                                 "object Ball\n  sphere-collider 0.25\n  rigidbody 2.5 kinematic extrapolate\n"
                                 "object Pill\n  capsule-collider 0.5 3 2\n  rigidbody 1 interpolate\n"
                                 "  constant-force 0 0 4\nobject Empty\n",
                                 "scene", scene, errors));
    ASSERT_EQ(scene.objects.size(), 4u);
    const ScenePhysicsSource& box = scene.objects[0].physics;
    EXPECT_EQ(box.collider, "box");
    // The first three numbers are the size and the last three the centre.
    EXPECT_EQ(box.size, Vector3f(2, 1, 3));
    EXPECT_EQ(box.center, Vector3f(0, 0.5f, 0));
    EXPECT_TRUE(box.trigger);
    EXPECT_FALSE(box.rigidbody);
    const ScenePhysicsSource& ball = scene.objects[1].physics;
    EXPECT_EQ(ball.collider, "sphere");
    EXPECT_FLOAT_EQ(ball.radius, 0.25f);
    EXPECT_TRUE(ball.rigidbody);
    EXPECT_FLOAT_EQ(ball.mass, 2.5f);
    EXPECT_TRUE(ball.kinematic);
    // "extrapolate" reads as 2 and, for the capsule below, "interpolate" as 1.
    EXPECT_EQ(ball.interpolation, 2);
    const ScenePhysicsSource& pill = scene.objects[2].physics;
    EXPECT_EQ(pill.collider, "capsule");
    EXPECT_FLOAT_EQ(pill.height, 3.0f);
    // The capsule's third number is its direction, which must be 0, 1 or 2.
    EXPECT_EQ(pill.direction, 2);
    EXPECT_EQ(pill.interpolation, 1);
    EXPECT_TRUE(pill.constantForce);
    EXPECT_EQ(pill.force, Vector3f(0, 0, 4));
    // An object with no physics lines has no collider name and no rigidbody.
    EXPECT_TRUE(scene.objects[3].physics.collider.empty());
    EXPECT_FALSE(scene.objects[3].physics.rigidbody);
}

TEST_F(ContentToolTests, ScenesReadMeshCollidersAndHingeJoints)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // A mesh collider names a built-in mesh, with "convex" as an option. A hinge joint takes an
    // axis, "anchor" and a point, then options in any order; "break" accepts inf.
    ASSERT_TRUE(ParseSceneSource("object Floor\n  mesh-collider Plane\n"
                                 "object Hull\n  mesh-collider Cube convex\n  rigidbody 1\n"
                                 "object Door\n  rigidbody 2\n  hinge-joint 0 1 0 anchor 0.5 0 0 connected Hull "
                                 "limits -90 0 motor 45 10 spring 5 1 -30 break 100 inf\n"
                                 "object Swing\n  rigidbody 1\n  hinge-joint 0 0 1 anchor 0 0.5 0\n",
                                 "scene", scene, errors))
        << (errors.empty() ? "" : errors[0]);
    // Without "convex" a mesh collider is not convex.
    const ScenePhysicsSource& floor = scene.objects[0].physics;
    EXPECT_EQ(floor.collider, "mesh");
    EXPECT_EQ(floor.mesh, "Plane");
    EXPECT_FALSE(floor.convex);
    EXPECT_TRUE(scene.objects[1].physics.convex);
    const ScenePhysicsSource& door = scene.objects[2].physics;
    EXPECT_TRUE(door.hingeJoint);
    EXPECT_EQ(door.hingeAxis, Vector3f(0, 1, 0));
    EXPECT_EQ(door.hingeAnchor, Vector3f(0.5f, 0, 0));
    // The connected body is kept as an object name; it is not checked while parsing.
    EXPECT_EQ(door.connectedBody, "Hull");
    EXPECT_TRUE(door.useLimits);
    EXPECT_FLOAT_EQ(door.limitMin, -90.0f);
    EXPECT_FLOAT_EQ(door.limitMax, 0.0f);
    EXPECT_TRUE(door.useMotor);
    EXPECT_FLOAT_EQ(door.motorVelocity, 45.0f);
    EXPECT_FLOAT_EQ(door.motorForce, 10.0f);
    EXPECT_TRUE(door.useSpring);
    // Of "spring 5 1 -30", the third value is the target angle.
    EXPECT_FLOAT_EQ(door.springTarget, -30.0f);
    EXPECT_FLOAT_EQ(door.breakForce, 100.0f);
    // "break 100 inf": the first value is the force, the second the torque, and an infinite torque
    // is accepted.
    EXPECT_TRUE(std::isinf(door.breakTorque));
    const ScenePhysicsSource& swing = scene.objects[3].physics;
    EXPECT_TRUE(swing.hingeJoint);
    EXPECT_FALSE(swing.useLimits || swing.useMotor || swing.useSpring);
    EXPECT_TRUE(swing.connectedBody.empty());
    // With only an axis and an anchor, no limits, motor or spring are on, no body is connected,
    // and the break force is infinite.
    EXPECT_TRUE(std::isinf(swing.breakForce));
}

TEST_F(ContentToolTests, ScenesReadCharacterControllers)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // Radius and height come first, then the options slope, skin and step in any order.
    ASSERT_TRUE(ParseSceneSource("object Walker\n  character-controller 0.4 1.8 slope 30 skin 0.05 step 0.2\n"
                                 "object Plain\n  character-controller 0.3 2\n",
                                 "scene", scene, errors));
    const ScenePhysicsSource& walker = scene.objects[0].physics;
    EXPECT_EQ(walker.collider, "character controller");
    EXPECT_FLOAT_EQ(walker.radius, 0.4f);
    EXPECT_FLOAT_EQ(walker.height, 1.8f);
    // The step value is given last on the line and still lands in its own field.
    EXPECT_FLOAT_EQ(walker.stepOffset, 0.2f);
    EXPECT_FLOAT_EQ(walker.slopeLimit, 30.0f);
    EXPECT_FLOAT_EQ(walker.skinWidth, 0.05f);
    const ScenePhysicsSource& plain = scene.objects[1].physics;
    // With no options, this controller of radius 0.3 gets a step offset of 0.3, slope 45 and skin
    // 0.08.
    EXPECT_FLOAT_EQ(plain.stepOffset, 0.3f);
    EXPECT_FLOAT_EQ(plain.slopeLimit, 45.0f);
    EXPECT_FLOAT_EQ(plain.skinWidth, 0.08f);
}

TEST_F(ContentToolTests, ScenesReadScriptsWithTheirFieldWords)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // Field lines belong to the latest script line. A quoted value stays one word, a field with no
    // value is kept, and dotted names are not split.
    ASSERT_TRUE(ParseSceneSource("object A\n  script Mover\n    field speed 2.5\n    field label \"two words\"\n"
                                 "    field sizes\n  script Game.Watcher\n    field target.name B\n",
                                 "scene", scene, errors));
    ASSERT_EQ(scene.objects[0].scripts.size(), 2u);
    const SceneScriptSource& mover = scene.objects[0].scripts[0];
    EXPECT_EQ(mover.className, "Mover");
    // A script keeps its own line number, so build errors can name it.
    EXPECT_EQ(mover.line, 2);
    ASSERT_EQ(mover.fields.size(), 3u);
    EXPECT_EQ(mover.fields[0].name, "speed");
    EXPECT_EQ(mover.fields[0].words, std::vector<std::string>{"2.5"});
    EXPECT_EQ(mover.fields[1].words, std::vector<std::string>{"two words"});
    EXPECT_TRUE(mover.fields[2].words.empty());   // an empty array
    EXPECT_EQ(mover.fields[2].line, 5);
    // A class name keeps its dots.
    EXPECT_EQ(scene.objects[0].scripts[1].className, "Game.Watcher");
    EXPECT_EQ(scene.objects[0].scripts[1].fields[0].name, "target.name");
}

TEST_F(ContentToolTests, ScenesReadComponentsWithTheirSetLines)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // Set lines belong to the latest component line. A quoted field name keeps its spaces, and the
    // values stay words until the build reads them against the class.
    ASSERT_TRUE(ParseSceneSource("object A\n  component MeshFilter\n    set m_Mesh Cube.fbx\n  component Camera\n"
                                 "    set \"field of view\" 45\n    set m_BackGroundColor 0.2 0.3 0.5 1\n",
                                 "scene", scene, errors));
    const std::vector<SceneComponentSource>& components = scene.objects[0].components;
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0].className, "MeshFilter");
    EXPECT_EQ(components[0].line, 2);
    ASSERT_EQ(components[0].fields.size(), 1u);
    EXPECT_EQ(components[0].fields[0].name, "m_Mesh");
    EXPECT_EQ(components[0].fields[0].words, std::vector<std::string>{"Cube.fbx"});
    ASSERT_EQ(components[1].fields.size(), 2u);
    EXPECT_EQ(components[1].fields[0].name, "field of view");
    EXPECT_EQ(components[1].fields[0].line, 5);
    EXPECT_EQ(components[1].fields[1].words, (std::vector<std::string>{"0.2", "0.3", "0.5", "1"}));

    SceneSource early;
    // A set line needs a component line before it in the same object. The newest error is the last
    // in errors.
    EXPECT_FALSE(ParseSceneSource("object A\n  set m_Mesh Cube.fbx\n", "scene", early, errors));
    EXPECT_EQ(errors.back(), "scene:2: 'set' before the object's first component line");
}

TEST_F(ContentToolTests, ComponentErrorsNameTheSceneLine)
{
    struct Case {
        const char* name;
        const char* scene;
        const char* error;
    };
    // These scenes parse; their faults are found by the build, which reads each class and field
    // against the serialized layout and names the scene line of the bad word. A settings line must
    // name a level manager class. Each case yields exactly one error.
    const Case cases[] = {
        {"unknown class", "object A\ncomponent Nothing\n", "level.scene:2: 'Nothing' is no component class that can be made"},
        {"not a component", "object A\ncomponent Mesh\n", "level.scene:2: 'Mesh' is no component class that can be made"},
        {"unknown field", "object A\ncomponent MeshRenderer\nset m_Pace 3\n",
         "level.scene:3: the class has no serialized field 'm_Pace'"},
        {"bad bool", "object A\ncomponent MeshRenderer\nset m_CastShadows maybe\n",
         "level.scene:3: 'm_CastShadows' takes true or false, not 'maybe'"},
        {"bad integer", "object A\ncomponent MeshRenderer\nset m_LightmapIndex 300\n",
         "level.scene:3: '300' for 'm_LightmapIndex': expected a whole number from 0 to 255"},
        {"too many values", "object A\ncomponent MeshRenderer\nset m_Enabled true false\n",
         "level.scene:3: 'm_Enabled' takes fewer values than given"},
        {"too few values", "object A\ncomponent MeshRenderer\nset m_LightmapTilingOffset 1 1\n",
         "level.scene:3: too few values for 'z' (float)"},
        {"unknown reference", "object A\ncomponent MeshFilter\nset m_Mesh Teapot.fbx\n",
         "level.scene:3: 'Teapot.fbx' for 'm_Mesh': expected a mesh name"},
        {"unknown material", "object A\ncomponent MeshRenderer\nset m_Materials Nothing\n",
         "level.scene:3: 'Nothing' for 'm_Materials': expected a material name"},
        {"settings of no level manager", "settings Camera\nobject A\n",
         "level.scene:1: 'Camera' is no level manager"},
        {"unknown settings field", "settings RenderSettings\nset m_Haze 1\nobject A\n",
         "level.scene:2: the class has no serialized field 'm_Haze'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds into a fresh folder with errors of its own, so no output or message
        // carries over.
        const BundleSource bundle = OneSceneBundle(c.scene);
        std::vector<std::string> errors;
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        EXPECT_FALSE(BuildBundle(bundle, output / "Data", VELTO_DEMO_BUNDLE + "/Data", errors));
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
}

TEST_F(ContentToolTests, SetLinesReachTheWrittenComponents)
{
    // The renderer's fields, after the object table.
    const BuiltObjectText text = BuildAndInspect(
        "material Red\nshader \"Velto/Unlit Color\"\ncolor _Color 1 0 0 1\n"
        "object A\ncomponent MeshFilter\nset m_Mesh Cube.fbx\ncomponent MeshRenderer\n"
        "set m_Materials Red Red\nset m_CastShadows false\nset m_LightmapIndex 3\n"
        "set m_LightmapTilingOffset 2 3 0.5 0.25\n",
        ": MeshRenderer (23)");
    // m_LightmapTilingOffset's four numbers go to x through w. The two material names, the same
    // one given twice, give a two-element array.
    for (const char* expected : {"m_CastShadows (bool) = false", "m_LightmapIndex (UInt8) = 3", "x (float) = 2",
                                 "w (float) = 0.25", "= 2 elements"}) {
        EXPECT_NE(text.object.find(expected), std::string::npos) << expected << "\n" << text.object;
    }
    // The filter's header must be somewhere in the file, table or fields.
    EXPECT_NE(text.file.find(": MeshFilter (33)"), std::string::npos);
}

TEST_F(ContentToolTests, ScenesReadSettingsWithTheirSetLines)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // A settings block takes the set lines after it until the next object line. A later settings
    // line starts another block, even after objects.
    ASSERT_TRUE(ParseSceneSource("settings RenderSettings\n  set m_AmbientLight 0.2 0.2 0.2 1\n  set m_Fog true\n"
                                 "object A\n  component Camera\n    set \"field of view\" 45\n"
                                 "settings LightmapSettings\n  set m_LightmapsMode 0\nobject B\n",
                                 "scene", scene, errors))
        << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(scene.settings.size(), 2u);
    EXPECT_EQ(scene.settings[0].className, "RenderSettings");
    EXPECT_EQ(scene.settings[0].line, 1);
    ASSERT_EQ(scene.settings[0].fields.size(), 2u);
    EXPECT_EQ(scene.settings[0].fields[0].name, "m_AmbientLight");
    EXPECT_EQ(scene.settings[0].fields[0].words, (std::vector<std::string>{"0.2", "0.2", "0.2", "1"}));
    ASSERT_EQ(scene.settings[1].fields.size(), 1u);
    EXPECT_EQ(scene.settings[1].fields[0].line, 8);
    ASSERT_EQ(scene.objects.size(), 2u);
    // The camera's set line stays with the camera component and does not go to the settings before
    // it.
    EXPECT_EQ(scene.objects[0].components[0].fields.size(), 1u) << "the camera keeps its own set line";

    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {"settings\n", "scene:1: a settings line needs one class name"},
        {"settings RenderSettings\nsettings RenderSettings\n",
         "scene:2: the scene has settings of RenderSettings already (line 1)"},
        {"settings RenderSettings\nset m_Fog\n", "scene:2: a set line needs a field name and a value"},
        {"settings RenderSettings\nobject A\nset m_Fog true\n",
         "scene:3: 'set' before the object's first component line"},
    };
    // Each refusal parses into a fresh scene with errors cleared, and its message must be the last
    // one given.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        SceneSource bad;
        errors.clear();
        EXPECT_FALSE(ParseSceneSource(c.text, "scene", bad, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), c.error);
    }
}

TEST_F(ContentToolTests, SettingsLinesReachTheLevelsManagers)
{
    // The density is kept to 0..1 as loading would.
    const BuiltObjectText text =
        BuildAndInspect("settings RenderSettings\nset m_AmbientLight 0.25 0.5 0.75 1\nset m_FogDensity 3\n"
                        "object A\ncomponent MeshRenderer\nset m_Materials Default-Diffuse.mat\n",
                        ": RenderSettings (104)");
    for (const char* expected : {"g (float) = 0.5", "b (float) = 0.75", "m_FogDensity (float) = 1"}) {
        EXPECT_NE(text.object.find(expected), std::string::npos) << expected << "\n" << text.object;
    }
}

// A two-submesh quad with colours: the mesh of the mesh-line tests.
constexpr const char* kColouredQuadMesh = R"(velto-mesh 1
vertex 0 0 0  0 1 0  0 0  color 1 0 0 1
vertex 1 0 0  0 1 0  1 0  color 0 1 0 1
vertex 1 0 1  0 1 0  1 1  color 0 0 1 1
vertex 0 0 1  0 1 0  0 1  color 1 1 1 1
triangle 0 3 2
submesh
triangle 0 2 1
)";

// A mesh line reads the mesh file and the build writes the whole mesh to the shared assets. The
// level's filter only refers to it there.
TEST_F(ContentToolTests, AMeshLinesMeshGoesToTheSharedAssetsWhole)
{
    Testing::TemporaryDirectory folder;
    // The mesh file is written into a folder of the test's own, and the scene names it by its full
    // quoted path.
    std::ofstream(folder / "quad.mesh") << kColouredQuadMesh;
    const std::string scene = "mesh \"Coloured Quad\" \"" + (folder / "quad.mesh") +
                              "\"\nobject A\ncomponent MeshFilter\nset m_Mesh \"Coloured Quad\"\n";
    std::vector<std::string> errors;
    Testing::TemporaryDirectory output;
    {
        Testing::ConsoleCapture capture;
        ASSERT_TRUE(BuildBundle(OneSceneBundle(scene), output / "Data", VELTO_DEMO_BUNDLE + "/Data", errors))
            << (errors.empty() ? "" : errors[0]);
    }
    std::string level;
    std::string shared;
    std::string error;
    // Both files are inspected: the filter in the level and the mesh in the shared assets.
    ASSERT_TRUE(InspectSerializedFile(output / "Data/mainData", level, error)) << error;
    ASSERT_TRUE(InspectSerializedFile(output / "Data/sharedassets0.assets", shared, error)) << error;
    // The filter names the mesh in the shared assets (the level's second external file).
    EXPECT_NE(level.find("file ID 2: \"sharedassets0.assets\""), std::string::npos) << level;
    // The search starts at the first "\nObject " line, past the table of contents, so it finds the
    // filter's fields.
    const size_t filter = level.find(": MeshFilter (33), ", level.find("\nObject "));
    ASSERT_NE(filter, std::string::npos);
    // "file 2" is the shared assets, the external file listed with ID 2, and "path 2" is the
    // mesh's local ID there.
    EXPECT_NE(level.find("m_Mesh (PPtr<Mesh>) = file 2, path 2", filter), std::string::npos) << level;
    const size_t mesh = shared.find("Object 2: Mesh (43)");
    ASSERT_NE(mesh, std::string::npos) << shared;
    const std::string fields = shared.substr(mesh);
    EXPECT_NE(fields.find("m_Name (string) = \"Coloured Quad\""), std::string::npos) << fields;
    // One submesh line in the mesh text splits the two triangles into two submeshes.
    EXPECT_NE(fields.find("m_SubMeshes (vector)\n    Array (Array) = 2 elements"), std::string::npos) << fields;
    // Both submeshes' triangles, 16-bit, in file order.
    EXPECT_NE(fields.find("Array (Array) = 12 bytes: 00 00 03 00 02 00 00 00 02 00 01 00"), std::string::npos)
        << fields;
    // The four colour values of the mesh text give four entries.
    EXPECT_NE(fields.find("m_Colors (vector)\n    Array (Array) = 4 elements"), std::string::npos) << fields;
}

TEST_F(ContentToolTests, AMeshFileErrorNamesTheSceneLineAndTheFileLine)
{
    Testing::TemporaryDirectory folder;
    // A mesh file of one vertex whose triangle names vertex 1.
    std::ofstream(folder / "bad.mesh") << "velto-mesh 1\nvertex 0 0 0 0 1 0 0 0\ntriangle 0 0 1\n";
    struct Case {
        const char* name;
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"missing file", "/nonexistent/quad.mesh", "level.scene:2: mesh 'Quad': /nonexistent/quad.mesh: cannot be read"},
        {"bad triangle", folder / "bad.mesh",
         "level.scene:2: mesh 'Quad': " + (folder / "bad.mesh") + ":3: '1' is not an earlier vertex (0 to 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errors;
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        // The mesh line comes after "object A", so the scene line in the message is 2.
        EXPECT_FALSE(BuildBundle(OneSceneBundle("object A\nmesh Quad \"" + c.file + "\"\n"), output / "Data",
                                 VELTO_DEMO_BUNDLE + "/Data", errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.error);
    }
}

TEST_F(ContentToolTests, TheDemoLevelListsTheCratesMeshFilterAndMeshRenderer)
{
    std::string text;
    std::string error;
    // Checks the prebuilt demo bundle, not a fresh build.
    ASSERT_TRUE(InspectSerializedFile(VELTO_DEMO_BUNDLE + "/Data/mainData", text, error)) << error;
    EXPECT_NE(text.find(": MeshFilter (33)"), std::string::npos);
    EXPECT_NE(text.find(": MeshRenderer (23)"), std::string::npos);
}

TEST_F(ContentToolTests, TheDemoBadgeIsAGUITextureOfTheCheckerOnTheCamerasGUILayer)
{
    std::string text;
    std::string error;
    ASSERT_TRUE(InspectSerializedFile(VELTO_DEMO_BUNDLE + "/Data/mainData", text, error)) << error;
    EXPECT_NE(text.find(": GUILayer (92)"), std::string::npos);
    // Past the table of contents: the object's fields.
    const size_t badge = text.find(": GUITexture (131), ", text.find("\nObject "));
    ASSERT_NE(badge, std::string::npos);
    // 600 characters from the header are taken as the object's fields; the checks below search
    // only that window.
    const std::string fields = text.substr(badge, 600);
    // The texture reference must not be written as file 0, path 0.
    EXPECT_EQ(fields.find("m_Texture (PPtr<Texture>) = file 0, path 0"), std::string::npos) << fields;
    EXPECT_NE(fields.find("width (float) = 64"), std::string::npos) << fields;
    EXPECT_NE(fields.find("m_LeftBorder (int) = 8"), std::string::npos) << fields;
}

TEST_F(ContentToolTests, TheDemoFrameCounterIsAGUITextInTheBuiltinFont)
{
    std::string text;
    std::string error;
    ASSERT_TRUE(InspectSerializedFile(VELTO_DEMO_BUNDLE + "/Data/mainData", text, error)) << error;
    // As with the badge, the header is sought past the table of contents, with a 700-character
    // window for the fields.
    const size_t counter = text.find(": GUIText (132), ", text.find("\nObject "));
    ASSERT_NE(counter, std::string::npos);
    const std::string fields = text.substr(counter, 700);
    EXPECT_NE(fields.find("m_Text (string) = \"Frame 0\""), std::string::npos) << fields;
    EXPECT_NE(fields.find("m_Anchor (SInt16) = 2"), std::string::npos) << fields;
    // The font reference must not be written as file 0, path 0.
    EXPECT_EQ(fields.find("m_Font (PPtr<Font>) = file 0, path 0"), std::string::npos) << fields;
}

TEST_F(ContentToolTests, ScenesReadClips)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // A clip block takes the lines after it until the next object line; "position" under object B
    // goes to B again. A curve line gives its kind, its path (empty when quoted as ""), for a
    // float curve also a class and an attribute, and then its numbers.
    ASSERT_TRUE(ParseSceneSource("object A\nclip Spin\n  wrap loop\n  sample-rate 30\n  compressed\n"
                                 "  curve rotation \"\" 0 0 0 0 1 0 180 0\n  curve float Arm Light m_Intensity 0 1 2 3\n"
                                 "  event 0.5 OnStep left\nobject B\n  position 1 2 3\n",
                                 "scene", scene, errors))
        << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[1].position, Vector3f(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(scene.clips.size(), 1u);
    const SceneClipSource& clip = scene.clips[0];
    EXPECT_EQ(clip.name, "Spin");
    // "wrap loop" reads as 2.
    EXPECT_EQ(clip.wrapMode, 2);
    EXPECT_EQ(clip.sampleRate, 30.0f);
    EXPECT_TRUE(clip.compressed);
    ASSERT_EQ(clip.curves.size(), 2u);
    EXPECT_EQ(clip.curves[0].kind, "rotation");
    EXPECT_EQ(clip.curves[0].path, "");
    // The rotation curve keeps all eight numbers as given; the parser does not group them here.
    EXPECT_EQ(clip.curves[0].keys.size(), 8u);
    EXPECT_EQ(clip.curves[1].className, "Light");
    EXPECT_EQ(clip.curves[1].attribute, "m_Intensity");
    ASSERT_EQ(clip.events.size(), 1u);
    EXPECT_EQ(clip.events[0].functionName, "OnStep");
    EXPECT_EQ(clip.events[0].data, "left");
}

TEST_F(ContentToolTests, ScenesReadAnimations)
{
    SceneSource scene;
    std::vector<std::string> errors;
    // An animation line names one or more clips first, then options in any order.
    ASSERT_TRUE(ParseSceneSource("object A\n  animation Spin Wave play-automatically wrap ping-pong animate-physics "
                                 "culling 2\nobject B\n  animation Spin\n",
                                 "scene", scene, errors))
        << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(scene.objects.size(), 2u);
    ASSERT_EQ(scene.objects[0].animations.size(), 1u);
    const SceneAnimationSource& a = scene.objects[0].animations[0];
    EXPECT_EQ(a.clips, (std::vector<std::string>{"Spin", "Wave"}));
    EXPECT_TRUE(a.playAutomatically);
    // "wrap ping-pong" reads as 4, and "culling 2" is kept as 2.
    EXPECT_EQ(a.wrapMode, 4);
    EXPECT_TRUE(a.animatePhysics);
    EXPECT_EQ(a.cullingType, 2);
    const SceneAnimationSource& b = scene.objects[1].animations.at(0);
    EXPECT_FALSE(b.playAutomatically);
    // Without options the flags are off and the wrap mode and culling type are 0.
    EXPECT_EQ(b.wrapMode, 0);
    EXPECT_EQ(b.cullingType, 0);

    struct Case {
        const char* text;
        const char* error;
    };
    // An animation needs at least one clip, culling types go from 0 to 3, and wrap modes must be
    // known words.
    const Case cases[] = {
        {"object A\nanimation\n", "s:2: an animation needs at least one clip"},
        {"object A\nanimation Spin culling 4\n", "s:2: culling type '4' is not 0-3"},
        {"object A\nanimation Spin wrap sideways\n", "s:2: unknown wrap mode 'sideways'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SceneSource bad;
        std::vector<std::string> badErrors;
        EXPECT_FALSE(ParseSceneSource(c.text, "s", bad, badErrors));
        EXPECT_EQ(badErrors, std::vector<std::string>{c.error});
    }
}

TEST_F(ContentToolTests, ScriptErrorsNameTheSceneLine)
{
    struct Case {
        const char* name;
        const char* scene;
        const char* error;
    };
    // These scenes parse; the build checks scripts against the classes the fixture's script host
    // loaded from the demo's assemblies. Field values are checked by type: numbers, one word for a
    // string, three numbers for a Vector3, object names of the scene, shader and texture names of
    // the bundle. An animation must name a clip of its own scene.
    const Case cases[] = {
        {"unknown class", "object A\nscript Missing\n", "level.scene:2: no script class 'Missing' in the bundle's assemblies"},
        {"unknown field", "object A\nscript WaveDirector\nfield pace 3\n", "level.scene:3: WaveDirector has no field 'pace'"},
        {"bad number", "object A\nscript WaveDirector\nfield interval soon\n", "level.scene:3: 'soon' for 'interval': expected a number"},
        {"two words for one", "object A\nscript WaveDirector\nfield label a b\n",
         "level.scene:3: the field 'label' takes one value"},
        {"short vector", "object A\nscript WaveDirector\nfield offset 1 2\n", "level.scene:3: a Vector3 takes 3 numbers"},
        {"unknown object", "object A\nscript WaveDirector\nfield spawner Nobody\n",
         "level.scene:3: no object 'Nobody' with a GameObject in the scene"},
        {"unknown shader", "object A\nscript PlainShaderPass\nfield shader \"No/Such Shader\"\n",
         "level.scene:3: no Shader 'No/Such Shader' in the bundle"},
        {"unknown texture", "object A\nscript LookupTintPass\nfield rampTexture Nothing\n",
         "level.scene:3: no Texture 'Nothing' in the bundle"},
        {"a shader named for a texture", "object A\nscript LookupTintPass\nfield rampTexture \"Demo/Tint\"\n",
         "level.scene:3: 'Demo/Tint' is a Shader, not a Texture"},
        {"no nested object", "object A\nscript WaveDirector\nfield label.length 3\n",
         "level.scene:3: the field 'label' holds no nested serializable object"},
        {"unknown animation clip", "object A\nanimation Nothing\n",
         "level.scene:2: animation clip 'Nothing' is not a clip of this scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BundleSource bundle = OneSceneBundle(c.scene);
        std::vector<std::string> errors;
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        // Each case builds into a fresh folder and must give exactly its one message.
        EXPECT_FALSE(BuildBundle(bundle, output / "Data", VELTO_DEMO_BUNDLE + "/Data", errors));
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
}

// Shader fields take a shader's declared name (the bundle's or a built-in
// one), texture fields a texture of the scene.
TEST_F(ContentToolTests, ScriptFieldsNameShadersAndTextures)
{
    // A texture asset with the demo's checker image, which the third case's texture field names.
    const std::string texture = std::string("texture Ramp ") + VELTO_DEMO_SOURCES + "/textures/checker.png\n";
    // A bundle shader by its declared name, a built-in one, and a shader next to a texture field.
    const char* const fields[] = {
        "script PlainShaderPass\nfield shader \"Velto/ImageEffects/Greyscale\"\n",
        "script PlainShaderPass\nfield shader \"Hidden/BlitCopy\"\n",
        "script LookupTintPass\nfield shader \"Demo/Tint\"\nfield rampTexture Ramp\n",
    };
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        const BundleSource bundle = OneSceneBundle(texture + "object A\n" + field);
        std::vector<std::string> errors;
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        EXPECT_TRUE(BuildBundle(bundle, output / "Data", VELTO_DEMO_BUNDLE + "/Data", errors));
        // The streamed message is only evaluated when the check fails, so front() is only reached
        // when errors holds something.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// An image larger than the devices take is refused from its header, before
// its pixels are decoded, with the scene line that names it.
TEST_F(ContentToolTests, ImagesLargerThanTheDevicesTakeAreRefusedWithTheirSceneLine)
{
    Testing::TemporaryDirectory images;
    struct Case {
        int width;
        int height;
        bool accepted;
    };
    // A side over 2048 is refused whichever side it is, and 2048 by 2 is accepted.
    const Case cases[] = {{2049, 1, false}, {1, 9000, false}, {2048, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = images / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
        // Each case writes a blank RGBA image of its size as a PNG, named after the size.
        ASSERT_TRUE(SaveImageToPNGFile(Image(c.width, c.height, kTexFormatRGBA32), path));
        const BundleSource bundle = OneSceneBundle("object A\ntexture Big " + path + "\n");
        std::vector<std::string> errors;
        Testing::TemporaryDirectory output;
        Testing::ConsoleCapture capture;
        // The build's result must match the case's accepted flag.
        EXPECT_EQ(BuildBundle(bundle, output / "Data", VELTO_DEMO_BUNDLE + "/Data", errors), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        // The message names the texture's scene line, the image path, the measured size, and the
        // 2048 limit.
        const std::string expected = "level.scene:2: " + path + ": the image is " + std::to_string(c.width) + " x " +
                                     std::to_string(c.height) +
                                     " pixels; a texture may measure at most 2048 x 2048, the largest the devices take";
        EXPECT_EQ(errors, std::vector<std::string>{expected});
    }
}

TEST_F(ContentToolTests, ReferencesBetweenTheBundlesFilesNameTheFileAlone)
{
    // Level 0's script refers to its script asset in the level's shared assets.
    const std::string data = VELTO_DEMO_BUNDLE + "/Data";
    // The prebuilt main data file is opened directly by its path, under the file mutex held for
    // the rest of the test.
    PathNamePersistentManager persistent(4);
    Mutex::AutoLock lock(persistent.GetFileMutex());
    SerializedFile* file = persistent.GetSerializedFile(data + "/mainData");
    ASSERT_NE(file, nullptr);
    // The script mapper's shaders are in the built-in resources file, named
    // as the player opens it.
    std::vector<std::string> names;
    // Only the path names of the external references are compared. Sorting makes the list
    // independent of the order the file keeps them in.
    for (const auto& reference : file->GetExternalReferences())
        names.push_back(reference.pathName);
    std::sort(names.begin(), names.end());
    // The shared assets are named by file name alone, and the built-in resources by the name the
    // player opens them under.
    EXPECT_EQ(names, (std::vector<std::string>{"library/velto default resources", "sharedassets0.assets"}));
}

TEST_F(ContentToolTests, TheDemoBundleIsDeterministic)
{
    Testing::TemporaryDirectory output;
    BundleSource source;
    std::vector<std::string> errors;
    // The demo's sources are read again here rather than taken from DemoSource, so a fresh load is
    // what gets rebuilt.
    ASSERT_TRUE(LoadBundleSource(VELTO_DEMO_SOURCES + "/bundle.txt", source, errors));
    // Builds the demo again into a fresh folder.
    ASSERT_TRUE(BuildBundle(source, output / "Data", VELTO_DEMO_BUNDLE + "/Data", errors));
    EXPECT_TRUE(errors.empty());
    // The same files, byte for byte, as the build's own run of the tool.
    const std::vector<std::string> names = SerializedFilesOf(output / "Data");
    // The same set of files as the prebuilt Data folder, subfolders aside.
    EXPECT_EQ(names, SerializedFilesOf(VELTO_DEMO_BUNDLE + "/Data"));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Every file must equal its prebuilt counterpart byte for byte.
        EXPECT_EQ(ReadBytes(output / ("Data/" + name)), ReadBytes(VELTO_DEMO_BUNDLE + "/Data/" + name));
    }
}

TEST_F(ContentToolTests, EveryGeneratedObjectLoadsWithoutSizeMismatchOrUnknownClass)
{
    // Opened as the player opens them: by name, in the Data folder.
    const std::string data = VELTO_DEMO_BUNDLE + "/Data";
    const std::string baseFolder = GetBaseFolderPath();
    // Files below are opened by name alone, relative to the Data folder; the old base folder is
    // restored after the walk.
    SetBaseFolderPath(data);
    PathNamePersistentManager persistent(4);
    Testing::ConsoleCapture capture;
    int objects = 0;
    std::vector<std::string> scripts;
    std::vector<std::string> clips;
    NetworkManager* network = nullptr;
    // Every serialized file in the Data folder is walked in sorted order.
    for (const std::string& name : SerializedFilesOf(data)) {
        SCOPED_TRACE(name);
        // The bare file name is used as the path, resolved against the base folder set above.
        const std::string& path = name;
        std::vector<int32_t> localIDs;
        {
            // The lock covers only opening the file, listing its objects and reading their class
            // IDs. Objects are loaded after it is released.
            Mutex::AutoLock lock(persistent.GetFileMutex());
            SerializedFile* file = persistent.GetSerializedFile(path);
            ASSERT_NE(file, nullptr);
            file->ListLoadableObjects(localIDs);
            for (const int32_t localID : localIDs)
                EXPECT_FALSE(ClassIDToName(file->GetClassIDOfPathID(localID)).empty()) << localID;
        }
        for (const int32_t localID : localIDs) {
            // The script host's manager loads its assemblies when activated,
            // which needs the running script runtime (the player runs show it loads).
            if (persistent.GetClassIDOfLocalObject(path, localID) == ClassIDs::MonoManager)
                continue;
            // Each object is loaded through its instance ID, as PPtr dereferences load it.
            Object* object = PPtrToObject(persistent.InstanceIDForPathAndLocalID(path, localID));
            EXPECT_NE(object, nullptr) << localID;
            ++objects;
            // A script behaviour is bound to its script (read from the shared assets).
            if (NetworkManager* manager = DynamicObjectCast<NetworkManager>(object))
                network = manager;
            // The bending arm: its generated cylinder skins with both bones.
            if (SkinnedMeshRenderer* arm = DynamicObjectCast<SkinnedMeshRenderer>(object)) {
                // Two bones, and the second one resolves to a loaded object.
                ASSERT_EQ(arm->GetBones().size(), 2u);
                EXPECT_NE(arm->GetBones()[1].Get(), nullptr);
                Mesh* const mesh = arm->GetSharedMesh().Get();
                ASSERT_NE(mesh, nullptr);
                // One bind pose per bone and one weight set per vertex, with bone index 1 as the
                // highest used.
                EXPECT_EQ(mesh->GetBindPoses().size(), 2u);
                EXPECT_EQ(mesh->GetBoneWeights().size(), static_cast<size_t>(mesh->GetVertexCount()));
                EXPECT_EQ(mesh->GetMaxBoneIndex(), 1);
            }
            if (MonoBehaviour* behaviour = DynamicObjectCast<MonoBehaviour>(object)) {
                // A behaviour bound to its managed instance; the class names are collected for the
                // list checked after the walk.
                EXPECT_TRUE(behaviour->IsManagedInstanceBound()) << localID;
                scripts.push_back(behaviour->GetScriptClassName());
            }
            // The level's clips: the compressed rotation curve read back whole.
            if (AnimationClip* clip = DynamicObjectCast<AnimationClip>(object)) {
                clips.push_back(clip->GetName());
                // Every clip of the demo runs from 0 to 2 seconds.
                EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 2.0f));
                // The clip named Glow has a material colour curve and no rotation curve, so its
                // checks end with continue.
                if (clips.back() == "Glow") {
                    // The arm's colour: a material curve.
                    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
                    EXPECT_EQ(clip->GetFloatCurves()[0].classID, ClassIDs::Material);
                    EXPECT_EQ(clip->GetFloatCurves()[0].attribute, "_Color.g");
                    EXPECT_EQ(clip->GetFloatCurves()[0].curve.GetKeyCount(), 3);
                    continue;
                }
                // Any other clip must have one rotation curve of three keys and one event.
                ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
                EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKeyCount(), 3);
                EXPECT_EQ(clip->GetEvents().size(), 1u);
            }
        }
    }
    SetBaseFolderPath(baseFolder);
    // A lower bound, so the demo can grow without this check changing.
    EXPECT_GT(objects, 30);
    // Sorted so the comparison does not depend on file or load order.
    std::sort(scripts.begin(), scripts.end());
    // The level scripts and the built-in skin's script object.
    EXPECT_EQ(scripts, (std::vector<std::string>{"AngleLogger", "Bender", "CurveProbe", "EffectSwitcher", "FrameCounter",
                                                  "GUISkin", "GuiProbe", "HeightLogger", "HudPanel", "Mover", "NetDrone",
                                                  "PlainShaderPass", "ScreenshotTaker", "SpawnedDrone", "Spinner",
                                                  "TouchReporter", "Walker", "WaveAnnouncer", "WaveDirector", "YawLogger"}));
    // The network manager's prefab map names the drone prefab of level 0.
    ASSERT_NE(network, nullptr);
    // Exactly one prefab entry, whose game object is loaded and carries the name the bundle gave
    // it.
    ASSERT_EQ(network->GetAssetToPrefab().size(), 1u);
    EXPECT_EQ(GUIDToString(network->GetAssetToPrefab().begin()->first), "0d7e0e5d000000000000000000000001");
    const GameObject* prefab = network->GetAssetToPrefab().begin()->second;
    ASSERT_NE(prefab, nullptr);
    EXPECT_STREQ(prefab->GetName(), "Drone Prefab");
    std::sort(clips.begin(), clips.end());
    // The clips found across all files, sorted.
    EXPECT_EQ(clips, (std::vector<std::string>{"Glow", "Spin"}));
    // These texts, if printed while loading, indicate data whose layout does not match its class,
    // or a class that could not be created.
    EXPECT_FALSE(capture.Contains("Mismatched serialization")) << capture.Text();
    EXPECT_FALSE(capture.Contains("Could not produce class")) << capture.Text();
    EXPECT_FALSE(capture.Contains("different serialization layout")) << capture.Text();
}

TEST_F(ContentToolTests, TheBuiltinResourcesHoldThePrimitiveMeshes)
{
    const std::string data = VELTO_DEMO_BUNDLE + "/Data";
    // The built-in resources file is opened by its full path, with no base folder set.
    PathNamePersistentManager persistent(4);
    const std::string path = data + "/velto default resources";
    struct Case {
        int32_t localID;
        const char* name;
        // Expected vertex and index counts; 0 leaves them unchecked for that mesh.
        int vertices, indices;
    } cases[] = {
        {10200, "Sphere", 0, 0}, {10202, "Cube", 24, 36}, {10203, "Cylinder", 0, 0}, {10204, "Plane", 121, 600},
        {10205, "Capsule", 0, 0}, {10206, "New-Cylinder", 0, 0}, {10207, "New-Sphere", 0, 0},
        {10208, "New-Capsule", 0, 0}, {10209, "New-Plane", 121, 600},
    };
    Testing::ConsoleCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each mesh is loaded by its local ID in the built-in resources and cast to a Mesh; a
        // wrong class gives null.
        auto* mesh = DynamicObjectCast<Mesh>(PPtrToObject(persistent.InstanceIDForPathAndLocalID(path, c.localID)));
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), c.name);
        if (c.vertices != 0) {
            EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
            EXPECT_EQ(mesh->GetIndexCount(), c.indices);
        }
        // Every mesh needs more than three vertices, one normal and one UV per vertex, and an x
        // extent above 0.4.
        EXPECT_GT(mesh->GetVertexCount(), 3);
        EXPECT_EQ(mesh->GetNormals().size(), static_cast<size_t>(mesh->GetVertexCount()));
        EXPECT_EQ(mesh->GetUv().size(), static_cast<size_t>(mesh->GetVertexCount()));
        EXPECT_GT(mesh->GetBounds().m_Extent.x, 0.4f);
        // Every triangle faces outwards: its normal agrees with the vertex normals.
        std::vector<uint32_t> triangles;
        mesh->GetAllTriangles(triangles);
        // The bound t + 2 < size walks only whole triangles of three indices.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const Vector3f& a = mesh->GetVertices()[triangles[t]];
            // The cross product of the two edges from the first corner points along the triangle's
            // front side, given its winding.
            const Vector3f face = Cross(mesh->GetVertices()[triangles[t + 1]] - a, mesh->GetVertices()[triangles[t + 2]] - a);
            const Vector3f& n = mesh->GetNormals()[triangles[t]];
            // The face normal must not point against the first corner's vertex normal. A dot
            // product slightly below zero is allowed, down to -1e-6.
            EXPECT_GE(Dot(face, n), -1e-6f) << "triangle " << t / 3;
        }
    }
    EXPECT_FALSE(capture.Contains("Mismatched serialization")) << capture.Text();
}

// Particles drawn with the default material are soft round dots: its
// "_MainTex" is the default particle texture, opaque white at the centre and
// clear at the corners, mipmapped and clamped.
TEST_F(ContentToolTests, TheDefaultParticleMaterialDrawsASoftDot)
{
    const std::string path = VELTO_DEMO_BUNDLE + "/Data/velto default resources";
    PathNamePersistentManager persistent(4);
    Testing::ConsoleCapture capture;
    // The default particle material sits at local ID 10301 of the built-in resources.
    auto* material = DynamicObjectCast<Material>(PPtrToObject(persistent.InstanceIDForPathAndLocalID(path, 10301)));
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Default-Particle");
    // The material's _MainTex must be the texture at local ID 10300 of the same file.
    auto* texture = DynamicObjectCast<Texture2D>(material->GetTexture(FastPropertyName::LookupOrRegister("_MainTex")));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetInstanceID(), persistent.InstanceIDForPathAndLocalID(path, 10300));
    EXPECT_STREQ(texture->GetName(), "Default-Particle");
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetDataHeight(), 64);
    EXPECT_TRUE(texture->HasMipMap());
    // Mipmaps must be on and the wrap mode 1.
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
    struct Case {
        int x, y;
        float minAlpha, maxAlpha;
    } cases[] = {{31, 31, 0.99f, 1.0f}, {0, 0, 0.0f, 0.0f}, {63, 63, 0.0f, 0.0f}, {0, 32, 0.0f, 0.02f},
                 {16, 32, 0.4f, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ColorRGBAf colour;
        // Reads the single pixel at the case's position.
        ASSERT_TRUE(texture->GetPixels(c.x, c.y, 1, 1, 0, &colour));
        EXPECT_FLOAT_EQ(colour.r, 1.0f);
        EXPECT_GE(colour.a, c.minAlpha);
        EXPECT_LE(colour.a, c.maxAlpha);
    }
    EXPECT_FALSE(capture.Contains("Mismatched serialization")) << capture.Text();
}

TEST_F(ContentToolTests, TheLevelFilesHoldTheirManagersFirst)
{
    const std::string data = VELTO_DEMO_BUNDLE + "/Data";
    PathNamePersistentManager persistent(4);
    struct Case {
        const char* file;
        int firstLevelManager;
    };
    // The first level manager has local ID 18 in mainData and 1 in level0.
    for (const Case& c : {Case{"mainData", 18}, Case{"level0", 1}}) {
        SCOPED_TRACE(c.file);
        // The lock is held for each file's round and released when the round ends.
        Mutex::AutoLock lock(persistent.GetFileMutex());
        SerializedFile* file = persistent.GetSerializedFile(data + "/" + c.file);
        ASSERT_NE(file, nullptr);
        std::vector<int32_t> localIDs;
        file->ListLoadableObjects(localIDs);
        std::vector<ClassID> classIDs;
        for (const int32_t localID : localIDs)
            classIDs.push_back(file->GetClassIDOfPathID(localID));
        std::vector<int32_t> toRead;
        int managers = 0;
        // The walk is given the file's IDs and class IDs in listed order, as a replacing load
        // takes them.
        ListLevelObjectsToRead(localIDs, classIDs, kLoadLevelReplacing, toRead, managers);
        // Four level managers lead each file.
        EXPECT_EQ(managers, 4);
        ASSERT_FALSE(toRead.empty());
        EXPECT_EQ(toRead.front(), c.firstLevelManager);
        // Right after the four managers comes a game object, the first of the scene's objects.
        EXPECT_EQ(file->GetClassIDOfPathID(toRead[4]), ClassIDs::GameObject);
    }
    // Object 1 of the shared assets is its preload data.
    EXPECT_EQ(persistent.GetClassIDOfLocalObject(data + "/sharedassets0.assets", 1), ClassIDs::PreloadData);
}

TEST_F(ContentToolTests, TheLevelWalkTakesLeadingLevelManagersAndEverythingFromTheFirstOtherObject)
{
    namespace C = ClassIDs;
    struct Case {
        const char* name;
        std::vector<ClassID> classes;
        std::vector<int32_t> expected;
        int managers;
        LevelLoadMode mode = kLoadLevelReplacing;
    };
    // IDs run from 1 in class order. In "global managers skipped", TimeManager (1) and
    // InputManager (3) are left out, Scene (2) is kept and counted, and GameObject (4) is kept:
    // {2, 4} with one manager. With no leading managers, a later Scene is read as an object and
    // not counted. An additive load keeps LightmapSettings, skips Scene and RenderSettings, and
    // counts one manager.
    const Case cases[] = {
        {"managers then objects", {C::Scene, C::RenderSettings, C::GameObject, C::Transform}, {1, 2, 3, 4}, 2},
        {"global managers skipped", {C::TimeManager, C::Scene, C::InputManager, C::GameObject}, {2, 4}, 1},
        {"no managers", {C::GameObject, C::Scene, C::Transform}, {1, 2, 3}, 0},
        {"empty", {}, {}, 0},
        {"additive: lightmaps only", {C::Scene, C::LightmapSettings, C::RenderSettings, C::GameObject}, {2, 4}, 1,
         kLoadLevelAdditive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> localIDs;
        // Local IDs are numbered 1 onward, one per class in the case.
        for (size_t i = 0; i < c.classes.size(); ++i)
            localIDs.push_back(static_cast<int32_t>(i + 1));
        std::vector<int32_t> toRead;
        // The count starts at -1 so a walk that never sets it fails the check, including for the
        // empty case.
        int managers = -1;
        ListLevelObjectsToRead(localIDs, c.classes, c.mode, toRead, managers);
        EXPECT_EQ(toRead, c.expected);
        EXPECT_EQ(managers, c.managers);
    }
}

} // namespace
} // namespace Velto
