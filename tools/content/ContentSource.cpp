/*
 * Reads the text of a bundle file and of the scene files it names into BundleSource and
 * SceneSource records, collecting each fault as a located message instead of stopping.
 * ParseBundleSource and ParseSceneSource split text into word lines (ForEachWordLine, or
 * SceneLineReader for scenes) and hand each line to a keyword parser that fills the record and
 * returns an empty text or a message. Scene reading keeps state in the SceneSource itself: which
 * material block, clip, prefab, object, component or settings line a later line belongs to is
 * decided by comparing the line keys of what was read last, with lastMaterialLine, openPrefab and
 * lastPrefabEnd marking open blocks until ParseSceneSource clears them. LoadBundleSource drives
 * the whole read: the bundle file first, then its shader, skin and level files, resolved against
 * the bundle's folder, and last each scene's skin files.
 */
#include "ContentSource.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <set>
#include <span>

namespace Velto {

namespace {

// Narrows ParseWholeInteger's 64-bit result to int32_t; the value survives the cast because every
// caller here passes bounds inside int32_t (the widest is 20000 to 30000). On failure outValue is
// left as it was.
bool ParseInt(const std::string& word, long minimum, long maximum, int32_t& outValue)
{
    int64_t value = 0;
    if (!ParseWholeInteger(word, minimum, maximum, value))
        return false;
    outValue = static_cast<int32_t>(value);
    return true;
}

// The message for a value word given to `what` (a line's keyword or option):
// "'WORD' for 'WHAT' PROBLEM".
std::string ValueProblem(const std::string& word, const std::string& what, const std::string& problem)
{
    return QuotedWord(word) + " for " + QuotedWord(what) + " " + problem;
}

// Reads a whole number from minimum to maximum given to `what`; empty when
// read, else the message naming the word and what is wrong with it.
std::string ReadInt(const std::string& word, const std::string& what, long minimum, long maximum, int32_t& outValue)
{
    // The common case: a word in range gives no message. Only the refusals below pay for the
    // second parse that picks the message.
    if (ParseInt(word, minimum, maximum, outValue))
        return std::string();
    // strtoll is run only to tell the two refusals apart: when it consumes the whole non-empty
    // word, the word was a number that ParseInt refused for its range. For example "quality 9"
    // gives "'9' for 'quality' is out of range (0 to 5)", while "9x" gives "is not a whole
    // number".
    char* end = nullptr;
    std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0')
        return ValueProblem(word, what, "is not a whole number");
    return ValueProblem(word, what,
                        "is out of range (" + std::to_string(minimum) + " to " + std::to_string(maximum) + ")");
}

// Reads a float given to `what`; empty when read, else the message naming
// the word and what is wrong with it.
std::string ReadFloat(const std::string& word, const std::string& what, float& outValue)
{
    // On success the float is stored and no message is made; the strtod pass below only chooses
    // the wording of a refusal.
    if (ParseWholeFloat(word, outValue))
        return std::string();
    char* end = nullptr;
    // Parsing as a double lets the message separate text that is no number at all (trailing
    // characters, an empty word, NaN) from a number a float cannot hold.
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || std::isnan(value))
        return ValueProblem(word, what, "is not a number");
    // A double whose magnitude does not exceed float's maximum but was still refused is reported
    // as too close to 0, as for 1e-50. A larger magnitude such as 1e40 reaches the range message
    // with float's largest value printed by %g.
    if (std::fabs(value) <= std::numeric_limits<float>::max())
        return ValueProblem(word, what, "is out of range (too close to 0)");
    const std::string largest = FormatString("%g", std::numeric_limits<float>::max());
    return ValueProblem(word, what, "is out of range (-" + largest + " to " + largest + ")");
}

// Strictly above 0 and finite, so "0", "-1" and "inf" are all refused; the skinned cylinder uses
// it for radius and height.
bool ParsePositiveFloat(const std::string& word, float& outValue)
{
    return ParseWholeFloat(word, outValue) && std::isfinite(outValue) && outValue > 0.0f;
}

// Only the exact lower-case words are accepted; "On" or "1" are refused and outValue keeps its old
// value.
bool ParseSwitch(const std::string& word, bool& outValue)
{
    if (word == "on" || word == "off") {
        outValue = word == "on";
        return true;
    }
    return false;
}

// Reads on or off given to `what`; empty when read, else the message.
std::string ReadSwitch(const std::string& word, const std::string& what, bool& outValue)
{
    return ParseSwitch(word, outValue) ? std::string() : ValueProblem(word, what, "is not on or off");
}

// "KEY X Y Z": false for another count of values; a value that is no float
// is named in outError.
bool ParseVector(const std::vector<std::string>& words, Vector3f& outValue, std::string& outError)
{
    // words[0] is the keyword and names the value in any message, so a vector line has exactly
    // four words. The result only says whether the count fitted: a value that is no float is
    // reported through outError while true is still returned, so callers must check outError too.
    if (words.size() != 4)
        return false;
    // Pointers to the three components let one loop fill x, y and z in order.
    float* const parts[] = {&outValue.x, &outValue.y, &outValue.z};
    // The loop stops at the first bad value, so only that word is named; it also reads nothing
    // when outError already holds text on entry, so callers pass an empty one.
    for (size_t i = 0; i < 3 && outError.empty(); ++i)
        outError = ReadFloat(words[i + 1], words[0], *parts[i]);
    return true;
}

// Orientation names in the order of the "defaultScreenOrientation" values.
constexpr const char* kOrientationNames[] = {"portrait", "portrait-upside-down", "landscape-right", "landscape-left",
                                              "auto-rotation"};

// The index into kOrientationNames is the stored orientation value; -1 means the name is unknown.
// The bound of 5 matches the table's length.
int OrientationFromName(const std::string& name)
{
    for (int i = 0; i < 5; ++i) {
        if (name == kOrientationNames[i])
            return i;
    }
    return -1;
}

// level FILE [as NAME] [param KEY VALUE]...
std::string ParseLevelLine(const std::vector<std::string>& words, BundleSource& bundle)
{
    // The caller passes at least two words, so words[1] exists; an empty file word is still
    // refused here.
    SceneSource scene;
    scene.path = words[1];
    if (scene.path.empty())
        return "a level needs a scene file";
    size_t i = 2;
    // "as" is taken as the rename keyword only when a word follows it; otherwise the loop below
    // sees it and reports the line's shape.
    if (i + 1 < words.size() && words[i] == "as") {
        // A level name may contain neither '/' nor '.', so it cannot carry a folder or an
        // extension.
        if (words[i + 1].empty() || words[i + 1].find_first_of("/.") != std::string::npos)
            return QuotedWord(words[i + 1]) + " is no level name (no folder, no extension)";
        scene.levelName = words[i + 1];
        i += 2;
    }
    // Parameters come as triples "param KEY VALUE"; an incomplete last triple, as in "param
    // speed", fails the i + 2 check. Each key may appear once per level, found by a linear search
    // of the earlier ones.
    for (; i < words.size(); i += 3) {
        if (words[i] != "param" || i + 2 >= words.size() || words[i + 1].empty())
            return "a level line is 'level FILE [as NAME] [param KEY VALUE]...'";
        for (const auto& given : scene.parameters) {
            if (given.first == words[i + 1])
                return "the level gives the parameter " + QuotedWord(words[i + 1]) + " twice";
        }
        scene.parameters.emplace_back(words[i + 1], words[i + 2]);
    }
    // Without "as NAME" the level is named by its file: "scenes/Main.scene" gives "Main".
    const std::string name = scene.levelName.empty() ? PathWithoutExtension(PathLastComponent(scene.path))
                                                     : scene.levelName;
    for (const SceneSource& other : bundle.levels) {
        const std::string otherName = other.levelName.empty() ? PathWithoutExtension(PathLastComponent(other.path))
                                                              : other.levelName;
        // Names are compared without case, so "Main" and "main" clash; the remedy the message
        // gives is a distinct "as NAME".
        if (CompareNoCase(otherName.c_str(), name.c_str()) == 0)
            return "two levels are named " + QuotedWord(name) + " (give one another name with 'as NAME')";
    }
    bundle.levels.push_back(std::move(scene));
    return std::string();
}

// The engine's own tags and layers, which user tags and layers may not rename.
constexpr const char* kBuiltinTagNames[] = {"Untagged",  "Respawn",        "Finish", "EditorOnly",
                                            "MainCamera", "GameController", "Player"};
constexpr const char* kBuiltinLayerNames[] = {"Default", "TransparentFX", "Ignore Raycast", "Water"};
// User tag numbers run from 20000 to 30000 and user layer numbers from 8 to 31; the layer bound is
// written inline below.
constexpr int32_t kFirstUserTag = 20000;
constexpr int32_t kLastUserTag = 30000;
constexpr int32_t kFirstUserLayer = 8;

// tag-name N "TEXT" and layer-name N "TEXT"
std::string ParseNameLine(const std::vector<std::string>& words, int line, BundleSource& bundle)
{
    // The caller has checked the line has three words: the keyword, the number and the name.
    const bool tag = words[0] == "tag-name";
    BundleNameSource entry;
    entry.name = words[2];
    entry.line = line;
    if (tag && !ParseInt(words[1], kFirstUserTag, kLastUserTag, entry.number))
        return "a user tag's number is 20000 to 30000, not " + QuotedWord(words[1]);
    if (!tag && !ParseInt(words[1], kFirstUserLayer, 31, entry.number))
        return "a user layer's number is 8 to 31, not " + QuotedWord(words[1]);
    if (entry.name.empty())
        return std::string(tag ? "a tag" : "a layer") + " needs a name";
    // A span gives one loop over whichever built-in table fits the line's kind.
    const std::span<const char* const> builtins = tag ? std::span<const char* const>(kBuiltinTagNames)
                                                      : std::span<const char* const>(kBuiltinLayerNames);
    for (const char* builtin : builtins) {
        if (entry.name == builtin)
            return QuotedWord(entry.name) + " is a " + (tag ? "tag" : "layer") + " of the engine";
    }
    std::vector<BundleNameSource>& entries = tag ? bundle.userTags : bundle.userLayers;
    // A number or a name given twice within the same kind is refused, naming the line of the
    // earlier entry; tags and layers are checked separately, so a tag and a layer may share a
    // name.
    for (const BundleNameSource& other : entries) {
        if (other.number == entry.number)
            return std::string(tag ? "tag " : "layer ") + words[1] + " is named twice (line " +
                   std::to_string(other.line) + ")";
        if (other.name == entry.name)
            return "the name " + QuotedWord(entry.name) + " is given twice (line " + std::to_string(other.line) + ")";
    }
    entries.push_back(std::move(entry));
    return std::string();
}

// User tags are numbered from 20000 without gaps (the tag manager stores them
// as a list); sorted by number.
bool CheckUserTags(std::string_view name, BundleSource& bundle, std::vector<std::string>& outErrors)
{
    // Sorting rewrites bundle.userTags in place, so after this call the list is in number order
    // whatever order the lines gave.
    std::sort(bundle.userTags.begin(), bundle.userTags.end(),
              [](const BundleNameSource& a, const BundleNameSource& b) { return a.number < b.number; });
    // After sorting, entry i must carry 20000 + i. With tags 20000 and 20002, the second entry is
    // expected to be 20001, so 20001 is reported missing at the line of tag 20002; only the first
    // gap is reported. An empty list passes.
    for (size_t i = 0; i < bundle.userTags.size(); ++i) {
        const int32_t expected = kFirstUserTag + static_cast<int32_t>(i);
        if (bundle.userTags[i].number != expected) {
            outErrors.push_back(std::string(name) + ":" + std::to_string(bundle.userTags[i].line) + ": user tag " +
                                std::to_string(expected) + " is missing (user tags are numbered from 20000 " +
                                "without gaps)");
            return false;
        }
    }
    return true;
}

// The keywords of the bundle file's lines, which ParseBundleLine reads.
constexpr std::string_view kBundleKeywords[] = {
    "product", "company", "orientation", "autorotate", "display-buffer", "os-autorotation", "run-in-background",
    "quality", "gravity", "ignore-layer-collision", "network-sendrate", "network-debug-level", "network-prefab",
    "assembly", "shader", "skin", "level", "tag-name", "layer-name"};

std::string ParseBundleLine(const std::vector<std::string>& words, int line, BundleSource& bundle)
{
    const std::string& key = words[0];
    // Most keywords take exactly one value word; the rest test words.size() themselves.
    const bool one = words.size() == 2;
    if (key == "product" && one) {
        bundle.productName = words[1];
    } else if (key == "company" && one) {
        bundle.companyName = words[1];
    } else if (key == "orientation" && one) {
        const int orientation = OrientationFromName(words[1]);
        if (orientation < 0)
            return "unknown orientation " + QuotedWord(words[1]);
        bundle.defaultScreenOrientation = orientation;
    } else if (key == "autorotate") {
        // The four switches are cleared first, so the line lists exactly the allowed orientations
        // and "autorotate" with no values allows none.
        bundle.allowPortrait = bundle.allowPortraitUpsideDown = false;
        bundle.allowLandscapeRight = bundle.allowLandscapeLeft = false;
        for (size_t i = 1; i < words.size(); ++i) {
            bool* const allowed[] = {&bundle.allowPortrait, &bundle.allowPortraitUpsideDown,
                                     &bundle.allowLandscapeRight, &bundle.allowLandscapeLeft};
            const int orientation = OrientationFromName(words[i]);
            // auto-rotation (index 4) is refused because only the four fixed orientations have a
            // switch; indices 0 to 3 select the matching bool.
            if (orientation < 0 || orientation > 3)
                return "unknown fixed orientation " + QuotedWord(words[i]);
            *allowed[orientation] = true;
        }
    } else if (key == "display-buffer" && one) {
        // The words are compared as text, so "032" or "16.0" are refused.
        if (words[1] != "16" && words[1] != "32")
            return ValueProblem(words[1], key, "is not 16 or 32");
        bundle.use32BitDisplayBuffer = words[1] == "32";
    } else if (key == "os-autorotation" && one) {
        // The read helpers store the value themselves and return the message, which is empty on
        // success, so these branches return directly.
        return ReadSwitch(words[1], key, bundle.useOSAutorotation);
    } else if (key == "run-in-background" && one) {
        return ReadSwitch(words[1], key, bundle.runInBackground);
    } else if (key == "quality" && one) {
        return ReadInt(words[1], key, 0, 5, bundle.defaultQuality);
    } else if (key == "gravity" && words.size() == 4) {
        Vector3f gravity;
        std::string error;
        // The branch condition already ensured four words, so ParseVector's count test passes and
        // a failure can come only through error.
        if (!ParseVector(words, gravity, error) || !error.empty())
            return "gravity needs three finite numbers";
        bundle.gravity = gravity;
    } else if (key == "ignore-layer-collision" && words.size() == 3) {
        std::pair<int32_t, int32_t> layers;
        if (!ParseInt(words[1], 0, 31, layers.first) || !ParseInt(words[2], 0, 31, layers.second))
            return "layers must be numbers from 0 to 31";
        bundle.ignoredLayerCollisions.push_back(layers);
    } else if (key == "network-sendrate" && one) {
        // The value is read with strtof directly: end equal to the start means no digits, any
        // trailing character refuses the word, and a rate of 0 is allowed while a negative one is
        // not.
        char* end = nullptr;
        const float rate = std::strtof(words[1].c_str(), &end);
        if (end == words[1].c_str() || *end != '\0' || !std::isfinite(rate) || rate < 0.0f)
            return "the network send rate must be a finite number of 0 or more";
        bundle.networkSendRate = rate;
    } else if (key == "network-debug-level" && one) {
        if (!ParseInt(words[1], 0, 2, bundle.networkDebugLevel))
            return "the network debug level must be 0, 1 or 2";
    } else if (key == "network-prefab" && words.size() == 3) {
        GUID guid;
        // The object name after the GUID must not be empty.
        if (!StringToGUID(words[1], guid) || words[2].empty())
            return "a network prefab needs a GUID of 32 hexadecimal digits and an object name";
        // A GUID may appear once; two GUIDs are compared through their text forms.
        for (const auto& [known, object] : bundle.networkPrefabs) {
            if (GUIDToString(known) == GUIDToString(guid))
                return "the network prefab GUID " + words[1] + " is given twice";
        }
        bundle.networkPrefabs.emplace_back(guid, words[2]);
    } else if (key == "assembly" && one) {
        bundle.assemblies.push_back(words[1]);
    } else if (key == "shader" && one && !words[1].empty()) {
        BundleShaderSource shader;
        shader.file = words[1];
        shader.line = line;
        bundle.shaders.push_back(std::move(shader));
    } else if (key == "skin" && one && !words[1].empty()) {
        // Skins are kept in a vector, yet the bundle accepts only one skin line.
        if (!bundle.skins.empty())
            return "the skin is given twice";
        BundleSkinSource skin;
        skin.file = words[1];
        skin.line = line;
        bundle.skins.push_back(std::move(skin));
    } else if (key == "level" && words.size() >= 2) {
        return ParseLevelLine(words, bundle);
    } else if ((key == "tag-name" || key == "layer-name") && words.size() == 3) {
        return ParseNameLine(words, line, bundle);
    } else if (std::find(std::begin(kBundleKeywords), std::end(kBundleKeywords), key) != std::end(kBundleKeywords)) {
        return ValueCountProblem(words);
    } else {
        return UnknownWordProblem(key);
    }
    return std::string();
}

// Returns the stored format code for a name, or 0 for a name not in the table, which callers treat
// as unknown.
int TextureFormatFromName(const std::string& name)
{
    static const std::pair<const char*, int> kFormats[] = {{"Alpha8", 1}, {"ARGB4444", 2}, {"RGB24", 3},
                                                           {"RGBA32", 4}, {"ARGB32", 5},   {"RGB565", 7}};
    for (const auto& [formatName, code] : kFormats) {
        if (name == formatName)
            return code;
    }
    return 0;
}

// texture "NAME" FILE [format F] [mipmaps on|off] [wrap repeat|clamp]
std::string ParseTextureLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    // After the keyword, name and file, options come as "OPTION VALUE" pairs, so the word count
    // must be odd: 3, 5, 7 and so on.
    if (words.size() < 3 || words[1].empty() || words[2].empty() || words.size() % 2 != 1)
        return "a texture needs a name, a file and option pairs";
    SceneTextureSource texture;
    texture.name = words[1];
    texture.file = words[2];
    texture.line = line;
    for (size_t i = 3; i < words.size(); i += 2) {
        const std::string& option = words[i];
        const std::string& value = words[i + 1];
        // The name is looked up twice: once to check it is known, once to store its code.
        if (option == "format" && TextureFormatFromName(value) != 0) {
            texture.format = TextureFormatFromName(value);
        } else if (option == "mipmaps" && ParseSwitch(value, texture.mipMaps)) {
        } else if (option == "wrap" && (value == "repeat" || value == "clamp")) {
            // "clamp" is stored as 1 and "repeat" as 0.
            texture.wrapMode = value == "clamp" ? 1 : 0;
        } else {
            return "cannot read texture option " + QuotedWord(option + " " + value);
        }
    }
    scene.textures.push_back(std::move(texture));
    return std::string();
}

