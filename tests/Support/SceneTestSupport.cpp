/*
 * Implements the scene tests' recording classes, the fake script host and small helpers.
 * RecordingComponent and TestBehaviour append "label: event" strings to the single SceneEvents
 * list, so a test can compare the order of engine calls across several objects. FakeScriptHost
 * answers every host query from its own maps: each MonoClass pointer it hands out is really a
 * FakeScriptClass record reinterpreted, and it installs itself on construction and reinstalls the
 * previous host on destruction. ScopedGameObject destroys its hierarchy only while the registry
 * still maps its instance ID to the same object, and WriteObjectFields and ReadObjectFields
 * round-trip fields through in-memory stream transfers.
 */
#include "Support/SceneTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"

#include <algorithm>

namespace Velto::Testing {

std::vector<std::string>& SceneEvents()
{
    // One list shared by every test in the binary, built on first use; nothing in this file clears
    // it, so entries accumulate unless a test empties it.
    static std::vector<std::string> events;
    return events;
}

// ---- RecordingComponent ----

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(RecordingComponent, ClassKind::Concrete,
                                            &RecordingComponent::RegisterHandlers, nullptr)

void RecordingComponent::RegisterHandlers()
{
    RegisterMessageHandler<&RecordingComponent::OnLayersChanged>(kOnLayersChanged);
    RegisterMessageHandler<&RecordingComponent::OnDidAddComponent>(kOnDidAddComponent);
}

void RecordingComponent::ActivateAfterLoad(int loadMode)
{
    // The base class runs first, so the recorded entry follows its work.
    Super::ActivateAfterLoad(loadMode);
    // With recordActivation false (AttachQuietRecorder) only the entry is skipped; the base call
    // above still happens.
    if (recordActivation)
        SceneEvents().push_back(label + ": activate " + std::to_string(loadMode));
}

void RecordingComponent::Deactivate(DeactivateOperation operation)
{
    SceneEvents().push_back(label + ": deactivate " + std::to_string(operation));
    // A copy, as in TestBehaviour::Update: the hook may clear onDeactivate or destroy this
    // component while it runs.
    if (const std::function<void(RecordingComponent&)> hook = onDeactivate)
        hook(*this);
}

void RecordingComponent::PrepareDestroy()
{
    SceneEvents().push_back(label + ": prepare");
    if (const std::function<void(RecordingComponent&)> hook = onPrepareDestroy)
        hook(*this);
}

void RecordingComponent::ApplyCallbackInterest(int32_t combined)
{
    // The combined value is only recorded, e.g. "a: interest 3"; nothing is applied.
    SceneEvents().push_back(label + ": interest " + std::to_string(combined));
}

RecordingComponent::~RecordingComponent()
{
    // Recorded at real deletion, so tests can tell it apart from the earlier prepare and
    // deactivate entries.
    SceneEvents().push_back(label + ": deleted");
}

void RecordingComponent::OnLayersChanged()
{
    SceneEvents().push_back(label + ": layers changed");
    if (const std::function<void(RecordingComponent&)> hook = onLayersChanged)
        hook(*this);
}

void RecordingComponent::OnDidAddComponent(Component* added)
{
    const RecordingComponent* const recorder = DynamicObjectCast<RecordingComponent>(added);
    // A recorder is named by its label, anything else by class name: "a: added b" for a recorder
    // labelled b.
    SceneEvents().push_back(label + ": added " + (recorder != nullptr ? recorder->label : added->GetClassName()));
    if (onDidAddComponent) {
        // Moving the hook out and clearing it before the call makes it run at most once, even if
        // it adds another component (re-entering this handler) or sets a new hook.
        const auto hook = std::move(onDidAddComponent);
        onDidAddComponent = nullptr;
        hook(*this);
    }
}

RecordingComponent& NewRecorder(const std::string& label, int32_t interest)
{
    // Made but not attached; the caller attaches it.
    RecordingComponent& recorder = *CreateObjectOfClass<RecordingComponent>();
    recorder.label = label;
    recorder.interest = interest;
    return recorder;
}

RecordingComponent& AttachQuietRecorder(GameObject& gameObject, const std::string& label)
{
    RecordingComponent& recorder = NewRecorder(label);
    // Set before attaching, so any activation caused by attaching is already quiet.
    recorder.recordActivation = false;
    gameObject.AddComponentInternal(&recorder);
    return recorder;
}

// ---- TransformListener ----

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TransformListener, ClassKind::Concrete,
                                            &TransformListener::RegisterHandlers, nullptr)

void TransformListener::RegisterHandlers()
{
    RegisterMessageHandler<&TransformListener::OnTransformChanged>(kOnTransformChanged);
}

// ---- TestBehaviour ----

