#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>
#include <string>

// The frame every internal call uses: strings, arrays and managed handles
// crossing the boundary, and the managed exceptions native code raises.
// Runtime/Export units include this header instead of the runtime's own.
namespace Velto {

class Object;

// ---- Layouts ----

// The runtime's object header (vtable and synchronisation words).
struct ManagedObjectHeader {
    void* vtable;
    void* synchronisation;
};

// A VeltoEngine.Object handle as native code reads it: the stored instance ID
// and the cached address of the engine object (null until bound and again
// after the engine object is destroyed). Checked against the runtime's field
// offsets when the engine assembly loads.
struct ManagedEngineObject {
    ManagedObjectHeader header;
    int32_t instanceID;
    void* nativeObject;
};

// A wrapper of a native record that is not an engine object (animation state,
// coroutine...): the record's address is its first field.
struct ManagedWrapper {
    ManagedObjectHeader header;
    void* nativeRecord;
};

// Compares the mirrors above with the field offsets of the loaded
// VeltoEngine.Object; a mismatch is reported. True when they agree.
bool VerifyManagedObjectLayout(MonoClass* engineObjectClass);

// ---- Managed handles ----

// The stored instance ID of a VeltoEngine.Object; 0 for null and for objects
// of other classes. Never resolves the object.
int32_t InstanceIDOfManagedObject(MonoObject* object);

// The engine object of a managed handle, when it is of the expected class:
// the cached native pointer when set (no class test), else the stored
// instance ID through the registry or, for a file object, a load. Null for a
// null handle, a destroyed object or an object of another class; internal
// calls raise NullReferenceException for a required one.
Object* ResolveManagedHandle(MonoObject* handle, ClassID expectedClassID);
template<class T>
T* ResolveManagedHandle(MonoObject* handle)
{
    return static_cast<T*>(ResolveManagedHandle(handle, T::kClassID));
}

// The same for a handle an internal call requires (its self): when there is
// no object, NullReferenceException is raised and null returned; return at once.
template<class T>
T* ResolveRequiredHandle(MonoObject* handle);
// (ManagedObjectToObject of PPtr.h is the instance for class Object.)

// The managed twin of an engine object, created and bound on first request:
// no constructor runs. Null for null, for a script behaviour without its
// managed instance, and for a class without a managed class (no engine assembly).
MonoObject* GetManagedTwin(Object* object);

// Binds a new managed object to an engine object under the registry lock:
// writes its instance ID and native pointer and pins it in the engine object.
// When another thread bound a twin meanwhile, that twin is returned instead.
MonoObject* BindManagedTwin(MonoObject* twin, Object* object);

// The twin of the object with that instance ID (found, or loaded from its file).
MonoObject* InstanceIDToManagedTwin(InstanceID instanceID);
// The same for the loading thread (which must be attached to the runtime):
// the registry is searched under its lock and a missing object is read
// through the persistent manager's loading-thread entry.
MonoObject* InstanceIDToManagedTwinThreadSafe(InstanceID instanceID, bool onLoadingThread);

// ---- Strings ----

// UTF-8 text of a managed string; null gives the empty text. Short ASCII
// strings skip the runtime's conversion.
std::string ManagedStringToString(MonoString* string);
// Narrows a managed string of at most size - 1 characters, all below 128,
// into the buffer with a terminating NUL, without heap memory; false (the
// buffer unspecified) for a null, longer or non-ASCII string.
bool ManagedStringToAsciiBuffer(MonoString* string, char* buffer, size_t size);

// The UTF-16 characters of a managed string in place (no copy; valid while
// the string is) and their count; null and 0 for a null string.
const uint16_t* GetManagedStringChars(MonoString* string, int32_t& outLength);

// A managed string of UTF-8 text; text the runtime rejects (and null) gives
// the empty managed string, never null.
MonoString* CreateManagedString(const char* text);
MonoString* CreateManagedString(const std::string& text);

// ---- Arrays ----

// A new array of count elements of the class, filled by one copy of count x
// element size bytes (0 elements when data is null). For arrays of values.
MonoArray* CreateManagedArrayFromBuffer(const void* data, int32_t count, MonoClass* elementClass);

// A new array of references, filled with SetManagedArrayElement.
MonoArray* CreateManagedObjectArray(MonoClass* elementClass, int32_t count);

// Stores a reference into an array through the collector's write barrier.
void SetManagedArrayElement(MonoArray* array, int32_t index, MonoObject* value);

int32_t GetManagedArrayLength(MonoArray* array);
int32_t GetManagedArrayLengthOrZero(MonoArray* array);

// The first element of an array passed in; valid until managed code runs again.
void* GetManagedArrayStart(MonoArray* array, int32_t elementSize);

// True when the result is a boxed boolean holding true.
bool IsBoxedTrue(MonoObject* result);

// ---- Fields ----

// The reference a field of a managed object holds (null for none).
MonoObject* GetManagedReferenceField(MonoObject* object, MonoClassField* field);
// Stores a reference (string, array, object) into a field of a managed object
// through the collector's write barrier; reference fields are never written
// as plain bytes.
void SetManagedReferenceField(MonoObject* object, MonoClassField* field, MonoObject* value);
// Where a field lies inside a managed object. For fields without references
// (numbers, the math records): they may be read and written in place.
void* GetManagedFieldAddress(MonoObject* object, MonoClassField* field);

// ---- Values ----

// Stores a value of a managed value type into managed memory (an out argument,
// an array element, a field of an object) through the collector's value-copy
// barrier, so that references inside it (a ray-cast hit's collider) stay known
// to the collector. Values without references may be copied as plain bytes.
void CopyManagedValue(void* destination, const void* source, MonoClass* valueClass);

// ---- Wrappers of native records ----

// The managed wrapper of a native record whose handle word is given: the live
// target of the handle, else a new object of the class (no constructor) with
// the record's address in its first field, held by a pinned strong handle
// stored in the word.
MonoObject* GetOrCreateManagedWrapper(ScriptingGCHandle& handle, MonoClass* klass, void* nativeRecord);

// Clears the wrapper's record pointer, frees the handle and zeroes the word.
void ReleaseManagedWrapper(ScriptingGCHandle& handle);

// The record of a wrapper. A null wrapper or a released one raises
// NullReferenceException and gives null: return at once.
void* GetWrapperNativePointer(MonoObject* wrapper);
// The record of a wrapper, taken out of it so that a second release finds
// nothing; null for a null or released wrapper. Never raises (finalizers
// must not).
void* TakeWrapperNativePointer(MonoObject* wrapper);

// ---- Exceptions raised into managed code ----
//
// These set the exception as pending; the runtime throws it when the internal
// call returns. The caller returns at once (C++ destructors still run, unlike a
// direct raise) and never raises while it holds a lock. Messages are cut to
// 5,119 bytes. Internal calls reached from finalizers never raise.

void RaiseNullException();
void RaiseNullExceptionFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An exception of a core-library class (namespace and class name).
void RaiseManagedException(const char* space, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same for namespace "System".
void RaiseCorlibException(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
// VeltoEngine.VeltoException of the engine assembly.
void RaiseVeltoException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Definitions ----

template<class T>
T* ResolveRequiredHandle(MonoObject* handle)
{
    T* object = ResolveManagedHandle<T>(handle);
    if (object == nullptr)
        RaiseNullException();
    return object;
}

} // namespace Velto
