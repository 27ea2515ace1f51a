/*
 * Builds and serves the process-wide message dispatch. Classes register handlers into per-class
 * forwarders kept in a function-local store. InitializeMessageHandlers merges each class's
 * ancestors into its forwarder, hands the vector to the MessageHandler singleton, then discards
 * the store. InitializeForwarders turns the tables into a bit matrix with one bit per class and
 * message, laid out message-major. DispatchMessageToObject then needs only one bit test before
 * calling the handler. Messages must be numbered by Initialize before handlers register, because
 * registration indexes by message ID.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

// The handler tables as classes register them, before the bases are merged
// in; kept only until InitializeMessageHandlers has built the matrix.
struct RegisteredForwarders {
    // Indexed by class ID; classes that never registered anything keep empty forwarders in their
    // slots.
    std::vector<MessageForwarder> forwarders;
    // After computation, -1 means FindDerivedClasses returned no Component-derived class.
    int32_t highestComponentClassID = -2;   // -2: not computed yet
};

RegisteredForwarders& Registered()
{
    // A function-local static is built on first use, so registrations made during other static
    // initialisation find it ready.
    static RegisteredForwarders registered;
    return registered;
}

MessageForwarder& ForwarderForRegistration(ClassID classID)
{
    RegisteredForwarders& registered = Registered();
    // Computed once, at the first registration; the last entry of the returned list is used as the
    // bound.
    if (registered.highestComponentClassID == -2) {
        std::vector<ClassID> componentClasses;
        FindDerivedClasses(ClassIDs::Component, componentClasses, false);
        registered.highestComponentClassID = componentClasses.empty() ? -1 : componentClasses.back();
    }
    // With a bound of 120 and classID 4, the store grows to 121 slots; a classID above the bound
    // grows it further.
    const size_t needed = static_cast<size_t>(std::max(registered.highestComponentClassID, classID)) + 1;
    if (registered.forwarders.size() < needed)
        registered.forwarders.resize(needed);
    // The reference stays valid only until the next resize; both callers use it at once.
    return registered.forwarders[static_cast<size_t>(classID)];
}

} // namespace

MessageHandler& GetMessageHandler()
{
    static MessageHandler handler;
    return handler;
}

void MessageHandler::Initialize()
{
    // Notifications are excluded; the copies come sorted by name, and each position becomes that
    // message's ID.
    m_Messages = CollectMessageIdentifiers(false);
    m_NameToID.clear();
    for (size_t i = 0; i < m_Messages.size(); ++i) {
        m_Messages[i].messageID = static_cast<int32_t>(i);
        m_NameToID[m_Messages[i].name] = static_cast<int32_t>(i);
    }
    // Writes the numbers back into the declared static records, so code holding kOnTriggerEnter
    // and the like sees its ID. Notifications are not in the map and keep -1.
    for (MessageIdentifier* identifier : GetMessageIdentifierList()) {
        const std::map<std::string, int32_t>::const_iterator found = m_NameToID.find(identifier->name);
        if (found != m_NameToID.end())
            identifier->messageID = found->second;
    }
}

int32_t MessageHandler::MessageNameToID(const std::string& name) const
{
    const std::map<std::string, int32_t>::const_iterator found = m_NameToID.find(name);
    // Returns -1, the same value an unnumbered message carries.
    return found != m_NameToID.end() ? found->second : -1;
}

void MessageHandler::InitializeForwarders(const std::vector<MessageForwarder>& forwarders)
{
    m_Forwarders = forwarders;
    m_ClassCount = static_cast<int32_t>(m_Forwarders.size());
    m_MessageCount = static_cast<int32_t>(m_Messages.size());
    // The bits are rounded up to whole 32-bit words: 100 classes × 40 messages gives 4000 bits,
    // which is 125 words.
    const size_t bitCount = static_cast<size_t>(m_ClassCount) * static_cast<size_t>(m_MessageCount);
    m_Matrix.assign((bitCount + 31) / 32, 0u);

    for (int32_t classID = 0; classID < m_ClassCount; ++classID) {
        for (int32_t messageID = 0; messageID < m_MessageCount; ++messageID) {
            // Reporting is on only here, so each parameter mismatch is logged once, when the
            // matrix is built.
            if (!ForwarderHandles(classID, messageID, true))
                continue;
            // The bit index is class + message × classCount: class 3, message 2 with 100 classes
            // gives 203, which is word 6, bit 11.
            const size_t index = static_cast<size_t>(classID) + static_cast<size_t>(messageID) * m_ClassCount;
            m_Matrix[index >> 5] |= 1u << (index & 31);
        }
    }
}

bool MessageHandler::ForwarderHandles(ClassID classID, int32_t messageID, bool reportMismatch) const
{
    // There is no bounds check here; every caller passes IDs below m_ClassCount and
    // m_MessageCount.
    const MessageForwarder& forwarder = m_Forwarders[static_cast<size_t>(classID)];
    const MessageIdentifier& message = m_Messages[static_cast<size_t>(messageID)];
    if (!forwarder.HasCallback(message))
        return false;
    const ClassID expected = forwarder.GetParameterClassID(messageID);
    // An expected class of 0 accepts any parameter; otherwise the handler's class must equal the
    // message's exactly.
    if (expected != 0 && expected != message.parameterClassID) {
        if (reportMismatch)
            VELTO_ERROR("The message: %s in the class with classID: %d uses a parameter type that is different "
                        "from the message's parameter type: %d != %d.",
                        message.name, classID, expected, message.parameterClassID);
        return false;
    }
    return true;
}

void MessageHandler::SetMessageEnabled(ClassID classID, int32_t messageID, bool enabled)
{
    // Casting to unsigned turns negative IDs into large values, so one comparison rejects both
    // negative and too-large IDs.
    if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
        static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
        return;
    const size_t index = static_cast<size_t>(classID) + static_cast<size_t>(messageID) * m_ClassCount;
    // Enabling re-runs the same test the build used, without logging, so a bit can be set only
    // where a usable handler exists. Disabling always clears the bit.
    if (enabled && ForwarderHandles(classID, messageID, false))
        m_Matrix[index >> 5] |= 1u << (index & 31);
    else
        m_Matrix[index >> 5] &= ~(1u << (index & 31));
}

bool MessageHandler::WillHandle(Object* receiver, ClassID classID, int32_t messageID) const
{
    if (static_cast<uint32_t>(classID) >= m_Forwarders.size() ||
        static_cast<uint32_t>(messageID) >= m_Messages.size())
        return false;
    // The matrix is not consulted, so a message switched off by SetMessageEnabled can still answer
    // true here.
    return m_Forwarders[static_cast<size_t>(classID)].WillHandle(receiver, m_Messages[static_cast<size_t>(messageID)]);
}

void MessageHandler::HandleMessage(Object* receiver, ClassID classID, int32_t messageID, MessageData& data) const
{
    // The message ID is not checked here; the forwarder's GetCallback bounds it itself.
    if (static_cast<uint32_t>(classID) >= m_Forwarders.size())
        return;
    m_Forwarders[static_cast<size_t>(classID)].HandleMessage(receiver, messageID, data);
}

void InitializeMessageIdentifiers()
{
    GetMessageHandler().Initialize();
}

void InitializeMessageHandlers()
{
    RegisteredForwarders& registered = Registered();
    std::vector<MessageForwarder>& forwarders = registered.forwarders;

    std::vector<ClassID> concreteClasses;
    // The last class ID listed sizes the store, so every class gets a slot even if it registered
    // nothing.
    FindDerivedClasses(ClassIDs::Object, concreteClasses, true);
    if (!concreteClasses.empty() && forwarders.size() < static_cast<size_t>(concreteClasses.back()) + 1)
        forwarders.resize(static_cast<size_t>(concreteClasses.back()) + 1);

    // Every class walks all its ancestors itself, nearer ones first, so the
    // order in which classes are merged does not matter.
    for (size_t classID = 0; classID < forwarders.size(); ++classID) {
        // Class IDs with no record are gaps in the numbering and get no merging.
        if (GetClassRecord(static_cast<ClassID>(classID)) == nullptr)
            continue;
        // Ancestors are walked up to base 0, nearest first, and only empty slots are filled. So if
        // C derives from B, which derives from A, and both B and A handle X, C gets B's handler.
        // If a base was already merged, it only holds farther ancestors' handlers, which C walks
        // anyway.
        for (ClassID base = GetBaseClassID(static_cast<ClassID>(classID)); base != 0; base = GetBaseClassID(base)) {
            if (static_cast<size_t>(base) < forwarders.size())
                forwarders[classID].AddBaseMessages(forwarders[static_cast<size_t>(base)]);
        }
    }
    GetMessageHandler().InitializeForwarders(forwarders);
    // The store is reset; a registration made after this starts a fresh store that nothing reads.
    registered = RegisteredForwarders();
}

void RegisterMessageHandler(ClassID classID, const MessageIdentifier& message, MessageCallback handler,
                            ClassID parameterClassID)
{
    VELTO_ASSERT(classID >= 0 && message.messageID >= 0,
                 "register message handlers after InitializeMessageIdentifiers, for numbered messages");
    // Repeats the assertion's condition, so an invalid call returns without touching the store.
    if (classID < 0 || message.messageID < 0)
        return;
    ForwarderForRegistration(classID).RegisterMessageCallback(message.messageID, handler, parameterClassID);
}

void RegisterScriptMessageHandler(ClassID classID, MessageCallback genericHandler, CanHandleMessageCallback canHandle)
{
    VELTO_ASSERT(classID >= 0, "class IDs are not negative");
    if (classID < 0)
        return;
    ForwarderForRegistration(classID).RegisterAllMessagesCallback(genericHandler, canHandle);
}

void DispatchMessageToObject(Object* receiver, const MessageIdentifier& message, MessageData& data)
{
    // A null receiver is ignored.
    if (receiver == nullptr)
        return;
    const ClassID classID = receiver->GetClassID();
    const MessageHandler& handler = GetMessageHandler();
    // The matrix decides delivery, so switched-off messages and handlers with mismatched
    // parameters are never called.
    if (handler.HasMessageCallback(classID, message.messageID))
        handler.HandleMessage(receiver, classID, message.messageID, data);
}

} // namespace Velto
