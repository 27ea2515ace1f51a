#pragma once
#include <functional>
#include <string>
#include <vector>

// Script assets and script field values made from text, for the tools that
// build bundles from text sources (velto-content). The script host must have
// loaded the bundle's assemblies. Main thread.
namespace Velto {

class Component;
class GameObject;
class MonoBehaviour;
class MonoScript;
class Object;

// A new script asset for a script-behaviour class of the manager's game
// assemblies ("Class" or "Namespace.Class"), naming the class, its namespace
// and its "m_AssemblyNames" entry, activated; null with the reason when there
// is no such class or it is no script behaviour.
MonoScript* CreateScriptAssetForClassName(const std::string& fullName, std::string& outError);

// The same for a script-object class (derived from ScriptableObject) of any
// loaded assembly, the engine's included (built-in skins).
MonoScript* CreateScriptObjectAssetForClassName(const std::string& fullName, std::string& outError);

// The game object a reference field names; null when there is none.
using FindGameObjectByName = GameObject* (*)(const std::string& name, void* context);
// The asset a reference field of the class names (a shader by the name its
// text declares, a texture by its name): preferably one of the class (for a
// component class, a game object asset's component of it), else any asset of
// that name, so that a field naming an asset of another kind is told from an
// unknown name; null when no asset has the name.
using FindAssetByName = Object* (*)(int classID, const std::string& name, void* context);

// A reference word that names a component: the game object's name, and the
// component's class when the word adds one after a colon ("Play Button:
// GUITexture"). A word that names a game object as it stands is that
// object's name whole (names may hold colons).
struct ComponentReference {
    std::string objectName;
    std::string className;   // empty: any component that fits the field
};
// The reference a word makes when no game object has the whole word as its
// name (isObjectName tells whether one does).
ComponentReference SplitComponentReference(const std::string& word, bool isObjectName);

// The one component of the game object that fits a reference field (fits)
// and, when the reference names a class, is of that class (its native class
// or a class derived from it, or a script of that class name). Null with the
// reason when none fits or when several do: a field of a base class
// (Behaviour) never takes whichever component came first, the word must name
// the class ("'Play Button' has 2 components that are a Behaviour ...").
// fieldKind names the field's class in messages ("Behaviour").
Component* PickReferencedComponent(GameObject& gameObject, const ComponentReference& reference,
                                   const std::function<bool(Component&)>& fits, const std::string& fieldKind,
                                   std::string& outError);

// Sets a serialized field of the behaviour's managed instance from words:
//   bool                      true or false
//   byte, int, float, double  a number
//   string                    one word
//   enum (byte or int base)   a constant's name or a number
//   Vector2, Vector3, Vector4, Quaternion, Color, Rect
//                             2, 3 or 4 numbers (Rect: x y width height)
//   Color32                   4 numbers from 0 to 255
//   engine object             the name of a game object: the game object, or
//                             its one component of the field's class
//                             ("NAME:CLASS" names one of several, as
//                             PickReferencedComponent); else an asset of
//                             findAsset of the field's class (a prefab's
//                             root or its component)
//   asset kinds (Shader, Texture, Material, AudioClip, AnimationClip, Mesh,
//   Font, script objects such as GUISkin ...)
//                             the name of an asset of findAsset only; one of
//                             another kind is refused with both kinds named
//   LayerMask                 layer names or numbers, any number of words
//   AnimationCurve            "key TIME VALUE IN-SLOPE OUT-SLOPE" per key
//   array or List<T>          one word per element, for element types of the
//                             one-word kinds above (no words: an empty one)
//   nested serializable object
//                             one word per serialized field, in declaration
//                             order, for classes whose fields are all of the
//                             one-word kinds above ("border 6 6 4 4")
// "a.b" names field b of the nested serializable object in field a, which is
// made (its constructor run) when null, at any depth ("a.b.c"). "a.2.b" names
// field b of element 2 of the array a of nested objects: the array grows to
// hold the element and the element is made when null. False with the reason,
// and the field unchanged, for a field that is unknown, not serialized or of
// another type, and for a bad value.
bool AssignScriptField(MonoBehaviour& behaviour, const std::string& path, const std::vector<std::string>& words,
                       FindGameObjectByName find, void* context, std::string& outError,
                       FindAssetByName findAsset = nullptr);

} // namespace Velto
