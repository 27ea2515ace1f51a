/*
 * Holds the deep-copying string used by plugin-message arguments and turns an argument tree into
 * managed objects. ConvertPluginMessageArgument checks that the script runtime is running, then
 * calls ConvertAtDepth at depth 1. That function boxes integers and floats and makes managed
 * strings. For an array it builds an object array and fills each slot by recursing one level
 * deeper, so an element nested past kMaximumArgumentDepth becomes a null slot.
 */
#include "Runtime/Mono/PluginMessageArguments.h"

#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <cstring>

namespace Velto {

// ---- MessageString ----

MessageString::MessageString(const char* text)
{
    // A null text and "" both leave the default state: length 0 and no buffer.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0)
        return;
    m_Length = static_cast<int32_t>(length);
    m_Characters = std::make_unique<char[]>(length + 1);
    // The copy includes the terminator, so GetCharacters is a valid C string.
    std::memcpy(m_Characters.get(), text, length + 1);
}

// Copying goes through the C-string constructor, so copying an empty string (null characters)
// yields an empty string again.
MessageString::MessageString(const MessageString& other) : MessageString(other.GetCharacters())
{
}

MessageString& MessageString::operator=(const MessageString& other)
{
    // The copy is built in a temporary and move-assigned; the self-check avoids a needless copy.
    if (this != &other)
        *this = MessageString(other);
    return *this;
}

PluginMessageArgument PluginMessageArgument::FromString(const char* text)
{
    PluginMessageArgument argument;
    argument.type = kString;
    // For a string argument, -1 marks the numeric fields as unused.
    argument.integerValue = -1;
    argument.floatValue = -1.0f;
    argument.stringValue = MessageString(text);
    return argument;
}

namespace {

// The top-level argument is depth 1, an array's elements are depth 2, and so on; anything reaching
// depth 11 converts to null.
constexpr int kMaximumArgumentDepth = 10;

MonoObject* Box(MonoClass* klass, void* value)
{
    // The value is boxed into a new managed object, so pointing at a local is enough.
    return klass != nullptr ? mono_value_box(GetScriptDomain(), klass, value) : nullptr;
}

MonoObject* ConvertAtDepth(const PluginMessageArgument& argument, int depth)
{
    if (depth > kMaximumArgumentDepth)
        return nullptr;
    MonoManager* monoManager = GetMonoManager();
    if (monoManager == nullptr)
        return nullptr;
    const CommonScriptingClasses& classes = monoManager->GetCommonClasses();
    switch (argument.type) {
    case PluginMessageArgument::kInteger: {
        int32_t value = argument.integerValue;
        return Box(classes.systemInt32, &value);
    }
    case PluginMessageArgument::kFloat: {
        float value = argument.floatValue;
        return Box(classes.systemSingle, &value);
    }
    case PluginMessageArgument::kString:
        // c_str gives "" for an empty string, so an empty argument becomes an empty managed
        // string, not null.
        return reinterpret_cast<MonoObject*>(CreateManagedString(argument.stringValue.c_str()));
    case PluginMessageArgument::kArray: {
        MonoClass* objectClass = mono_get_object_class();
        const int32_t count = static_cast<int32_t>(argument.array.size());
        MonoArray* array = CreateManagedObjectArray(objectClass, count);
        // If the array could not be created, the loop is skipped and null is returned; an element
        // that converts to null leaves a null slot.
        for (int32_t i = 0; i < count && array != nullptr; ++i)
            SetManagedArrayElement(array, i, ConvertAtDepth(argument.array[static_cast<size_t>(i)], depth + 1));
        return reinterpret_cast<MonoObject*>(array);
    }
    default:
        // This case covers kNone and any unknown type value.
        return nullptr;
    }
}

} // namespace

MonoObject* ConvertPluginMessageArgument(const PluginMessageArgument& argument)
{
    if (!IsScriptRuntimeRunning())
        return nullptr;
    return ConvertAtDepth(argument, 1);
}

} // namespace Velto
