/*
 * Sets a serialized field of a script behaviour's managed instance from words of text, and creates
 * script assets for class names. AssignScriptField walks a dotted path through nested objects and
 * array elements, making them when missing, and hands the last field to AssignValue. AssignValue
 * chooses by field type: arrays and lists, math records, curves, nested objects, or one-word
 * values parsed by ParseElement. Object references are looked up through the caller's scene and
 * asset callbacks, scene first unless the class is an asset kind. Each failure returns false with
 * a sentence for the scene's author in outError.
 */
#include "Runtime/Mono/ScriptFieldAssignment.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cstdint>
#include <cstring>

namespace Velto {

namespace {

// Element indices of text paths stay small: a typing slip must not grow an
// array to billions of elements.
constexpr int64_t kLargestElementIndex = 65535;

// The caller's lookups: find looks up game objects by name and findAsset looks up assets by class
// ID and name, both given the same context. A null callback makes its lookup find nothing.
struct ReferenceFinder {
    FindGameObjectByName find;
    void* context;
    FindAssetByName findAsset;
};

// The value of an enum constant named by the word, or the word's number.
bool ParseEnum(MonoClass* enumClass, const std::string& word, int64_t minimum, int64_t maximum, int64_t& outValue)
{
    // A number in [minimum, maximum] is taken first. Otherwise the word must name a literal
    // (constant) field of the enum, and any other field name fails.
    if (ParseWholeInteger(word, minimum, maximum, outValue))
        return true;
    MonoClassField* constant = mono_class_get_field_from_name(enumClass, word.c_str());
    if (constant == nullptr || (mono_field_get_flags(constant) & MONO_FIELD_ATTR_LITERAL) == 0)
        return false;
    int64_t value = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), enumClass), constant, &value);
    // A maximum of 255 marks a byte-based enum, so the constant is cut to 8 bits; the other enums
    // here keep 32.
    outValue = maximum == UINT8_MAX ? static_cast<uint8_t>(value) : static_cast<int32_t>(value);
    return true;
}

// Fields of scene object classes (game objects, components and the
// VeltoEngine.Object base) name objects of the scene first; every other
// engine class is an asset kind, named among the assets only. A script
// object class (a ScriptableObject such as GUISkin) is an asset too, though
// it shares the script behaviours' class ID.
bool IsAssetClass(MonoClass* klass)
{
    // Classes that share the script behaviour class ID are split by the managed hierarchy. A
    // subclass of MonoBehaviour is a scene component and anything else is an asset. When the
    // MonoBehaviour class is unknown, all of them count as assets.
    const ClassID classID = ManagedClassToClassID(klass);
    if (classID == ClassIDs::MonoBehaviour) {
        MonoClass* behaviour = GetRequiredMonoManager().GetCommonClasses().monoBehaviour;
        return behaviour == nullptr || !mono_class_is_subclass_of(klass, behaviour, 0);
    }
    // Class IDs of zero or below, such as -1 for a plain managed class, are no asset kind; game
    // objects and components are scene kinds.
    return classID > 0 && classID != ClassIDs::GameObject && !IsDerivedFromClassID(classID, ClassIDs::Component);
}

