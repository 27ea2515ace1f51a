/*
 * Serializes the fields of managed script objects through four transfer kinds: type-tree building,
 * stream writing, stream reading and reference remapping. TransferScriptFields wraps the transfer
 * in a ScriptFieldWalker. The walker visits base classes first, then each field that TakesPart,
 * and dispatches on the field's Mono type code to handlers for bytes, numbers, strings, value
 * records, engine references, curves, nested objects and arrays or lists. Compile-time flags of
 * the transfer decide in each handler whether managed values go to the stream, come back from it,
 * or are only described. Nested objects recurse through Walk with a depth kept in the context, and
 * reads apply a GUIStyle's values once its fields are filled.
 */
#include "Runtime/Mono/MonoBehaviourSerialization.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace Velto {

namespace {

// Meta flags of every script field; bools and bytes add 0x100.
constexpr TransferMetaFlags kScriptFieldFlags = 0x800;
// Used for single bool and byte fields and for bool arrays; byte arrays and enums with a byte base
// use the plain flags.
constexpr TransferMetaFlags kScriptByteFieldFlags = kScriptFieldFlags | 0x100;
// An object nested deeper than this holds no nested objects: chains of nested
// serializable classes (and classes that hold themselves through another)
// end here.
constexpr int kDeepestNestingParent = 7;
// The type name of the element of an array of nested objects.
constexpr const char* kNestedElementTypeName = "Generic Mono";

// An empty tag that carries a type, so a generic lambda can recover the record type through
// decltype without building a record.
template<class T>
struct TypeTag {
    using Type = T;
};

// Calls visit(TypeTag<Record>) with the engine record that a managed value
// type shares its layout with; false for any other class.
template<class Visit>
bool VisitMathRecordType(const CommonScriptingClasses& common, MonoClass* klass, Visit&& visit)
{
    // A null class matches nothing, even when a common class entry is itself null.
    if (klass == nullptr)
        return false;
    // Matching is by class pointer identity, so a subclass or a look-alike struct from another
    // assembly never matches.
    if (klass == common.vector2)
        visit(TypeTag<Vector2f>());
    else if (klass == common.vector3)
        visit(TypeTag<Vector3f>());
    else if (klass == common.vector4)
        visit(TypeTag<Vector4f>());
    else if (klass == common.quaternion)
        visit(TypeTag<Quaternionf>());
    else if (klass == common.matrix4x4)
        visit(TypeTag<Matrix4x4f>());
    else if (klass == common.rect)
        visit(TypeTag<Rectf>());
    else if (klass == common.color)
        visit(TypeTag<ColorRGBAf>());
    else if (klass == common.color32)
        visit(TypeTag<ColorRGBA32>());
    else if (klass == common.layerMask)
        visit(TypeTag<BitField>());
    else
        return false;
    // True means visit ran exactly once, with the one matching record type.
    return true;
}

// The type code of the enum's underlying type, or MONO_TYPE_END when Mono reports none; callers
// send MONO_TYPE_END to their unsupported-enum branch.
int EnumBaseTypeCode(MonoClass* enumClass)
{
    MonoType* base = mono_class_enum_basetype(enumClass);
    return base != nullptr ? mono_type_get_type(base) : MONO_TYPE_END;
}

// Static, read-only and not-serialized fields never take part; non-public ones
// only when their class serializes private fields or they are marked.
bool TakesPart(const ScriptTransferContext& context, MonoClassField* field)
{
    const uint32_t flags = mono_field_get_flags(field);
    // Any one of these flags excludes the field, whatever its access or attributes.
    if ((flags & (MONO_FIELD_ATTR_STATIC | MONO_FIELD_ATTR_INIT_ONLY | MONO_FIELD_ATTR_NOT_SERIALIZED)) != 0)
        return false;
    // Public access, and any access value not listed below, falls to the default branch and always
    // takes part.
    switch (flags & MONO_FIELD_ATTR_FIELD_ACCESS_MASK) {
    case MONO_FIELD_ATTR_PRIVATE:
    case MONO_FIELD_ATTR_ASSEMBLY:
    case MONO_FIELD_ATTR_FAMILY:
    case MONO_FIELD_ATTR_FAM_OR_ASSEM:
        // For example, a private int in a class without the serialize-private attribute takes part
        // only when the field itself carries the serializeField attribute.
        return context.serializePrivateFields ||
               FieldHasAttribute(context.klass, field,
                            context.commonClasses->serializeField);
    default:
        return true;
    }
}

// A new object of the class for a null field, list or element: its
// parameterless constructor runs (an exception is logged and the object used
// anyway), except on the stand-ins of a type tree built without an instance.
MonoObject* NewFieldObject(MonoClass* klass, bool standIn)
{
    MonoObject* object = CreateManagedInstance(klass);
    if (object != nullptr && !standIn)
        InvokeDefaultConstructorLogged(object);
    return object;
}

// Reinterprets the field's storage as T and returns a reference that writes straight into the
// managed object, so T must match the size of the field's type code.
template<class T>
T& FieldValue(MonoObject* object, MonoClassField* field)
{
    return *static_cast<T*>(GetManagedFieldAddress(object, field));
}

// What a stored reference reads back as: the object's managed twin; null for
// no object, for an object that no longer exists and for one whose class the
// field cannot hold (bad data must not put an object of another class there).
MonoObject* ReferenceTwin(InstanceID instanceID, MonoClass* fieldClass, bool onLoadingThread)
{
    // Zero is treated as no object, without a lookup.
    if (instanceID == 0)
        return nullptr;
    MonoObject* twin = InstanceIDToManagedTwinThreadSafe(instanceID, onLoadingThread);
    // An object whose class the field cannot hold reads back as null rather than as a wrong-typed
    // reference.
    return twin != nullptr && mono_object_isinst(twin, fieldClass) != nullptr ? twin : nullptr;
}

// No bounds check: callers keep the index below the array length or below a count already clamped
// to it.
MonoObject* ArrayElement(MonoArray* array, int32_t index)
{
    return mono_array_get(array, MonoObject*, index);
}

// True when the managed array of the element class stores elements of the
// native size (the layouts are checked when the engine assembly loads; a
// mismatch must never let a copy run past the array).
bool ElementSizeIs(MonoClass* elementClass, size_t size)
{
    // Builds the rank-one array class of the element and compares its element size. For example, a
    // float element passes only when the managed element size equals sizeof(float).
    MonoClass* arrayClass = mono_array_class_get(elementClass, 1);
    return arrayClass != nullptr && static_cast<size_t>(mono_array_element_size(arrayClass)) == size;
}

// Where an array field's array lives: a plain array field, or the item array
// of a list (whose count is a field of the list).
struct ScriptArrayField {
    MonoObject* owner = nullptr;              // holds arrayField: the walked object, or the list
    // The field on owner that holds the array: the walked object's own field, or the list's item
    // field.
    MonoClassField* arrayField = nullptr;
    MonoObject* list = nullptr;               // null for a plain array
    MonoClassField* countField = nullptr;     // the list's element count; null for a plain array
    // The class of the array's elements; TransferArrayElements chooses its handler from it.
    MonoClass* elementClass = nullptr;
};

// A one-dimensional array, or a core-library List`1 (the field's list, or a
// new one when the field is null); false for any other type.
bool ResolveScriptArrayField(MonoObject* object, MonoClassField* field, MonoType* type, bool standIn,
                             ScriptArrayField& out)
{
    const int typeCode = mono_type_get_type(type);
    // A plain one-dimensional array field: the walked object itself owns the array and there is no
    // count.
    if (typeCode == MONO_TYPE_SZARRAY) {
        out.owner = object;
        out.arrayField = field;
        out.elementClass = mono_class_get_element_class(mono_class_from_mono_type(type));
        return out.elementClass != nullptr;
    }
    // Any non-array type is asked for a list item field and a count field. A type missing either,
    // or whose item field is not a one-dimensional array, is refused.
    MonoClassField* items = GetListItemsField(typeCode, type);
    MonoClass* listClass = mono_class_from_mono_type(type);
    MonoClassField* count = GetListCountField(listClass);
    if (items == nullptr || count == nullptr || mono_type_get_type(mono_field_get_type(items)) != MONO_TYPE_SZARRAY)
        return false;
    // A list made here is not yet stored in the field. TransferScriptArrayField stores it only
    // after its elements transfer.
    MonoObject* list = GetManagedReferenceField(object, field);
    if (list == nullptr)
        list = NewFieldObject(listClass, standIn);
    if (list == nullptr)
        return false;
    out.owner = list;
    out.arrayField = items;
    out.list = list;
    out.countField = count;
    // The element class comes from the item field's array type, so it matches what the item array
    // actually stores.
    out.elementClass = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(items)));
    return out.elementClass != nullptr;
}

