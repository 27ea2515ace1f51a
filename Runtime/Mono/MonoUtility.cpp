/*
 * Calls managed methods from native code and turns managed exceptions into engine log reports.
 * Every call goes through InvokeManagedMethod, which runs mono_runtime_invoke and returns null
 * whenever the callee threw. The Logged and Checked variants add logging and argument checks. For
 * one-argument methods they either pass the argument directly or send the call through managed
 * reflection helpers when the argument does not fit the parameter. LogManagedException asks the
 * engine assembly to format the exception, drops unmanaged entry frames, postprocesses the trace
 * and picks the file and line to report. Repeat tracking then chooses between a full log write and
 * a callback-only pass. The attribute helpers free each attribute list they obtain from the
 * runtime.
 */
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RepeatedLogReports.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace Velto {

namespace {

// The marker that opens each file reference in a postprocessed trace, as in "(at
// Assets/Enemy.cs:95)".
constexpr const char* kFileReferenceOpen = "(at ";

bool IsPrimitiveTypeCode(int typeCode)
{
    // This relies on the runtime's type codes from boolean through R8 (double) being contiguous,
    // with char and every integer and float width in between.
    return typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8;
}

// The value handed to the runtime for the one argument when it fits the
// parameter as it is; null when managed reflection has to convert it.
void* MatchArgument(MonoType* parameter, MonoObject* argument)
{
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    const int typeCode = mono_type_get_type(parameter);
    // Primitives and value types need the exact class and are passed unboxed, as a pointer to the
    // value inside the box. A boxed int given for a float parameter gets null and goes to managed
    // conversion.
    if (IsPrimitiveTypeCode(typeCode) || mono_class_is_valuetype(parameterClass))
        return argumentClass == parameterClass ? mono_object_unbox(argument) : nullptr;
    // A string parameter takes only a string: anything else would reach the
    // method as a string it is not.
    if (typeCode == MONO_TYPE_STRING)
        return argumentClass == mono_get_string_class() ? argument : nullptr;
    // An object parameter accepts anything. A reference-type parameter accepts subclasses and,
    // because interfaces are checked, implementers; the reference is passed as it is.
    if (typeCode == MONO_TYPE_OBJECT || mono_class_is_subclass_of(argumentClass, parameterClass, /*check_interfaces*/ 1))
        return argument;
    return nullptr;
}

struct FileReference {
    std::string file;
    int32_t line = -1;
};

// The next "(at <file>:<line>" entry at or after position.
bool NextFileReference(std::string_view trace, size_t& position, FileReference& outReference)
{
    const size_t open = trace.find(kFileReferenceOpen, position);
    if (open == std::string_view::npos)
        return false;
    // Skips the four characters of "(at " to reach the path.
    const size_t fileStart = open + std::char_traits<char>::length(kFileReferenceOpen);
    const size_t colon = trace.find(':', fileStart);
    if (colon == std::string_view::npos)
        return false;
    outReference.file.assign(trace.substr(fileStart, colon - fileStart));
    const std::string lineText(trace.substr(colon + 1, 16));
    outReference.line = static_cast<int32_t>(std::strtol(lineText.c_str(), nullptr, 10));
    // The search resumes just past this colon, so the next call finds the following entry.
    position = colon + 1;
    return true;
}

// A script method called through its unmanaged entry (ScriptMethodCache.h)
// leaves the entry's own frame in traces, "  at (wrapper native-to-managed)
// Class.Method(Class,System.Exception&)"; a call through the runtime's invoke
// leaves none. The entry frames are dropped so that a script's exception
// reads the same whichever way it was called.
void DropUnmanagedEntryFrames(std::string& trace)
{
    static constexpr std::string_view kFrameStart = "  at (wrapper native-to-managed) ";
    static constexpr std::string_view kEntryEnd = ",System.Exception&)";
    size_t position = 0;
    while ((position = trace.find(kFrameStart, position)) != std::string::npos) {
        const size_t lineEnd = trace.find('\n', position);
        const size_t contentEnd = lineEnd != std::string::npos ? lineEnd : trace.size();
        std::string_view line(trace.data() + position, contentEnd - position);
        // Trailing spaces and carriage returns are ignored, so lines ending in CRLF still match
        // the entry suffix.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.remove_suffix(1);
        // Only a frame that starts a line counts; the same text in the middle of a line is kept.
        const bool lineStart = position == 0 || trace[position - 1] == '\n';
        if (lineStart && line.size() >= kEntryEnd.size() &&
            line.compare(line.size() - kEntryEnd.size(), kEntryEnd.size(), kEntryEnd) == 0) {
            // The line is erased together with its newline, or up to the end when it is the last
            // line. The loop continues without advancing because the following line now starts at
            // position.
            trace.erase(position, (lineEnd != std::string::npos ? lineEnd + 1 : contentEnd) - position);
            continue;
        }
        // A non-matching frame is kept and the search resumes after its content.
        position = contentEnd;
    }
}

// The exception's class with its namespace ("System.NullReferenceException").
std::string ExceptionTypeName(MonoObject* exception)
{
    MonoClass* klass = mono_object_get_class(exception);
    const std::string space = mono_class_get_namespace(klass);
    // A class in the global namespace gives the bare name with no leading dot.
    return space.empty() ? mono_class_get_name(klass) : space + "." + mono_class_get_name(klass);
}

// The first line of a raw trace ("  at Enemy.Update () [0x00016] in
// Enemy.cs:95"): the method, the instruction and the line that threw.
std::string FirstStackFrame(const std::string& rawTrace)
{
    // The whole trace when it has no newline; empty for an empty trace.
    return rawTrace.substr(0, rawTrace.find('\n'));
}

} // namespace

// ---- Calls ----

MonoObject* InvokeWithManagedConversion(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                        MonoObject* argument, bool isStatic, MonoObject** outException)
{
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    // The managed helpers take the method by name and do the argument conversion themselves.
    MonoString* name = CreateManagedString(mono_method_get_name(method));
    if (isStatic) {
        // When the needed helper is absent, null is returned and *outException is left untouched,
        // so callers must initialise it.
        if (common.invokeStatic == nullptr)
            return nullptr;
        // The static form names the class through its System.Type object, since there is no
        // instance to carry it.
        MonoReflectionType* type = mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
        void* arguments[] = {type, name, argument};
        return InvokeManagedMethod(common.invokeStatic, nullptr, arguments, outException);
    }
    if (common.invokeMember == nullptr)
        return nullptr;
    void* arguments[] = {instance, name, argument};
    return InvokeManagedMethod(common.invokeMember, nullptr, arguments, outException);
}


MonoObject* InvokeManagedMethod(MonoMethod* method, MonoObject* instance, void** arguments,
                                MonoObject** outException)
{
    *outException = nullptr;
    // The exception slot is cleared first so a stale value cannot survive. Any result is discarded
    // when something was thrown, so null means either a thrown exception or a null return.
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, outException);
    return *outException != nullptr ? nullptr : result;
}

