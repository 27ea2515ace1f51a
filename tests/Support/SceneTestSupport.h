#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Support/ObjectModelTestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Test classes and fakes shared by the scene-model tests. Link
// Support/SceneTestSupport.cpp into a test binary to declare the classes.
namespace Velto::Testing {

// What the test classes saw, in order ("label: event").
std::vector<std::string>& SceneEvents();

// A component that records its engine calls and messages under a label, and
// reports a configurable callback interest. "OnDidAddComponent" is recorded
// with the added component's label (a recorder's) or class name.
class RecordingComponent : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(RecordingComponent, Component, 181)
public:
    using Super::Super;
    static void RegisterHandlers();

    void ActivateAfterLoad(int loadMode) override;
    void Deactivate(DeactivateOperation operation) override;
    void PrepareDestroy() override;
    int32_t GetCallbackInterest() override { return interest; }
    void ApplyCallbackInterest(int32_t combined) override;

    void OnLayersChanged();
    void OnDidAddComponent(Component* added);

    std::string label = "recorder";
    int32_t interest = 0;
    bool recordActivation = true;
    // Runs inside the handler of "OnDidAddComponent", then is cleared.
    std::function<void(RecordingComponent&)> onDidAddComponent;
    std::function<void(RecordingComponent&)> onDeactivate;
    std::function<void(RecordingComponent&)> onPrepareDestroy;
    std::function<void(RecordingComponent&)> onLayersChanged;

protected:
    // Records "label: deleted".
    ~RecordingComponent() override;
};

// Listens for "OnTransformChanged" and records each mask.
class TransformListener : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TransformListener, Component, 182)
public:
    using Super::Super;
    static void RegisterHandlers();
    void OnTransformChanged(int32_t mask) { masks.push_back(mask); }
    std::vector<int32_t> masks;
};

// A behaviour in the Update, FixedUpdate and LateUpdate lists at its
// execution order; records its calls and runs a hook in each.
class TestBehaviour : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestBehaviour, Behaviour, 183)
public:
    explicit TestBehaviour(AllocatorLabel label, ObjectCreationMode mode);

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // With offersDirectCall: a shortcut that runs the same operation and
    // counts itself in directCalls.
    BehaviourDirectCall GetDirectCall(BehaviourPhase phase) const override;

    std::string label = "behaviour";
    bool offersDirectCall = false;
    int directCalls = 0;
    int32_t executionOrder = 0;
    std::function<void(TestBehaviour&)> onUpdate;
    std::function<void(TestBehaviour&)> onLateUpdate;

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};

// A component class that a test makes require an abstract class.
class TestNeedsCollider : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestNeedsCollider, Component, 184)
public:
    using Super::Super;
};

// Stands in for the script host while it lives (installed with SetScriptHost;
// the host installed before comes back at its end). Managed classes are
// FakeScriptClass records, scripts are MonoScript objects made by AddScript;
// the runtime and GUI calls answer as the null host does.
class FakeScriptHost final : public NullScriptHost {
public:
    struct FakeScriptClass {
        std::string name;
        std::string space;
        FakeScriptClass* parent = nullptr;
        bool isInterface = false;
        bool isGeneric = false;
        bool isEngineClass = false;
        std::vector<FakeScriptClass*> requiredClasses;
        MonoClass* Get() { return reinterpret_cast<MonoClass*>(this); }
    };
    struct FakeScript {
        ScriptKind kind = kScriptKindBehaviour;
        bool isEditorScript = false;
        FakeScriptClass* scriptClass = nullptr;
    };

    FakeScriptHost();
    ~FakeScriptHost();
    FakeScriptHost(const FakeScriptHost&) = delete;
    FakeScriptHost& operator=(const FakeScriptHost&) = delete;

    // A class that lives as long as the host.
    FakeScriptClass& AddClass(const std::string& name, const std::string& space = "");
    // A script asset (a registered MonoScript named like the script file),
    // destroyed with the host.
    MonoScript& AddScript(const std::string& name, FakeScriptClass* scriptClass,
                          ScriptKind kind = kScriptKindBehaviour);
    FakeScript& ScriptData(MonoScript& script) { return m_Scripts[&script]; }
    // Binds the engine class ID to a managed class.
    void BindEngineClass(ClassID classID, FakeScriptClass& managedClass) { m_EngineClasses[classID] = &managedClass; }