MonoArray* CurrentArray(const ScriptArrayField& target)
{
    // Reads the array at call time, so it can be null; read paths replace it through StoreArray.
    return reinterpret_cast<MonoArray*>(GetManagedReferenceField(target.owner, target.arrayField));
}

// The number of elements a write stores: the list's count, else the array's
// length; never more than the array holds.
int32_t StoredElementCount(const ScriptArrayField& target, MonoArray* array)
{
    const int32_t length = GetManagedArrayLengthOrZero(array);
    if (target.countField == nullptr)
        return length;
    // Examples: a list with count 3 and an item array of length 8 stores 3; a count of -2 stores
    // 0; a count of 10 over an array of 8 stores 8.
    return std::clamp(FieldValue<int32_t>(target.list, target.countField), 0, length);
}

// Puts a read array in place: into the field, and for a list its count.
void StoreArray(const ScriptArrayField& target, MonoArray* array, int32_t count)
{
    // For a list, the read array replaces the item array and the count is set to the number read,
    // so the list's count and array agree.
    SetManagedReferenceField(target.owner, target.arrayField, reinterpret_cast<MonoObject*>(array));
    if (target.countField != nullptr)
        FieldValue<int32_t>(target.list, target.countField) = count;
}

// The element at the index; a null one is replaced by a new object first.
MonoObject* ElementOrNew(MonoArray* array, int32_t index, MonoClass* elementClass, bool standIn)
{
    MonoObject* element = ArrayElement(array, index);
    if (element == nullptr) {
        element = NewFieldObject(elementClass, standIn);
        if (element != nullptr)
            SetManagedArrayElement(array, index, element);
    }
    return element;
}