MonoObject* InvokeManagedMethodLogged(MonoMethod* method, MonoObject* instance, void** arguments,
                                      int32_t contextInstanceID)
{
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeManagedMethod(method, instance, arguments, &exception);
    // The exception is logged against the caller's context object, not against the instance.
    if (exception != nullptr)
        LogManagedException(exception, contextInstanceID);
    return result;
}

MonoObject* InvokeManagedMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                       MonoObject* argument, int32_t contextInstanceID)
{
    if (method == nullptr) {
        VELTO_ERROR("Failed to call function because it was null");
        return nullptr;
    }
    const bool isStatic = IsStaticMethod(method);
    const char* methodName = mono_method_get_name(method);
    if (!isStatic) {
        if (instance == nullptr) {
            VELTO_ERROR_OBJECT(contextInstanceID, "Failed to call function %s because the instance was null",
                               methodName);
            return nullptr;
        }
        // For instance methods the class argument is replaced by the instance's runtime class.
        // That class is used for the conversion fallback and for error messages.
        klass = mono_object_get_class(instance);
    } else if (klass == nullptr) {
        VELTO_ERROR("Failed to call function %s because the class was null", methodName);
        return nullptr;
    }

    MonoMethodSignature* signature = mono_method_signature(method);
    const int parameterCount = static_cast<int>(mono_signature_get_param_count(signature));
    // Exceptions are reported against the instance's own ID, or 0 for static calls.
    // contextInstanceID is used only for the null-instance error above.
    const int32_t reportID = isStatic ? 0 : InstanceIDOfManagedObject(instance);
    // A method without parameters is called even when an argument was given; the argument is
    // ignored.
    if (parameterCount == 0)
        return InvokeManagedMethodLogged(method, isStatic ? nullptr : instance, nullptr, reportID);
    // A method with two parameters, or a one-parameter method given a null argument, is rejected
    // with a message and never called.
    if (parameterCount > 1 || argument == nullptr) {
        LogArgumentCountMismatch(methodName, mono_class_get_name(klass), argument != nullptr, parameterCount);
        return nullptr;
    }

    void* iterator = nullptr;
    // The one parameter's type, taken from the signature's iterator.
    MonoType* parameter = mono_signature_get_params(signature, &iterator);
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    // A fitting argument is passed straight to the method; otherwise the call goes through the
    // managed reflection helpers.
    if (void* matched = MatchArgument(parameter, argument)) {
        void* arguments[] = {matched};
        result = InvokeManagedMethod(method, isStatic ? nullptr : instance, arguments, &exception);
    } else {
        result = InvokeWithManagedConversion(klass, instance, method, argument, isStatic, &exception);
    }
    if (exception != nullptr)
        LogManagedException(exception, reportID);
    return result;
}

