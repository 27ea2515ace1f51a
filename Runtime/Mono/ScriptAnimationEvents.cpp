/*
 * Delivers an animation clip's event to a script method on a behaviour component.
 * ClassifyParameter reads the method's signature to decide which of the event's values is passed.
 * SendAnimationEventToScript builds that argument and calls the method through
 * InvokeManagedMethod. It logs any exception against the behaviour's instance ID and starts a
 * coroutine when the method returns an object. The install and remove hooks add and remove a
 * listener that releases an AnimationState's managed wrapper when the state is released.
 */
#include "Runtime/Mono/ScriptAnimationEvents.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCallScope.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

// What an event method's one parameter takes.
enum class EventArgument { kNone, kInt, kFloat, kString, kEvent, kObject, kUnsupported };

EventArgument ClassifyParameter(MonoMethod* method)
{
    const int count = GetMethodParameterCount(method);
    if (count == 0)
        return EventArgument::kNone;
    // A method with two or more parameters cannot receive an event.
    if (count != 1)
        return EventArgument::kUnsupported;
    // A null iterator makes the call return the first (here, the only) parameter.
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(mono_method_signature(method), &iterator);
    MonoClass* klass = mono_class_from_mono_type(type);
    switch (mono_type_get_type(type)) {
    case MONO_TYPE_I4:
        return EventArgument::kInt;
    case MONO_TYPE_R4:
        return EventArgument::kFloat;
    case MONO_TYPE_STRING:
        return EventArgument::kString;
    case MONO_TYPE_VALUETYPE:
        // An enum parameter receives intParameter; any other struct is rejected.
        return mono_class_is_enum(klass) ? EventArgument::kInt : EventArgument::kUnsupported;
    case MONO_TYPE_CLASS: {
        const CommonScriptingClasses* common = CommonClasses();
        // Only the exact AnimationEvent class is accepted, and only once that class has been
        // looked up.
        if (common->animationEvent != nullptr && klass == common->animationEvent)
            return EventArgument::kEvent;
        // Any subclass of the engine's Object class receives the event's object reference.
        if (common->engineObject != nullptr && mono_class_is_subclass_of(klass, common->engineObject, 0))
            return EventArgument::kObject;
        return EventArgument::kUnsupported;
    }
    default:
        return EventArgument::kUnsupported;
    }
}

} // namespace

// A managed AnimationEvent refers to the clip's own event (ownership 0)
// during the call only.
void SendAnimationEventToScript(Component& component, AnimationEvent& event, AnimationState& state)
{
    // Precondition: component is a MonoBehaviour, since the cast does not check it.
    auto& behaviour = static_cast<MonoBehaviour&>(component);
    MonoMethod* method = behaviour.FindScriptMethod(event.functionName.c_str());
    // An event naming a function the script does not have is silently ignored.
    if (method == nullptr)
        return;
    const EventArgument kind = ClassifyParameter(method);
    if (kind == EventArgument::kUnsupported) {
        VELTO_ERROR_OBJECT(behaviour.GetInstanceID(),
                           "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                           "parameters and the parameter can only be: string, float, int, enum, Object and "
                           "AnimationEvent.",
                           event.functionName.c_str(), behaviour.GetScriptClassName().c_str());
        return;
    }
    ScriptCallScope scope;
    // Value arguments are passed by address, so these copies of the event's parameters are what
    // the method sees.
    int32_t intValue = event.intParameter;
    float floatValue = event.floatParameter;
    MonoObject* eventObject = nullptr;
    void* argument = nullptr;
    switch (kind) {
    case EventArgument::kInt:
        argument = &intValue;
        break;
    case EventArgument::kFloat:
        argument = &floatValue;
        break;
    case EventArgument::kString:
        // A string is passed as the reference itself rather than by address.
        argument = CreateManagedString(event.data);
        break;
    case EventArgument::kEvent:
        eventObject = CreateManagedInstance(CommonClasses()->animationEvent);
        // If the wrapper cannot be created, the method is not called at all.
        if (eventObject == nullptr)
            return;
        // The wrapper points at the clip's own event, and the event at its state, so managed code
        // reads them live during the call.
        reinterpret_cast<ManagedWrapper*>(eventObject)->nativeRecord = &event;
        event.stateSender = &state;
        argument = eventObject;
        break;
    case EventArgument::kObject:
        argument = GetManagedTwin(event.objectReferenceParameter.Get());
        break;
    default:
        break;
    }
    void* arguments[] = {argument};
    MonoObject* exception = nullptr;
    MonoObject* result =
        InvokeManagedMethod(method, behaviour.GetInstance(), kind == EventArgument::kNone ? nullptr : arguments,
                            &exception);
    // These links are cleared whether or not the call threw, so a script that keeps the
    // AnimationEvent afterwards no longer reaches native memory.
    if (eventObject != nullptr) {
        reinterpret_cast<ManagedWrapper*>(eventObject)->nativeRecord = nullptr;
        event.stateSender = nullptr;
    }
    // Exceptions are logged here, and the coroutine below is then skipped.
    if (exception != nullptr) {
        LogManagedException(exception, behaviour.GetInstanceID());
        return;
    }
    // A non-null result is handed to StartCoroutineWithEnumerator, but only while the behaviour
    // still has a managed instance after the call.
    if (result != nullptr && behaviour.GetInstance() != nullptr)
        behaviour.StartCoroutineWithEnumerator(method, result);
}

namespace {

void ReleaseStateTwin(AnimationState& state)
{
    // The state's managed wrapper handle is released together with the native state.
    ReleaseManagedWrapper(state.managedHandle);
}

} // namespace

void InstallAnimationScriptHooks()
{
    // The same function pointer is passed on removal, so RemoveAnimationStateReleasedListener can
    // match it.
    AddAnimationStateReleasedListener(&ReleaseStateTwin);
}

void RemoveAnimationScriptHooks()
{
    RemoveAnimationStateReleasedListener(&ReleaseStateTwin);
}

} // namespace Velto