// An array whose elements are nested objects, as one walk over it sees it.
struct ScriptArrayContext {
    // The array found before the transfer; it can be null, and reading replaces it when its length
    // differs from the stored one.
    MonoArray* array = nullptr;
    MonoClass* elementClass = nullptr;
    // Computed from the element class, because elements follow their own class's private-field
    // rule rather than the holder's.
    bool elementSerializePrivateFields = false;
    int depth = 0;   // of the elements
};

// False (the field is skipped) when the elements would lie too deep or their
// class does not nest.
bool PrepareNestedArray(const ScriptTransferContext& context, const ScriptArrayField& target,
                        ScriptArrayContext& out)
{
    // Depth is that of the object holding the array. At depth 7 the elements get depth 8 and are
    // walked; at depth 8 the field is skipped.
    if (context.depth > kDeepestNestingParent || !IsNestedScriptClass(target.elementClass))
        return false;
    // Taken before the transfer; on a read, TransferNestedArray may swap it for an array of the
    // stored length.
    out.array = CurrentArray(target);
    out.elementClass = target.elementClass;
    out.elementSerializePrivateFields = HasSerializePrivateVariables(target.elementClass);
    out.depth = context.depth + 1;
    return true;
}

// The context of a nested object: the field's object, or a new one stored in
// the field. False (the field is skipped) when the class does not nest.
bool PrepareNestedObject(const ScriptTransferContext& context, MonoClassField* field, MonoClass* fieldClass,
                         bool standIn, ScriptTransferContext& out)
{
    // There is no depth check here: TransferClassField has already ended the walk when the holder
    // lies too deep.
    if (!IsNestedScriptClass(fieldClass))
        return false;
    MonoObject* value = GetManagedReferenceField(context.object, field);
    // Even on a write or a type-tree walk, a null field gets a new object stored in it, so the
    // stream always carries the nested fields.
    if (value == nullptr) {
        value = NewFieldObject(fieldClass, standIn);
        if (value == nullptr)
            return false;
        SetManagedReferenceField(context.object, field, value);
    }
    out.object = value;
    out.klass = fieldClass;
    out.serializePrivateFields = HasSerializePrivateVariables(fieldClass);
    out.commonClasses = context.commonClasses;
    // One level deeper than the holder; TransferClassField and PrepareNestedArray compare this
    // depth against kDeepestNestingParent.
    out.depth = context.depth + 1;
    return true;
}

// A style read into managed fields reaches its native style through "Apply".
void ApplyGUIStyleAfterRead(const ScriptTransferContext& context)
{
    MonoClass* guiStyle = context.commonClasses->guiStyle;
    // Only the exact GUIStyle class matches. Because Walk runs once per class level, the call
    // happens at the level whose klass is GUIStyle.
    if (guiStyle != nullptr && context.klass == guiStyle)
        CallMethodByNameOnInstance(context.object, "Apply", nullptr, 0);
}

// The field walk of one transfer kind. A stand-in walk describes a class on
// an object no constructor ran on (type trees built without an instance).
template<class TransferFunction>
class ScriptFieldWalker {
public:
    // Holds the transfer by reference, so the walker must not outlive it.
    explicit ScriptFieldWalker(TransferFunction& transfer) : m_Transfer(transfer) {}

    void Walk(const ScriptTransferContext& context, bool standIn);

private:
    // These compile-time flags select branches through if constexpr, so each transfer kind
    // instantiates only its own path.
    static constexpr bool kReading = TransferFunction::kIsReading;
    static constexpr bool kWriting = TransferFunction::kIsWriting;
    static constexpr bool kBuildingTypeTree = TransferFunction::kIsBuildingTypeTree;
    static constexpr bool kRemapping = TransferFunction::kIsRemapping;

    // False when the walk of the object ends at this field (nesting too deep).
    bool TransferField(const ScriptTransferContext& context, MonoClassField* field, bool standIn);
    void TransferByte(uint8_t& value, const char* name, TransferMetaFlags flags, bool isBool);
    void TransferStringField(MonoObject* object, MonoClassField* field, const char* name);
    void TransferValueField(const ScriptTransferContext& context, MonoClassField* field, MonoClass* fieldClass,
                            const char* name);
    bool TransferClassField(const ScriptTransferContext& context, MonoClassField* field, MonoClass* fieldClass,
                            const char* name, bool standIn);
    void TransferReferenceField(MonoObject* object, MonoClassField* field, MonoClass* fieldClass, const char* name);
    void TransferCurveField(MonoObject* object, MonoClassField* field, MonoClass* curveClass, const char* name);
    void WalkNested(const ScriptTransferContext& nested, const char* name, bool standIn);

