#pragma once
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <string>

namespace Velto::Testing {

inline std::string ResultText(MonoObject* result)
{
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

inline MonoMethod* MethodOf(MonoClass* klass, const char* name, int parameterCount)
{
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, parameterCount) : nullptr;
}

} // namespace Velto::Testing
