/*
 * Implements the script-behaviour fixture and its helpers. An internal call lets test scripts
 * append to a shared trace, and the harness adds frame markers to the same trace, so tests can
 * compare script calls with the player loop. SetUp builds and installs a time manager and a
 * delayed-call manager, and Frame steps one loop pass with the fixture's hooks. TearDown destroys
 * what the test made, runs the managed collector and finalizers, and checks that nothing is left.
 * Static helpers reach test-script classes to set static fields and call static methods.
 */
#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/FinalizerReleaseQueue.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCallScope.h"
#include "Runtime/Serialize/LoadActivationQueue.h"
#include "Runtime/Utilities/RepeatedLogReports.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/ScriptFrameTestSupport.h"

#include <cstring>

namespace Velto::Testing {

namespace {

ScriptBehaviourTest* g_Current = nullptr;

void Trace_Add(MonoString* entry)
{
    // Target of the Trace.Add internal call: the managed string is converted and appended after
    // whatever the trace already holds.
    BehaviourTrace().push_back(ManagedStringToString(entry));
}

int32_t Trace_DeferredCount()
{
    return GetDeferredObjectCount();
}

void RegisterTraceCalls()
{
    // A function-local static runs its initializer once, so only the first SetUp registers the
    // calls and later tests reuse them; the table is static so it stays valid after this call.
    static const bool registered = [] {
        static const InternalCall calls[] = {
            {"Trace::Add", &Trace_Add},
            {"Trace::DeferredCount", &Trace_DeferredCount},
        };
        RegisterInternalCalls(calls);
        return true;
    }();
    (void)registered;
}

void Mark(const char* marker)
{
    BehaviourTrace().push_back(marker);
}

MonoClass* TestClass(const char* className)
{
    return MonoTestEnvironment::Get().ScriptClass(className);
}

} // namespace

// noinline gives the buffer its own frame below the caller's, and volatile keeps the compiler from
// dropping the stores, so 256 KiB of stack are actually written.
__attribute__((noinline)) void ClearStackBelow()
{
    volatile unsigned char buffer[256 * 1024];
    for (size_t i = 0; i < sizeof(buffer); ++i)
        buffer[i] = 0;
}

void DestroyEveryGameObject()
{
    std::vector<Object*> objects;
    FindObjectsOfClass(ClassIDs::GameObject, &objects, false);
    std::vector<InstanceID> roots;
    // Roots are the game objects with no transform or no parent; only these are destroyed
    // directly.
    for (Object* object : objects) {
        Transform* transform = static_cast<GameObject*>(object)->GetTransformPtr();
        if (transform == nullptr || transform->GetParent() == nullptr)
            roots.push_back(object->GetInstanceID());
    }
    // Each root is looked up again by instance ID, so one that has left the registry by now is
    // skipped instead of being reached through a stale pointer.
    for (const InstanceID instanceID : roots) {
        if (GameObject* gameObject = DynamicObjectCast<GameObject>(FindObjectInRegistry(instanceID)))
            DestroyObjectImmediately(gameObject);
    }
}

void DestroyEveryObjectOfClass(ClassID classID)
{
    std::vector<Object*> objects;
    FindObjectsOfClass(classID, &objects, false);
    for (Object* object : objects)
        DestroyObjectImmediately(object);
}

std::vector<std::string>& BehaviourTrace()
{
    static std::vector<std::string> trace;
    return trace;
}

void ScriptBehaviourTest::SetUp()
{
    RegisterTraceCalls();
    g_Current = this;
    BehaviourTrace().clear();
    // Each test starts as a level does: script exceptions of earlier tests
    // are no repeats.
    WriteAllLogSummaries();

    m_Step = FrameStep();
    m_TimeManager = CreateObjectOfClass<TimeManager>();
    // "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale".
    const float fields[] = {m_Step, 1.0f, 1.0f};
    // The three floats are copied as raw bytes in that field order and read through the field
    // reader, as a loaded asset's fields would be.
    std::vector<uint8_t> bytes(sizeof(fields));
    std::memcpy(bytes.data(), fields, sizeof(fields));
    ReadFields(*m_TimeManager, bytes);
    m_TimeManager->ActivateAfterLoad(kActivateDefault);
    m_TimeManager->ResetTime();
    SetManagerByIndex(kTimeManagerSlot, m_TimeManager);
    m_DelayedCalls = CreateObjectOfClass<DelayedCallManager>();
    SetManagerByIndex(kDelayedCallManagerSlot, m_DelayedCalls);

    // The first update does not move time and the second takes a fixed step
    // of 0.02 s; the first fixed step happens at once. From here on frames
    // fall on multiples of the step, each with one fixed step.
    m_TimeManager->UpdateFrameTime();
    m_TimeManager->UpdateFrameTime();
    // Drains every fixed step that is due, so the first test frame starts with none pending.
    while (m_TimeManager->AdvanceFixedStep()) {
    }
}

void ScriptBehaviourTest::TearDown()
{
    // Objects and managers go before the collection, so managed objects they held can be finalized
    // and released before the counts are checked.
    DestroyTestObjects();
    CollectGarbage();
    ProcessFinalizerReleases();
    EXPECT_EQ(GetDeferredObjectCount(), 0);
    EXPECT_EQ(Coroutine::GetLiveCount(), 0) << "coroutine records left behind";
}

void ScriptBehaviourTest::DestroyTestObjects()
{
    // Tracked game objects that are already gone or mid-destruction are skipped.
    for (const InstanceID instanceID : m_GameObjects) {
        GameObject* gameObject = DynamicObjectCast<GameObject>(FindObjectInRegistry(instanceID));
        if (gameObject != nullptr && !gameObject->IsDestroying())
            DestroyObjectImmediately(gameObject);
    }
    std::vector<Object*> behaviours;
    // Every remaining behaviour is destroyed as well, including ones on untracked objects or on no
    // object.
    FindObjectsOfClass(ClassIDs::MonoBehaviour, &behaviours, false);
    for (Object* behaviour : behaviours)
        DestroyObjectImmediately(behaviour);
    for (const auto& [name, script] : m_Scripts)
        DeleteObjectInstance(script);
    // Each manager slot is emptied before its object is deleted, so the slot never points at a
    // deleted manager.
    SetManagerByIndex(kDelayedCallManagerSlot, nullptr);
    DeleteObjectInstance(m_DelayedCalls);
    SetManagerByIndex(kTimeManagerSlot, nullptr);
    DeleteObjectInstance(m_TimeManager);
    m_Scripts.clear();
    m_GameObjects.clear();
    m_DelayedCalls = nullptr;
    m_TimeManager = nullptr;
    g_Current = nullptr;
}

MonoScript& ScriptBehaviourTest::Script(const char* className, const char* space, bool editorScript)
{
    // Namespace, class and editor flag form the key. For example, class Mover in namespace Game
    // gives "Game.Mover", and its editor script gives "Game.Mover editor", so each combination
    // gets its own cached asset.
    const std::string key = std::string(space) + "." + className + (editorScript ? " editor" : "");
    MonoScript*& script = m_Scripts[key];
    if (script == nullptr) {
        script = CreateObjectOfClass<MonoScript>();
        script->SetName(className);
        script->SetClass(className, space, kScriptAssembly, editorScript);
        script->ActivateAfterLoad(kActivateDefault);
        MonoTestEnvironment::Get().Manager().AddScript(script);
    }
    return *script;
}

GameObject& ScriptBehaviourTest::NewGameObject(const char* name, bool active)
{
    GameObject* gameObject = nullptr;
    if (active) {
        gameObject = &CreateGameObjectWithComponents(name, {"Transform"});
    } else {
        // The inactive path builds the object by hand, so nothing is activated and only a
        // Transform is added.
        gameObject = CreateObjectOfClass<GameObject>();
        gameObject->ResetToDefaults();
        gameObject->SetName(name);
        gameObject->AddComponentInternal(CreateObjectOfClass<Transform>());
    }
    m_GameObjects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

MonoBehaviour& ScriptBehaviourTest::AddScript(GameObject& gameObject, const char* className)
{
    std::string error;
    Component* component = AddComponent(gameObject, ClassIDs::MonoBehaviour, &Script(className), &error);
    EXPECT_NE(component, nullptr) << error;
    return *static_cast<MonoBehaviour*>(component);
}

GameObject& ScriptBehaviourTest::NewLoadedGameObject(const char* name, std::initializer_list<const char*> scripts)
{
    GameObject& gameObject = NewGameObject(name, false);
    for (const char* className : scripts) {
        // Behaviours are attached directly and given their script, without going through
        // AddComponent.
        MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(&Script(className)));
    }
    // The active flag as the file holds it, without activating anything (the
    // flag is the last byte of the game object's stream).
    std::vector<uint8_t> bytes = WriteFields(gameObject);
    bytes.back() = 1;
    ReadFields(gameObject, bytes);
    EXPECT_TRUE(gameObject.IsActive());
    return gameObject;
}

void ScriptBehaviourTest::IntegrateLoaded(GameObject& gameObject)
{
    LoadActivationQueue queue;
    // The game object is queued before its components, which follow in component order.
    queue.Add(gameObject);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        queue.Add(*gameObject.GetComponentPtrAtIndex(i));
    queue.ActivateAll(kActivateIntegratedFromLoadingThread);
}

void ScriptBehaviourTest::Frame()
{
    FrameAfter(m_Step);
}

void ScriptBehaviourTest::FrameAfter(double seconds)
{
    // The before-frame hook runs before the clock advances and the time manager updates.
    if (m_BeforeFrame != nullptr)
        m_BeforeFrame();
    m_Clock.now += seconds;
    m_TimeManager->UpdateFrameTime();
    // Marks where the player's work would run between the script phases, and
    // runs the test's integration and fixed-step work in their places.
    ScriptFrameMarks marks;
    // The hooks are copied into the lambdas when the frame starts, so changing m_Integrate or
    // m_FixedStep during a frame first affects the next one.
    marks.beforeStartOfFrameCalls = [integrate = m_Integrate] {
        Mark("[frame]");
        if (integrate != nullptr)
            integrate();
    };
    marks.beforeFixedUpdate = [] { Mark("[fixed]"); };
    marks.afterFixedUpdate = [fixedStep = m_FixedStep] {
        Mark("[physics]");
        if (fixedStep != nullptr)
            fixedStep();
    };
    marks.afterFixedSteps = [] { Mark("[update]"); };
    marks.afterUpdate = [] { Mark("[late]"); };
    marks.beforeEndOfFrame = [] { Mark("[end]"); };
    StepScriptFrame(marks);
}

void ScriptBehaviourTest::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

std::vector<std::string> ScriptBehaviourTest::TakeTrace()
{
    std::vector<std::string> trace;
    trace.swap(BehaviourTrace());
    return trace;
}

void ScriptBehaviourTest::SetStaticString(const char* className, const char* field, const char* value)
{
    // A null value clears the field; otherwise a new managed string is made from the text.
    SetStaticObject(className, field, value != nullptr ? reinterpret_cast<MonoObject*>(CreateManagedString(value)) : nullptr);
}

void ScriptBehaviourTest::SetStaticObject(const char* className, const char* field, MonoObject* value)
{
    MonoClass* klass = TestClass(className);
    // An ASSERT in a void function returns at once, so a missing class or field leaves the static
    // unchanged.
    ASSERT_NE(klass, nullptr) << className;
    MonoClassField* handle = mono_class_get_field_from_name(klass, field);
    ASSERT_NE(handle, nullptr) << field;
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), handle, value);
}