// Whether a skinned-cylinder or mesh line of the scene has the name.
bool SceneHasMeshNamed(const SceneSource& scene, const std::string& name)
{
    // Skinned cylinders and mesh files share one name space within a scene, so a name used by
    // either kind refuses the other.
    return std::any_of(scene.skinnedMeshes.begin(), scene.skinnedMeshes.end(),
                       [&](const SceneSkinnedMeshSource& mesh) { return mesh.name == name; }) ||
           std::any_of(scene.meshFiles.begin(), scene.meshFiles.end(),
                       [&](const SceneMeshFileSource& mesh) { return mesh.name == name; });
}

// skinned-cylinder "NAME" RADIUS HEIGHT SEGMENTS BONES
std::string ParseSkinnedCylinderLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    SceneSkinnedMeshSource mesh;
    // Each parse writes into mesh as it goes, but mesh is dropped on any failure, so nothing is
    // stored for a bad line. The ranges are 3 to 256 segments and 1 to 64 bones.
    if (words.size() != 6 || words[1].empty() || !ParsePositiveFloat(words[2], mesh.radius) ||
        !ParsePositiveFloat(words[3], mesh.height) || !ParseInt(words[4], 3, 256, mesh.segments) ||
        !ParseInt(words[5], 1, 64, mesh.bones))
        return "a skinned cylinder needs a name, a radius and a height above 0, 3 to 256 segments and 1 to 64 bones";
    if (SceneHasMeshNamed(scene, words[1]))
        return "skinned mesh " + QuotedWord(words[1]) + " is named twice";
    mesh.name = words[1];
    mesh.line = line;
    scene.skinnedMeshes.push_back(std::move(mesh));
    return std::string();
}

