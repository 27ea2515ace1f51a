#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// The managed runtime's object type (the script host passes it opaquely).
typedef struct _MonoObject MonoObject;

namespace Velto {

// An owned, counted C string: null characters when the length is 0. Copies
// are deep.
class MessageString {
public:
    MessageString() = default;
    explicit MessageString(const char* text);
    MessageString(const MessageString& other);
    MessageString& operator=(const MessageString& other);
    MessageString(MessageString&&) noexcept = default;
    MessageString& operator=(MessageString&&) noexcept = default;

    int32_t GetLength() const { return m_Length; }
    // Null for the empty string.
    const char* GetCharacters() const { return m_Characters.get(); }
    // The characters, or "" for the empty string.
    const char* c_str() const { return m_Characters != nullptr ? m_Characters.get() : ""; }

private:
    int32_t m_Length = 0;
    std::unique_ptr<char[]> m_Characters;
};

// One value of a plugin message (named apart from the message handlers'
// MessageArgument traits). Copies are deep.
struct PluginMessageArgument {
    enum Type : int32_t {
        kNone = 1,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    PluginMessageArgument() = default;
    // A string argument: integer -1, float -1.0, no array.
    static PluginMessageArgument FromString(const char* text);

    int32_t type = kNone;
    int32_t integerValue = 0;
    float floatValue = 0.0f;
    MessageString stringValue;
    std::vector<PluginMessageArgument> array;
};

// The managed value of a plugin-message argument: a boxed int for an integer,
// a boxed float for a float, a managed string for a string (the empty string
// for none), an object array of the converted elements for an array, null for
// anything else, for arguments nested deeper than 10 levels and while the
// script runtime is not running. Main thread only.
MonoObject* ConvertPluginMessageArgument(const PluginMessageArgument& argument);

} // namespace Velto