    // ---- Arrays and lists ----
    void TransferScriptArrayField(const ScriptTransferContext& context, MonoClassField* field, MonoType* type,
                                  const char* name, bool standIn);
    // False when the element type has no serialized form.
    bool TransferArrayElements(const ScriptTransferContext& context, const ScriptArrayField& target,
                               const char* name, bool standIn);
    template<class T>
    void TransferValueArray(const ScriptArrayField& target, const char* name, TransferMetaFlags flags);
    void TransferStringArray(const ScriptArrayField& target, const char* name);
    void TransferReferenceArray(const ScriptArrayField& target, const char* name);
    bool TransferNestedArray(const ScriptTransferContext& context, const ScriptArrayField& target, const char* name,
                             bool standIn);

    // True when the options ask for a loading-thread read or when the current thread is not the
    // main thread. The result is passed to the twin lookup of read references.
    bool ReadsOnLoadingThread() const
    {
        return (m_Transfer.GetOptions() & kReadForLoadingThread) != 0 || !CurrentThreadIsMainThread();
    }

    TransferFunction& m_Transfer;
};

template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::Walk(const ScriptTransferContext& context, bool standIn)
{
    const CommonScriptingClasses& common = *context.commonClasses;
    MonoClass* parent = mono_class_get_parent(context.klass);
    // Base classes go first, so base fields come before derived ones in the stream. The recursion
    // stops at the MonoBehaviour and ScriptableObject bases, or when there is no parent.
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject) {
        ScriptTransferContext base = context;
        base.klass = parent;
        // Each class level follows its own private-field rule rather than the derived class's.
        base.serializePrivateFields = HasSerializePrivateVariables(parent);
        Walk(base, standIn);
    }
    void* iterator = nullptr;
    // The iterator must start null; Mono advances it through the class's fields in order.
    while (MonoClassField* field = mono_class_get_fields(context.klass, &iterator)) {
        // A false result stops only the rest of this class level. A derived level that called Walk
        // for its base carries on with its own fields, and the GUIStyle step below is skipped for
        // the stopped level.
        if (TakesPart(context, field) && !TransferField(context, field, standIn))
            return;
    }
    // Applies after every field of the level is filled: always on reads, and on remapping only
    // when it writes IDs back.
    if constexpr (kReading) {
        ApplyGUIStyleAfterRead(context);
    } else if constexpr (kRemapping) {
        if (m_Transfer.IsWriteBack())
            ApplyGUIStyleAfterRead(context);
    }
}

template<class TransferFunction>
bool ScriptFieldWalker<TransferFunction>::TransferField(const ScriptTransferContext& context, MonoClassField* field,
                                                         bool standIn)
{
    MonoType* type = mono_field_get_type(field);
    const char* name = mono_field_get_name(field);
    MonoObject* object = context.object;
    // Dispatch is on the raw type code, so a byte enum arrives as MONO_TYPE_VALUETYPE, not as
    // MONO_TYPE_U1.
    switch (mono_type_get_type(type)) {
    case MONO_TYPE_BOOLEAN:
        // A bool occupies one byte in the managed object and is transferred as a byte.
        TransferByte(FieldValue<uint8_t>(object, field), name, kScriptByteFieldFlags, true);
        break;
    case MONO_TYPE_U1:
        TransferByte(FieldValue<uint8_t>(object, field), name, kScriptByteFieldFlags, false);
        break;
    case MONO_TYPE_I4:
        m_Transfer.Transfer(FieldValue<int32_t>(object, field), name, kScriptFieldFlags);
        break;
    case MONO_TYPE_R4:
        m_Transfer.Transfer(FieldValue<float>(object, field), name, kScriptFieldFlags);
        break;
    case MONO_TYPE_R8:
        m_Transfer.Transfer(FieldValue<double>(object, field), name, kScriptFieldFlags);
        break;
    case MONO_TYPE_STRING:
        TransferStringField(object, field, name);
        break;
    case MONO_TYPE_VALUETYPE:
        TransferValueField(context, field, mono_class_from_mono_type(type), name);
        break;
    case MONO_TYPE_CLASS:
        // The only case that can end the walk of the object, when nesting lies too deep.
        return TransferClassField(context, field, mono_class_from_mono_type(type), name, standIn);
    case MONO_TYPE_SZARRAY:
    // Any generic instance is tried as a list; ResolveScriptArrayField refuses the rest and the
    // field is skipped.
    case MONO_TYPE_GENERICINST:
        TransferScriptArrayField(context, field, type, name, standIn);
        break;
    default:
        // Other integer widths, char, pointers, multi-dimensional arrays,
        // object and interfaces have no serialized form.
        break;
    }
    return true;
}

// One byte, then alignment. A bool reads back as 0 or 1 whatever the byte.
template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::TransferByte(uint8_t& value, const char* name, TransferMetaFlags flags,
                                                       bool isBool)
{
    if constexpr (kReading) {
        // Reads into a temporary so the bool rule can be applied. For example, a stored 7 becomes
        // 1 in a bool field and stays 7 in a byte field.
        uint8_t stored = 0;
        m_Transfer.Transfer(stored, name, flags);
        value = isBool ? static_cast<uint8_t>(stored != 0) : stored;
    } else {
        m_Transfer.Transfer(value, name, flags);
    }
    // Aligns after every single byte, so a following int starts aligned in the stream.
    m_Transfer.Align();
}

