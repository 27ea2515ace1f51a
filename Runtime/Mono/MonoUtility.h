#pragma once
#include "Runtime/Mono/MonoTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// Calls from the engine into managed code. Every call passes an exception
// out-parameter to the runtime: an uncaught managed exception would end the
// process on this runtime, so none may escape into the engine. The ...Logged
// and ...Checked entry points report an exception as one log entry (message,
// cleaned stack trace, the script's file and line) and return null; the engine
// goes on. Main thread only.
//
// Context instance IDs are attached to the reports (0 for none).
namespace Velto {

// The plain safe call: runs the method with the argument pointers (value types
// by address, objects as references) and returns its result (boxed for value
// results). An exception is stored in outException (required) and the result
// is null; nothing is logged.
MonoObject* InvokeManagedMethod(MonoMethod* method, MonoObject* instance, void** arguments,
                                MonoObject** outException);

// The same, reporting an exception through LogManagedException with the context.
MonoObject* InvokeManagedMethodLogged(MonoMethod* method, MonoObject* instance, void** arguments,
                                      int32_t contextInstanceID);

// Calls a method that takes no argument or one managed argument, after
// checking method, instance (or class, for a static method) and parameter
// count. An argument that does not match the parameter exactly is converted by
// managed reflection (SetupCoroutine.InvokeMember / InvokeStatic).
MonoObject* InvokeManagedMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                       MonoObject* argument, int32_t contextInstanceID);

// Hands the call to managed reflection (SetupCoroutine.InvokeMember, or
// InvokeStatic for a static method), which converts the one argument to the
// parameter or throws; the exception is stored, not logged.
MonoObject* InvokeWithManagedConversion(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                        MonoObject* argument, bool isStatic, MonoObject** outException);

// The error of a call whose arguments do not fit the method's parameters:
// "Failed to call function..." with the "no parameters" or "1 parameter" line.
void LogArgumentCountMismatch(const char* methodName, const char* className, bool argumentGiven, int parameterCount);

// Finds an instance method by exact name on the instance's class or its bases
// and calls it with InvokeManagedMethodChecked.
MonoObject* CallMethodByNameOnInstance(MonoObject* instance, const char* methodName, MonoObject* argument,
                                       int32_t contextInstanceID);

// Runs a static method; an exception is reported without context and, when
// outException is given, stored there. Null on an exception.
MonoObject* InvokeStaticMethodLogged(MonoMethod* method, void** arguments, MonoObject** outException = nullptr);

// A static method of a VeltoEngine (or editor) class by name, run with
// InvokeStaticMethodLogged; a missing class or method is reported.
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** outException = nullptr);

// One log entry of type exception for a managed exception: its message (after
// the prefix), the cleaned stack trace for the log callback, the raw trace for
// the console, and the file and line of the script frame that matters.
void LogManagedException(MonoObject* exception, int32_t contextInstanceID, const char* prefix = "");

// The managed StackTraceUtility's cleaning of a raw trace, engine internals
// stripped. result is left as it is when that cannot run.
void PostprocessStackTrace(const std::string& rawTrace, std::string& result);

// The source of a report in a processed trace: the first "(at <file>:<line>)"
// entry, or, when that file is absolute and outside the data folder (engine
// code), the first later entry with a relative path (script code). No entry
// gives an empty file and line -1.
void ExtractFileAndLine(std::string_view trace, int32_t& outLine, std::string& outFile);

// Runs the parameterless constructor declared on the object's own class (none:
// nothing happens) and reports an exception. Constructors always run this way.
void InvokeDefaultConstructorLogged(MonoObject* object);

// Whether the member carries the attribute class (false for a null class).
bool MethodHasAttribute(MonoMethod* method, MonoClass* attribute);
bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute);
bool ClassHasAttribute(MonoClass* klass, MonoClass* attribute);

// A new object of the class without running a constructor; null for a null class.
MonoObject* CreateManagedInstance(MonoClass* klass);

// A new object of the class built by its one-argument constructor taking the
// native pointer (an exception is reported); returns a normal strong GC handle
// to it, 0 on failure.
ScriptingGCHandle CreateManagedObjectWithNativePointer(void* nativePointer, MonoClass* klass);

bool IsStaticMethod(MonoMethod* method);

// The first method of that exact name, static or instance as asked, on the
// class and then on each base class in turn; null when none.
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic);

} // namespace Velto