void LogArgumentCountMismatch(const char* methodName, const char* className, bool argumentGiven, int parameterCount)
{
    // The message wording depends only on whether an argument was given; the method's actual
    // parameter count goes into the text.
    if (argumentGiven)
        VELTO_ERROR("Failed to call function %s of class %s\n"
                    "Calling function %s with 1 parameter but the function requires %d.",
                    methodName, className, methodName, parameterCount);
    else
        VELTO_ERROR("Failed to call function %s of class %s\n"
                    "Calling function %s with no parameters but the function requires %d.",
                    methodName, className, methodName, parameterCount);
}

MonoObject* CallMethodByNameOnInstance(MonoObject* instance, const char* methodName, MonoObject* argument,
                                       int32_t contextInstanceID)
{
    if (instance == nullptr) {
        VELTO_ERROR_OBJECT(contextInstanceID, "Failed to call function %s because the instance was null",
                           methodName);
        return nullptr;
    }
    MonoClass* klass = mono_object_get_class(instance);
    // Only instance methods are considered. They are searched from the instance's class up through
    // its parents. When no method is found, the null reaches InvokeManagedMethodChecked, which
    // reports it.
    MonoMethod* method = FindMethodByName(klass, methodName, false);
    return InvokeManagedMethodChecked(klass, instance, method, argument, contextInstanceID);
}

MonoObject* InvokeStaticMethodLogged(MonoMethod* method, void** arguments, MonoObject** outException)
{
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeManagedMethod(method, nullptr, arguments, &exception);
    // outException is optional. The exception is logged with context 0 whether or not the caller
    // asked for it.
    if (outException != nullptr)
        *outException = exception;
    if (exception != nullptr)
        LogManagedException(exception, 0);
    return result;
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** outException)
{
    if (outException != nullptr)
        *outException = nullptr;
    const MonoManager* manager = GetMonoManager();
    MonoMethod* method = manager != nullptr ? manager->FindEngineOrEditorMethod(className, methodName) : nullptr;
    if (method == nullptr) {
        VELTO_ERROR("Couldn't call method %s because the class %s couldn't be found.", methodName, className);
        return nullptr;
    }
    return InvokeStaticMethodLogged(method, arguments, outException);
}