template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::TransferStringField(MonoObject* object, MonoClassField* field,
                                                              const char* name)
{
    // Strings hold no references, so remapping transfers nothing for them.
    if constexpr (!kRemapping) {
        std::string text;
        if constexpr (kWriting)
            text = ManagedStringToString(reinterpret_cast<MonoString*>(GetManagedReferenceField(object, field)));
        // On reads, text is filled by the stream; a type-tree walk only describes the string.
        m_Transfer.Transfer(text, name, kScriptFieldFlags);
        if constexpr (kReading)
            SetManagedReferenceField(object, field, reinterpret_cast<MonoObject*>(CreateManagedString(text)));
    }
}

template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::TransferValueField(const ScriptTransferContext& context,
                                                             MonoClassField* field, MonoClass* fieldClass,
                                                             const char* name)
{
    // Points inside the managed object, so records are read into and written from the object's own
    // memory.
    void* address = GetManagedFieldAddress(context.object, field);
    // Enums with a byte or int base go into the stream as that number. Any other base is logged
    // and left out of the stream entirely.
    if (mono_class_is_enum(fieldClass)) {
        switch (EnumBaseTypeCode(fieldClass)) {
        case MONO_TYPE_U1:
            TransferByte(*static_cast<uint8_t*>(address), name, kScriptFieldFlags, false);
            break;
        case MONO_TYPE_I4:
            m_Transfer.Transfer(*static_cast<int32_t*>(address), name, kScriptFieldFlags);
            break;
        default:
            VELTO_ERROR("Unsupported enum type: %s", name);
            break;
        }
        return;
    }
    // The math records lie in the object as the engine's records: transferred in place.
    VisitMathRecordType(*context.commonClasses, fieldClass, [&](auto tag) {
        using Record = typename decltype(tag)::Type;
        m_Transfer.Transfer(*static_cast<Record*>(address), name, kScriptFieldFlags);
    });
}

template<class TransferFunction>
bool ScriptFieldWalker<TransferFunction>::TransferClassField(const ScriptTransferContext& context,
                                                             MonoClassField* field, MonoClass* fieldClass,
                                                             const char* name, bool standIn)
{
    // Any class with a class ID other than -1 is treated as an engine object and stored as a
    // reference, not walked.
    if (ManagedClassToClassID(fieldClass) != -1) {
        TransferReferenceField(context.object, field, fieldClass, name);
        return true;
    }
    // Matched by exact class, like the math records.
    if (fieldClass == context.commonClasses->animationCurve) {
        TransferCurveField(context.object, field, fieldClass, name);
        return true;
    }
    // A field of the class's own type is skipped so that a class cannot directly hold itself;
    // longer cycles are cut by the depth check below.
    if (fieldClass == context.klass)
        return true;
    // Ends the walk of this object. Fields before this one are already transferred, and the ones
    // after it are not.
    if (context.depth > kDeepestNestingParent)
        return false;
    ScriptTransferContext nested;
    // A class that does not nest is skipped, and the walk goes on with the next field.
    if (PrepareNestedObject(context, field, fieldClass, standIn, nested))
        WalkNested(nested, name, standIn);
    return true;
}

template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::WalkNested(const ScriptTransferContext& nested, const char* name,
                                                     bool standIn)
{
    if constexpr (kBuildingTypeTree) {
        // The type tree gets a node named after the field, typed with the nested class's name,
        // that holds the nested fields.
        m_Transfer.BeginNode(name, mono_class_get_name(nested.klass), nullptr, kScriptFieldFlags);
        Walk(nested, standIn);
        m_Transfer.EndNode();
    } else if constexpr (kRemapping) {
        // Remapping has no nodes, so the field flags are pushed around the nested walk instead.
        m_Transfer.PushMetaFlags(kScriptFieldFlags);
        Walk(nested, standIn);
        m_Transfer.PopMetaFlags();
    } else {
        Walk(nested, standIn);
    }
}

template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::TransferReferenceField(MonoObject* object, MonoClassField* field,
                                                                 MonoClass* fieldClass, const char* name)
{
    // For example, a class named Enemy gives the type name PPtr<$Enemy>.
    const std::string typeName = BuildScriptPPtrTypeName(fieldClass);
    PPtr<Object> reference;
    if constexpr (!kReading)
        reference.SetInstanceID(InstanceIDOfManagedObject(GetManagedReferenceField(object, field)));
    m_Transfer.TransferWithTypeName(reference, name, typeName.c_str(), kScriptFieldFlags);
    if constexpr (kReading) {
        // The ID read from the stream becomes the managed twin, or null when its class does not
        // fit the field.
        SetManagedReferenceField(object, field,
                                 ReferenceTwin(reference.GetInstanceID(), fieldClass, ReadsOnLoadingThread()));
    } else if constexpr (kRemapping) {
        // Remapping may have changed the ID; only a write-back puts the new object into the field,
        // with a main-thread lookup.
        if (m_Transfer.IsWriteBack())
            SetManagedReferenceField(object, field, ReferenceTwin(reference.GetInstanceID(), fieldClass, false));
    }
}