// A kind's name with its article ("a Texture2D", "an AudioClip").
std::string WithArticle(const std::string& kind)
{
    // Only an upper-case vowel as first letter takes "an", so an empty or lower-case kind gets
    // "a".
    const bool vowel = !kind.empty() && std::string("AEIOU").find(kind[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + kind;
}

// The kind of an object for messages: its script class for a script object,
// else its engine class.
std::string KindName(Object& object)
{
    if (MonoObject* twin = GetManagedTwin(&object))
        return mono_class_get_name(mono_object_get_class(twin));
    return object.GetClassName();
}

// The managed twin of the named asset when it is of the class; null with the
// reason otherwise ("no ... in the bundle" for an unknown name, "... is a
// Texture2D, not an AudioClip" for one of another kind).
MonoObject* FindAssetTarget(MonoClass* klass, const std::string& name, const ReferenceFinder& finder,
                            std::string& outError)
{
    const ClassID classID = ManagedClassToClassID(klass);
    // The asset is looked up by the engine class ID of the managed class; with no asset callback,
    // the name is never found.
    Object* asset = finder.findAsset != nullptr ? finder.findAsset(classID, name, finder.context) : nullptr;
    MonoObject* twin = asset != nullptr ? GetManagedTwin(asset) : nullptr;
    // Accepted only when the engine class matches, a managed twin exists and that twin is an
    // instance of the requested managed class. The last check tells apart script object classes
    // that share one class ID.
    if (asset != nullptr && ObjectIsOfClass(asset, classID) && twin != nullptr &&
        mono_object_isinst(twin, klass) != nullptr)
        return twin;
    if (asset == nullptr)
        outError = std::string("no ") + mono_class_get_name(klass) + " '" + name + "' in the bundle";
    else
        outError = "'" + name + "' is " + WithArticle(KindName(*asset)) + ", not " +
                   WithArticle(mono_class_get_name(klass));
    return nullptr;
}

// The managed twin of the named game object, or of its one component of the
// class ("NAME:CLASS" names one of several); else of the named asset (a
// prefab's root or its component). Asset kinds name assets only.
MonoObject* FindReferenceTarget(MonoClass* klass, const std::string& word, const ReferenceFinder& finder,
                                std::string& outError)
{
    if (IsAssetClass(klass))
        return FindAssetTarget(klass, word, finder, outError);
    // The whole word is tried as a name first, so an object whose name holds a colon is found as
    // it stands. Only then is "NAME:CLASS" split and the name part looked up: "Player:Mover" fails
    // whole and then finds "Player".
    GameObject* const whole = finder.find != nullptr ? finder.find(word, finder.context) : nullptr;
    const ComponentReference reference = SplitComponentReference(word, whole != nullptr);
    GameObject* const gameObject =
        whole != nullptr || finder.find == nullptr ? whole : finder.find(reference.objectName, finder.context);
    if (gameObject == nullptr) {
        // With no such game object, the assets are tried; if they fail too, the scene message
        // replaces the asset one.
        if (MonoObject* asset = FindAssetTarget(klass, word, finder, outError))
            return asset;
        outError = "no object '" + word + "' with a " + mono_class_get_name(klass) + " in the scene";
        return nullptr;
    }
    const ClassID classID = ManagedClassToClassID(klass);
    // A game object field takes the object itself, so a class part in the word is not used here.
    if (classID == ClassIDs::GameObject) {
        MonoObject* twin = GetManagedTwin(gameObject);
        if (twin != nullptr && mono_object_isinst(twin, klass) != nullptr)
            return twin;
        outError = "'" + word + "' is a game object, not " + WithArticle(mono_class_get_name(klass));
        return nullptr;
    }
    // A component fits when it is of the field's engine class and its managed twin is an instance
    // of the field's class. So a field typed as one script class skips other script behaviours.
    const auto fits = [&](Component& component) {
        MonoObject* twin = ObjectIsOfClass(&component, classID) ? GetManagedTwin(&component) : nullptr;
        return twin != nullptr && mono_object_isinst(twin, klass) != nullptr;
    };
    // Exactly one fitting component is needed; none or several leave null with the reason set by
    // PickReferencedComponent.
    Component* const component =
        PickReferencedComponent(*gameObject, reference, fits, mono_class_get_name(klass), outError);
    return component != nullptr ? GetManagedTwin(component) : nullptr;
}

// One element from one word: the bytes of a value, or an object.
struct ElementValue {
    // The members share one address, so callers copy `size` bytes from byteValue whichever member
    // was written.
    union {
        uint8_t byteValue;
        int32_t intValue;
        float floatValue;
        double doubleValue;
    };
    size_t size = 0;              // bytes of a value; 0 for an object
    MonoObject* object = nullptr;
};

// What a word of the type must be, in the words of someone writing a scene.
std::string DescribeExpectedWord(int typeCode, MonoClass* klass)
{
    switch (typeCode) {
    case MONO_TYPE_BOOLEAN:
        return "true or false";
    case MONO_TYPE_U1:
        return "a whole number from 0 to 255";
    case MONO_TYPE_I4:
        return "a whole number";
    case MONO_TYPE_R4:
    case MONO_TYPE_R8:
        return "a number";
    default:
        return std::string("a ") + mono_class_get_name(klass) + " value";
    }
}

// Each accepted case fills a member and its size (or the object) and returns true. A case that
// breaks out gets the shared "expected ..." message below. A case that cannot take one word at all
// sets its own message.
bool ParseElement(MonoClass* klass, const std::string& word, const ReferenceFinder& finder, ElementValue& out,
                  std::string& outError)
{
    int64_t integer = 0;
    double real = 0.0;
    const int typeCode = mono_type_get_type(mono_class_get_type(klass));
    switch (typeCode) {
    case MONO_TYPE_BOOLEAN:
        if (word != "true" && word != "false")
            break;
        out.byteValue = word == "true" ? 1 : 0;
        out.size = 1;
        return true;
    case MONO_TYPE_U1:
        // With the range 0 to 255 given to the parser, a word such as 300 fails here instead of
        // being cast down.
        if (!ParseWholeInteger(word, 0, UINT8_MAX, integer))
            break;
        out.byteValue = static_cast<uint8_t>(integer);
        out.size = 1;
        return true;
    case MONO_TYPE_I4:
        if (!ParseWholeInteger(word, INT32_MIN, INT32_MAX, integer))
            break;
        out.intValue = static_cast<int32_t>(integer);
        out.size = 4;
        return true;
    case MONO_TYPE_R4:
        if (!ParseWholeFloat(word, out.floatValue))
            break;
        out.size = 4;
        return true;
    case MONO_TYPE_R8:
        if (!ParseWholeReal(word, real))
            break;
        out.doubleValue = real;
        out.size = 8;
        return true;
    case MONO_TYPE_STRING:
        // Any word, the empty one included, is a valid string, so this case never fails.
        out.object = reinterpret_cast<MonoObject*>(CreateManagedString(word));
        return true;
    case MONO_TYPE_VALUETYPE: {
        if (!mono_class_is_enum(klass)) {
            outError = std::string("a value of type ") + mono_class_get_name(klass) + " is not one word";
            return false;
        }
        // The enum's base type decides the width stored: byte-based enums take 1 byte and
        // int-based ones take 4. A word that is neither in range nor a constant breaks to the
        // expected-word message.
        const int base = mono_type_get_type(mono_class_enum_basetype(klass));
        if (base == MONO_TYPE_U1 && ParseEnum(klass, word, 0, UINT8_MAX, integer)) {
            out.byteValue = static_cast<uint8_t>(integer);
            out.size = 1;
            return true;
        }
        if (base == MONO_TYPE_I4 && ParseEnum(klass, word, INT32_MIN, INT32_MAX, integer)) {
            out.intValue = static_cast<int32_t>(integer);
            out.size = 4;
            return true;
        }
        // Reached only when neither parse applied or the one that applied failed; other base types
        // get their own message.
        if (base != MONO_TYPE_U1 && base != MONO_TYPE_I4) {
            outError = std::string("the enum ") + mono_class_get_name(klass) + " is not stored";
            return false;
        }
        break;
    }
    case MONO_TYPE_CLASS:
        // A class with no engine class ID (-1) is no object reference, so its word gets the
        // expected-word message.
        if (ManagedClassToClassID(klass) == -1)
            break;
        out.object = FindReferenceTarget(klass, word, finder, outError);
        return out.object != nullptr;
    default:
        outError = std::string("a value of type ") + mono_class_get_name(klass) + " cannot be given";
        return false;
    }
    outError = "'" + word + "': expected " + DescribeExpectedWord(typeCode, klass);
    return false;
}

// The floats of a math record field: its class and how many numbers it takes.
int RecordFloatCount(const CommonScriptingClasses& common, MonoClass* klass)
{
    if (klass == common.vector2)
        return 2;
    if (klass == common.vector3)
        return 3;
    if (klass == common.vector4 || klass == common.quaternion || klass == common.color || klass == common.rect)
        return 4;
    // Zero marks a record this code cannot fill; AssignRecord turns it into an error.
    return 0;
}

// A layer mask from layer names or numbers (no words: the empty mask).
bool AssignLayerMask(void* address, const std::vector<std::string>& words, std::string& outError)
{
    // Each word sets one bit, so duplicates are harmless. For "0 5" the mask is 1 | 32 = 33, and
    // no words write 0.
    uint32_t mask = 0;
    for (const std::string& word : words) {
        int64_t layer = -1;
        if (!ParseWholeInteger(word, 0, kLayerCount - 1, layer)) {
            // When the word is not a number, the layer names are searched; the loop stops at the
            // first match because layer leaves -1. An empty word matches no layer.
            for (uint32_t i = 0; i < kLayerCount && layer < 0; ++i)
                layer = !word.empty() && LayerToString(i) == word ? static_cast<int64_t>(i) : -1;
        }
        if (layer < 0) {
            outError = "'" + word + "' is no layer (a layer's name or a number from 0 to 31)";
            return false;
        }
        mask |= 1u << layer;
    }
    std::memcpy(address, &mask, sizeof(mask));
    return true;
}

bool AssignRecord(MonoObject* object, MonoClassField* field, MonoClass* klass, const std::vector<std::string>& words,
                  std::string& outError)
{
    const CommonScriptingClasses& common = GetRequiredMonoManager().GetCommonClasses();
    // The address of the record's storage inside the managed object. Each branch writes it only
    // after every word has parsed, so a bad word leaves the field as it was.
    void* address = GetManagedFieldAddress(object, field);
    if (klass == common.layerMask)
        return AssignLayerMask(address, words, outError);
    if (klass == common.color32) {
        uint8_t channels[4];
        // The loop runs only for exactly four words and writes at the fourth. So "255 128 0 255"
        // fills all channels, while three words or a value over 255 fall to the error.
        for (size_t i = 0; words.size() == 4 && i < 4; ++i) {
            int64_t value = 0;
            if (!ParseWholeInteger(words[i], 0, UINT8_MAX, value))
                break;
            channels[i] = static_cast<uint8_t>(value);
            if (i == 3) {
                std::memcpy(address, channels, sizeof(channels));
                return true;
            }
        }
        outError = "a Color32 takes 4 numbers from 0 to 255";
        return false;
    }
    const int count = RecordFloatCount(common, klass);
    if (count == 0) {
        outError = std::string("a value of type ") + mono_class_get_name(klass) + " cannot be given";
        return false;
    }
    float values[4];
    // The word count must equal the float count, as in "1 2 3" for a Vector3.
    for (int i = 0; i < count; ++i) {
        if (words.size() != static_cast<size_t>(count) || !ParseWholeFloat(words[static_cast<size_t>(i)], values[i])) {
            outError = std::string("a ") + mono_class_get_name(klass) + " takes " + std::to_string(count) + " numbers";
            return false;
        }
    }
    std::memcpy(address, values, sizeof(float) * static_cast<size_t>(count));
    return true;
}

// A new array of the element class holding one element per word.
// "key T V IN OUT" per key; the keys end up sorted by time.
bool AssignCurve(MonoObject* object, MonoClassField* field, MonoClass* curveClass,
                 const std::vector<std::string>& words, std::string& outError)
{
    // Words come in groups of five. A trailing short group or a group not starting with "key"
    // fails, and no words at all give a curve with no keys.
    constexpr size_t kWordsPerKey = 5;
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < words.size(); i += kWordsPerKey) {
        Keyframe key;
        if (words.size() - i < kWordsPerKey || words[i] != "key" || !ParseWholeFloat(words[i + 1], key.time) ||
            !ParseWholeFloat(words[i + 2], key.value) || !ParseWholeFloat(words[i + 3], key.inSlope) ||
            !ParseWholeFloat(words[i + 4], key.outSlope)) {
            outError = "a curve takes keys as 'key TIME VALUE IN-SLOPE OUT-SLOPE'";
            return false;
        }
        keys.push_back(key);
    }
    // The keys are all parsed before the curve is fetched or made, so bad words leave the curve
    // untouched.
    AnimationCurve* curve = GetOrCreateAnimationCurve(object, field, curveClass);
    if (curve == nullptr) {
        outError = "the curve could not be created";
        return false;
    }
    curve->Assign(keys.data(), keys.data() + keys.size());
    curve->Sort();
    return true;
}

// Builds a new array of the element class holding one element per word. Every word is parsed
// before the array is made, so one bad word makes none.
MonoArray* BuildArray(MonoClass* elementClass, const std::vector<std::string>& words, const ReferenceFinder& finder,
                      std::string& outError)
{
    const int32_t count = static_cast<int32_t>(words.size());
    std::vector<ElementValue> elements(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        if (!ParseElement(elementClass, words[i], finder, elements[i], outError))
            return nullptr;
    }
    // Reference elements (strings, objects) are stored as references; no words give an empty
    // array.
    if (!mono_class_is_valuetype(elementClass)) {
        MonoArray* array = CreateManagedObjectArray(elementClass, count);
        for (int32_t i = 0; i < count; ++i)
            SetManagedArrayElement(array, i, elements[static_cast<size_t>(i)].object);
        return array;
    }
    MonoArray* array = CreateManagedObjectArray(elementClass, count);
    // The element size comes from the managed array's class. Each parsed value must be exactly
    // that many bytes before it is copied into its slot.
    const int32_t size = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    for (int32_t i = 0; i < count; ++i) {
        const ElementValue& element = elements[static_cast<size_t>(i)];
        if (element.size != static_cast<size_t>(size)) {
            outError = std::string("elements of type ") + mono_class_get_name(elementClass) + " cannot be given";
            return nullptr;
        }
        std::memcpy(mono_array_addr_with_size(array, size, static_cast<uintptr_t>(i)), &element.byteValue,
                    element.size);
    }
    return array;
}

bool AssignArray(MonoObject* object, MonoClassField* field, MonoType* type, const std::vector<std::string>& words,
                 const ReferenceFinder& finder, std::string& outError)
{
    const int typeCode = mono_type_get_type(type);
    // A T[] field gets a new array. Any other generic field is filled as a list through its items
    // and count fields, and fails when either of them is not found.
    if (typeCode == MONO_TYPE_SZARRAY) {
        MonoArray* array = BuildArray(mono_class_get_element_class(mono_class_from_mono_type(type)), words, finder,
                                      outError);
        if (array == nullptr)
            return false;
        SetManagedReferenceField(object, field, reinterpret_cast<MonoObject*>(array));
        return true;
    }
    MonoClassField* items = GetListItemsField(typeCode, type);
    MonoClass* listClass = mono_class_from_mono_type(type);
    MonoClassField* count = GetListCountField(listClass);
    if (items == nullptr || count == nullptr) {
        outError = std::string("a value of type ") + mono_class_get_name(listClass) + " cannot be given";
        return false;
    }
    MonoClass* elementClass = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(items)));
    MonoArray* array = BuildArray(elementClass, words, finder, outError);
    if (array == nullptr)
        return false;
    // A new list is made with its constructor run. Its backing array is then replaced by one
    // exactly as long as the words, and its count is set to match, so the list shows every element
    // and no spare slots.
    MonoObject* list = CreateManagedInstance(listClass);
    InvokeDefaultConstructorLogged(list);
    SetManagedReferenceField(list, items, reinterpret_cast<MonoObject*>(array));
    *static_cast<int32_t*>(GetManagedFieldAddress(list, count)) = static_cast<int32_t>(words.size());
    // The field is set only after the array is built, so a bad word leaves the old value.
    SetManagedReferenceField(object, field, list);
    return true;
}