std::string ScriptBehaviourTest::CallStatic(const char* className, const char* method,
                                            std::initializer_list<void*> arguments)
{
    MonoClass* klass = TestClass(className);
    // The method is matched by name and argument count, so an overload with a different number of
    // parameters is not picked.
    MonoMethod* handle = klass != nullptr ? mono_class_get_method_from_name(klass, method,
                                                                            static_cast<int>(arguments.size()))
                                          : nullptr;
    EXPECT_NE(handle, nullptr) << className << "." << method;
    if (handle == nullptr)
        return "";
    std::vector<void*> values(arguments);
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeManagedMethod(handle, nullptr, values.data(), &exception);
    // Results become text: an exception gives "exception" and its class name, a string gives its
    // contents, any other object gives "object", and null gives "null". A missing method gives an
    // empty string.
    if (exception != nullptr)
        return std::string("exception ") + mono_class_get_name(mono_object_get_class(exception));
    if (result != nullptr && mono_object_get_class(result) == mono_get_string_class())
        return ManagedStringToString(reinterpret_cast<MonoString*>(result));
    return result != nullptr ? "object" : "null";
}

MonoMethod* ScriptBehaviourTest::Method(MonoBehaviour& behaviour, const char* name)
{
    MonoMethod* method = behaviour.FindScriptMethod(name);
    EXPECT_NE(method, nullptr) << name;
    return method;
}

void ScriptBehaviourTest::CollectGarbage()
{
    ClearStackBelow();
    // The collection is a call into the test scripts' Collector class; its text result, including
    // any exception, is ignored here.
    CallStatic("Collector", "CollectAndFinalize", {});
}

} // namespace Velto::Testing
