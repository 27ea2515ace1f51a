/*
 * Implements the boundary helpers that internal calls use: checking the managed handle layout,
 * turning handles into engine objects and back, reading and writing fields, strings and arrays,
 * wrapping native records, and raising exceptions. An incoming handle is read through the
 * ManagedEngineObject mirror at fixed offsets, which the static checks and
 * VerifyManagedObjectLayout guard. The cached native pointer is used first, then the instance ID.
 * Going the other way, GetManagedTwin reuses the live handle target, or else creates a twin and
 * binds it under the registry lock. Raise* formats into a stack buffer and only sets a pending
 * exception, never throwing directly.
 */
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingServices.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace Velto {

// Every reinterpret_cast in this file relies on these checks: a mismatch stops the build instead
// of reading the wrong bytes.
static_assert(sizeof(ManagedObjectHeader) == sizeof(MonoObject), "the object header mirror must match the runtime");
// Two 8-byte header words put the int32 ID at 16. Four bytes of padding then align the pointer at
// 24.
static_assert(offsetof(ManagedEngineObject, instanceID) == 16 && offsetof(ManagedEngineObject, nativeObject) == 24,
              "VeltoEngine.Object lays out as header, int32 instance ID, pointer");
// TakeWrapperNativePointer and the wrapper functions write the first word after the header, so it
// must hold the record.
static_assert(offsetof(ManagedWrapper, nativeRecord) == sizeof(MonoObject), "a wrapper's record comes first");

namespace {

// Formatted exception messages, terminating zero included; longer text is cut.
constexpr size_t kExceptionMessageCapacity = 5120;
// Strings up to this length made of ASCII only are narrowed without the runtime.
constexpr int kShortStringLength = 256;

// Null when there is no MonoManager yet, which makes InstanceIDOfManagedObject return 0.
MonoClass* EngineObjectClass()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().engineObject : nullptr;
}

// Overwrite 0 keeps an exception that is already pending. A null exception, from a failed
// creation, is dropped.
void SetPendingException(MonoException* exception)
{
    if (exception != nullptr)
        mono_runtime_set_pending_exception(exception, /*overwrite*/ 0);
}

// vsnprintf cuts and terminates: a 6000-byte message becomes 5119 bytes plus NUL. The va_list is
// consumed here, so each caller brackets it with its own va_start and va_end.
void RaiseFormatted(MonoImage* image, const char* space, const char* name, const char* format, va_list arguments)
{
    char message[kExceptionMessageCapacity];
    std::vsnprintf(message, sizeof(message), format, arguments);
    SetPendingException(mono_exception_from_name_msg(image, space, name, message));
}

// A missing field is reported the same way as a misplaced one and also gives false.
bool CheckFieldOffset(MonoClass* klass, const char* fieldName, size_t expected)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, fieldName);
    if (field != nullptr && mono_field_get_offset(field) == expected)
        return true;
    VELTO_ERROR("VeltoEngine.Object.%s is not at byte %d: managed handles cannot be read", fieldName,
                static_cast<int>(expected));
    return false;
}

} // namespace

bool VerifyManagedObjectLayout(MonoClass* engineObjectClass)
{
    if (engineObjectClass == nullptr)
        return false;
    // Both checks run before the results are combined, so each bad field gets its own error.
    const bool instanceID = CheckFieldOffset(engineObjectClass, "m_InstanceID", offsetof(ManagedEngineObject, instanceID));
    const bool native = CheckFieldOffset(engineObjectClass, "m_NativeObject", offsetof(ManagedEngineObject, nativeObject));
    return instanceID && native;
}

int32_t InstanceIDOfManagedObject(MonoObject* object)
{
    MonoClass* engineObject = EngineObjectClass();
    // The subclass test keeps 0 for objects of other classes, whose bytes at offset 16 are not an
    // instance ID.
    if (object == nullptr || engineObject == nullptr ||
        !mono_class_is_subclass_of(mono_object_get_class(object), engineObject, 0))
        return 0;
    return reinterpret_cast<ManagedEngineObject*>(object)->instanceID;
}