// The serialized field of that name in the object's class or its bases.
MonoClassField* FindSerializedField(MonoObject* object, const std::string& name, std::string& outError)
{
    MonoClass* klass = mono_object_get_class(object);
    MonoClassField* field = mono_class_get_field_from_name(klass, name.c_str());
    if (field == nullptr) {
        outError = std::string(mono_class_get_name(klass)) + " has no field '" + name + "'";
        return nullptr;
    }
    if (!IsSerializedScriptField(field)) {
        outError = "the field '" + name + "' of " + mono_class_get_name(klass) + " is not serialized";
        return nullptr;
    }
    return field;
}

bool IsNestedObjectField(MonoType* type, MonoClass* klass)
{
    // A class-typed field counts as a nested object when its class has no engine class ID and
    // IsNestedScriptClass accepts it.
    return mono_type_get_type(type) == MONO_TYPE_CLASS && ManagedClassToClassID(klass) == -1 &&
           IsNestedScriptClass(klass);
}

// A new nested object of the class, its constructor run.
MonoObject* NewNestedObject(MonoClass* klass)
{
    MonoObject* nested = CreateManagedInstance(klass);
    InvokeDefaultConstructorLogged(nested);
    return nested;
}

// The nested object in the field, made when null; null for a field of another kind.
MonoObject* NestedObject(MonoObject* object, MonoClassField* field, std::string& outError)
{
    MonoType* type = mono_field_get_type(field);
    MonoClass* klass = mono_class_from_mono_type(type);
    if (!IsNestedObjectField(type, klass)) {
        outError = std::string("the field '") + mono_field_get_name(field) + "' holds no nested serializable object";
        return nullptr;
    }
    // An existing nested object is kept, so its other fields keep their values; a null one is made
    // and stored.
    MonoObject* nested = GetManagedReferenceField(object, field);
    if (nested == nullptr) {
        nested = NewNestedObject(klass);
        SetManagedReferenceField(object, field, nested);
    }
    return nested;
}

