/*
 * Small inline helpers for tests that call managed code. They read a managed string result as
 * native text, box ints and floats in the current domain, view a managed string as an object, and
 * reach the shared environment's script classes and constructed instances.
 */
#pragma once
#include "MonoTestEnvironment.h"

#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <string>

namespace Velto::Testing {

inline std::string ResultText(MonoObject* result)
{
    // The result must be a managed string. The cast only reinterprets the pointer.
    return ManagedStringToString(reinterpret_cast<MonoString*>(result));
}

inline MonoObject* BoxInt(int32_t value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

inline MonoObject* BoxFloat(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

inline MonoObject* AsObject(MonoString* string)
{
    return reinterpret_cast<MonoObject*>(string);
}

// A class of the test scripts, and a new object of one with its constructor run.
inline MonoClass* ScriptClass(const char* name)
{
    return MonoTestEnvironment::Get().ScriptClass(name);
}

inline MonoObject* NewScript(const char* name)
{
    return MonoTestEnvironment::Get().NewScriptObject(name);
}

inline MonoMethod* MethodOf(MonoClass* klass, const char* name, int parameterCount)
{
    // A null class gives null instead of being passed on to Mono.
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, parameterCount) : nullptr;
}

} // namespace Velto::Testing
