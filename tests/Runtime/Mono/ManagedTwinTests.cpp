/*
 * Tests how native engine objects are tied to their managed twins. The class table maps each class
 * ID to the managed class of its nearest ancestor that has one. Twins are created on first
 * request, stay at one address, and are unbound when the object is destroyed. An unbound handle
 * resolves by instance ID only for a matching class, and two threads binding the same object end
 * up sharing one twin. The file also checks that MonoManager's serialized form round-trips.
 * ScriptHostTestBehaviour, class ID 190, stands for a native class that has no managed class of
 * its own.
 */
#include "MonoTestHelpers.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace Velto {

// An engine class without a managed class of its own: its handles are of the
// nearest managed ancestor, VeltoEngine.Behaviour.
class ScriptHostTestBehaviour : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(ScriptHostTestBehaviour, Behaviour, 190)
public:
    using Super::Super;

protected:
    // The protected destructor means the object can only be destroyed through the object system,
    // not by deleting it directly.
    ~ScriptHostTestBehaviour() override = default;
};

VELTO_IMPLEMENT_OBJECT_CLASS(ScriptHostTestBehaviour, ClassKind::Concrete)

namespace {

using namespace Velto::Testing;

// Built during static initialization from the class's DeclareClass. The class-table tests below
// rely on class ID 190 being declared.
const TestClassDeclaration kDeclaration(&ScriptHostTestBehaviour::DeclareClass);

MonoManager& Manager()
{
    return MonoTestEnvironment::Get().Manager();
}

// ---- Class tables ----

TEST(ManagedTwinTests, ClassIDsMapToTheNearestManagedAncestor)
{
    struct Case {
        ClassID classID;
        const char* managedClass;
    };
    const Case cases[] = {
        {ClassIDs::Object, "Object"},
        {ClassIDs::Component, "Component"},
        {ClassIDs::Behaviour, "Behaviour"},
        {ClassIDs::MonoBehaviour, "MonoBehaviour"},
        {ScriptHostTestBehaviour::kClassID, "Behaviour"},   // through its base
        {ClassIDs::TimeManager, "Object"},                   // managers: up to Object
        {ClassIDs::MonoManager, "Object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classID);
        MonoClass* klass = Manager().GetScriptingClassForClassID(c.classID);
        ASSERT_NE(klass, nullptr);
        // Each entry must name the expected managed class in the VeltoEngine namespace and agree
        // with the global class-ID table.
        EXPECT_STREQ(mono_class_get_name(klass), c.managedClass);
        EXPECT_STREQ(mono_class_get_namespace(klass), "VeltoEngine");
        EXPECT_EQ(GetClassIDToScriptingClassTable()[c.classID], klass);
    }
    // Both a negative ID and one far past any declared class give null rather than an entry.
    EXPECT_EQ(Manager().GetScriptingClassForClassID(-1), nullptr);
    EXPECT_EQ(Manager().GetScriptingClassForClassID(100000), nullptr);
    EXPECT_EQ(Manager().GetCommonClasses().monoBehaviour,
              Manager().GetScriptingClassForClassID(ClassIDs::MonoBehaviour));
}

TEST(ManagedTwinTests, ManagedObjectsAreMadeFromTheClassTable)
{
    MonoObject* object = Manager().CreateManagedObjectForClassID(ScriptHostTestBehaviour::kClassID);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(object)), "Behaviour");
    // An object made from the class table is not bound to anything yet, so its instance ID reads
    // 0.
    EXPECT_EQ(InstanceIDOfManagedObject(object), 0);
    EXPECT_EQ(Manager().CreateManagedObjectForClassID(-5), nullptr);
}

TEST(ManagedTwinTests, ScriptObjectsThatExistBeforeTheLoadAreReported)
{
    const auto& reports = MonoTestEnvironment::Get().LoadReports();
    const auto reported = [&reports](const char* message) {
        return std::any_of(reports.begin(), reports.end(),
                           [message](const ConsoleCapture::Report& report) { return report.message == message; });
    };
    // The reports were captured while the environment was loading. MonoScript objects that already
    // existed are reported; MonoBehaviour objects are not.
    EXPECT_TRUE(reported("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0"));
    EXPECT_FALSE(reported("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0"));
}

// ---- Twins ----

TEST(ManagedTwinTests, TwinIsBoundOnFirstRequestAndKept)
{
    ScopedObject<ScriptHostTestBehaviour> object = ScopedObject<ScriptHostTestBehaviour>::Create();
    MonoObject* twin = GetManagedTwin(object.Get());
    ASSERT_NE(twin, nullptr);
    const ManagedEngineObject* fields = reinterpret_cast<const ManagedEngineObject*>(twin);
    EXPECT_EQ(fields->instanceID, object->GetInstanceID());
    EXPECT_EQ(fields->nativeObject, object.Get());
    // A full collection runs between the two requests. The second request must return the same
    // pointer, so the twin was kept and never moved.
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_EQ(GetManagedTwin(object.Get()), twin);   // pinned: never moved
    EXPECT_EQ(InstanceIDToManagedTwin(object->GetInstanceID()), twin);
    EXPECT_EQ(ManagedObjectToObject(twin), object.Get());
    EXPECT_EQ(ResolveManagedHandle<Behaviour>(twin), object.Get());
}