// Element `index` of the array of nested objects in the field: the array is
// replaced by a longer copy when it is too short, and the element is made
// when null. Null for a field of another kind.
MonoObject* NestedArrayElement(MonoObject* object, MonoClassField* field, int32_t index, std::string& outError)
{
    MonoType* type = mono_field_get_type(field);
    MonoClass* elementClass = mono_type_get_type(type) == MONO_TYPE_SZARRAY
                                  ? mono_class_get_element_class(mono_class_from_mono_type(type))
                                  : nullptr;
    if (elementClass == nullptr || ManagedClassToClassID(elementClass) != -1 || !IsNestedScriptClass(elementClass)) {
        outError = std::string("the field '") + mono_field_get_name(field) +
                   "' holds no array of nested serializable objects";
        return nullptr;
    }
    MonoArray* array = reinterpret_cast<MonoArray*>(GetManagedReferenceField(object, field));
    const int32_t length = array != nullptr ? static_cast<int32_t>(mono_array_length(array)) : 0;
    // When the index is past the end, a longer array of index + 1 slots replaces the field, with
    // the old elements copied. For length 2 and index 4, the new array holds 5 slots: slots 2 and
    // 3 stay null and slot 4 is made below. A null array counts as length 0.
    if (index >= length) {
        MonoArray* longer = CreateManagedObjectArray(elementClass, index + 1);
        for (int32_t i = 0; i < length; ++i)
            SetManagedArrayElement(longer, i, mono_array_get(array, MonoObject*, i));
        SetManagedReferenceField(object, field, reinterpret_cast<MonoObject*>(longer));
        array = longer;
    }
    MonoObject* element = mono_array_get(array, MonoObject*, index);
    if (element == nullptr) {
        element = NewNestedObject(elementClass);
        SetManagedArrayElement(array, index, element);
    }
    return element;
}

