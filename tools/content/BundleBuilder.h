#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Velto {

namespace ShaderText {
struct ParsedShader;
}
struct BundleSource;

// Writes a bundle's serialized files into its Data folder through the
// engine's serialized-file writer:
//   "mainData"                  the 17 global managers at local IDs 1-17 (slot
//                               + 1), then level 0: its level managers, then
//                               its game objects, each followed by its Transform
//                               and its script behaviours
//   "level%d"                   level N (N >= 1) in file "level<N-1>": its level
//                               managers, then its game objects
//   "sharedassets%d.assets"     per level, PreloadData at local ID 1, then the
//                               script assets of the level's scripts (one per
//                               class, in order of first use), then its clips,
//                               then its materials
//   "velto default resources"   the built-in resources: the shaders of the
//                               built-in resource table (from the sources in
//                               content/builtin/shaders), the default particle
//                               texture (10300, content/builtin/Default-
//                               Particle.png), the "Default-Particle" (10301,
//                               with that texture) and "Default-Diffuse"
//                               (10302) materials, and the primitive meshes
// A level is read with its own range of instance IDs, so the writer refuses a
// scene object that refers to an object outside its level's objects and its
// shared-assets file, the main data file and the built-in resources file.
// Every shader is parsed for both GL devices first: any message refuses the
// bundle. The output is deterministic. The object model must be
// initialised. Scenes with scripts need the script host (StartContentScriptHost
// is run with assemblyDataFolder); script code other than constructors and
// OnValidate does not run while a bundle is built. False with the reasons in
// outErrors.
bool BuildBundle(const BundleSource& source, const std::string& dataFolder, const std::string& assemblyDataFolder,
                 std::vector<std::string>& outErrors);

// Starts the managed runtime with assemblyDataFolder's "Managed" folder and a
// script manager (in its manager slot) that loads the bundle's assemblies
// from there: once per process, as in the player. A later call with other
// assemblies fails. False with the reasons in outErrors.
bool StartContentScriptHost(const BundleSource& source, const std::string& assemblyDataFolder,
                            std::vector<std::string>& outErrors);

// Parses a shader text for both GL devices, as the player would on either;
// every message refuses it ("FILE:LINE: message"). The parse tree for the
// ES 2.0 device goes to outParsed. Scripts that build shaders from text at
// run time are checked with it too, since the player drops parser messages.
bool CheckShaderText(const std::string& text, const std::string& file,
                     std::unique_ptr<ShaderText::ParsedShader>& outParsed, std::vector<std::string>& outErrors);

// The level file of level index (0 is "mainData").
std::string LevelFileName(int levelIndex);
std::string SharedAssetsFileName(int levelIndex);

} // namespace Velto