// ---- Managed twins ----

Object* ResolveManagedHandle(MonoObject* handle, ClassID expectedClassID)
{
    if (handle == nullptr)
        return nullptr;
    // The header's pointer path has no class test, so a bound handle of the wrong class still
    // returns its object here.
    const ManagedEngineObject* fields = reinterpret_cast<const ManagedEngineObject*>(handle);
    if (fields->nativeObject != nullptr)
        return static_cast<Object*>(fields->nativeObject);
    // Only the instance ID path checks the class; a destroyed or foreign object gives null.
    Object* object = PPtrToObject(fields->instanceID);
    return object != nullptr && ObjectIsOfClass(object, expectedClassID) ? object : nullptr;
}

MonoObject* GetManagedTwin(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Read through the handle: the direct pointer goes stale while the unused-
    // asset collection holds the twin weakly.
    if (MonoObject* twin = GetScriptingHandleTarget(object->GetScriptingObjectHandle()))
        return twin;
    // A behaviour's managed instance is never created here; without a live handle target it stays
    // null.
    if (object->GetClassID() == ClassIDs::MonoBehaviour)
        return nullptr;
    const MonoManager* manager = GetMonoManager();
    // No constructor runs on the new twin. BindManagedTwin may hand back a different twin that
    // another thread bound first.
    MonoObject* twin = manager != nullptr ? manager->CreateManagedObjectForClassID(object->GetClassID()) : nullptr;
    return twin != nullptr ? BindManagedTwin(twin, object) : nullptr;
}

MonoObject* BindManagedTwin(MonoObject* twin, Object* object)
{
    // The lock makes the look-up and the bind one step. If two threads race, both get the first
    // twin, and the loser's new object is simply left unreferenced.
    ObjectRegistryAutoLock lock;
    if (MonoObject* existing = GetScriptingHandleTarget(object->GetScriptingObjectHandle()))
        return existing;
    ManagedEngineObject* fields = reinterpret_cast<ManagedEngineObject*>(twin);
    fields->instanceID = object->GetInstanceID();
    fields->nativeObject = object;
    // From here on GetManagedTwin finds this twin through the object's scripting handle.
    object->SetCachedScriptingObject(twin);
    return twin;
}

MonoObject* InstanceIDToManagedTwin(InstanceID instanceID)
{
    return GetManagedTwin(PPtrToObject(instanceID));
}

MonoObject* InstanceIDToManagedTwinThreadSafe(InstanceID instanceID, bool onLoadingThread)
{
    // Off the loading thread the plain lookup is used; on it, ResolveInstanceIDThreadSafe is used
    // instead.
    if (!onLoadingThread)
        return InstanceIDToManagedTwin(instanceID);
    return GetManagedTwin(ResolveInstanceIDThreadSafe(instanceID));
}

// ---- Fields ----

void* GetManagedFieldAddress(MonoObject* object, MonoClassField* field)
{
    // mono_field_get_offset counts from the object's start, header included, so no header size is
    // added.
    return reinterpret_cast<char*>(object) + mono_field_get_offset(field);
}

MonoObject* GetManagedReferenceField(MonoObject* object, MonoClassField* field)
{
    MonoObject* value = nullptr;
    // memcpy reads the pointer without assuming alignment or type aliasing of managed memory.
    std::memcpy(&value, GetManagedFieldAddress(object, field), sizeof(value));
    return value;
}

void SetManagedReferenceField(MonoObject* object, MonoClassField* field, MonoObject* value)
{
    // A plain store would hide the new reference from the collector's generational tracking.
    mono_gc_wbarrier_set_field(object, GetManagedFieldAddress(object, field), value);
}

// ---- Values ----