// mesh "NAME" FILE (the file is read when the bundle is built)
std::string ParseMeshFileLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    if (words.size() != 3 || words[1].empty() || words[2].empty())
        return "a mesh needs a name and a file";
    // Mesh file names clash with skinned cylinder names as well as with other mesh files.
    if (SceneHasMeshNamed(scene, words[1]))
        return "mesh " + QuotedWord(words[1]) + " is named twice";
    // The file word is kept as written; it is neither resolved nor read here.
    scene.meshFiles.push_back(SceneMeshFileSource {words[1], words[2], line});
    return std::string();
}

std::string ParseAudioClipLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    // The file word is required but may be empty; only the name is checked.
    if (words.size() < 3 || words[1].empty())
        return "an audio clip needs a name and a file";
    SceneAudioClipSource clip;
    clip.name = words[1];
    clip.file = words[2];
    clip.line = line;
    for (size_t i = 3; i < words.size(); ++i) {
        if (words[i] == "3d") {
            clip.is3D = true;
        } else if (words[i] == "stream" && i + 1 < words.size() && ParseInt(words[i + 1], 0, 2, clip.loadType)) {
            ++i;
        } else {
            return "cannot read " + QuotedWord(words[i]) + " of an audio clip";
        }
    }
    // Duplicate names are checked after the options, so an option fault is reported first.
    for (const SceneAudioClipSource& other : scene.audioClips) {
        if (other.name == clip.name)
            return "audio clip " + QuotedWord(clip.name) + " is named twice";
    }
    scene.audioClips.push_back(std::move(clip));
    return std::string();
}

std::string ParseAudioSourceLine(const std::vector<std::string>& words, int line, const SceneSource& scene,
                                 SceneObjectSource& object)
{
    if (words.size() < 2)
        return "an audio source needs a clip";
    SceneAudioSourceSource source;
    source.clip = words[1];
    source.line = line;
    bool known = false;
    // The clip must come from an audio-clip line already read in this scene, so order in the file
    // matters.
    for (const SceneAudioClipSource& clip : scene.audioClips)
        known = known || clip.name == source.clip;
    if (!known)
        return "audio clip " + QuotedWord(source.clip) + " is not an earlier audio-clip of this scene";
    static constexpr const char* kRolloffNames[] = {"log", "linear", "custom"};
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        if (word == "loop") {
            source.loop = true;
        } else if (word == "play-on-awake") {
            source.playOnAwake = true;
        } else if (hasValue && ((word == "volume" && ParseWholeFloat(words[i + 1], source.volume)) ||
                                (word == "pitch" && ParseWholeFloat(words[i + 1], source.pitch)) ||
                                (word == "min" && ParseWholeFloat(words[i + 1], source.minDistance)) ||
                                (word == "max" && ParseWholeFloat(words[i + 1], source.maxDistance)))) {
            ++i;
        } else if (word == "rolloff" && hasValue) {
            ++i;
            // The mode is the index of the name in kRolloffNames; -1 remains when no name matched.
            source.rolloffMode = -1;
            for (int mode = 0; mode < 3; ++mode)
                source.rolloffMode = words[i] == kRolloffNames[mode] ? mode : source.rolloffMode;
            if (source.rolloffMode < 0)
                return "unknown rolloff " + QuotedWord(words[i]);
        } else {
            return "cannot read " + QuotedWord(word) + " of an audio source";
        }
    }
    object.audioSources.push_back(std::move(source));
    return std::string();
}

// audio-curve rolloff|pan-level|spread key T V IN OUT...
// A field or set line: the field's name, then its value words.
SceneFieldSource FieldOfLine(const std::vector<std::string>& words, int line)
{
    // Shared by field, set and skin lines: words[1] is the field name and every later word is a
    // value word. Callers ensure at least two words.
    SceneFieldSource field;
    field.name = words[1];
    field.words.assign(words.begin() + 2, words.end());
    field.line = line;
    return field;
}

std::string ParseAudioCurveLine(const std::vector<std::string>& words, SceneObjectSource& object)
{
    // The curve applies to the object's most recent audio-source line.
    if (object.audioSources.empty())
        return "'audio-curve' before the object's first audio-source";
    if (words.size() < 2)
        return "an audio curve needs a kind: rolloff, pan-level or spread";
    SceneAudioSourceSource& source = object.audioSources.back();
    std::vector<float>* curve = words[1] == "rolloff"     ? &source.rolloffCurve
                                : words[1] == "pan-level" ? &source.panLevelCurve
                                : words[1] == "spread"    ? &source.spreadCurve
                                                          : nullptr;
    if (curve == nullptr)
        return "unknown audio curve " + QuotedWord(words[1]);
    constexpr size_t kWordsPerKey = 5;
    // After the keyword and kind, words come in groups of five, "key T V IN OUT". Twelve words
    // give 2 + 2 × 5, so two keys, stored flat as eight floats.
    if (words.size() == 2 || (words.size() - 2) % kWordsPerKey != 0)
        return "an audio curve takes one or more keys as 'key TIME VALUE IN-SLOPE OUT-SLOPE'";
    // Keys are collected in a local vector and assigned only when every key read, so a bad line
    // leaves the earlier curve as it was; a good line replaces any earlier curve of the same kind.
    std::vector<float> keys;
    for (size_t i = 2; i < words.size(); i += kWordsPerKey) {
        if (words[i] != "key")
            return "an audio curve takes one or more keys as 'key TIME VALUE IN-SLOPE OUT-SLOPE'";
        for (size_t k = 1; k < kWordsPerKey; ++k) {
            float value = 0.0f;
            if (!ParseWholeFloat(words[i + k], value))
                return "cannot read " + QuotedWord(words[i + k]) + " of an audio curve key";
            keys.push_back(value);
        }
    }
    *curve = std::move(keys);
    return std::string();
}

// Wrap mode names in the order of their values 0, 1, 2, 4, 8.
constexpr std::pair<const char*, int32_t> kWrapModes[] = {
    {"default", 0}, {"once", 1}, {"loop", 2}, {"ping-pong", 4}, {"clamp-forever", 8}};