TEST(ManagedTwinTests, DestroyedObjectUnbindsItsTwin)
{
    ScopedObject<ScriptHostTestBehaviour> object = ScopedObject<ScriptHostTestBehaviour>::Create();
    const InstanceID instanceID = object->GetInstanceID();
    // The strong handle keeps the twin alive after the native object is destroyed, so its fields
    // can still be read.
    const ScriptingGCHandle handle = mono_gchandle_new(GetManagedTwin(object.Get()), 1);
    object.Destroy();
    MonoObject* twin = mono_gchandle_get_target(handle);
    const ManagedEngineObject* fields = reinterpret_cast<const ManagedEngineObject*>(twin);
    EXPECT_EQ(fields->nativeObject, nullptr);
    EXPECT_EQ(fields->instanceID, instanceID);   // kept: later calls take the instance-ID path
    // The native pointer is cleared, so resolving the handle gives null even when the most general
    // class is requested.
    EXPECT_EQ(ResolveManagedHandle(twin, ClassIDs::Object), nullptr);
    mono_gchandle_free(handle);
}

TEST(ManagedTwinTests, UnboundHandleOfAnotherClassResolvesToNull)
{
    ScopedObject<ScriptHostTestBehaviour> object = ScopedObject<ScriptHostTestBehaviour>::Create();
    MonoObject* handle = Manager().CreateManagedObjectForClassID(ClassIDs::Object);
    // This handle is bound to nothing and carries only the instance ID. It resolves through that
    // ID when the requested class is an ancestor of the object's class, and to null for an
    // unrelated class.
    reinterpret_cast<ManagedEngineObject*>(handle)->instanceID = object->GetInstanceID();
    EXPECT_EQ(ResolveManagedHandle(handle, ClassIDs::Behaviour), object.Get());
    EXPECT_EQ(ResolveManagedHandle(handle, ClassIDs::Transform), nullptr);
    EXPECT_EQ(ResolveManagedHandle(nullptr, ClassIDs::Object), nullptr);
}

TEST(ManagedTwinTests, ScriptBehaviourGetsNoTwinFromTheClassTable)
{
    ScopedObject<MonoBehaviour> behaviour = ScopedObject<MonoBehaviour>::Create();
    // The class table gives a MonoBehaviour no twin, and a null object gives null.
    EXPECT_EQ(GetManagedTwin(behaviour.Get()), nullptr);
    EXPECT_EQ(GetManagedTwin(nullptr), nullptr);
}

TEST(ManagedTwinTests, TwoThreadsBindingOneObjectEndWithOneTwin)
{
    ScopedObject<ScriptHostTestBehaviour> object = ScopedObject<ScriptHostTestBehaviour>::Create();
    MonoObject* bound[2] = {};
    // Each thread creates its own candidate and tries to bind it. BindManagedTwin returns the twin
    // that ends up bound, so the thread that loses the race gets back the winner's object instead
    // of its own.
    const auto bind = [&object, &bound](int index) {
        AttachCurrentThreadToScriptRuntime();
        MonoObject* twin = Manager().CreateManagedObjectForClassID(ScriptHostTestBehaviour::kClassID);
        bound[index] = BindManagedTwin(twin, object.Get());
        DetachCurrentThreadFromScriptRuntime();
    };
    std::thread first(bind, 0);
    std::thread second(bind, 1);
    first.join();
    second.join();
    EXPECT_NE(bound[0], nullptr);
    EXPECT_EQ(bound[0], bound[1]);
    EXPECT_EQ(GetManagedTwin(object.Get()), bound[0]);
}

// ---- Serialized form ----

TEST(ManagedTwinTests, ManagerRoundTripsItsAssemblyNamesAndScripts)
{
    ScopedObject<MonoManager> source = ScopedObject<MonoManager>::Create();
    source->SetAssemblyNames({"VeltoEngine.dll", "Other.dll", "Game.dll"});

    TypeTreeNode root;
    GenerateTypeTree(*source.Get(), root);
    // The type tree is checked before any data: version 2, m_Scripts stored as a set, and
    // m_AssemblyNames present.
    EXPECT_EQ(root.version, 2);
    const TypeTreeNode* scripts = FindTypeTreeNodeByPath(root, "m_Scripts");
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(scripts->typeName, "set");
    ASSERT_NE(FindTypeTreeNodeByPath(root, "m_AssemblyNames"), nullptr);

    MemoryWriteSink sink;
    {
        StreamWriteTransfer writer(sink, 0);
        source->TransferWrite(writer);
    }
    const std::vector<uint8_t> bytes(sink.GetBytes().begin(), sink.GetBytes().end());
    ScopedObject<MonoManager> copy = ScopedObject<MonoManager>::Create();
    MemoryReadSource memory(bytes);
    StreamReadTransfer reader(memory, 0);
    copy->TransferRead(reader);
    // Not being past the end means the read found every byte it expected.
    EXPECT_FALSE(reader.IsPastEnd());
    EXPECT_EQ(copy->GetAssemblyNames(), source->GetAssemblyNames());
    // The assembly names come back unchanged. The script set comes back empty because the source
    // never had any scripts.
    EXPECT_TRUE(copy->GetScripts().empty());
}

} // namespace
} // namespace Velto
