#pragma once
#include "SceneLineReader.h"

#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velto {

// The human-editable sources of a bundle: one bundle file naming the global
// settings and the levels, and one scene file per level. Both are line
// based: '#' starts a comment, blank lines are skipped, words are separated
// by spaces and a word in double quotes may hold spaces. A UTF-8 byte-order
// mark at the start of a file is skipped; a file that is not UTF-8 text is
// refused whole (ReadSourceFile), and a line that holds bytes of no UTF-8,
// in a word, a quoted text or a comment, is refused (ForEachWordLine). A
// line whose first word no line of its file starts with is refused as an
// unknown word.
//
// Bundle file:
//   product "NAME"                 PlayerSettings productName
//   company "NAME"                 PlayerSettings companyName
//   orientation ORIENTATION        default orientation: portrait,
//                                  portrait-upside-down, landscape-right,
//                                  landscape-left or auto-rotation
//   autorotate ORIENTATION...      the orientations automatic rotation may
//                                  choose (the four fixed ones above)
//   display-buffer 16|32           colour depth of the screen
//   os-autorotation on|off         let the system rotate the view
//   run-in-background on|off
//   quality N                      the default quality level (0-5)
//   gravity X Y Z                  the physics gravity (default 0 -9.81 0)
//   ignore-layer-collision I J     layers I and J (0-31) do not collide;
//                                  repeat the line for more pairs
//   network-sendrate F             state sends per second of the network
//                                  manager (default 15)
//   network-debug-level N          its log level: 0 errors, 1 information,
//                                  2 every packet (default 0)
//   network-prefab GUID OBJECT     what network instantiation clones for the
//                                  asset GUID (32 hexadecimal digits, as the
//                                  engine prints GUIDs): the first object of
//                                  that name in level 0, else its prefab of
//                                  that name; repeat the line for more
//                                  prefabs
//   assembly FILE                  an entry of the managed assemblies, in
//                                  order: the engine's first, then one the
//                                  player never loads, then the game's
//   level FILE [as NAME] [param KEY VALUE]...
//                                  a scene file (relative to the bundle
//                                  file); the first is level 0. The level's
//                                  name (what scripts load it by) is NAME,
//                                  else the file's name without its folder
//                                  and extension; give one scene file to
//                                  several levels with "as" and their own
//                                  parameter values (the scene's param lines,
//                                  below)
//   tag-name N "TEXT"              the user tag N (20000, 20001 ...: user tags
//                                  are numbered from 20000 without gaps),
//                                  written into the tag manager; scene tag
//                                  lines and scripts name it by its text
//   layer-name N "TEXT"            the name of the user layer N (8-31),
//                                  written into the tag manager; scene layer
//                                  lines and LayerMask fields name it by it
//   shader FILE                    a ShaderText shader (relative to the
//                                  bundle file), parsed for both GL devices
//                                  (any message refuses the bundle); written
//                                  into the main data file after the global
//                                  managers and level 0 (whose level managers
//                                  must follow the global ones), and
//                                  registered in the script mapper under the
//                                  name its text declares
//   skin FILE                      the built-in GUI skin: a skin file
//                                  (relative to the bundle file, below; an
//                                  absolute path stays as it is) made
//                                  into the script object "GameSkin/
//                                  GameSkin.guiskin" of the built-in resources
//                                  file with its script asset "GUISkin"
//                                  (VeltoEngine.GUISkin); with it go the skin
//                                  images of the built-in resource table
//                                  ("GameSkin/box.png" ...), read as PNG files
//                                  of those names below the skin file's
//                                  folder; at most one skin line
//
// Skin file: the serialized fields of the skin, one line each:
//   field NAME VALUE...            as a scene file's field line; a texture
//                                  reference names a skin image by its
//                                  resource name ("GameSkin/button.png")
//
// Nested names in field lines (scene and skin files): "a.b" names field b of
// the nested object in field a, at any depth ("button.normal.textColor");
// "a.N.b" names field b of element N (0-65535) of the array a of nested
// objects, which grows to hold it ("customStyles.0.name hud"); a nested
// object whose fields all take one word may be given whole, one word per
// field in declaration order ("button.border 6 6 4 4").
//
// Scene file: the level's sound assets, then game objects, each with a
// Transform, in file order. Two lines work on the text itself (see
// SceneLineReader): "include FILE" reads another file's lines in its place
// (relative files named in it are relative to that file), and "param NAME
// [DEFAULT]" declares a parameter whose value the level line gives (else the
// default) and that every later "${NAME}" in a word stands for. So nine stage
// levels are one scene file given nine times in the bundle file:
//   level stage.scene as stage1 param stage 1
//   level stage.scene as stage2 param stage 2 param enemies 6
// with "param stage" and "param enemies 4" in stage.scene. The scene's lines:
//   audio-clip "NAME" FILE [3d] [stream 0|1|2]
//                                  a sound asset of the level's shared assets
//                                  from a WAVE file (relative to the scene
//                                  file); 3d plays it in 3D; stream 0 decodes
//                                  it at load, 1 keeps it encoded in memory,
//                                  2 streams it from the shared-assets file's
//                                  ".streamingResourceImage" (such a level
//                                  cannot be packed into a web stream)
//   object "NAME"                  starts a game object
//   position X Y Z                 local position
//   rotation X Y Z                 local rotation, Euler angles in degrees
//   scale X Y Z                    local scale
//   parent "NAME"                  an earlier object of the same scene
//   layer NAME|N                   0-31, or a layer's name (built-in or of a
//                                  layer-name line)
//   tag NAME|N                     a tag name known to the engine (built-in or
//                                  of a tag-name line), or a number
//   inactive                       the object starts inactive
//   script CLASS [disabled]        adds a script behaviour running the class
//                                  ("Class" or "Namespace.Class") of the
//                                  bundle's assemblies; disabled: it starts
//                                  switched off
//   texture "NAME" FILE [format F] [mipmaps on|off] [wrap repeat|clamp]
//                                  a Texture2D of the level read from a PNG
//                                  (relative to the scene file; allowed
//                                  anywhere in the file); format RGBA32,
//                                  RGB24, ARGB32, Alpha8, RGB565 or ARGB4444
//                                  (default RGBA32), mipmaps on by default,
//                                  wrap repeat by default; rows are stored
//                                  bottom row first
//   audio-listener                 adds the audio listener
//   audio-source CLIP [loop] [play-on-awake] [volume V] [pitch P] [min D]
//                [max D] [rolloff log|linear|custom]
//                                  adds an audio source playing a clip named
//                                  by an audio-clip line of the scene; without
//                                  play-on-awake it waits for a script
//   audio-curve rolloff|pan-level|spread key T V IN OUT [key T V IN OUT]...
//                                  a distance curve of the object's last
//                                  audio source: times are listener distances
//                                  in world units; rolloff is the attenuation
//                                  of "rolloff custom", pan-level 0 (2D) to 1
//                                  (3D), spread a fraction of 360 degrees
//   animation CLIP... [play-automatically] [wrap MODE] [animate-physics] [culling N]
//                                  adds an animation component playing clips
//                                  of the scene (the first is its default
//                                  clip, played at load with
//                                  play-automatically); wrap MODE (as a
//                                  clip's) serves clips whose own mode is
//                                  default; animate-physics steps it with the
//                                  physics; culling 0-3 (0 always animates,
//                                  1 while a renderer below is visible, 2
//                                  while the clips' bounds are, 3 while its
//                                  user box is)
//   network-view off|reliable|unreliable [observe script]
//                                  adds a network view synchronising the
//                                  object's Transform (or, with observe
//                                  script, its last script so far); views get
//                                  scene IDs from 1 in bundle file order
//   box-collider SX SY SZ [CX CY CZ]
//                                  adds a box collider of that size (local
//                                  units) around the centre (default 0 0 0)
//   sphere-collider R              adds a sphere collider of radius R
//   capsule-collider R H DIR       adds a capsule collider of radius R and
//                                  total height H along the local axis DIR
//                                  (0 x, 1 y, 2 z); one collider per object
//   character-controller R H [step S] [slope DEG] [skin W]
//                                  adds a character controller of radius R
//                                  and total height H (defaults: step 0.3,
//                                  slope 45 degrees, skin 0.08); it counts as
//                                  the object's collider
//   mesh-collider MESH [convex]    adds a mesh collider over a built-in mesh
//                                  (Sphere, Cube, Cylinder, Plane, Capsule);
//                                  convex collides with its convex hull
//   trigger                        the object's collider is a trigger
//   rigidbody MASS [kinematic] [interpolate|extrapolate]
//                                  adds a rigidbody of that mass (above 0)
//   constant-force FX FY FZ        adds a constant world-space force (needs
//                                  the object's rigidbody line before it)
//   hinge-joint AX AY AZ anchor X Y Z [connected NAME] [limits MIN MAX]
//               [motor VEL FORCE] [spring S D TARGET] [break FORCE TORQUE]
//                                  adds a hinge joint about the local axis at
//                                  the local anchor (needs the object's
//                                  rigidbody line before it), held to the
//                                  world or to the rigidbody of the named
//                                  object of the scene; angles in degrees
//                                  (velocity in degrees per second); break
//                                  limits are numbers of 0 or more or inf
//                                  (never breaks, also without break)
//   field NAME VALUE...            a serialized field of the object's last
//                                  script (a component line between them is
//                                  an error), its value as words: a number,
//                                  true|false, a text, an enum constant, the
//                                  numbers of a vector or colour, layer names
//                                  or numbers for a LayerMask (any number of
//                                  words, none for the empty mask), the name
//                                  of an object for a reference: an object of
//                                  the scene (the first object of that name;
//                                  in a prefab, an object of the same prefab)
//                                  or else a prefab of the scene (a game
//                                  object or component field names the
//                                  prefab's root or its component); a
//                                  component field takes the object's one
//                                  component of the field's class, and when
//                                  the object has several (a Behaviour field
//                                  on an object with a GUITexture and an
//                                  AudioSource) the word names the class
//                                  after a colon ("Play Button:GUITexture"):
//                                  none or several that fit is an error with
//                                  file and line; for an
//                                  asset field the name of an asset of the
//                                  scene or of the engine, by kind:
//                                    Shader        the name a shader's text
//                                                  declares (a shader line of
//                                                  the bundle or built-in)
//                                    Texture, Texture2D
//                                                  a texture line
//                                    Material      a material block, or a
//                                                  built-in material
//                                                  ("Default-Diffuse.mat")
//                                    AudioClip     an audio-clip line
//                                    AnimationClip a clip block
//                                    Mesh          a skinned-cylinder line, or
//                                                  a built-in mesh ("Cube.fbx")
//                                    Font          a font line, or the built-in
//                                                  "Arial.ttf"
//                                    GUISkin       a skin line
//                                  an unknown name, or one naming an asset of
//                                  another kind, is an error with file and
//                                  line; one word per element for an array or
//                                  list; "a.b" names field b of the nested
//                                  object in a; for a curve: "key T V IN OUT"
//                                  per key
//   skinned-cylinder "NAME" RADIUS HEIGHT SEGMENTS BONES
//                                  a skinned mesh of the level's shared
//                                  assets (allowed anywhere in the file): an
//                                  open cylinder of that radius from y 0 up to
//                                  HEIGHT, SEGMENTS (3-256) around, with
//                                  normals and uvs; BONES (1-64) bones evenly
//                                  spaced from y 0 (bone i at i x HEIGHT /
//                                  BONES), two-bone weights blending each
//                                  joint over half a bone's length, and one
//                                  bind pose per bone; a SkinnedMeshRenderer's
//                                  "set m_Mesh NAME" names it and "set m_Bones
//                                  A B ..." names one object of the scene per
//                                  bone (their Transforms), root first
//   mesh "NAME" FILE               a mesh of the level's shared assets read
//                                  from a text mesh file (relative to the scene
//                                  file; the format is described in
//                                  MeshSource.h): vertices with normals, uvs
//                                  and optional colours, one or more submeshes,
//                                  optional bone weights with bind poses
//                                  (allowed anywhere in the file); named like
//                                  a skinned cylinder by a MeshFilter's or
//                                  SkinnedMeshRenderer's "set m_Mesh NAME"
//   component CLASS                adds a native component of the class (after
//                                  the physics components, before the scripts)
//   set FIELD VALUE...             a serialized field of the object's last
//                                  component (a script line between them is
//                                  an error), by its stored name (quoted when
//                                  it has blanks: set "field of view" 45), its
//                                  value as words: a number or true|false per
//                                  plain value (a colour or vector takes one
//                                  word per component), for a reference the
//                                  name of an object of the scene (its one
//                                  component of the field's class, as for a
//                                  field line: "NAME:CLASS"), a material
//                                  of the scene, a built-in material
//                                  ("Default-Diffuse.mat"), a texture of the
//                                  scene, a mesh of a skinned-cylinder or mesh
//                                  line or a built-in mesh ("Cube.fbx"),
//                                  one word per element for an array
//
// and prefabs, written into the level's shared-assets file (allowed
// anywhere outside another prefab block):
//   prefab "NAME"                  starts a prefab and its root object, named
//                                  NAME: the lines below (an object's lines,
//                                  as above) describe the root
//   object "NAME"                  inside the block: another object of the
//                                  prefab, which needs a parent line naming
//                                  an earlier object of the same prefab
//   end-prefab                     ends the block
// A prefab's game objects are stored inactive in the shared-assets file: the
// engine refuses to activate them ("Prefab GameObject's can not be made
// active!"), they are not drawn, their scripts do not run; Instantiate gives
// active clones whose scripts awake and start. Prefab names differ from each
// other and from the scene's objects; a prefab's references name its own
// objects, other prefabs and assets, never the scene's objects.
//
// and further assets (allowed anywhere in the file):
//   skin "NAME" FILE               a GUI skin (VeltoEngine.GUISkin) of the
//                                  level's shared assets: the field lines of
//                                  a skin file (relative to the file of its
//                                  line), as the bundle's skin; a texture
//                                  reference names a texture line of the
//                                  scene or a built-in skin image
//                                  ("GameSkin/box.png"), a font reference a
//                                  font line or "Arial.ttf"
//   font "NAME" SIZE               a font of the level's shared assets: the
//                                  built-in font's face baked at SIZE pixels
//                                  (6-128), ASCII 32-126, with its texture and
//                                  text material, as the built-in font
//   resource "PATH" ASSET          an entry of the bundle's resources (the
//                                  resource manager in the main data file):
//                                  Resources.Load(PATH) finds the asset of
//                                  the scene that ASSET names (a texture,
//                                  material, audio clip, animation clip,
//                                  prefab, skin, font or skinned mesh). PATH
//                                  is lower case ("explosion/smoke"); the
//                                  resource manager matches any letter case
//                                  of a query. The asset is read from the
//                                  level's files, so give resources in a
//                                  level every run loads, such as level 0
//
// and the level's managers (allowed anywhere in the file, one line per
// class):
//   settings CLASS                 the level manager of the class
//                                  (RenderSettings, LightmapSettings ...);
//                                  the set lines right after it (up to the
//                                  next object, component or clip line) are
//                                  its fields, read as a component's
//
// and animation clips, written into the level's shared-assets file:
//   clip "NAME"                    starts a clip (the lines below up to the
//                                  next object or clip belong to it)
//   wrap MODE                      default, once, loop, ping-pong or clamp-forever
//   sample-rate R                  frames per second of the source animation
//   compressed                     rotation curves are stored compressed
//   curve position|scale PATH T X Y Z...
//   curve rotation PATH T X Y Z... a transform curve by path below the
//                                  animated object ("" for the object
//                                  itself); keys of a time and three numbers
//                                  (rotations as Euler angles in degrees),
//                                  tangents smoothed
//   curve float PATH CLASS ATTRIBUTE T V...
//                                  a curve of a component property
//   event TIME FUNCTION [DATA]     a script method called at the clip time
//
// and materials, written into the level's shared-assets file after its
// clips; a block is the material line and the lines right after it:
//   material "NAME"                starts a material
//   shader "SHADER NAME"           its shader: one of the bundle's shader lines
//                                  or a built-in shader, by the name its text
//                                  declares (required); the shader's
//                                  Properties defaults are saved first
//   color PROPERTY R G B A         a saved colour
//   float PROPERTY V               a saved float
//   texture PROPERTY NAME          a saved texture: a texture line of the
//                                  scene (a texture asset line right after a
//                                  material block needs another line between)
//
// Parse errors name the file and the line (of an included file, where the
// line is).

