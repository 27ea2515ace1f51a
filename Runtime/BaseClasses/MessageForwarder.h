#pragma once
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <vector>

namespace Velto {

class Object;
class MessageIdentifier;

// A native message handler: (receiving object, message number, argument).
using MessageCallback = void (*)(Object* receiver, int32_t messageID, MessageData& data);
// Whether an object's script has a method for a message (registered with a generic dispatch).
using CanHandleMessageCallback = bool (*)(Object* receiver, int32_t messageID, MessageData& data);

// The handler table of one class: a handler and its expected parameter class
// per message, and optionally a generic dispatch (with its can-handle test)
// for every message without a handler of its own (script behaviours).
class MessageForwarder {
public:
    void RegisterMessageCallback(int32_t messageID, MessageCallback callback, ClassID parameterClassID);
    void RegisterAllMessagesCallback(MessageCallback genericCallback, CanHandleMessageCallback canHandle);

    // A handler of its own, else the generic dispatch when the message goes to scripts.
    bool HasCallback(const MessageIdentifier& message) const;
    // A handler of its own, else the can-handle test's answer when the
    // message goes to scripts and a generic dispatch exists.
    bool WillHandle(Object* receiver, const MessageIdentifier& message) const;
    // Calls the handler, or without one the generic dispatch. Callers check
    // the message matrix first.
    void HandleMessage(Object* receiver, int32_t messageID, MessageData& data) const;

    MessageCallback GetCallback(int32_t messageID) const
    {
        return messageID >= 0 && static_cast<size_t>(messageID) < m_Callbacks.size() ? m_Callbacks[messageID] : nullptr;
    }
    // Expected parameter class of the handler (0 = any, and beyond the table).
    ClassID GetParameterClassID(int32_t messageID) const;
    MessageCallback GetGenericCallback() const { return m_GenericCallback; }

    // Takes the base class's handlers for the messages this class has none
    // for, and its generic dispatch (with its test) when this class has none.
    void AddBaseMessages(const MessageForwarder& base);

private:
    std::vector<MessageCallback> m_Callbacks;
    std::vector<ClassID> m_ParameterClassIDs;
    MessageCallback m_GenericCallback = nullptr;
    CanHandleMessageCallback m_CanHandle = nullptr;
};

} // namespace Velto
