/*
 * Connects scripts to the RPC layer. It sorts a method's parameters into RPCParameterKind values,
 * tells whether a method carries the RPC attribute, and invokes a method with decoded arguments.
 * Strings and byte arrays are created as managed objects for the call, while other kinds pass the
 * argument's value pointer as it is. When the method returns a non-null object, that result is
 * started as a coroutine on the behaviour.
 */
#include "Runtime/Mono/ScriptRPC.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCallScope.h"

#include <string>

namespace Velto {

namespace {

const CommonScriptingClasses* CommonClasses()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

RPCParameterKind ValueTypeKind(MonoClass* klass, const CommonScriptingClasses& common)
{
    struct Entry {
        MonoClass* klass;
        RPCParameterKind kind;
    };
    // Only these five value types are recognised. An entry whose class the assembly lacks is null
    // and never matches, so such a type comes back Unsupported.
    const Entry entries[] = {
        {common.networkPlayer, RPCParameterKind::NetworkPlayer},
        {common.networkViewID, RPCParameterKind::NetworkViewID},
        {common.vector3, RPCParameterKind::Vector3},
        {common.quaternion, RPCParameterKind::Quaternion},
        {common.networkMessageInfo, RPCParameterKind::MessageInfo},
    };
    for (const Entry& entry : entries) {
        if (entry.klass != nullptr && entry.klass == klass)
            return entry.kind;
    }
    return RPCParameterKind::Unsupported;
}

RPCParameterKind ParameterKind(MonoType* type, const CommonScriptingClasses& common)
{
    // Parameters passed by reference (ref and out) are always Unsupported.
    if (mono_type_is_byref(type))
        return RPCParameterKind::Unsupported;
    switch (mono_type_get_type(type)) {
    case MONO_TYPE_BOOLEAN:
        return RPCParameterKind::Bool;
    case MONO_TYPE_I4:
        return RPCParameterKind::Int;
    case MONO_TYPE_R4:
        return RPCParameterKind::Float;
    case MONO_TYPE_STRING:
        return RPCParameterKind::String;
    case MONO_TYPE_SZARRAY: {
        MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(type));
        // Only one-dimensional arrays of System.Byte qualify; an int[] parameter gives
        // Unsupported.
        return element != nullptr && element == common.systemByte ? RPCParameterKind::ByteArray
                                                                  : RPCParameterKind::Unsupported;
    }
    case MONO_TYPE_VALUETYPE:
        return ValueTypeKind(mono_class_from_mono_type(type), common);
    default:
        return RPCParameterKind::Unsupported;
    }
}

} // namespace

void GetRPCParameterKinds(MonoMethod* method, std::vector<RPCParameterKind>& outKinds)
{
    // Cleared first, so a null method, a missing signature or no manager each yield an empty list.
    outKinds.clear();
    const CommonScriptingClasses* common = CommonClasses();
    MonoMethodSignature* signature = method != nullptr ? mono_method_signature(method) : nullptr;
    if (signature == nullptr || common == nullptr)
        return;
    void* iterator = nullptr;
    // The iterator walks the parameters in declaration order, giving one kind per parameter.
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        outKinds.push_back(ParameterKind(type, *common));
}

bool IsRPCMethod(MonoMethod* method)
{
    const CommonScriptingClasses* common = CommonClasses();
    return common != nullptr && MethodHasAttribute(method, common->rpc);
}

const char* GetManagedMethodName(MonoMethod* method)
{
    // Never returns null: a null method gives an empty string.
    return method != nullptr ? mono_method_get_name(method) : "";
}

bool InvokeScriptRPC(MonoBehaviour& behaviour, MonoMethod* method, std::span<const RPCArgument> arguments)
{
    MonoObject* instance = behaviour.GetInstance();
    const CommonScriptingClasses* common = CommonClasses();
    if (instance == nullptr || method == nullptr || common == nullptr)
        return false;
    // On the stack, where the collector sees the strings and arrays made here.
    void* values[kMaxRPCParameters] = {};
    // More arguments than the fixed array holds are refused before anything is allocated or
    // invoked.
    if (arguments.size() > kMaxRPCParameters)
        return false;
    ScriptCallScope scope;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const RPCArgument& argument = arguments[index];
        if (argument.kind == RPCParameterKind::String) {
            // A null string argument passes null. Otherwise exactly size bytes are taken, so the
            // value need not be zero-terminated.
            values[index] = argument.isNull ? nullptr
                                            : CreateManagedString(std::string(static_cast<const char*>(argument.value),
                                                                              argument.size));
        } else if (argument.kind == RPCParameterKind::ByteArray) {
            values[index] =
                CreateManagedArrayFromBuffer(argument.value, static_cast<int32_t>(argument.size), common->systemByte);
        } else {
            // All other kinds pass the pointer to the argument's own value, which the invoke reads
            // in place.
            values[index] = const_cast<void*>(argument.value);
        }
    }
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeManagedMethod(method, instance, values, &exception);
    if (exception != nullptr) {
        LogManagedException(exception, behaviour.GetInstanceID());
        return false;
    }
    // A non-null return value, such as the enumerator of a coroutine method, is handed to the
    // behaviour to run as a coroutine.
    if (result != nullptr)
        behaviour.StartCoroutineWithEnumerator(method, result);
    return true;
}

} // namespace Velto