struct SceneFieldSource {
    std::string name;
    std::vector<std::string> words;
    int line = 0;
};

struct SceneScriptSource {
    std::string className;
    bool enabled = true;   // false: "disabled" after the class
    std::vector<SceneFieldSource> fields;
    int line = 0;
};

// A native component of a component line, with its set lines.
struct SceneComponentSource {
    std::string className;
    std::vector<SceneFieldSource> fields;
    int line = 0;
};

struct SceneAudioClipSource {
    std::string name;
    std::string file;   // relative to the file of its line (ResolveSceneFile)
    bool is3D = false;
    int32_t loadType = 0;
    int line = 0;
};

struct SceneAudioSourceSource {
    std::string clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    int32_t rolloffMode = 0;
    // Distance curves, 4 numbers a key (time, value, in and out slope); an
    // empty one keeps the source's default curve.
    std::vector<float> rolloffCurve;
    std::vector<float> panLevelCurve;
    std::vector<float> spreadCurve;
    int line = 0;
};

struct SceneAnimationSource {
    std::vector<std::string> clips;   // names of clips of the scene; the first is the default
    bool playAutomatically = false;
    int32_t wrapMode = 0;
    bool animatePhysics = false;
    int32_t cullingType = 0;
    int line = 0;
};

// The physics components of one object; written after its audio components.
struct ScenePhysicsSource {
    std::string collider;   // "box", "sphere", "capsule", "mesh", "character controller", or empty for none
    Vector3f size{1.0f, 1.0f, 1.0f};
    Vector3f center{0.0f, 0.0f, 0.0f};
    float radius = 0.5f;
    float height = 1.0f;
    int32_t direction = 1;
    float stepOffset = 0.3f;    // character controller
    float slopeLimit = 45.0f;   // character controller, degrees
    float skinWidth = 0.08f;    // character controller
    bool trigger = false;
    bool rigidbody = false;
    float mass = 1.0f;
    bool kinematic = false;
    int32_t interpolation = 0;   // 0 none, 1 interpolate, 2 extrapolate
    bool constantForce = false;
    Vector3f force{0.0f, 0.0f, 0.0f};
    std::string mesh;      // mesh collider: the built-in mesh's name
    bool convex = false;   // mesh collider
    bool hingeJoint = false;
    Vector3f hingeAxis{1.0f, 0.0f, 0.0f};
    Vector3f hingeAnchor{0.0f, 0.0f, 0.0f};
    std::string connectedBody;   // an object of the scene; empty: the world
    bool useLimits = false;
    float limitMin = 0.0f;
    float limitMax = 0.0f;
    bool useMotor = false;
    float motorVelocity = 0.0f;
    float motorForce = 0.0f;
    bool useSpring = false;
    float spring = 0.0f;
    float damper = 0.0f;
    float springTarget = 0.0f;
    float breakForce = std::numeric_limits<float>::infinity();
    float breakTorque = std::numeric_limits<float>::infinity();
};