    std::map<MonoBehaviour*, MonoScript*> behaviourScripts;
    std::map<MonoObject*, FakeScriptClass*> objectClasses;
    std::vector<MonoBehaviour*> beingDestroyed;
    std::vector<MonoScript*> createdScripts;

    const char* GetName() const override { return "fake script host"; }
    ScriptKind GetScriptKind(MonoScript& script) override { return m_Scripts[&script].kind; }
    bool IsEditorScript(MonoScript& script) override { return m_Scripts[&script].isEditorScript; }
    MonoClass* GetScriptClass(MonoScript& script) override;
    MonoScript* FindScriptByManagedClass(MonoClass& managedClass) override;
    MonoScript* FindScriptByClassName(const char* className) override;
    MonoScript* CreateScriptForManagedClass(MonoClass& managedClass) override;
    MonoClass* FindBehaviourClassByName(const char*) override { return nullptr; }
    bool IsInterface(MonoClass& managedClass) override { return Fake(managedClass).isInterface; }
    bool IsGeneric(MonoClass& managedClass) override { return Fake(managedClass).isGeneric; }
    const char* GetClassName(MonoClass& managedClass) override { return Fake(managedClass).name.c_str(); }
    const char* GetClassNamespace(MonoClass& managedClass) override { return Fake(managedClass).space.c_str(); }
    bool IsSubclassOf(MonoClass& managedClass, MonoClass& parent) override;
    bool IsNativeEngineClass(MonoClass& managedClass) override { return Fake(managedClass).isEngineClass; }
    MonoClass* GetManagedClassForClassID(ClassID classID) override;
    void GetRequiredComponentClasses(MonoClass& scriptClass, std::vector<MonoClass*>& outClasses) override;
    MonoClass* GetObjectClass(MonoObject& managed) override;
    MonoScript* GetBehaviourScript(MonoBehaviour& behaviour) override;
    void SetBehaviourScript(MonoBehaviour& behaviour, MonoScript* script) override { behaviourScripts[&behaviour] = script; }
    bool IsBehaviourBeingDestroyed(MonoBehaviour& behaviour) override;
    bool PrepareBehaviourUnload(MonoBehaviour&) override { return true; }
    void RebuildBehaviourManagedInstance(MonoBehaviour&) override {}

private:
    static FakeScriptClass& Fake(MonoClass& managedClass) { return reinterpret_cast<FakeScriptClass&>(managedClass); }

    ScriptHost* m_Saved = nullptr;

    std::vector<std::unique_ptr<FakeScriptClass>> m_Classes;
    std::map<MonoScript*, FakeScript> m_Scripts;
    std::vector<MonoScript*> m_OwnedScripts;
    std::map<ClassID, FakeScriptClass*> m_EngineClasses;
};

// A recorder made and labelled, not attached yet.
RecordingComponent& NewRecorder(const std::string& label, int32_t interest = 0);
// A recorder that does not record its activations, attached to the game object.
RecordingComponent& AttachQuietRecorder(GameObject& gameObject, const std::string& label);

// A fresh game object made the way scripts make them (active, named, with
// the named components), destroyed with its hierarchy at the end of the scope.
class ScopedGameObject {
public:
    explicit ScopedGameObject(const char* name, std::initializer_list<const char*> components = {"Transform"});
    explicit ScopedGameObject(GameObject& gameObject)
        : m_GameObject(&gameObject), m_InstanceID(gameObject.GetInstanceID())
    {
    }
    ~ScopedGameObject();
    ScopedGameObject(const ScopedGameObject&) = delete;
    ScopedGameObject& operator=(const ScopedGameObject&) = delete;

    GameObject& operator*() const { return *m_GameObject; }
    GameObject* operator->() const { return m_GameObject; }
    GameObject* Get() const { return m_GameObject; }
    InstanceID GetInstanceID() const { return m_InstanceID; }
    // For game objects the test destroyed itself.
    void Release() { m_GameObject = nullptr; }

private:
    GameObject* m_GameObject;
    InstanceID m_InstanceID = 0;
};

// An object's fields in the stream form (references as raw instance IDs),
// and read back into an object.
std::vector<uint8_t> WriteObjectFields(Object& object);
void ReadObjectFields(Object& object, const std::vector<uint8_t>& bytes);

// The component names of a game object, in array order.
std::vector<std::string> ComponentNames(GameObject& gameObject);

} // namespace Velto::Testing