// Looks the word up in kWrapModes and stores its value; outMode is untouched for an unknown word.
bool ParseWrapMode(const std::string& word, int32_t& outMode)
{
    for (const auto& [name, value] : kWrapModes) {
        if (word == name) {
            outMode = value;
            return true;
        }
    }
    return false;
}

// animation CLIP... [play-automatically] [wrap MODE] [animate-physics] [culling N]
// (the clip names are checked against the scene's clips when the bundle is built).
std::string ParseAnimationLine(const std::vector<std::string>& words, int line, SceneObjectSource& object)
{
    SceneAnimationSource animation;
    animation.line = line;
    // Any non-empty word that is not an option is taken as a clip name, which includes "wrap" or
    // "culling" as the last word with no value after it.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        if (word == "play-automatically") {
            animation.playAutomatically = true;
        } else if (word == "animate-physics") {
            animation.animatePhysics = true;
        } else if (word == "wrap" && hasValue) {
            // words[++i] consumes the value, so the message then names the value word, not the
            // option.
            if (!ParseWrapMode(words[++i], animation.wrapMode))
                return "unknown wrap mode " + QuotedWord(words[i]);
        } else if (word == "culling" && hasValue) {
            // The culling type must be 0 to 3.
            if (!ParseInt(words[++i], 0, 3, animation.cullingType))
                return "culling type " + QuotedWord(words[i]) + " is not 0-3";
        } else if (!word.empty()) {
            animation.clips.push_back(word);
        } else {
            return "an animation clip needs a name";
        }
    }
    if (animation.clips.empty())
        return "an animation needs at least one clip";
    object.animations.push_back(std::move(animation));
    return std::string();
}

std::string ParseClipCurve(const std::vector<std::string>& words, int line, SceneClipSource& clip)
{
    SceneClipCurveSource curve;
    curve.line = line;
    // Every curve has a kind and a path; a float curve adds a class and an attribute before its
    // keys.
    if (words.size() < 3)
        return "a curve needs a kind and a path";
    curve.kind = words[1];
    curve.path = words[2];
    size_t first = 3;
    size_t valuesPerKey = 3;
    if (curve.kind == "float") {
        if (words.size() < 5)
            return "a float curve needs a path, a class and an attribute";
        curve.className = words[3];
        curve.attribute = words[4];
        first = 5;
        valuesPerKey = 1;
    } else if (curve.kind != "position" && curve.kind != "rotation" && curve.kind != "scale") {
        return "unknown curve kind " + QuotedWord(curve.kind);
    }
    const size_t count = words.size() - first;
    // Each key holds one more number than valuesPerKey, so a position curve takes groups of four
    // and a float curve groups of two. "curve position Root 0 0 0 0 1 0 1 0" has eight numbers,
    // two keys, all stored flat in curve.keys.
    if (count == 0 || count % (valuesPerKey + 1) != 0)
        return "a " + curve.kind + " curve takes keys of " + std::to_string(valuesPerKey + 1) + " numbers";
    for (size_t i = first; i < words.size(); ++i) {
        float value = 0.0f;
        if (!ParseWholeFloat(words[i], value))
            return QuotedWord(words[i]) + " is not a number";
        curve.keys.push_back(value);
    }
    clip.curves.push_back(std::move(curve));
    return std::string();
}

std::string ParseClipLine(const std::vector<std::string>& words, int line, SceneClipSource& clip)
{
    const std::string& key = words[0];
    // The lines of an open clip: wrap, sample-rate, compressed, curve and event, each with its own
    // word count.
    if (key == "wrap" && words.size() == 2) {
        if (ParseWrapMode(words[1], clip.wrapMode))
            return std::string();
        return "unknown wrap mode " + QuotedWord(words[1]);
    }
    if (key == "sample-rate" && words.size() == 2) {
        std::string error = ReadFloat(words[1], key, clip.sampleRate);
        // ReadFloat accepts 0 and negative values, so the positive range is checked here.
        if (error.empty() && clip.sampleRate <= 0.0f)
            error = ValueProblem(words[1], key, "is out of range (above 0)");
        return error;
    }
    if (key == "compressed" && words.size() == 1) {
        clip.compressed = true;
        return std::string();
    }
    if (key == "curve")
        return ParseClipCurve(words, line, clip);
    // "event TIME FUNCTION [DATA]". Times must not go down, so two events may share a time, but an
    // event earlier than the previous one is refused.
    if (key == "event" && (words.size() == 3 || words.size() == 4)) {
        SceneClipEventSource event;
        if (!ParseWholeFloat(words[1], event.time))
            return QuotedWord(words[1]) + " is not a time";
        if (!clip.events.empty() && event.time < clip.events.back().time)
            return "events must come in time order";
        event.functionName = words[2];
        if (words.size() == 4)
            event.data = words[3];
        clip.events.push_back(std::move(event));
        return std::string();
    }
    // A clip keyword with the wrong count of words, or any other keyword that reached a clip, is
    // reported here.
    return ValueCountProblem(words, "in a clip");
}

// ParseWholeFloat alone does not refuse "inf"; this one does.
bool ParseFiniteFloat(const std::string& word, float& outValue)
{
    return ParseWholeFloat(word, outValue) && std::isfinite(outValue);
}

// The caller must ensure words[first] to words[first + 2] exist; reading stops at the first
// refused value.
bool ParseFiniteVector(const std::vector<std::string>& words, size_t first, Vector3f& outValue)
{
    return ParseFiniteFloat(words[first], outValue.x) && ParseFiniteFloat(words[first + 1], outValue.y) &&
           ParseFiniteFloat(words[first + 2], outValue.z);
}

// "hinge-joint AX AY AZ anchor X Y Z" and its options; an empty text when read.
std::string ParseHingeJointLine(const std::vector<std::string>& words, ScenePhysicsSource& physics)
{
    // The line needs an earlier rigidbody line of the object, and an object may carry one hinge
    // joint.
    if (!physics.rigidbody)
        return "'hinge-joint' needs the object's rigidbody line before it";
    if (physics.hingeJoint)
        return "the object already has a hinge joint";
    // The caller passes at least eight words, so the axis (words 1 to 3), "anchor" (word 4) and
    // the point (words 5 to 7) can be indexed without a check.
    if (!ParseFiniteVector(words, 1, physics.hingeAxis) || words[4] != "anchor" ||
        !ParseFiniteVector(words, 5, physics.hingeAnchor))
        return "a hinge joint needs an axis, then 'anchor' and a point, of finite numbers";
    // Each option's name with the count of value words that follow it.
    static constexpr struct {
        const char* name;
        size_t count;
    } kOptions[] = {{"connected", 1}, {"limits", 2}, {"motor", 2}, {"spring", 3}, {"break", 2}};
    for (size_t i = 8; i < words.size();) {
        const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                         [&](const auto& known) { return words[i] == known.name; });
        if (option == std::end(kOptions))
            return "unknown hinge joint option " + QuotedWord(words[i]);
        // i + count at or past the end means fewer than count words follow the option, as for a
        // trailing "limits -45".
        if (i + option->count >= words.size())
            return "hinge joint option " + QuotedWord(words[i]) + " needs " + std::to_string(option->count) +
                   " value(s)";
        const std::string name = option->name;
        float values[3] = {0.0f, 0.0f, 0.0f};
        // "connected" takes a body name, not a number, so its value is not parsed here.
        for (size_t v = 0; v < option->count && name != "connected"; ++v) {
            // Break limits may be "inf" (never breaks); everything else is finite.
            const std::string& word = words[i + 1 + v];
            // For break, "inf" stores infinity so the isinf test below passes without parsing; any
            // other break value must be finite and at least 0. "break inf 500" gives an endless
            // break force and a break torque of 500.
            if (name == "break" && word == "inf")
                values[v] = std::numeric_limits<float>::infinity();
            const bool ok = name != "break" ? ParseFiniteFloat(word, values[v])
                                            : std::isinf(values[v]) ||
                                                  (ParseFiniteFloat(word, values[v]) && values[v] >= 0.0f);
            if (!ok)
                return QuotedWord(word) + " is not a number for hinge joint option " + QuotedWord(name);
        }
        // An option given twice is read twice, and the later values replace the earlier ones.
        if (name == "connected") {
            physics.connectedBody = words[i + 1];
        } else if (name == "limits") {
            physics.useLimits = true;
            physics.limitMin = values[0];
            physics.limitMax = values[1];
        } else if (name == "motor") {
            physics.useMotor = true;
            physics.motorVelocity = values[0];
            physics.motorForce = values[1];
        } else if (name == "spring") {
            physics.useSpring = true;
            physics.spring = values[0];
            physics.damper = values[1];
            physics.springTarget = values[2];
        } else {
            physics.breakForce = values[0];
            physics.breakTorque = values[1];
        }
        // Steps past the option word and its values to the next option.
        i += 1 + option->count;
    }
    physics.hingeJoint = true;
    return std::string();
}

