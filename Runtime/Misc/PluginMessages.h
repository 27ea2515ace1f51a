#pragma once
#include "Runtime/Mono/PluginMessageArguments.h"

#include <cstddef>

namespace Velto {

class GameObject;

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
// replaced (tests); null restores it. Without a running script runtime no
// script receives it.
using ScriptMessageSender = bool (*)(GameObject& gameObject, const char* method, MonoObject* argument);
void SetScriptMessageSender(ScriptMessageSender sender);

} // namespace Velto
