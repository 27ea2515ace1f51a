#pragma once
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageForwarder.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace Velto {

class Object;

// The process-wide message table and the classes x messages matrix that
// answers in one bit test whether objects of a class handle a message.
class MessageHandler {
public:
    // Numbers the declared messages (notifications excepted) 0, 1, ... in
    // name order and writes the numbers into the static identifiers.
    void Initialize();
    // Takes the per-class handler tables (bases already merged in) and builds
    // the matrix. A handler whose expected parameter differs from its
    // message's is reported and left out: it is never called.
    void InitializeForwarders(const std::vector<MessageForwarder>& forwarders);

    bool HasMessageCallback(ClassID classID, int32_t messageID) const
    {
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
            return false;
        const size_t index = static_cast<size_t>(classID) + static_cast<size_t>(messageID) * m_ClassCount;
        return ((m_Matrix[index >> 5] >> (index & 31)) & 1u) != 0;
    }
    // Switches delivery of one message to one class off or back on: one bit of
    // the matrix. Switching on only restores a handler the class registered.
    void SetMessageEnabled(ClassID classID, int32_t messageID, bool enabled);
    bool WillHandle(Object* receiver, ClassID classID, int32_t messageID) const;
    void HandleMessage(Object* receiver, ClassID classID, int32_t messageID, MessageData& data) const;

    int32_t GetMessageCount() const { return static_cast<int32_t>(m_Messages.size()); }
    // The numbered record (a copy); messageID must be below GetMessageCount().
    MessageIdentifier GetMessageIdentifierByID(int32_t messageID) const { return m_Messages[messageID]; }
    const char* GetMessageName(int32_t messageID) const { return m_Messages[messageID].name; }
    ClassID GetMessageParameterClassID(int32_t messageID) const { return m_Messages[messageID].parameterClassID; }
    // -1 for a name that is not a numbered message.
    int32_t MessageNameToID(const std::string& name) const;

private:
    // Whether the class's handler table holds a usable handler of the message.
    bool ForwarderHandles(ClassID classID, int32_t messageID, bool reportMismatch) const;

    std::vector<MessageIdentifier> m_Messages;
    std::map<std::string, int32_t> m_NameToID;
    std::vector<MessageForwarder> m_Forwarders;
    int32_t m_ClassCount = 0;
    int32_t m_MessageCount = 0;
    std::vector<uint32_t> m_Matrix;
};

MessageHandler& GetMessageHandler();

// ---- Start-up ----

// Numbers every declared message (after InitializeClassRegistry).
void InitializeMessageIdentifiers();
// Gives every class the handlers of its base classes (nearer bases first) and
// builds the matrix; run once after the classes' post-init callbacks have
// registered their handlers. Handlers registered later are not seen.
void InitializeMessageHandlers();

// ---- Registering handlers (in a class's post-init callback) ----

void RegisterMessageHandler(ClassID classID, const MessageIdentifier& message, MessageCallback handler,
                            ClassID parameterClassID);
// The generic dispatch of the script behaviour class, with its can-handle test.
void RegisterScriptMessageHandler(ClassID classID, MessageCallback genericHandler, CanHandleMessageCallback canHandle);

// Parameter class of a pointer parameter of a message handler: the engine
// class ID for engine objects. Specialise it for other records passed by
// pointer (collision records, controller hits).
template<class T, class Enable = void>
struct MessageParameterClassIDOf {
    static constexpr ClassID value = T::kClassID;
};

// How a handler's parameter type reads the message argument.
template<class Argument>
struct MessageArgument;
template<>
struct MessageArgument<int32_t> {
    static constexpr ClassID kParameterClassID = ClassIDs::MessageParameterInt;
    static int32_t Get(MessageData& data) { return data.GetInt(); }
};
template<>
struct MessageArgument<bool> {
    static constexpr ClassID kParameterClassID = ClassIDs::MessageParameterBool;
    static bool Get(MessageData& data) { return data.GetBool(); }
};
template<>
struct MessageArgument<float> {
    static constexpr ClassID kParameterClassID = ClassIDs::MessageParameterFloat;
    static float Get(MessageData& data) { return data.GetFloat(); }
};
template<class T>
struct MessageArgument<T*> {
    static constexpr ClassID kParameterClassID = MessageParameterClassIDOf<std::remove_cv_t<T>>::value;
    static T* Get(MessageData& data)
    {
        if constexpr (std::is_base_of_v<Object, std::remove_cv_t<T>>)
            return static_cast<T*>(data.GetPointer<Object>());
        else
            return data.GetPointer<T>();
    }
};
template<>
struct MessageArgument<MessageData&> {
    static constexpr ClassID kParameterClassID = 0;
    static MessageData& Get(MessageData& data) { return data; }
};
template<>
struct MessageArgument<const MessageData&> {
    static constexpr ClassID kParameterClassID = 0;
    static const MessageData& Get(MessageData& data) { return data; }
};

// A member function used as a message handler: no parameter, or one
// parameter of a kind MessageArgument knows.
template<auto Method>
struct MessageMethod;
template<class C, void (C::*Method)()>
struct MessageMethod<Method> {
    using Class = C;
    static constexpr ClassID kParameterClassID = 0;
    static void Call(Object* receiver, int32_t, MessageData&) { (static_cast<C*>(receiver)->*Method)(); }
};
template<class C, class Argument, void (C::*Method)(Argument)>
struct MessageMethod<Method> {
    using Class = C;
    static constexpr ClassID kParameterClassID = MessageArgument<Argument>::kParameterClassID;
    static void Call(Object* receiver, int32_t, MessageData& data)
    {
        (static_cast<C*>(receiver)->*Method)(MessageArgument<Argument>::Get(data));
    }
};

// Registers a member function of an engine class as its handler of a message;
// the class and the expected parameter class come from the function's type:
//
//     RegisterMessageHandler<&Camera::OnLevelWasLoaded>(kOnLevelWasLoaded);   // void (int)
//     RegisterMessageHandler<&Animation::OnTriggerEnter>(kOnTriggerEnter);    // void (Collider*)
template<auto Method>
void RegisterMessageHandler(const MessageIdentifier& message)
{
    using Handler = MessageMethod<Method>;
    RegisterMessageHandler(Handler::Class::kClassID, message, &Handler::Call, Handler::kParameterClassID);
}

// Delivers a message to one object when its class handles it.
void DispatchMessageToObject(Object* receiver, const MessageIdentifier& message, MessageData& data);

} // namespace Velto