// A curve whose constructor failed still takes its place in the stream.
template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::TransferCurveField(MonoObject* object, MonoClassField* field,
                                                             MonoClass* curveClass, const char* name)
{
    AnimationCurve* curve = GetOrCreateAnimationCurve(object, field, curveClass);
    AnimationCurve placeholder;
    // A read into the placeholder is discarded, but the stream stays aligned with the fields that
    // follow.
    m_Transfer.Transfer(curve != nullptr ? *curve : placeholder, name, kScriptFieldFlags);
}

// ---- Arrays and lists ----

template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::TransferScriptArrayField(const ScriptTransferContext& context,
                                                                   MonoClassField* field, MonoType* type,
                                                                   const char* name, bool standIn)
{
    ScriptArrayField target;
    // Unsupported array shapes leave the field out of the stream.
    if (!ResolveScriptArrayField(context.object, field, type, standIn, target))
        return;
    // A null list field holds a list after any transfer of its object.
    if (TransferArrayElements(context, target, name, standIn) && target.list != nullptr)
        SetManagedReferenceField(context.object, field, target.list);
}

template<class TransferFunction>
bool ScriptFieldWalker<TransferFunction>::TransferArrayElements(const ScriptTransferContext& context,
                                                                const ScriptArrayField& target, const char* name,
                                                                bool standIn)
{
    MonoClass* element = target.elementClass;
    // Elements are dispatched by their class's type code, which mirrors the single-field cases.
    switch (mono_type_get_type(mono_class_get_type(element))) {
    case MONO_TYPE_I4:
        TransferValueArray<int32_t>(target, name, kScriptFieldFlags);
        return true;
    case MONO_TYPE_R4:
        TransferValueArray<float>(target, name, kScriptFieldFlags);
        return true;
    case MONO_TYPE_U1:
        TransferValueArray<uint8_t>(target, name, kScriptFieldFlags);
        return true;
    case MONO_TYPE_BOOLEAN:
        // A bool array travels as a byte array, and the elements are normalised on read.
        TransferValueArray<bool>(target, name, kScriptByteFieldFlags);
        return true;
    case MONO_TYPE_STRING:
        TransferStringArray(target, name);
        return true;
    case MONO_TYPE_VALUETYPE:
        if (mono_class_is_enum(element)) {
            switch (EnumBaseTypeCode(element)) {
            case MONO_TYPE_U1:
                TransferValueArray<uint8_t>(target, name, kScriptFieldFlags);
                return true;
            case MONO_TYPE_I4:
                TransferValueArray<int32_t>(target, name, kScriptFieldFlags);
                return true;
            default:
                VELTO_ERROR("Unsupported enum type: %s", name);
                return false;
            }
        }
        // Returns false for a value type that matches no record, so a new list for such a field is
        // not kept.
        return VisitMathRecordType(*context.commonClasses, element, [&](auto tag) {
            TransferValueArray<typename decltype(tag)::Type>(target, name, kScriptFieldFlags);
        });
    case MONO_TYPE_CLASS:
        // Arrays of engine objects are stored as lists of references.
        if (ManagedClassToClassID(element) != -1) {
            TransferReferenceArray(target, name);
            return true;
        }
        // Any other class element becomes an array of nested objects, subject to the depth and
        // nesting rules.
        return TransferNestedArray(context, target, name, standIn);
    default:
        // double, other value types, nested arrays and object elements have no serialized form.
        return false;
    }
}

// Numbers and records: one native array per field. A bool array is stored as
// bytes and reads back as 0 or 1 whatever the bytes.
template<class TransferFunction>
template<class T>
void ScriptFieldWalker<TransferFunction>::TransferValueArray(const ScriptArrayField& target, const char* name,
                                                             TransferMetaFlags flags)
{
    using Stored = std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>;
    // Number and record arrays hold no references, so remapping transfers nothing for them.
    if constexpr (!kRemapping) {
        // A size mismatch leaves the whole field out of the stream rather than copying a wrong
        // layout.
        if (!ElementSizeIs(target.elementClass, sizeof(Stored)))
            return;
        std::vector<Stored> values;
        if constexpr (kWriting) {
            MonoArray* array = CurrentArray(target);
            // Copies only the stored count from the start of the array. For example, a list with
            // count 3 over an item array of 8 writes 3 values.
            const int32_t count = StoredElementCount(target, array);
            if (count > 0) {
                const Stored* first = static_cast<const Stored*>(GetManagedArrayStart(array, sizeof(Stored)));
                values.assign(first, first + count);
            }
        }
        // On reads the vector is filled from the stream; on type-tree walks it is only described.
        m_Transfer.Transfer(values, name, flags);
        if constexpr (kReading) {
            if constexpr (std::is_same_v<T, bool>) {
                for (uint8_t& value : values)
                    value = value != 0 ? 1 : 0;
            }
            const int32_t count = static_cast<int32_t>(values.size());
            // The new array's length equals the count read, so after a read a list's item array
            // holds exactly its elements.
            StoreArray(target, CreateManagedArrayFromBuffer(values.data(), count, target.elementClass), count);
        }
    }
}

