/*
 * A mutex-guarded, process-wide queue lets any thread post a string message for a game object. The
 * main thread takes the queue whole and delivers each message: it finds the root transform by path
 * and calls the named method through the installed sender, or else through the script host. A
 * message whose object is missing, inactive or has no receiver is reported on the console and
 * dropped.
 */
#include "Runtime/Misc/PluginMessages.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/GameObjectScripting.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/PluginMessageArguments.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <utility>

namespace Velto {

// ---- The queue ----

namespace {

struct PluginMessageQueue {
    Mutex mutex;
    std::vector<PluginMessage> messages;
};

PluginMessageQueue& GetQueue()
{
    // A function-local static, created on first use.
    static PluginMessageQueue queue;
    return queue;
}

// Null: the script host's by-name message, GameObject.SendMessage's routine,
// while the script runtime runs.
std::atomic<ScriptMessageSender> g_ScriptMessageSender{nullptr};

bool SendScriptMessage(GameObject& gameObject, const char* method, MonoObject* argument)
{
    // An installed sender is used whether or not the script runtime is running.
    const ScriptMessageSender sender = g_ScriptMessageSender.load();
    if (sender != nullptr)
        return sender(gameObject, method, argument);
    return IsScriptRuntimeRunning() && SendScriptMessageToGameObject(gameObject, method, argument);
}

void DeliverPluginMessage(const PluginMessage& message)
{
    // A missing object drops the message after a console note.
    Transform* transform = FindRootTransformByPath(message.objectName.c_str());
    if (transform == nullptr) {
        ConsolePrintf("SendMessage: object %s not found!\n", message.objectName.c_str());
        return;
    }
    GameObject& gameObject = transform->GetGameObject();
    bool received = false;
    // An inactive object calls no scripts, and the message is reported as having no receiver.
    if (gameObject.IsActive())
        received =
            SendScriptMessage(gameObject, message.methodName.c_str(), ConvertPluginMessageArgument(message.argument));
    if (!received)
        ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n",
                      message.objectName.c_str(), message.methodName.c_str());
}

} // namespace

void PluginSendMessage(const char* objectName, const char* methodName, const char* message)
{
    // The message is built before the lock is taken, so the lock covers only the push.
    PluginMessage posted{MessageString(objectName), MessageString(methodName), PluginMessageArgument::FromString(message)};
    PluginMessageQueue& queue = GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    queue.messages.push_back(std::move(posted));
}

void DeliverPluginMessages()
{
    PluginMessageQueue& queue = GetQueue();
    std::vector<PluginMessage> delivering;
    {
        Mutex::AutoLock lock(queue.mutex);
        // The swap leaves the queue empty, so messages posted during delivery wait for the next
        // pass.
        delivering.swap(queue.messages);
    }
    for (const PluginMessage& message : delivering)
        DeliverPluginMessage(message);
}

size_t GetQueuedPluginMessageCount()
{
    PluginMessageQueue& queue = GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    // The count is read under the lock, but other threads may change it right after.
    return queue.messages.size();
}

void SetScriptMessageSender(ScriptMessageSender sender)
{
    g_ScriptMessageSender.store(sender);
}

} // namespace Velto