struct SceneObjectSource {
    std::string name;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f eulerDegrees{0.0f, 0.0f, 0.0f};
    Vector3f scale{1.0f, 1.0f, 1.0f};
    std::string parent;   // empty: a root
    uint32_t layer = 0;
    std::string layerName;   // a layer given by name, resolved when the bundle is built
    int prefab = -1;         // the index of the prefab the object belongs to; -1: an object of the scene
    std::string tag;      // empty: untagged
    bool active = true;
    bool audioListener = false;
    std::vector<SceneAudioSourceSource> audioSources;
    std::vector<SceneAnimationSource> animations;   // after the scripts
    bool networkView = false;
    int32_t networkViewMode = 1;          // 0 off, 1 reliable, 2 unreliable
    int32_t networkViewObservedScript = -1;   // index into scripts; -1: the Transform
    ScenePhysicsSource physics;
    std::vector<SceneScriptSource> scripts;   // in file order, after the Transform, audio and physics components
    std::vector<SceneComponentSource> components;   // in file order, after the physics components
    int line = 0;
};

struct SceneTextureSource {
    std::string name;
    std::string file;   // relative to the file of its line (ResolveSceneFile)
    int32_t format = 4;   // RGBA32
    bool mipMaps = true;
    int32_t wrapMode = 0;   // repeat
    int line = 0;
};