// The physics lines of an object; an empty text when the line was one of them and read.
std::string ParsePhysicsLine(const std::vector<std::string>& words, ScenePhysicsSource& physics)
{
    const std::string& key = words[0];
    const bool isCollider = key == "box-collider" || key == "sphere-collider" || key == "capsule-collider" ||
                            key == "mesh-collider" || key == "character-controller";
    // An object takes one collider of any kind; collider holds the kind's text, which the messages
    // and the trigger line use.
    if (isCollider && !physics.collider.empty())
        return "the object already has a " + physics.collider + " collider";
    // A box takes a size and, with six values, a centre as well.
    if (key == "box-collider" && (words.size() == 4 || words.size() == 7)) {
        if (!ParseFiniteVector(words, 1, physics.size) || (words.size() == 7 && !ParseFiniteVector(words, 4, physics.center)))
            return "a box collider needs a size and an optional centre of finite numbers";
        physics.collider = "box";
    } else if (key == "sphere-collider" && words.size() == 2) {
        if (!ParseFiniteFloat(words[1], physics.radius))
            return QuotedWord(words[1]) + " is not a radius";
        physics.collider = "sphere";
    } else if (key == "capsule-collider" && words.size() == 4) {
        if (!ParseFiniteFloat(words[1], physics.radius) || !ParseFiniteFloat(words[2], physics.height) ||
            !ParseInt(words[3], 0, 2, physics.direction))
            return "a capsule collider needs a radius, a height and a direction 0, 1 or 2";
        physics.collider = "capsule";
    } else if (key == "character-controller" && words.size() >= 3 && words.size() % 2 == 1) {
        if (!ParseFiniteFloat(words[1], physics.radius) || !ParseFiniteFloat(words[2], physics.height))
            return "a character controller needs a radius and a height";
        for (size_t i = 3; i < words.size(); i += 2) {
            float* const value = words[i] == "step" ? &physics.stepOffset
                                 : words[i] == "slope" ? &physics.slopeLimit
                                 : words[i] == "skin"  ? &physics.skinWidth
                                                       : nullptr;
            if (value == nullptr)
                return "unknown character controller option " + QuotedWord(words[i]);
            if (!ParseFiniteFloat(words[i + 1], *value))
                return QuotedWord(words[i + 1]) + " is not a number for " + words[i];
        }
        // Only step offset and skin width must be 0 or more; the slope limit may be any finite
        // number.
        if (physics.stepOffset < 0.0f || physics.skinWidth < 0.0f)
            return "a character controller needs a step offset and a skin width of 0 or more";
        physics.collider = "character controller";
    } else if (key == "mesh-collider" && (words.size() == 2 || words.size() == 3)) {
        static constexpr const char* kMeshes[] = {"Sphere", "Cube", "Cylinder", "Plane", "Capsule"};
        if (std::find(std::begin(kMeshes), std::end(kMeshes), words[1]) == std::end(kMeshes))
            return QuotedWord(words[1]) + " is not a built-in mesh (Sphere, Cube, Cylinder, Plane or Capsule)";
        if (words.size() == 3 && words[2] != "convex")
            return "unknown mesh collider option " + QuotedWord(words[2]);
        physics.mesh = words[1];
        // With three words the third has already been checked to be "convex".
        physics.convex = words.size() == 3;
        physics.collider = "mesh";
    } else if (key == "trigger" && words.size() == 1) {
        // A trigger line marks the collider read before it, so it must come after one, and a
        // character controller cannot take it.
        if (physics.collider.empty())
            return "'trigger' before the object's collider";
        if (physics.collider == "character controller")
            return "a character controller cannot be a trigger";
        physics.trigger = true;
    } else if (key == "rigidbody" && words.size() >= 2 && words.size() <= 4) {
        if (physics.rigidbody)
            return "the object already has a rigidbody";
        if (!ParseFiniteFloat(words[1], physics.mass) || physics.mass <= 0.0f)
            return QuotedWord(words[1]) + " is not a mass above 0";
        // Up to two flags follow the mass; "interpolate" and "extrapolate" set the same field, so
        // the later one wins.
        for (size_t i = 2; i < words.size(); ++i) {
            if (words[i] == "kinematic")
                physics.kinematic = true;
            else if (words[i] == "interpolate")
                physics.interpolation = 1;
            else if (words[i] == "extrapolate")
                physics.interpolation = 2;
            else
                return "unknown rigidbody option " + QuotedWord(words[i]);
        }
        physics.rigidbody = true;
    } else if (key == "constant-force" && words.size() == 4) {
        if (!physics.rigidbody)
            return "'constant-force' needs the object's rigidbody line before it";
        if (!ParseFiniteVector(words, 1, physics.force))
            return "a constant force needs three finite numbers";
        physics.constantForce = true;
    } else if (key == "hinge-joint" && words.size() >= 8) {
        return ParseHingeJointLine(words, physics);
    } else {
        // A physics keyword whose word count fitted no branch.
        return ValueCountProblem(words);
    }
    return std::string();
}

// Must name the same keywords ParsePhysicsLine handles: ParseObjectLine sends a line there only
// when this returns true, and IsSceneKeyword uses it to accept the words.
bool IsPhysicsLine(const std::string& key)
{
    return key == "box-collider" || key == "sphere-collider" || key == "capsule-collider" ||
           key == "mesh-collider" || key == "character-controller" || key == "trigger" ||
           key == "rigidbody" || key == "constant-force" || key == "hinge-joint";
}

// A line of the material block that the previous line belonged to; false
// when the line is not one (the block has ended).
bool ParseMaterialLine(const std::vector<std::string>& words, SceneMaterialSource& material, std::string& outError)
{
    // True means the line belongs to the block, even when outError was set, so the block stays
    // open; false ends the block and leaves the line to the caller.
    const std::string& key = words[0];
    if (key == "shader" && words.size() == 2 && !words[1].empty()) {
        material.shader = words[1];
    } else if (key == "color" && words.size() == 6) {
        std::vector<float> color(4);
        for (size_t i = 0; i < 4; ++i) {
            if (!ParseFiniteFloat(words[i + 2], color[i]))
                outError = "a material colour needs four finite numbers";
        }
        material.colors.emplace_back(words[1], std::move(color));
    } else if (key == "float" && words.size() == 3) {
        float value = 0.0f;
        if (!ParseFiniteFloat(words[2], value))
            outError = "a material float needs a finite number";
        material.floats.emplace_back(words[1], value);
    } else if (key == "texture" && words.size() == 3) {
        // The texture word is stored as written and not checked against the scene's textures here.
        material.textures.emplace_back(words[1], words[2]);
    } else {
        return false;
    }
    return true;
}

// A set line: a field name and at least one value word.
std::string ParseSetLine(const std::vector<std::string>& words, int line, SceneComponentSource& target)
{
    // Unlike a skin file's field line, a set line needs at least one value word.
    if (words.size() < 3 || words[1].empty())
        return "a set line needs a field name and a value";
    target.fields.push_back(FieldOfLine(words, line));
    return std::string();
}

std::string ParseSettingsLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    if (words.size() != 2 || words[1].empty())
        return "a settings line needs one class name";
    // A scene may hold one settings line per class name.
    for (const SceneComponentSource& settings : scene.settings) {
        if (settings.className == words[1])
            return "the scene has settings of " + words[1] + " already (line " + std::to_string(settings.line) + ")";
    }
    SceneComponentSource settings;
    settings.className = words[1];
    settings.line = line;
    scene.settings.push_back(std::move(settings));
    return std::string();
}

// The object read last, of the scene or of a prefab; null before the first.
const SceneObjectSource* LastObject(const SceneSource& scene)
{
    // Prefab objects are kept apart from the scene's objects, so the one read last is the one with
    // the higher line key; this relies on line keys rising in reading order.
    const SceneObjectSource* last = scene.objects.empty() ? nullptr : &scene.objects.back();
    if (!scene.prefabs.empty() && !scene.prefabs.back().objects.empty()) {
        const SceneObjectSource& prefabObject = scene.prefabs.back().objects.back();
        if (last == nullptr || prefabObject.line > last->line)
            last = &prefabObject;
    }
    return last;
}

// Set lines belong to the last settings line until an object, component or
// clip line comes after it.
bool SetBelongsToSettings(const SceneSource& scene)
{
    // With no settings line, a set line always belongs to an object component.
    if (scene.settings.empty())
        return false;
    // latest is the highest line key among the last clip, the last object and its last component,
    // and below the last end-prefab. Settings at 30 after an object at 12 with a component at 14
    // wins; an object line at 31 takes later set lines back.
    int latest = scene.clips.empty() ? 0 : scene.clips.back().line;
    if (const SceneObjectSource* object = LastObject(scene)) {
        latest = std::max(latest, object->line);
        if (!object->components.empty())
            latest = std::max(latest, object->components.back().line);
    }
    return scene.settings.back().line > std::max(latest, scene.lastPrefabEnd);
}

