/*
 * Keeps one class's message handler table: a callback and an expected parameter class per message
 * ID, held in two parallel vectors, plus an optional generic dispatch with its can-handle test.
 * Registration grows both vectors together, so an index valid in one is valid in the other.
 * Lookups fall back from the per-message handler to the generic dispatch, which counts only for
 * messages flagged kSendToScripts. AddBaseMessages only fills gaps, so merging nearer bases first
 * lets them win.
 */
#include "Runtime/BaseClasses/MessageForwarder.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>

namespace Velto {

void MessageForwarder::RegisterMessageCallback(int32_t messageID, MessageCallback callback, ClassID parameterClassID)
{
    // Unnumbered messages carry -1; they are ignored rather than used as an index.
    if (messageID < 0)
        return;
    const size_t needed = static_cast<size_t>(messageID) + 1;
    // Both vectors grow to the same size: registering message 5 in an empty table gives 6 slots,
    // with slots 0 to 4 holding null and 0.
    if (m_Callbacks.size() < needed) {
        m_Callbacks.resize(needed, nullptr);
        m_ParameterClassIDs.resize(needed, 0);
    }
    // Registering the same message again overwrites the earlier handler and parameter class.
    m_Callbacks[messageID] = callback;
    m_ParameterClassIDs[messageID] = parameterClassID;
}

void MessageForwarder::RegisterAllMessagesCallback(MessageCallback genericCallback, CanHandleMessageCallback canHandle)
{
    m_GenericCallback = genericCallback;
    m_CanHandle = canHandle;
}

bool MessageForwarder::HasCallback(const MessageIdentifier& message) const
{
    if (GetCallback(message.messageID) != nullptr)
        return true;
    // This is a class-level answer: the can-handle test is not asked, only whether the message is
    // meant for scripts.
    if (m_GenericCallback != nullptr)
        return (message.options & MessageIdentifier::kSendToScripts) != 0;
    return false;
}

bool MessageForwarder::WillHandle(Object* receiver, const MessageIdentifier& message) const
{
    if (GetCallback(message.messageID) != nullptr)
        return true;
    if (m_GenericCallback == nullptr || (message.options & MessageIdentifier::kSendToScripts) == 0)
        return false;
    if (m_CanHandle == nullptr)
        return false;
    // The test is asked per receiver, with an empty argument.
    MessageData empty;
    return m_CanHandle(receiver, message.messageID, empty);
}

void MessageForwarder::HandleMessage(Object* receiver, int32_t messageID, MessageData& data) const
{
    // The generic dispatch is called here without checking kSendToScripts; the message matrix is
    // what filters that.
    if (MessageCallback callback = GetCallback(messageID))
        callback(receiver, messageID, data);
    else if (m_GenericCallback != nullptr)
        m_GenericCallback(receiver, messageID, data);
}

ClassID MessageForwarder::GetParameterClassID(int32_t messageID) const
{
    return messageID >= 0 && static_cast<size_t>(messageID) < m_ParameterClassIDs.size()
               ? m_ParameterClassIDs[messageID]
               : 0;
}

void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    // The table never shrinks, and it reaches at least the base's size, so every base slot can be
    // copied.
    const size_t size = std::max(m_Callbacks.size(), base.m_Callbacks.size());
    m_Callbacks.resize(size, nullptr);
    m_ParameterClassIDs.resize(size, 0);
    for (size_t i = 0; i < base.m_Callbacks.size(); ++i) {
        // Only empty slots are filled, so this class's own handler, or one from a base merged
        // earlier, is kept.
        if (m_Callbacks[i] == nullptr) {
            m_Callbacks[i] = base.m_Callbacks[i];
            m_ParameterClassIDs[i] = base.m_ParameterClassIDs[i];
        }
    }
    // The generic dispatch and its test are taken as a pair, so the test always belongs to the
    // dispatch in use.
    if (m_GenericCallback == nullptr) {
        m_GenericCallback = base.m_GenericCallback;
        m_CanHandle = base.m_CanHandle;
    }
}

} // namespace Velto