struct SceneClipCurveSource {
    std::string kind;   // "position", "rotation", "scale" or "float"
    std::string path;
    std::string className;   // float curves
    std::string attribute;   // float curves
    std::vector<float> keys;   // per key: the time, then 3 numbers (1 for a float curve)
    int line = 0;
};

struct SceneClipEventSource {
    float time = 0.0f;
    std::string functionName;
    std::string data;
};

struct SceneClipSource {
    std::string name;
    int32_t wrapMode = 0;
    float sampleRate = 60.0f;
    bool compressed = false;
    std::vector<SceneClipCurveSource> curves;
    std::vector<SceneClipEventSource> events;   // ascending time
    int line = 0;
};

struct SceneMaterialSource {
    std::string name;
    std::string shader;
    std::vector<std::pair<std::string, std::vector<float>>> colors;   // 4 numbers each
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, std::string>> textures;   // property, texture name
    int line = 0;
};

// A generated skinned cylinder mesh of a skinned-cylinder line.
struct SceneSkinnedMeshSource {
    std::string name;
    float radius = 0.5f;
    float height = 2.0f;
    int32_t segments = 12;
    int32_t bones = 2;
    int line = 0;
};

// A mesh of a mesh line, read from its file when the bundle is built.
struct SceneMeshFileSource {
    std::string name;
    std::string file;   // relative to the folder of its line's file
    int line = 0;
};

