#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// The managed runtime's object type (the script host passes it opaquely).
typedef struct _MonoObject MonoObject;

namespace Velto {

class GameObject;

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

// A message from native code: a game object found by its path from the
// roots, a method of its scripts and one argument.
struct PluginMessage {
    MessageString objectName;
    MessageString methodName;
    PluginMessageArgument argument;
};

// Queues a message with a string argument; any thread, any time. Null texts
// count as empty.
void PluginSendMessage(const char* objectName, const char* methodName, const char* message);

// Delivers the queued messages on the main thread, once per player-loop pass,
// in posting order. The queue is taken whole and delivered without holding
// its lock, so posting never waits for scripts; messages posted during the
// delivery (also by the scripts it calls) wait for the next pass.
void DeliverPluginMessages();

// Messages waiting for the next delivery.
size_t GetQueuedPluginMessageCount();

// How delivery calls the scripts: the method of that name on every script of
// the game object that has one, with the (managed) argument; true when at
// least one script received it. The script host's by-name message unless
// replaced (tests); null restores it. The by-name message is the scripting
// module's (EngineModules), which the engine bindings install.
using ScriptMessageSender = bool (*)(GameObject& gameObject, const char* method, MonoObject* argument);
void SetScriptMessageSender(ScriptMessageSender sender);

} // namespace Velto