void InvokeDefaultConstructorLogged(MonoObject* object)
{
    if (object == nullptr)
        return;
    MonoClass* klass = mono_object_get_class(object);
    // Only a parameterless .ctor is run; an object whose class has none is left as allocated.
    MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 0);
    if (constructor != nullptr)
        InvokeManagedMethodLogged(constructor, object, nullptr, InstanceIDOfManagedObject(object));
}

MonoObject* CreateManagedInstance(MonoClass* klass)
{
    // mono_object_new only allocates and zeroes the object; no constructor runs here.
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

ScriptingGCHandle CreateManagedObjectWithNativePointer(void* nativePointer, MonoClass* klass)
{
    MonoObject* object = CreateManagedInstance(klass);
    if (object == nullptr)
        return 0;
    // The object lives behind the handle from here on: the collector may move
    // it during the constructor.
    const ScriptingGCHandle handle = mono_gchandle_new(object, /*pinned*/ 0);
    // The one-parameter constructor receives the native pointer; the array holds the pointer
    // variable's address, as the runtime expects for value arguments. Without such a constructor,
    // the handle is still returned for an unconstructed object.
    if (MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1)) {
        void* arguments[] = {&nativePointer};
        InvokeManagedMethodLogged(constructor, mono_gchandle_get_target(handle), arguments, 0);
    }
    return handle;
}

bool IsStaticMethod(MonoMethod* method)
{
    uint32_t implementationFlags = 0;
    // Only the method attribute flags are tested; the implementation flags are required by the
    // call but unused.
    return (mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_STATIC) != 0;
}

MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic)
{
    // The search walks from the class to its root, so a derived class's method wins. Only the name
    // and staticness are compared, so among overloads the first one enumerated is returned.
    for (; klass != nullptr; klass = mono_class_get_parent(klass)) {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator)) {
            if (IsStaticMethod(method) == isStatic && std::strcmp(mono_method_get_name(method), name) == 0)
                return method;
        }
    }
    return nullptr;
}

// ---- Exception reports ----

void LogManagedException(MonoObject* exception, int32_t contextInstanceID, const char* prefix)
{
    // A report made from inside the log callback would be dropped: nothing to extract.
    if (exception == nullptr || IsWritingLogMessage())
        return;
    std::string message;
    std::string rawTrace;
    const MonoManager* manager = GetMonoManager();
    MonoMethod* extract = manager != nullptr ? manager->GetCommonClasses().extractStringFromExceptionInternal : nullptr;
    if (extract != nullptr) {
        MonoString* managedMessage = nullptr;
        MonoString* managedTrace = nullptr;
        // The managed extractor fills the message and the trace through out-parameters, which is
        // why the addresses of the two string variables are passed.
        void* arguments[] = {exception, &managedMessage, &managedTrace};
        MonoObject* secondException = nullptr;
        InvokeManagedMethod(extract, nullptr, arguments, &secondException);
        // A second exception abandons the whole report after this one error line, so the first
        // exception's text is never logged.
        if (secondException != nullptr) {
            VELTO_ERROR("Couldn't extract exception string from exception (another exception of class '%s' was "
                        "thrown while processing the stack trace)",
                        mono_class_get_name(mono_object_get_class(secondException)));
            return;
        }
        message = ManagedStringToString(managedMessage);
        rawTrace = ManagedStringToString(managedTrace);
        DropUnmanagedEntryFrames(rawTrace);
    } else {
        // No engine assembly to format it: the exception's class name at least.
        message = mono_class_get_name(mono_object_get_class(exception));
    }
    if (prefix != nullptr && prefix[0] != '\0')
        message.insert(0, prefix);

    std::string processedTrace;
    std::string file;
    int32_t line = -1;
    // Without a raw trace there is no processed trace, no file and line -1.
    if (!rawTrace.empty()) {
        PostprocessStackTrace(rawTrace, processedTrace);
        ExtractFileAndLine(processedTrace, line, file);
    }
    // The text comes from the script: it is data, never a format. A repeat
    // from the same place reaches the log callback alone; its console line
    // is a summary's count.
    constexpr int32_t kMode = kLogModeException | kLogModeScriptError | kLogModeLog;
    // Repeat tracking is keyed on the message, file, line and the exception type plus the first
    // frame, so the same error thrown from another place counts separately.
    const RepeatedLogReports::Place place{message, file, line, 0,
                                          ExceptionTypeName(exception) + '\n' + FirstStackFrame(rawTrace)};
    if (!ReportLogPlace(place)) {
        PassLogMessageToCallback(message.c_str(), processedTrace.c_str(), kMode);
        return;
    }
    // Only the full write receives the raw trace and the context object; the callback-only path
    // gets the message and processed trace.
    WriteLogMessage(message.c_str(), processedTrace.c_str(), rawTrace.c_str(), 0, file.c_str(), line, kMode,
                    contextInstanceID);
}