// prefab "NAME" and end-prefab
std::string ParsePrefabLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    // Ends the open prefab: openPrefab is cleared and lastPrefabEnd recorded before the parent
    // check, so the prefab is closed even when that check fails.
    if (words[0] == "end-prefab") {
        if (words.size() != 1)
            return "end-prefab takes no values";
        if (scene.openPrefab < 0)
            return "end-prefab without a prefab line";
        const ScenePrefabSource& prefab = scene.prefabs[scene.openPrefab];
        scene.openPrefab = -1;
        scene.lastPrefabEnd = line;
        // Index 0 is the prefab's root; every later object of the prefab needs a parent line.
        for (size_t i = 1; i < prefab.objects.size(); ++i) {
            if (prefab.objects[i].parent.empty())
                return "object " + QuotedWord(prefab.objects[i].name) + " of prefab " + QuotedWord(prefab.name) +
                       " needs a parent line naming an object of the prefab";
        }
        return std::string();
    }
    if (words.size() != 2 || words[1].empty())
        return "a prefab needs one name";
    // Prefabs do not nest.
    if (scene.openPrefab >= 0)
        return "prefab " + QuotedWord(words[1]) + " inside prefab " + QuotedWord(scene.prefabs[scene.openPrefab].name) +
               " (end it with end-prefab first)";
    for (const ScenePrefabSource& other : scene.prefabs) {
        if (other.name == words[1])
            return "prefab " + QuotedWord(words[1]) + " is named twice";
    }
    ScenePrefabSource prefab;
    prefab.name = words[1];
    prefab.line = line;
    // The root object takes the prefab's name and line; object lines until end-prefab are added
    // after it in the prefab's own list.
    SceneObjectSource root;
    root.name = words[1];
    root.line = line;
    root.prefab = static_cast<int>(scene.prefabs.size());
    prefab.objects.push_back(std::move(root));
    scene.prefabs.push_back(std::move(prefab));
    scene.openPrefab = static_cast<int>(scene.prefabs.size()) - 1;
    return std::string();
}

// skin "NAME" FILE, font "NAME" SIZE and resource "PATH" ASSET
std::string ParseGuiAssetOrResourceLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    const std::string& key = words[0];
    // Each of the three lines takes two non-empty words, and the message depends on the keyword.
    if (words.size() != 3 || words[1].empty() || words[2].empty())
        return key == "skin" ? "a skin needs a name and a skin file"
               : key == "font" ? "a font needs a name and a pixel size"
                               : "a resource needs a path and the name of an asset of the scene";
    if (key == "skin") {
        for (const SceneSkinSource& other : scene.skins) {
            if (other.name == words[1])
                return "skin " + QuotedWord(words[1]) + " is named twice";
        }
        SceneSkinSource skin;
        skin.name = words[1];
        skin.file = words[2];
        skin.line = line;
        scene.skins.push_back(std::move(skin));
    } else if (key == "font") {
        SceneFontSource font;
        // A font line names a pixel size of 6 to 128, no file.
        if (!ParseInt(words[2], 6, 128, font.pixelSize))
            return "a font's pixel size is 6 to 128, not " + QuotedWord(words[2]);
        for (const SceneFontSource& other : scene.fonts) {
            if (other.name == words[1])
                return "font " + QuotedWord(words[1]) + " is named twice";
        }
        font.name = words[1];
        font.line = line;
        scene.fonts.push_back(std::move(font));
    } else {
        // A resource path must already be in lower case.
        if (words[1] != ToLowerString(words[1]))
            return "resource path " + QuotedWord(words[1]) + " is not in lower case";
        for (const SceneResourceSource& other : scene.resources) {
            // Only a repeat of both path and asset is refused, so one path may name several
            // assets.
            if (other.path == words[1] && other.asset == words[2])
                return "resource " + QuotedWord(words[1]) + " is given twice";
        }
        scene.resources.push_back({words[1], words[2], line});
    }
    return std::string();
}

// What an object's line works on: the scene, the object's group (the scene's
// objects or its prefab's) and the object itself (the group's last).
struct ObjectLineContext {
    const std::vector<std::string>& words;
    int line;
    SceneSource& scene;
    std::vector<SceneObjectSource>& group;
    SceneObjectSource& object;
};

// A line of an object: true when its values fit the keyword, with an error
// text for a fault the reader can name (empty when the line is good); false
// for values that do not fit, which the caller reports as a line it cannot read.
using ObjectLineParser = bool (*)(const ObjectLineContext& context, std::string& outError);

// "layer N" (0 to 31) or "layer NAME": a word that starts like a number is
// a layer number.
bool ParseLayerWords(const ObjectLineContext& c, std::string& outError)
{
    // A word starting with a digit or '-', or one ParseInt reads as 0 to 31, is treated as a layer
    // number, so "40" or "-1" draw a range or number message instead of becoming a name. Any other
    // word is kept as text in layerName.
    if (c.words.size() != 2 || c.words[1].empty())
        return false;
    const std::string& word = c.words[1];
    int32_t number = 0;
    if ((word[0] >= '0' && word[0] <= '9') || word[0] == '-' || ParseInt(word, 0, 31, number)) {
        outError = ReadInt(word, c.words[0], 0, 31, number);
        if (outError.empty())
            c.object.layer = static_cast<uint32_t>(number);
        return true;
    }
    c.object.layerName = word;
    return true;
}

bool ParseParentWords(const ObjectLineContext& c, std::string& outError)
{
    if (c.words.size() != 2)
        return false;
    bool known = false;
    // The bound i + 1 < size leaves out the object itself, the group's last entry, so a parent
    // must be an earlier object of the same group; inside a prefab the root qualifies.
    for (size_t i = 0; i + 1 < c.group.size(); ++i)
        known = known || c.group[i].name == c.words[1];
    if (!known)
        outError = "parent " + QuotedWord(c.words[1]) + " is not an earlier object of this " +
                   (c.scene.openPrefab >= 0 ? "prefab" : "scene");
    else
        c.object.parent = c.words[1];
    return true;
}

bool ParseNetworkViewWords(const ObjectLineContext& c, std::string& outError)
{
    if (c.words.size() != 2 && c.words.size() != 4)
        return false;
    static const char* const kModes[] = {"off", "reliable", "unreliable"};
    int32_t mode = -1;
    // The mode is the index of the word in kModes; -1 remains when no word matched.
    for (int32_t i = 0; i < 3; ++i)
        mode = c.words[1] == kModes[i] ? i : mode;
    if (mode < 0) {
        outError = "a network view is off, reliable or unreliable";
        return true;
    }
    if (c.object.networkView) {
        outError = "the object has a network view already";
        return true;
    }
    // With four words the view observes the object's most recent script, stored by its index in
    // object.scripts, so the script line must come first.
    if (c.words.size() == 4) {
        if (c.words[2] != "observe" || c.words[3] != "script") {
            outError = "a network view observes its Transform, or 'observe script'";
            return true;
        }
        if (c.object.scripts.empty()) {
            outError = "'observe script' needs an earlier script line of the object";
            return true;
        }
        c.object.networkViewObservedScript = static_cast<int32_t>(c.object.scripts.size() - 1);
    }
    // An object takes one network view; a second line is refused above.
    c.object.networkView = true;
    c.object.networkViewMode = mode;
    return true;
}

bool ParseScriptWords(const ObjectLineContext& c, std::string&)
{
    // "script CLASS" or "script CLASS disabled"; any other shape is handed back as a line with
    // values that do not fit.
    if (!(c.words.size() == 2 || (c.words.size() == 3 && c.words[2] == "disabled")) || c.words[1].empty())
        return false;
    SceneScriptSource script;
    script.className = c.words[1];
    script.enabled = c.words.size() == 2;
    script.line = c.line;
    c.object.scripts.push_back(std::move(script));
    return true;
}

// Once the shape fits, true is returned whether or not the field was stored, so the caller reports
// outError rather than the line's shape.
bool ParseFieldWords(const ObjectLineContext& c, std::string& outError)
{
    if (c.words.size() < 2 || c.words[1].empty())
        return false;
    SceneObjectSource& object = c.object;
    if (object.scripts.empty())
        outError = "'field' before the object's first script";
    // A field line under a component line would set nothing the line shows.
    else if (!object.components.empty() && object.components.back().line > object.scripts.back().line)
        outError = "'field' under component " + object.components.back().className + " (" +
                   SceneLocation(c.scene, object.components.back().line) +
                   "): field lines follow their script line, set lines their component line";
    else
        object.scripts.back().fields.push_back(FieldOfLine(c.words, c.line));
    return true;
}

bool ParseComponentWords(const ObjectLineContext& c, std::string&)
{
    if (c.words.size() != 2 || c.words[1].empty())
        return false;
    SceneComponentSource component;
    component.className = c.words[1];
    component.line = c.line;
    c.object.components.push_back(std::move(component));
    return true;
}