bool AssignValue(MonoObject* object, MonoClassField* field, const std::string& path,
                 const std::vector<std::string>& words, const ReferenceFinder& finder, std::string& outError);

// One word per serialized field of the nested object, in declaration order.
bool AssignNestedFields(MonoObject* object, MonoClassField* field, const std::string& path,
                        const std::vector<std::string>& words, const ReferenceFinder& finder, std::string& outError)
{
    MonoClass* klass = mono_class_from_mono_type(mono_field_get_type(field));
    std::vector<MonoClassField*> fields;
    void* iterator = nullptr;
    while (MonoClassField* member = mono_class_get_fields(klass, &iterator)) {
        if (IsSerializedScriptField(member))
            fields.push_back(member);
    }
    // Each serialized field takes exactly one word, so a nested field that takes several words,
    // such as a Vector3, cannot be given this way.
    if (fields.size() != words.size()) {
        outError = "the field '" + path + "' takes " + std::to_string(fields.size()) + " values, one per field of " +
                   mono_class_get_name(klass);
        return false;
    }
    // All words are checked on a fresh object first, so that a bad one leaves the field unchanged.
    MonoObject* fresh = NewNestedObject(klass);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!AssignValue(fresh, fields[i], path + "." + mono_field_get_name(fields[i]), {words[i]}, finder, outError))
            return false;
    }
    // All words passed on the fresh object, so the same words are written into the field's own
    // object, made when null; their results are not checked again.
    MonoObject* nested = NestedObject(object, field, outError);
    for (size_t i = 0; i < fields.size(); ++i)
        AssignValue(nested, fields[i], path, {words[i]}, finder, outError);
    return true;
}