VELTO_IMPLEMENT_OBJECT_CLASS(TestBehaviour, ClassKind::Concrete)

TestBehaviour::TestBehaviour(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

void TestBehaviour::Update()
{
    // Recorded before the hook runs, so this entry precedes whatever the hook records.
    SceneEvents().push_back(label + ": update");
    // A copy: the hook may clear itself or destroy this behaviour.
    if (const std::function<void(TestBehaviour&)> hook = onUpdate)
        hook(*this);
}

void TestBehaviour::FixedUpdate()
{
    SceneEvents().push_back(label + ": fixed update");
}

void TestBehaviour::LateUpdate()
{
    SceneEvents().push_back(label + ": late update");
    if (const std::function<void(TestBehaviour&)> hook = onLateUpdate)
        hook(*this);
}

BehaviourDirectCall TestBehaviour::GetDirectCall(BehaviourPhase phase) const
{
    // An empty value means this behaviour offers no shortcut for any phase.
    if (!offersDirectCall)
        return {};
    // A captureless lambda, so it converts to a plain function pointer; the target arrives as
    // void* and the phase as the integer context, while the function pointer argument is ignored.
    const auto invoke = [](void* target, void (*)(), int32_t context) {
        auto& behaviour = *static_cast<TestBehaviour*>(target);
        ++behaviour.directCalls;
        // A context outside the three phases only bumps directCalls.
        switch (static_cast<BehaviourPhase>(context)) {
        case BehaviourPhase::kUpdate:
            behaviour.Update();
            break;
        case BehaviourPhase::kFixedUpdate:
            behaviour.FixedUpdate();
            break;
        case BehaviourPhase::kLateUpdate:
            behaviour.LateUpdate();
            break;
        }
    };
    // GetDirectCall is const but the call mutates the behaviour, hence const_cast; the null slot
    // is the unused function pointer.
    return {invoke, const_cast<TestBehaviour*>(this), nullptr, static_cast<int32_t>(phase)};
}

void TestBehaviour::RegisterWithManagers()
{
    // All three lists use the same executionOrder.
    AddToBehaviourList(GetBehaviourManager(), m_UpdateNode, executionOrder);
    AddToBehaviourList(GetFixedBehaviourManager(), m_FixedUpdateNode, executionOrder);
    AddToBehaviourList(GetLateBehaviourManager(), m_LateUpdateNode, executionOrder);
}

void TestBehaviour::UnregisterFromManagers()
{
    RemoveFromBehaviourList(m_UpdateNode);
    RemoveFromBehaviourList(m_FixedUpdateNode);
    RemoveFromBehaviourList(m_LateUpdateNode);
}

VELTO_IMPLEMENT_OBJECT_CLASS(TestNeedsCollider, ClassKind::Concrete)

namespace {

// Building these at static initialization declares the four classes, which is why linking this
// file is enough.
const TestClassDeclaration kDeclarations[] = {
    TestClassDeclaration(&RecordingComponent::DeclareClass),
    TestClassDeclaration(&TransformListener::DeclareClass),
    TestClassDeclaration(&TestBehaviour::DeclareClass),
    TestClassDeclaration(&TestNeedsCollider::DeclareClass),
};

} // namespace

// ---- FakeScriptHost ----

FakeScriptHost::FakeScriptHost()
{
    // A null host is remembered as nullptr and that nullptr is what SetScriptHost gets back at the
    // end.
    m_Saved = IsNullScriptHostInstalled() ? nullptr : &GetScriptHost();
    SetScriptHost(this);
}

FakeScriptHost::~FakeScriptHost()
{
    // The previous host is back in place before the owned scripts are deleted.
    SetScriptHost(m_Saved);
    for (MonoScript* script : m_OwnedScripts)
        DeleteObjectInstance(script);
}

MonoClass* FakeScriptHost::GetScriptClass(MonoScript& script)
{
    // operator[] inserts a default FakeScript for an unknown script, so the answer is nullptr and
    // the script stays in m_Scripts as a behaviour script.
    FakeScriptClass* const scriptClass = m_Scripts[&script].scriptClass;
    return scriptClass != nullptr ? scriptClass->Get() : nullptr;
}

MonoScript* FakeScriptHost::FindScriptByManagedClass(MonoClass& managedClass)
{
    // Scans in map (pointer) order and returns the first script bound to the class.
    for (const auto& [asset, data] : m_Scripts) {
        if (data.scriptClass != nullptr && data.scriptClass->Get() == &managedClass)
            return asset;
    }
    return nullptr;
}

MonoScript* FakeScriptHost::FindScriptByClassName(const char* className)
{
    for (const auto& [asset, data] : m_Scripts) {
        // Compares std::string with the C string, so className must not be null.
        if (data.scriptClass != nullptr && data.scriptClass->name == className)
            return asset;
    }
    return nullptr;
}

MonoScript* FakeScriptHost::CreateScriptForManagedClass(MonoClass& managedClass)
{
    // managedClass must come from AddClass; the new script, named after the class, is owned by the
    // host and listed in createdScripts for the test to inspect.
    FakeScriptClass& scriptClass = Fake(managedClass);
    MonoScript& created = AddScript(scriptClass.name, &scriptClass);
    createdScripts.push_back(&created);
    return &created;
}

bool FakeScriptHost::IsSubclassOf(MonoClass& managedClass, MonoClass& parent)
{
    // The walk starts at the class itself, so every class counts as a subclass of itself.
    for (FakeScriptClass* c = &Fake(managedClass); c != nullptr; c = c->parent) {
        if (c->Get() == &parent)
            return true;
    }
    return false;
}

MonoClass* FakeScriptHost::GetManagedClassForClassID(ClassID classID)
{
    const auto found = m_EngineClasses.find(classID);
    // An ID never passed to BindEngineClass gives nullptr.
    return found != m_EngineClasses.end() ? found->second->Get() : nullptr;
}

void FakeScriptHost::GetRequiredComponentClasses(MonoClass& scriptClass, std::vector<MonoClass*>& outClasses)
{
    for (FakeScriptClass* required : Fake(scriptClass).requiredClasses)
        outClasses.push_back(required != nullptr ? required->Get() : nullptr);
}

MonoClass* FakeScriptHost::GetObjectClass(MonoObject& managed)
{
    const auto found = objectClasses.find(&managed);
    return found != objectClasses.end() ? found->second->Get() : nullptr;
}

MonoScript* FakeScriptHost::GetBehaviourScript(MonoBehaviour& behaviour)
{
    const auto found = behaviourScripts.find(&behaviour);
    return found != behaviourScripts.end() ? found->second : nullptr;
}

bool FakeScriptHost::IsBehaviourBeingDestroyed(MonoBehaviour& behaviour)
{
    return std::find(beingDestroyed.begin(), beingDestroyed.end(), &behaviour) != beingDestroyed.end();
}

FakeScriptHost::FakeScriptClass& FakeScriptHost::AddClass(const std::string& name, const std::string& space)
{
    // Each record lives in its own allocation, so its address, handed out by Get() as a MonoClass
    // pointer, survives the vector growing.
    m_Classes.push_back(std::make_unique<FakeScriptClass>());
    m_Classes.back()->name = name;
    m_Classes.back()->space = space;
    return *m_Classes.back();
}

MonoScript& FakeScriptHost::AddScript(const std::string& name, FakeScriptClass* scriptClass, ScriptKind kind)
{
    MonoScript& script = *CreateObjectOfClass<MonoScript>();
    script.SetName(name.c_str());
    m_OwnedScripts.push_back(&script);
    // Replaces any earlier entry for the script, with isEditorScript false.
    m_Scripts[&script] = FakeScript{kind, false, scriptClass};
    return script;
}

// ---- ScopedGameObject ----

ScopedGameObject::ScopedGameObject(const char* name, std::initializer_list<const char*> components)
    : m_GameObject(&CreateGameObjectWithComponents(name, components))
{
    // Cached so the destructor can check the registry without touching an object that may already
    // be freed.
    m_InstanceID = m_GameObject->GetInstanceID();
}

ScopedGameObject::~ScopedGameObject()
{
    if (m_GameObject == nullptr)
        return;
    // The registry check compares pointers before anything is dereferenced; a test that destroyed
    // the object itself, or one now mid-destruction, is left alone.
    if (FindObjectInRegistry(m_InstanceID) == m_GameObject && !m_GameObject->IsDestroying())
        DestroyGameObjectHierarchy(*m_GameObject);
}

std::vector<uint8_t> WriteObjectFields(Object& object)
{
    MemoryWriteSink sink;
    {
        // The inner scope ends the transfer's lifetime before the bytes are taken.
        StreamWriteTransfer transfer(sink, 0);
        object.TransferWrite(transfer);
    }
    const std::span<const uint8_t> bytes = sink.GetBytes();
    // Copied out, since the span points into the sink that dies on return.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ReadObjectFields(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryReadSource source(bytes.data(), bytes.size());
    // Same flags (0) as WriteObjectFields, so its bytes read back.
    StreamReadTransfer transfer(source, 0);
    object.TransferRead(transfer);
}

std::vector<std::string> ComponentNames(GameObject& gameObject)
{
    std::vector<std::string> names;
    // Index order of the component array, each class ID turned into its class name.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(ClassIDToName(gameObject.GetComponentClassIDAtIndex(i)));
    return names;
}

} // namespace Velto::Testing