// No word count is checked here; ParseSetLine does that when the line is stored. This runs only
// when SetBelongsToSettings did not claim the set line.
bool ParseObjectSetWords(const ObjectLineContext& c, std::string& outError)
{
    SceneObjectSource& object = c.object;
    if (object.components.empty())
        outError = "'set' before the object's first component line";
    else if (!object.scripts.empty() && object.scripts.back().line > object.components.back().line)
        outError = "'set' under script " + object.scripts.back().className + " (" +
                   SceneLocation(c.scene, object.scripts.back().line) +
                   "): set lines follow their component line, field lines their script line";
    else
        outError = ParseSetLine(c.words, c.line, object.components.back());
    return true;
}

// The lines of an object, by keyword (the physics lines apart).
struct ObjectKeyword {
    const char* keyword;
    ObjectLineParser parse;
};

// Each keyword appears once; a parser returning false makes ParseObjectLine report the line's
// value count, since no other entry can match the same keyword.
const ObjectKeyword kObjectKeywords[] = {
    {"position",
     [](const ObjectLineContext& c, std::string& outError) {
         return ParseVector(c.words, c.object.position, outError);
     }},
    {"rotation",
     [](const ObjectLineContext& c, std::string& outError) {
         return ParseVector(c.words, c.object.eulerDegrees, outError);
     }},
    {"scale",
     [](const ObjectLineContext& c, std::string& outError) {
         return ParseVector(c.words, c.object.scale, outError);
     }},
    {"parent", &ParseParentWords},
    {"layer", &ParseLayerWords},
    {"tag",
     [](const ObjectLineContext& c, std::string&) {
         if (c.words.size() != 2)
             return false;
         c.object.tag = c.words[1];
         return true;
     }},
    {"inactive",
     [](const ObjectLineContext& c, std::string& outError) {
         if (c.words.size() != 1)
             return false;
         if (c.object.prefab >= 0)
             outError = "'inactive' in a prefab: its clones are always active";
         else
             c.object.active = false;
         return true;
     }},
    {"audio-listener",
     [](const ObjectLineContext& c, std::string&) {
         if (c.words.size() != 1)
             return false;
         c.object.audioListener = true;
         return true;
     }},
    {"audio-source",
     [](const ObjectLineContext& c, std::string& outError) {
         outError = ParseAudioSourceLine(c.words, c.line, c.scene, c.object);
         return true;
     }},
    {"audio-curve",
     [](const ObjectLineContext& c, std::string& outError) {
         outError = ParseAudioCurveLine(c.words, c.object);
         return true;
     }},
    {"animation",
     [](const ObjectLineContext& c, std::string& outError) {
         outError = ParseAnimationLine(c.words, c.line, c.object);
         return true;
     }},
    {"network-view", &ParseNetworkViewWords},
    {"script", &ParseScriptWords},
    {"field", &ParseFieldWords},
    {"component", &ParseComponentWords},
    {"set", &ParseObjectSetWords},
};

std::string ParseObjectLine(const ObjectLineContext& context)
{
    const std::string& key = context.words[0];
    // Physics lines are routed first; they act on the object's physics record only.
    if (IsPhysicsLine(key))
        return ParsePhysicsLine(context.words, context.object.physics);
    std::string error;
    for (const ObjectKeyword& keyword : kObjectKeywords) {
        if (key == keyword.keyword && keyword.parse(context, error))
            return error;
    }
    return ValueCountProblem(context.words);
}

std::string ParseClipStartLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    // A clip line opens a block that lines after it join until a structure line or a later object.
    if (words.size() != 2 || words[1].empty())
        return "a clip needs one name";
    SceneClipSource clip;
    clip.name = words[1];
    clip.line = line;
    scene.clips.push_back(std::move(clip));
    return std::string();
}

// The lines that stand anywhere in a scene (also between a clip's lines),
// by keyword.
using SceneLineParser = std::string (*)(const std::vector<std::string>& words, int line, SceneSource& scene);
struct SceneKeyword {
    const char* keyword;
    SceneLineParser parse;
};

// These lines are read wherever they stand, even inside a clip or after an object, and they do not
// end a clip's block.
const SceneKeyword kAssetKeywords[] = {
    {"settings", &ParseSettingsLine},
    {"skin", &ParseGuiAssetOrResourceLine},
    {"font", &ParseGuiAssetOrResourceLine},
    {"resource", &ParseGuiAssetOrResourceLine},
    {"texture", &ParseTextureLine},
    {"audio-clip", &ParseAudioClipLine},
    {"skinned-cylinder", &ParseSkinnedCylinderLine},
    {"mesh", &ParseMeshFileLine},
    {"clip", &ParseClipStartLine},
};

std::string ParseObjectStartLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    if (words.size() != 2 || words[1].empty())
        return "an object needs one name";
    SceneObjectSource object;
    object.name = words[1];
    object.line = line;
    // openPrefab is -1 outside a prefab, so a scene object carries -1 and a prefab object its
    // prefab's index.
    object.prefab = scene.openPrefab;
    (scene.openPrefab >= 0 ? scene.prefabs[scene.openPrefab].objects : scene.objects).push_back(std::move(object));
    return std::string();
}

// The lines that start a prefab, end it or start an object: they end a clip.
const SceneKeyword kStructureKeywords[] = {
    {"prefab", &ParsePrefabLine},
    {"end-prefab", &ParsePrefabLine},
    {"object", &ParseObjectStartLine},
};

// Whether a word starts a scene line anywhere in a scene: a line of the
// tables above or of the physics lines, a material line or a line of a
// material's block or of a clip.
bool IsSceneKeyword(const std::string& key)
{
    // Words that are valid only inside a material block, a clip or as a set line; they are listed
    // so they are not refused as unknown before the later steps decide where they belong.
    static constexpr std::string_view kBlockKeywords[] = {"material", "shader",      "color",      "float", "set",
                                                          "wrap",     "sample-rate", "compressed", "curve", "event"};
    const auto inTable = [&](const auto& table) {
        return std::any_of(std::begin(table), std::end(table), [&](const auto& entry) { return key == entry.keyword; });
    };
    return inTable(kAssetKeywords) || inTable(kStructureKeywords) || inTable(kObjectKeywords) || IsPhysicsLine(key) ||
           std::find(std::begin(kBlockKeywords), std::end(kBlockKeywords), key) != std::end(kBlockKeywords);
}

// Steps run in a fixed order: a material line, then the open material block, the unknown-word
// check, set lines for settings, asset lines, the open clip, structure lines and last the current
// object's lines. Moving a step changes which block a line joins.
std::string ParseSceneLine(const std::vector<std::string>& words, int line, SceneSource& scene)
{
    const std::string& key = words[0];
    if (key == "material") {
        if (words.size() != 2 || words[1].empty())
            return "a material needs one name";
        SceneMaterialSource material;
        material.name = words[1];
        material.line = line;
        scene.materials.push_back(std::move(material));
        // lastMaterialLine other than 0 means the block is open; each line the block accepts
        // updates it.
        scene.lastMaterialLine = line;
        return std::string();
    }
    // The lines right after a material line belong to its block.
    if (!scene.materials.empty() && scene.lastMaterialLine != 0) {
        std::string error;
        if (ParseMaterialLine(words, scene.materials.back(), error)) {
            scene.lastMaterialLine = line;
            return error;
        }
        // A line outside the block closes it; when the material has no shader the line is refused
        // with that message and is not read for itself.
        scene.lastMaterialLine = 0;
        if (scene.materials.back().shader.empty())
            return "material " + QuotedWord(scene.materials.back().name) + " needs a shader line";
    }
    if (!IsSceneKeyword(key))
        return UnknownWordProblem(key);
    // A set line reaches the settings record before it could be taken as a clip's or an object's.
    if (key == "set" && SetBelongsToSettings(scene))
        return ParseSetLine(words, line, scene.settings.back());
    for (const SceneKeyword& keyword : kAssetKeywords) {
        if (key == keyword.keyword)
            return keyword.parse(words, line, scene);
    }
    // Lines after a clip belong to it until the next object or prefab.
    const bool structure = std::any_of(std::begin(kStructureKeywords), std::end(kStructureKeywords),
                                       [&](const SceneKeyword& keyword) { return key == keyword.keyword; });
    const SceneObjectSource* const last = LastObject(scene);
    // A clip is open when its line came after the last object's; asset lines leave it open and
    // structure lines end it. With an object at 15 and a clip at 20, "wrap loop" at 21 joins the
    // clip.
    if (!scene.clips.empty() && (last == nullptr || scene.clips.back().line > last->line) && !structure)
        return ParseClipLine(words, line, scene.clips.back());
    for (const SceneKeyword& keyword : kStructureKeywords) {
        if (key == keyword.keyword)
            return keyword.parse(words, line, scene);
    }
    // An object line works on the open prefab's objects, or else on the scene's.
    std::vector<SceneObjectSource>& group = scene.openPrefab >= 0 ? scene.prefabs[scene.openPrefab].objects
                                                                   : scene.objects;
    if (scene.objects.empty() && scene.prefabs.empty())
        return QuotedWord(key) + " before the first object";
    if (group.empty() || (scene.openPrefab < 0 && group.back().line < scene.lastPrefabEnd))
        return QuotedWord(key) + " after end-prefab belongs to no object (an object line must come first)";
    return ParseObjectLine({words, line, scene, group, group.back()});
}

} // namespace