void CopyManagedValue(void* destination, const void* source, MonoClass* valueClass)
{
    // The runtime takes a non-const source; it is only read.
    mono_value_copy(destination, const_cast<void*>(source), valueClass);
}

// ---- Strings ----

bool ManagedStringToAsciiBuffer(MonoString* string, char* buffer, size_t size)
{
    if (string == nullptr || size == 0)
        return false;
    const int length = mono_string_length(string);
    // The length must be smaller than size to leave room for the NUL: size 8 accepts at most 7
    // characters.
    if (length < 0 || static_cast<size_t>(length) >= size)
        return false;
    const mono_unichar2* units = mono_string_chars(string);
    for (int i = 0; i < length; ++i) {
        // On failure the buffer is left partly written.
        if (units[i] >= 128)
            return false;
        buffer[i] = static_cast<char>(units[i]);
    }
    buffer[length] = '\0';
    return true;
}

const uint16_t* GetManagedStringChars(MonoString* string, int32_t& outLength)
{
    if (string == nullptr) {
        outLength = 0;
        return nullptr;
    }
    outLength = mono_string_length(string);
    return reinterpret_cast<const uint16_t*>(mono_string_chars(string));
}

std::string ManagedStringToString(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    const int length = mono_string_length(string);
    const mono_unichar2* units = mono_string_chars(string);
    // Fast path for up to 256 UTF-16 units. Copying stops at the first unit of 128 or above, and
    // the string then goes through the full UTF-8 conversion; a 300-unit ASCII string also takes
    // the conversion.
    if (length <= kShortStringLength) {
        std::string narrow(static_cast<size_t>(length), '\0');
        bool ascii = true;
        for (int i = 0; i < length && ascii; ++i) {
            ascii = units[i] < 128;
            narrow[static_cast<size_t>(i)] = static_cast<char>(units[i]);
        }
        if (ascii)
            return narrow;
    }
    // The runtime allocates the UTF-8 copy, so it is copied into a std::string and freed with
    // mono_free.
    char* converted = mono_string_to_utf8(string);
    if (converted == nullptr)
        return std::string();
    std::string text = converted;
    mono_free(converted);
    return text;
}

MonoString* CreateManagedString(const char* text)
{
    MonoDomain* domain = mono_domain_get();
    // Null text and a failed creation both give the empty managed string, so callers never receive
    // null.
    MonoString* string = text != nullptr ? mono_string_new(domain, text) : nullptr;
    return string != nullptr ? string : mono_string_empty(domain);
}

MonoString* CreateManagedString(const std::string& text)
{
    return CreateManagedString(text.c_str());
}

// ---- Arrays ----

MonoArray* CreateManagedArrayFromBuffer(const void* data, int32_t count, MonoClass* elementClass)
{
    // Null data or a negative count gives a valid empty array rather than a failed creation.
    if (data == nullptr || count < 0)
        count = 0;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, static_cast<uintptr_t>(count));
    if (array != nullptr && count > 0) {
        // The element size comes from the rank-1 array class: for example, 4 elements of an 8-byte
        // value copy 32 bytes.
        const int32_t elementSize = mono_array_element_size(mono_array_class_get(elementClass, 1));
        std::memcpy(mono_array_addr_with_size(array, elementSize, 0), data,
                    static_cast<size_t>(count) * static_cast<size_t>(elementSize));
    }
    return array;
}

MonoArray* CreateManagedObjectArray(MonoClass* elementClass, int32_t count)
{
    // A negative count is clamped to an empty array.
    return mono_array_new(mono_domain_get(), elementClass, static_cast<uintptr_t>(count < 0 ? 0 : count));
}

void SetManagedArrayElement(MonoArray* array, int32_t index, MonoObject* value)
{
    // mono_array_setref stores through the write barrier, unlike writing into
    // GetManagedArrayStart.
    mono_array_setref(array, index, value);
}