bool AssignValue(MonoObject* object, MonoClassField* field, const std::string& path,
                 const std::vector<std::string>& words, const ReferenceFinder& finder, std::string& outError)
{
    MonoType* type = mono_field_get_type(field);
    MonoClass* klass = mono_class_from_mono_type(type);
    const int typeCode = mono_type_get_type(type);
    // The order of tests matters: arrays and generic lists come first, then non-enum value types
    // as records, then curves, then nested objects, and only then single-word values. So
    // ParseElement is never given a record field here.
    if (typeCode == MONO_TYPE_SZARRAY || typeCode == MONO_TYPE_GENERICINST)
        return AssignArray(object, field, type, words, finder, outError);
    if (typeCode == MONO_TYPE_VALUETYPE && !mono_class_is_enum(klass))
        return AssignRecord(object, field, klass, words, outError);
    if (klass == GetRequiredMonoManager().GetCommonClasses().animationCurve)
        return AssignCurve(object, field, klass, words, outError);
    if (IsNestedObjectField(type, klass))
        return AssignNestedFields(object, field, path, words, finder, outError);
    if (words.size() != 1) {
        outError = "the field '" + path + "' takes one value";
        return false;
    }
    ElementValue value;
    if (!ParseElement(klass, words[0], finder, value, outError)) {
        // "'two': expected a number" names the field it was given for.
        const std::string word = "'" + words[0] + "'";
        // For path "speed", "'two': expected a number" becomes "'two' for 'speed': expected a
        // number"; other messages stay as they are.
        if (outError.rfind(word + ": expected ", 0) == 0)
            outError.insert(word.size(), " for '" + path + "'");
        return false;
    }
    // Size 0 means a string or object, which is set as a reference; otherwise the value's bytes
    // are copied into the field's storage.
    if (value.size == 0)
        SetManagedReferenceField(object, field, value.object);
    else
        std::memcpy(GetManagedFieldAddress(object, field), &value.byteValue, value.size);
    return true;
}