template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::TransferStringArray(const ScriptArrayField& target, const char* name)
{
    if constexpr (!kRemapping) {
        std::vector<std::string> texts;
        if constexpr (kWriting) {
            MonoArray* array = CurrentArray(target);
            // Elements past the list's count are never read.
            const int32_t count = StoredElementCount(target, array);
            texts.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
                texts.push_back(ManagedStringToString(reinterpret_cast<MonoString*>(ArrayElement(array, i))));
        }
        m_Transfer.Transfer(texts, name, kScriptFieldFlags);
        if constexpr (kReading) {
            const int32_t count = static_cast<int32_t>(texts.size());
            // Every read builds a new array of the stored length and drops the old one.
            MonoArray* array = CreateManagedObjectArray(target.elementClass, count);
            for (int32_t i = 0; i < count; ++i)
                SetManagedArrayElement(array, i, reinterpret_cast<MonoObject*>(CreateManagedString(texts[i])));
            StoreArray(target, array, count);
        }
    }
}

template<class TransferFunction>
void ScriptFieldWalker<TransferFunction>::TransferReferenceArray(const ScriptArrayField& target, const char* name)
{
    const std::string typeName = BuildScriptPPtrTypeName(target.elementClass);
    // The node layout mirrors a vector of PPtrs, described with a single element that carries the
    // element class's type name.
    if constexpr (kBuildingTypeTree) {
        // A "vector" as for any other element type, with the element's own type name.
        m_Transfer.BeginNode(name, "vector", nullptr, kScriptFieldFlags);
        m_Transfer.BeginArrayNode("Array", "Array", nullptr, kNoTransferFlags);
        PPtr<Object> element;
        m_Transfer.TransferWithTypeName(element, "data", typeName.c_str());
        m_Transfer.EndArrayNode();
        m_Transfer.EndNode();
    } else {
        std::vector<PPtr<Object>> references;
        // Stays null on reads; remapping reuses the existing array and writes IDs back in place.
        MonoArray* array = nullptr;
        if constexpr (!kReading) {
            array = CurrentArray(target);
            const int32_t count = StoredElementCount(target, array);
            // Each slot starts as a default PPtr and then takes the ID of the managed element at
            // the same index.
            references.resize(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
                references[static_cast<size_t>(i)].SetInstanceID(InstanceIDOfManagedObject(ArrayElement(array, i)));
        }
        m_Transfer.Transfer(references, name, kScriptFieldFlags);
        const int32_t count = static_cast<int32_t>(references.size());
        if constexpr (kReading) {
            // Evaluated once for the whole array, not once per element.
            const bool onLoadingThread = ReadsOnLoadingThread();
            // A new array of the stored length; each element is the twin of its ID, or null.
            array = CreateManagedObjectArray(target.elementClass, count);
            for (int32_t i = 0; i < count; ++i) {
                const InstanceID instanceID = references[static_cast<size_t>(i)].GetInstanceID();
                SetManagedArrayElement(array, i, ReferenceTwin(instanceID, target.elementClass, onLoadingThread));
            }
            StoreArray(target, array, count);
        } else if constexpr (kRemapping) {
            // Without write-back the remapped IDs are only reported, and the array is left as it
            // is.
            if (!m_Transfer.IsWriteBack())
                return;
            // Count comes from references built over the stored element count, so the writes stay
            // within the existing array.
            for (int32_t i = 0; i < count; ++i) {
                const InstanceID instanceID = references[static_cast<size_t>(i)].GetInstanceID();
                SetManagedArrayElement(array, i, ReferenceTwin(instanceID, target.elementClass, false));
            }
        }
    }
}

template<class TransferFunction>
bool ScriptFieldWalker<TransferFunction>::TransferNestedArray(const ScriptTransferContext& context,
                                                              const ScriptArrayField& target, const char* name,
                                                              bool standIn)
{
    ScriptArrayContext elements;
    if (!PrepareNestedArray(context, target, elements))
        return false;
    // One context is shared by every element; only its object changes per element.
    ScriptTransferContext element;
    element.klass = elements.elementClass;
    element.serializePrivateFields = elements.elementSerializePrivateFields;
    element.commonClasses = context.commonClasses;
    element.depth = elements.depth;

    if constexpr (kBuildingTypeTree) {
        m_Transfer.BeginNode(name, mono_class_get_name(elements.elementClass), nullptr, kScriptFieldFlags);
        m_Transfer.BeginArrayNode("Array", "Array", nullptr, kNoTransferFlags);
        m_Transfer.BeginNode("data", kNestedElementTypeName, nullptr, kNoTransferFlags);
        element.object = CreateManagedInstance(elements.elementClass);
        if (element.object != nullptr)
            Walk(element, true);
        m_Transfer.EndNode();
        m_Transfer.EndArrayNode();
        m_Transfer.EndNode();
        return true;
    }

    int32_t count = 0;
    if constexpr (kReading) {
        // The size is read before any element, matching the order in which writes emit it.
        m_Transfer.Transfer(count, "size");
        // A count the transfer refuses is read as an empty array.
        if (!m_Transfer.AcceptCount(count))
            count = 0;
        // An array of the stored length is read into; any other is replaced.
        if (elements.array == nullptr || GetManagedArrayLength(elements.array) != count)
            elements.array = CreateManagedObjectArray(elements.elementClass, count);
        StoreArray(target, elements.array, count);
    } else {
        // Writes and remapping take the live count; remapping does not put the size in the stream.
        count = StoredElementCount(target, elements.array);
        if constexpr (kWriting)
            m_Transfer.Transfer(count, "size");
    }
    // Remapping has no nodes, so element fields are tagged through pushed flags.
    if constexpr (kRemapping)
        m_Transfer.PushMetaFlags(kScriptFieldFlags);
    for (int32_t index = 0; index < count; ++index) {
        // A null element is replaced by a new object that stays in the array even on writes, so
        // every element of the count is walked.
        element.object = ElementOrNew(elements.array, index, elements.elementClass, standIn);
        if (element.object != nullptr)
            Walk(element, standIn);
    }
    if constexpr (kRemapping)
        m_Transfer.PopMetaFlags();
    return true;
}

} // namespace