void PostprocessStackTrace(const std::string& rawTrace, std::string& result)
{
    const MonoManager* manager = GetMonoManager();
    MonoMethod* postprocess = manager != nullptr ? manager->GetCommonClasses().postprocessStacktrace : nullptr;
    // With no postprocessor, result keeps whatever the caller passed, which is empty in
    // LogManagedException.
    if (postprocess == nullptr)
        return;
    MonoBoolean strip = 1;
    void* arguments[] = {CreateManagedString(rawTrace.c_str()), &strip};
    MonoObject* exception = nullptr;
    MonoObject* processed = InvokeManagedMethod(postprocess, nullptr, arguments, &exception);
    // On failure result stays unchanged, so ExtractFileAndLine then finds no reference and reports
    // no file.
    if (exception != nullptr) {
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    result = ManagedStringToString(reinterpret_cast<MonoString*>(processed));
}

void ExtractFileAndLine(std::string_view trace, int32_t& outLine, std::string& outFile)
{
    outFile.clear();
    outLine = -1;
    size_t position = 0;
    FileReference first;
    // A trace without any "(at " entry leaves the file empty and the line at -1.
    if (!NextFileReference(trace, position, first))
        return;
    const std::string dataFolder = GetDataFolderPath();
    // An engine frame is an absolute path outside the data folder. With data folder "/game/Data",
    // "/build/Runtime/Foo.cs" counts as engine and "/game/Data/x.cs" does not.
    const bool engineFrame = IsAbsolutePath(first.file) &&
                             !(!dataFolder.empty() && first.file.compare(0, dataFolder.size(), dataFolder) == 0);
    if (engineFrame) {
        FileReference next;
        // The first later entry with a relative path replaces it; when none exists, the first
        // entry is kept.
        while (NextFileReference(trace, position, next)) {
            if (!IsAbsolutePath(next.file)) {
                first = std::move(next);
                break;
            }
        }
    }
    outFile = std::move(first.file);
    outLine = first.line;
}

namespace {

// Frees the list, which may be null (Mono's answer for a member without attributes).
bool HasAttribute(MonoCustomAttrInfo* attributes, MonoClass* attribute)
{
    if (attributes == nullptr)
        return false;
    // A null attribute class still frees the list, so no path leaks it.
    const bool has = attribute != nullptr && mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

} // namespace

bool MethodHasAttribute(MonoMethod* method, MonoClass* attribute)
{
    // Null arguments are rejected before the runtime builds an attribute list, so nothing needs
    // freeing.
    return method != nullptr && attribute != nullptr && HasAttribute(mono_custom_attrs_from_method(method), attribute);
}

bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute)
{
    return klass != nullptr && field != nullptr && attribute != nullptr &&
           HasAttribute(mono_custom_attrs_from_field(klass, field), attribute);
}

bool ClassHasAttribute(MonoClass* klass, MonoClass* attribute)
{
    return klass != nullptr && attribute != nullptr && HasAttribute(mono_custom_attrs_from_class(klass), attribute);
}

} // namespace Velto