// Passes straight to ForEachWordLine, which splits text into word lines and calls the handler with
// each line's words and number.
bool ForEachSourceLine(std::string_view text, std::string_view name, std::vector<std::string>& outErrors,
                       const SourceLineHandler& handler)
{
    return ForEachWordLine(text, name, outErrors, handler);
}

bool ParseBundleSource(std::string_view text, std::string_view name, BundleSource& outBundle,
                       std::vector<std::string>& outErrors)
{
    // Each line's message, empty on success, is collected by ForEachWordLine, which returns false
    // once any line failed.
    bool ok = ForEachWordLine(text, name, outErrors, [&](const std::vector<std::string>& words, int line) {
        return ParseBundleLine(words, line, outBundle);
    });
    // A bundle must name at least one level.
    if (outBundle.levels.empty()) {
        outErrors.push_back(std::string(name) + ": no level");
        ok = false;
    }
    // CheckUserTags stands first so it runs, sorting and checking the tags, even when the lines
    // already failed.
    return CheckUserTags(name, outBundle, outErrors) && ok;
}

// Reads the field lines of the skin files of the scene's skin lines.
bool ReadSceneSkinFiles(SceneSource& scene, std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (SceneSkinSource& skin : scene.skins) {
        // The skin file is resolved against the folder of the file holding the skin line, which
        // may be an included file.
        const std::string path = ResolveSceneFile(scene, skin.line, skin.file);
        std::string text;
        std::string error;
        BundleSkinSource fields;
        if (!ReadSourceFile(path, text, error)) {
            outErrors.push_back(SceneLocation(scene, skin.line) + ": " + error);
            ok = false;
            continue;
        }
        // The fields are stored even when parsing failed, and skin.file is replaced by the
        // resolved path.
        ok = ParseSkinSource(text, path, fields, outErrors) && ok;
        skin.file = path;
        skin.fields = std::move(fields.fields);
    }
    return ok;
}

bool ParseSceneSource(std::string_view text, std::string_view name, SceneSource& outScene,
                      std::vector<std::string>& outErrors)
{
    // The reader is built from the level's parameters, so two levels sharing a scene file can read
    // it differently.
    SceneLineReader reader(outScene.parameters);
    bool ok = reader.Read(text, std::string(name), outErrors);
    // The spans are kept in the scene so SceneLocation and SceneFileFolder can map a line key back
    // to a file.
    outScene.spans = reader.GetSpans();
    // The lines indented below a refused line belong to it and are skipped,
    // so one fault gives one message.
    size_t refusedIndent = std::string::npos;
    for (const SceneLineReader::Line& line : reader.GetLines()) {
        if (refusedIndent != std::string::npos && line.indent > refusedIndent)
            continue;
        refusedIndent = std::string::npos;
        // Lines are identified by their key, not their position in the text, and every later step
        // compares these keys.
        const std::string error = ParseSceneLine(line.words, line.key, outScene);
        if (!error.empty()) {
            outErrors.push_back(SceneLocation(outScene, line.key) + ": " + error);
            refusedIndent = line.indent;
            ok = false;
        }
    }
    // A material block still open at the end of the text is checked here, since ParseSceneLine
    // makes this check only when a later line ends the block.
    if (!outScene.materials.empty() && outScene.lastMaterialLine != 0 && outScene.materials.back().shader.empty()) {
        outErrors.push_back(SceneLocation(outScene, outScene.materials.back().line) + ": material " +
                            QuotedWord(outScene.materials.back().name) + " needs a shader line");
        ok = false;
    }
    if (outScene.openPrefab >= 0) {
        const ScenePrefabSource& prefab = outScene.prefabs[outScene.openPrefab];
        outErrors.push_back(SceneLocation(outScene, prefab.line) + ": prefab " + QuotedWord(prefab.name) +
                            " has no end-prefab line");
        ok = false;
    }
    // A prefab may not share a name with one of the scene's objects; one message is given per
    // prefab.
    for (const ScenePrefabSource& prefab : outScene.prefabs) {
        for (const SceneObjectSource& object : outScene.objects) {
            if (object.name == prefab.name) {
                outErrors.push_back(SceneLocation(outScene, prefab.line) + ": prefab " + QuotedWord(prefab.name) +
                                    " has the name of the scene's object at " +
                                    SceneLocation(outScene, object.line));
                ok = false;
                break;
            }
        }
    }
    // The reading state is cleared so the finished SceneSource carries no open block.
    outScene.lastMaterialLine = 0;
    outScene.openPrefab = -1;
    outScene.lastPrefabEnd = 0;
    // Skin files are read even when the scene's lines failed, so their faults are reported too.
    return ReadSceneSkinFiles(outScene, outErrors) && ok;
}

std::string SceneLocation(const SceneSource& scene, int line)
{
    return SourceLocation(scene.spans, line);
}

std::string SceneFileFolder(const SceneSource& scene, int line)
{
    // The scene file's own lines are relative to its folder (where the bundle
    // file says it lies); an included file's to that file's.
    const std::string file = SourceFile(scene.spans, line);
    // A line of the scene file itself is relative to scene.folder, which LoadBundleSource sets, or
    // else to the file's own folder; a line of an included file is relative to that file's folder.
    if (scene.spans.empty() || file == scene.spans.front().file)
        return !scene.folder.empty() ? scene.folder : PathParentDirectory(file);
    return PathParentDirectory(file);
}

std::string ResolveSceneFile(const SceneSource& scene, int line, const std::string& file)
{
    return ResolveSourceFile(SceneFileFolder(scene, line), file);
}

bool ParseSkinSource(std::string_view text, std::string_view name, BundleSkinSource& outSkin,
                     std::vector<std::string>& outErrors)
{
    // A skin file holds only "field NAME VALUE..." lines; unlike a set line, a field here may have
    // no value words.
    return ForEachWordLine(text, name, outErrors, [&](const std::vector<std::string>& words, int line) -> std::string {
        if (words[0] != "field")
            return UnknownWordProblem(words[0]);
        if (words.size() < 2 || words[1].empty())
            return ValueCountProblem(words);
        outSkin.fields.push_back(FieldOfLine(words, line));
        return std::string();
    });
}


bool LoadBundleSource(const std::string& bundleFile, BundleSource& outBundle, std::vector<std::string>& outErrors)
{
    std::string text;
    std::string error;
    // Without the bundle file nothing further is read; the error goes out as given.
    if (!ReadSourceFile(bundleFile, text, error)) {
        outErrors.push_back(error);
        return false;
    }
    // A bundle with faults in its own lines stops here, so no shader, skin or scene file is read.
    if (!ParseBundleSource(text, bundleFile, outBundle, outErrors))
        return false;
    const std::string folder = PathParentDirectory(bundleFile);
    bool ok = true;
    for (BundleShaderSource& shader : outBundle.shaders) {
        // Shader and skin files are resolved against the bundle file's folder; the resolved path
        // replaces the written one and the shader text is kept with it.
        shader.file = ResolveSourceFile(folder, shader.file);
        if (!ReadSourceFile(shader.file, shader.text, error)) {
            outErrors.push_back(bundleFile + ":" + std::to_string(shader.line) + ": " + error);
            ok = false;
        }
    }
    for (BundleSkinSource& skin : outBundle.skins) {
        skin.file = ResolveSourceFile(folder, skin.file);
        // The skin's folder is recorded for resolving files its fields may name.
        skin.folder = PathParentDirectory(skin.file);
        std::string skinText;
        if (!ReadSourceFile(skin.file, skinText, error)) {
            outErrors.push_back(bundleFile + ":" + std::to_string(skin.line) + ": " + error);
            ok = false;
            continue;
        }
        ok = ParseSkinSource(skinText, skin.file, skin, outErrors) && ok;
    }
    // A scene file that several levels share is read for each of them; a
    // fault in it is reported once.
    std::set<std::string> reported(outErrors.begin(), outErrors.end());
    for (SceneSource& scene : outBundle.levels) {
        const std::string path = ResolveSourceFile(folder, scene.path);
        // The folder set here makes SceneFileFolder resolve the scene's own lines against the
        // scene file's folder.
        scene.folder = PathParentDirectory(path);
        std::string sceneText;
        std::vector<std::string> sceneErrors;
        const bool read = ReadSourceFile(path, sceneText, error);
        if (!read)
            sceneErrors.push_back(error);
        // When the file could not be read, ParseSceneSource is not called and the level counts as
        // failed.
        ok = read && ParseSceneSource(sceneText, path, scene, sceneErrors) && ok;
        for (std::string& sceneError : sceneErrors) {
            // A shared scene file yields the same located messages for each level that reads it;
            // insert succeeds only the first time, so each message is reported once.
            if (reported.insert(sceneError).second)
                outErrors.push_back(std::move(sceneError));
        }
    }
    return ok;
}

} // namespace Velto