int32_t GetManagedArrayLength(MonoArray* array)
{
    return static_cast<int32_t>(mono_array_length(array));
}

int32_t GetManagedArrayLengthOrZero(MonoArray* array)
{
    return array != nullptr ? GetManagedArrayLength(array) : 0;
}

void* GetManagedArrayStart(MonoArray* array, int32_t elementSize)
{
    return mono_array_addr_with_size(array, elementSize, 0);
}

bool IsBoxedTrue(MonoObject* result)
{
    // The class must be exactly System.Boolean before unboxing, so a boxed integer 1 gives false.
    return result != nullptr && mono_object_get_class(result) == mono_get_boolean_class() &&
           *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

// ---- Wrappers of native records ----

MonoObject* GetOrCreateManagedWrapper(ScriptingGCHandle& handle, MonoClass* klass, void* nativeRecord)
{
    // A zero word means there is no wrapper yet. A handle with no target is freed and zeroed
    // before a new wrapper is made.
    if (handle != 0) {
        if (MonoObject* target = mono_gchandle_get_target(handle))
            return target;
        mono_gchandle_free(handle);
        handle = 0;
    }
    MonoObject* wrapper = CreateManagedInstance(klass);
    if (wrapper == nullptr)
        return nullptr;
    reinterpret_cast<ManagedWrapper*>(wrapper)->nativeRecord = nativeRecord;
    // The pinned strong handle keeps the wrapper alive and unmoved until ReleaseManagedWrapper
    // frees it.
    handle = mono_gchandle_new(wrapper, /*pinned*/ 1);
    return wrapper;
}

void ReleaseManagedWrapper(ScriptingGCHandle& handle)
{
    if (handle == 0)
        return;
    // The record is cleared first, so managed code still holding the wrapper then gets
    // NullReferenceException from GetWrapperNativePointer.
    if (MonoObject* target = mono_gchandle_get_target(handle))
        reinterpret_cast<ManagedWrapper*>(target)->nativeRecord = nullptr;
    mono_gchandle_free(handle);
    handle = 0;
}

void* GetWrapperNativePointer(MonoObject* wrapper)
{
    void* record = wrapper != nullptr ? reinterpret_cast<ManagedWrapper*>(wrapper)->nativeRecord : nullptr;
    if (record == nullptr)
        RaiseNullException();
    return record;
}

void* TakeWrapperNativePointer(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    ManagedWrapper* fields = reinterpret_cast<ManagedWrapper*>(wrapper);
    void* record = fields->nativeRecord;
    // Clearing the field makes a second take return null instead of the same record.
    fields->nativeRecord = nullptr;
    return record;
}

// ---- Exceptions ----

void RaiseNullException()
{
    // The empty message still creates a NullReferenceException of the core library.
    SetPendingException(mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", ""));
}

void RaiseNullExceptionFormatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), "System", "NullReferenceException", format, arguments);
    va_end(arguments);
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), "System", "IndexOutOfRangeException", format, arguments);
    va_end(arguments);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), "System.Security", "SecurityException", format, arguments);
    va_end(arguments);
}

void RaiseManagedException(const char* space, const char* name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), space, name, format, arguments);
    va_end(arguments);
}

void RaiseCorlibException(const char* name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseFormatted(mono_get_corlib(), "System", name, format, arguments);
    va_end(arguments);
}

void RaiseVeltoException(const char* format, ...)
{
    const MonoManager* manager = GetMonoManager();
    MonoImage* engine = manager != nullptr ? manager->GetEngineImage() : nullptr;
    va_list arguments;
    va_start(arguments, format);
    // Without a manager or engine image, a System.Exception of the core library carries the
    // message instead.
    if (engine != nullptr)
        RaiseFormatted(engine, "VeltoEngine", "VeltoException", format, arguments);
    else
        RaiseFormatted(mono_get_corlib(), "System", "Exception", format, arguments);
    va_end(arguments);
}

} // namespace Velto