// A prefab block: its objects, the root (named as the prefab) first.
struct ScenePrefabSource {
    std::string name;
    std::vector<SceneObjectSource> objects;
    int line = 0;
};

// A GUI skin of a skin line with the field lines of its skin file.
struct SceneSkinSource {
    std::string name;
    std::string file;   // resolved against the folder of its line's file when read
    std::vector<SceneFieldSource> fields;   // read with the scene; their lines are the skin file's
    int line = 0;
};

// A font of a font line: the built-in font's face at another pixel size.
struct SceneFontSource {
    std::string name;
    int32_t pixelSize = 16;
    int line = 0;
};

// A resource line: an asset of the scene under a path of the bundle's resources.
struct SceneResourceSource {
    std::string path;
    std::string asset;
    int line = 0;
};

struct SceneSource {
    std::string path;   // as named in the bundle file
    std::string folder; // where the scene file lies (files it names are relative to it)
    std::string levelName;   // "as NAME" of the level line; empty: the file's name
    std::vector<std::pair<std::string, std::string>> parameters;   // of the level line, in order
    std::vector<SceneAudioClipSource> audioClips;
    std::vector<SceneObjectSource> objects;
    std::vector<SceneTextureSource> textures;   // in file order
    std::vector<SceneClipSource> clips;
    std::vector<SceneMaterialSource> materials;   // in file order
    std::vector<SceneComponentSource> settings;   // level managers of settings lines
    std::vector<SceneSkinnedMeshSource> skinnedMeshes;   // in file order
    std::vector<SceneMeshFileSource> meshFiles;          // in file order
    std::vector<ScenePrefabSource> prefabs;         // in file order
    std::vector<SceneSkinSource> skins;             // in file order
    std::vector<SceneFontSource> fonts;             // in file order
    std::vector<SceneResourceSource> resources;     // in file order
    // Where each line key comes from (lines of included files); the "line"
    // members above are line keys: SourceLocation(spans, line) names the file
    // and line.
    std::vector<SceneFileSpan> spans;
    int lastMaterialLine = 0;   // while reading: the line of the material block's last line
    int openPrefab = -1;        // while reading: the prefab block being read
    int lastPrefabEnd = 0;      // while reading: the line of the last end-prefab
};