AnimationCurve* GetOrCreateAnimationCurve(MonoObject* object, MonoClassField* field, MonoClass* curveClass)
{
    // A curve created here is stored in the field, so later transfers reuse it.
    MonoObject* curve = GetManagedReferenceField(object, field);
    if (curve == nullptr) {
        // The constructor runs: it gives the curve its native curve.
        curve = CreateManagedInstance(curveClass);
        if (curve == nullptr)
            return nullptr;
        InvokeDefaultConstructorLogged(curve);
        SetManagedReferenceField(object, field, curve);
    }
    // Reads the native record pointer from the managed wrapper's layout; the caller treats a null
    // return as no curve.
    return static_cast<AnimationCurve*>(reinterpret_cast<ManagedWrapper*>(curve)->nativeRecord);
}

bool MakeScriptTransferContext(MonoObject* instance, MonoClass* klass, ScriptTransferContext& outContext)
{
    const MonoManager* manager = GetMonoManager();
    // Fails without a manager, an instance or a class, and leaves the output untouched.
    if (manager == nullptr || instance == nullptr || klass == nullptr)
        return false;
    outContext.object = instance;
    outContext.klass = klass;
    outContext.serializePrivateFields = HasSerializePrivateVariables(klass);
    outContext.commonClasses = &manager->GetCommonClasses();
    // A top-level object has depth 0, so its nesting runs down to the cap.
    outContext.depth = 0;
    return true;
}

template<class TransferFunction>
void TransferScriptFields(const ScriptTransferContext& context, TransferFunction& transfer)
{
    // Without a class or the common classes there is nothing to walk, and the stream stays
    // unchanged.
    if (context.klass == nullptr || context.commonClasses == nullptr)
        return;
    ScriptFieldWalker<TransferFunction> walker(transfer);
    if (context.object != nullptr) {
        walker.Walk(context, false);
        return;
    }
    if constexpr (TransferFunction::kIsBuildingTypeTree) {
        ScriptTransferContext standIn = context;
        standIn.object = CreateManagedInstance(context.klass);
        if (standIn.object != nullptr)
            walker.Walk(standIn, true);
    }
}

// Only these four transfer kinds are instantiated, so only they can be used with this function
// from other files.
template void TransferScriptFields<TypeTreeBuilder>(const ScriptTransferContext&, TypeTreeBuilder&);
template void TransferScriptFields<StreamWriteTransfer>(const ScriptTransferContext&, StreamWriteTransfer&);
template void TransferScriptFields<StreamReadTransfer>(const ScriptTransferContext&, StreamReadTransfer&);
template void TransferScriptFields<ReferenceRemapTransfer>(const ScriptTransferContext&, ReferenceRemapTransfer&);

bool IsSerializedScriptField(MonoClassField* field)
{
    const MonoManager* manager = GetMonoManager();
    if (field == nullptr || manager == nullptr)
        return false;
    ScriptTransferContext context;
    // Judges the field by the class that declares it, with no object, using the same rule as the
    // walk.
    context.klass = mono_field_get_parent(field);
    context.serializePrivateFields = HasSerializePrivateVariables(context.klass);
    context.commonClasses = &manager->GetCommonClasses();
    return TakesPart(context, field);
}

bool IsNestedScriptClass(MonoClass* klass)
{
    // A class nests only when it is marked serializable, does not come from the core library, and
    // comes from an assembly the manager indexes (index zero or above).
    if (klass == nullptr || (mono_class_get_flags(klass) & MONO_TYPE_ATTR_SERIALIZABLE) == 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    const MonoManager* manager = GetMonoManager();
    return image != mono_get_corlib() && manager != nullptr && manager->GetAssemblyIndex(image) >= 0;
}

bool HasSerializePrivateVariables(MonoClass* klass)
{
    const MonoManager* manager = GetMonoManager();
    // With no manager the attribute is null, and the result is whatever ClassHasAttribute gives
    // for a null attribute.
    MonoClass* attribute = manager != nullptr ? manager->GetCommonClasses().serializePrivateVariables : nullptr;
    return ClassHasAttribute(klass, attribute);
}

std::string BuildScriptPPtrTypeName(MonoClass* klass)
{
    // For example, a class named Enemy gives PPtr<$Enemy>; reference fields and reference arrays
    // use this as their type name.
    return "PPtr<$" + GetClassNameString(klass) + ">";
}

} // namespace Velto