// The script class of that name in the loaded assemblies from `firstIndex`.
MonoScript* CreateScriptAssetOfKind(const std::string& fullName, int firstIndex, ScriptKind kind,
                                    const char* kindName, std::string& outError)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr) {
        outError = "no script host";
        return nullptr;
    }
    // The name splits at its last dot: "Game.Enemies.Boss" looks for Boss in namespace
    // Game.Enemies, and a name with no dot looks in the empty namespace.
    const size_t dot = fullName.rfind('.');
    const std::string space = dot == std::string::npos ? std::string() : fullName.substr(0, dot);
    const std::string name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    // Assemblies are searched in order from firstIndex, skipping kSkippedAssemblyIndex. The first
    // assembly that has the class ends the search, even when the class is of the wrong kind.
    for (int index = firstIndex; index < manager->GetAssemblyCount(); ++index) {
        if (index == MonoManager::kSkippedAssemblyIndex)
            continue;
        MonoImage* image = manager->GetAssemblyImage(index);
        MonoClass* klass = image != nullptr ? mono_class_from_name(image, space.c_str(), name.c_str()) : nullptr;
        if (klass == nullptr)
            continue;
        MonoScript* script = CreateObjectOfClass<MonoScript>();
        script->SetName(name.c_str());
        script->SetClass(name, space, manager->GetAssemblyNames()[static_cast<size_t>(index)], false);
        // The script is built and activated to learn its kind; a script of another kind is deleted
        // again.
        script->ActivateAfterLoad(kActivateDefault);
        if (script->GetScriptKind() == kind)
            return script;
        DeleteObjectInstance(script);
        outError = "'" + fullName + "' is not a " + kindName;
        return nullptr;
    }
    outError = "no script class '" + fullName + "' in the bundle's assemblies";
    return nullptr;
}

} // namespace

MonoScript* CreateScriptAssetForClassName(const std::string& fullName, std::string& outError)
{
    // Behaviours are looked up only in assemblies after the skipped index.
    return CreateScriptAssetOfKind(fullName, MonoManager::kSkippedAssemblyIndex + 1, kScriptKindBehaviour,
                                   "script behaviour", outError);
}