// "FILE:LINE" of a line key of the scene.
std::string SceneLocation(const SceneSource& scene, int line);
// The folder of the file a line key of the scene stands in: files named on
// that line are relative to it (the scene's folder for a scene read without
// spans).
std::string SceneFileFolder(const SceneSource& scene, int line);
// A file named on a line of the scene: relative to the folder of that line's
// file (an absolute path stays as it is).
std::string ResolveSceneFile(const SceneSource& scene, int line, const std::string& file);

struct BundleShaderSource {
    std::string file;   // resolved against the bundle file's folder on load
    std::string text;   // read on load
    int line = 0;
};

// The built-in GUI skin of a skin line.
struct BundleSkinSource {
    std::string file;     // resolved against the bundle file's folder on load
    std::string folder;   // where the skin file lies (its images are below it)
    std::vector<SceneFieldSource> fields;
    int line = 0;
};

// A tag-name or layer-name line.
struct BundleNameSource {
    int32_t number = 0;
    std::string name;
    int line = 0;
};

struct BundleSource {
    std::string productName = "Velto";
    std::string companyName = "Velto";
    int32_t defaultScreenOrientation = 0;
    bool allowPortrait = true;
    bool allowPortraitUpsideDown = true;
    bool allowLandscapeRight = true;
    bool allowLandscapeLeft = true;
    bool use32BitDisplayBuffer = true;
    bool useOSAutorotation = true;
    bool runInBackground = false;
    int32_t defaultQuality = 2;
    Vector3f gravity{0.0f, -9.81f, 0.0f};
    std::vector<std::pair<int32_t, int32_t>> ignoredLayerCollisions;
    float networkSendRate = 15.0f;
    int32_t networkDebugLevel = 0;
    std::vector<std::pair<GUID, std::string>> networkPrefabs;   // asset GUID, object name
    std::vector<std::string> assemblies;
    std::vector<SceneSource> levels;
    std::vector<BundleShaderSource> shaders;   // in file order
    std::vector<BundleSkinSource> skins;       // none or one
    std::vector<BundleNameSource> userTags;     // tag-name lines, by number
    std::vector<BundleNameSource> userLayers;   // layer-name lines, in file order
};

// Parses the texts; false with the reasons in outErrors ("FILE:LINE: ...").
bool ParseBundleSource(std::string_view text, std::string_view name, BundleSource& outBundle,
                       std::vector<std::string>& outErrors);
bool ParseSceneSource(std::string_view text, std::string_view name, SceneSource& outScene,
                      std::vector<std::string>& outErrors);
bool ParseSkinSource(std::string_view text, std::string_view name, BundleSkinSource& outSkin,
                     std::vector<std::string>& outErrors);

// Hands each non-empty line of a source text, split into words as described
// above, to the handler, which answers an error text (empty when the line is
// good); false when any line had one ("NAME:LINE: error" in outErrors).
using SourceLineHandler = std::function<std::string(const std::vector<std::string>& words, int line)>;
bool ForEachSourceLine(std::string_view text, std::string_view name, std::vector<std::string>& outErrors,
                       const SourceLineHandler& handler);

// Reads the bundle file, every scene file it names (with the files they
// include) and the skin files of their skin lines; false with the reasons.
bool LoadBundleSource(const std::string& bundleFile, BundleSource& outBundle, std::vector<std::string>& outErrors);

} // namespace Velto