ComponentReference SplitComponentReference(const std::string& word, bool isObjectName)
{
    const size_t colon = word.rfind(':');
    // Splits at the last colon: "Player:Mover" gives Player and Mover, and "a:b:c" gives a:b and
    // c. No colon, a colon at either end, or a known object name keep the whole word with no
    // class.
    if (isObjectName || colon == std::string::npos || colon == 0 || colon + 1 == word.size())
        return {word, std::string()};
    return {word.substr(0, colon), word.substr(colon + 1)};
}

Component* PickReferencedComponent(GameObject& gameObject, const ComponentReference& reference,
                                   const std::function<bool(Component&)>& fits, const std::string& fieldKind,
                                   std::string& outError)
{
    // A class name registered with the engine also matches components derived from that class;
    // otherwise only a component's own script or engine class name matches.
    const ClassID namedClass = reference.className.empty() ? 0 : ClassNameStringToID(reference.className);
    const auto named = [&](Component& component) {
        return reference.className.empty() || KindName(component) == reference.className ||
               (namedClass > 0 && ObjectIsOfClass(&component, namedClass));
    };
    std::vector<Component*> found;
    std::string kinds;
    // Null components are skipped; the kinds of fitting ones are gathered for the message about
    // several matches.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !fits(*component) || !named(*component))
            continue;
        found.push_back(component);
        kinds += (kinds.empty() ? "" : ", ") + KindName(*component);
    }
    // Exactly one match is returned. Several matches give a message listing their kinds and
    // suggesting the last one's kind as a class part.
    if (found.size() == 1)
        return found[0];
    const std::string object = "'" + reference.objectName + "'";
    if (found.empty() && reference.className.empty())
        outError = "no object " + object + " with " + WithArticle(fieldKind) + " in the scene";
    else if (found.empty())
        outError = object + " has no " + reference.className + " that is " + WithArticle(fieldKind);
    else
        outError = object + " has " + std::to_string(found.size()) + " components that are " +
                   WithArticle(fieldKind) + " (" + kinds + "): name one, as in '" + reference.objectName + ":" +
                   KindName(*found.back()) + "'";
    return nullptr;
}

MonoScript* CreateScriptObjectAssetForClassName(const std::string& fullName, std::string& outError)
{
    // Script object classes are searched from the first assembly on; the skipped index is still
    // passed over.
    return CreateScriptAssetOfKind(fullName, 0, kScriptKindScriptableObject, "script object class", outError);
}

bool AssignScriptField(MonoBehaviour& behaviour, const std::string& path, const std::vector<std::string>& words,
                       FindGameObjectByName find, void* context, std::string& outError, FindAssetByName findAsset)
{
    MonoObject* object = behaviour.GetInstance();
    // Without a managed instance or a script host, nothing can be assigned.
    if (object == nullptr || GetMonoManager() == nullptr) {
        outError = "the script behaviour has no instance";
        return false;
    }
    const ReferenceFinder finder{find, context, findAsset};
    size_t start = 0;
    MonoClassField* field = nullptr;
    // Each dot moves one level down. "stats.speed" enters the nested object in stats, made if
    // null. "waves.2.count" enters element 2 of waves, growing the array to 3 slots if it is
    // shorter. Objects made on the way stay even when the final value fails.
    for (;;) {
        const size_t dot = path.find('.', start);
        field = FindSerializedField(object, path.substr(start, dot - start), outError);
        if (field == nullptr)
            return false;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
        const size_t next = path.find('.', start);
        int64_t index = 0;
        // A number above kLargestElementIndex is no index, so it is read as a field name and fails
        // on an array field as holding no nested object. An index must be followed by a field
        // name, so "waves.2" fails.
        if (ParseWholeInteger(path.substr(start, next - start), 0, kLargestElementIndex, index)) {
            if (next == std::string::npos) {
                outError = "the element '" + path + "' takes a field name after its index";
                return false;
            }
            object = NestedArrayElement(object, field, static_cast<int32_t>(index), outError);
            start = next + 1;
        } else {
            object = NestedObject(object, field, outError);
        }
        if (object == nullptr)
            return false;
    }
    // The whole path goes along so that messages name the field as the author wrote it.
    return AssignValue(object, field, path, words, finder, outError);
}

} // namespace Velto
