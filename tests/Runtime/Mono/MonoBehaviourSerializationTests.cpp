/*
 * Tests how the managed fields of script behaviours are written and read. This covers the exact
 * byte stream, reads into empty or existing behaviours, type trees, references to destroyed,
 * mismatched or cloned objects, reads on a thread attached to the runtime, reads from a written
 * file, curve fields, assignment from words of text, and script assets made by class name. The
 * fixture creates behaviours without game objects and records their instance IDs so teardown can
 * destroy whichever ones still exist. Most checks compare Describe's one-line text, which the
 * script class's static Describe method builds from a behaviour's fields.
 */
#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptFieldAssignment.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/CloneObject.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "Support/ConsoleCapture.h"
#include "Support/FieldStreamTestSupport.h"
#include "Support/SerializedFileRoundTrip.h"

#include <gmock/gmock.h>

namespace Velto::Testing {

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// These are the meta flags expected on script fields and on byte-sized script fields. Tests
// compare them after masking off the alignment bits.
constexpr TransferMetaFlags kField = 0x800;
constexpr TransferMetaFlags kByteField = 0x900;


// Behaviours are tracked by instance ID rather than by pointer, so a test that destroys one itself
// does not cause a second destroy in TearDown.
class MonoBehaviourSerializationTests : public ScriptBehaviourTest {
protected:
    // A behaviour without a game object running the script, named.
    MonoBehaviour* NewBehaviour(const char* className, const char* name)
    {
        MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
        behaviour->SetName(name);
        behaviour->SetScript(PPtr<MonoScript>(&Script(className)));
        m_Behaviours.push_back(behaviour->GetInstanceID());
        return behaviour;
    }
    // An empty behaviour for a read to bind.
    MonoBehaviour* NewEmptyBehaviour()
    {
        MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
        m_Behaviours.push_back(behaviour->GetInstanceID());
        return behaviour;
    }
    void TearDown() override
    {
        for (InstanceID instanceID : m_Behaviours) {
            // A behaviour that a test already destroyed is no longer in the registry and is
            // skipped here.
            if (Object* behaviour = FindObjectInRegistry(instanceID))
                DestroyObjectImmediately(behaviour);
        }
        ScriptBehaviourTest::TearDown();
    }

    // The fixed part of a behaviour without a game object, as written without a file.
    StreamBuilder FixedPart(const char* className, const char* name)
    {
        StreamBuilder stream;
        // Without a file, a reference is written as the referent's instance ID followed by a zero.
        // A behaviour without a game object writes two zeros.
        stream.Put<int32_t>(0).Put<int32_t>(0);                 // m_GameObject
        stream.Put<uint8_t>(1).Align();                         // m_Enabled
        stream.Put<int32_t>(Script(className).GetInstanceID()).Put<int32_t>(0);   // m_Script
        stream.String(name);                                    // m_Name
        return stream;
    }

    std::vector<InstanceID> m_Behaviours;
};

std::string Describe(const char* className, MonoBehaviour& behaviour)
{
    MonoClass* klass = MonoTestEnvironment::Get().ScriptClass(className);
    MonoMethod* describe = mono_class_get_method_from_name(klass, "Describe", 1);
    // Describe is a static method of the script class that takes the behaviour's managed instance
    // as its only argument.
    void* arguments[] = {behaviour.GetInstance()};
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeManagedMethod(describe, nullptr, arguments, &exception);
    // A Describe that throws yields "<threw>", so the failure shows up as a mismatched string.
    return exception == nullptr ? ManagedStringToString(reinterpret_cast<MonoString*>(result)) : "<threw>";
}

// The script fields of a behaviour's type tree (after the fixed part).
FieldNameList ScriptFieldNames(MonoBehaviour& behaviour)
{
    FieldNameList names = FieldNames(behaviour);
    // The first four names are the fixed part (m_GameObject, m_Enabled, m_Script, m_Name), which
    // is the same four that FixedPart writes.
    names.erase(names.begin(), names.begin() + 4);
    return names;
}

// ---- Field kinds and their stream ----

TEST_F(MonoBehaviourSerializationTests, EveryFieldKindRoundTripsByteExact)
{
    GameObject& target = NewGameObject("Target");
    MonoBehaviour* partner = NewBehaviour("FieldKinds", "Partner");
    MonoBehaviour* source = NewBehaviour("FieldKinds", "Kinds");
    // Fill sets every field. The target is given the game object's twin and the partner another
    // behaviour, so both references point outside the source.
    CallStatic("FieldKinds", "Fill", {source->GetInstance(), GetManagedTwin(&target), partner->GetInstance()});

    const Bytes bytes = WriteFields(*source);

    // The script fields follow the fixed part in declaration order. Fields that are not serialized
    // (hidden, transient, wideInteger, doubles, plain) write nothing, even though Describe shows
    // them.
    StreamBuilder expected = FixedPart("FieldKinds", "Kinds");
    expected.Put<uint8_t>(1).Align()                            // flag: one byte, three of padding
        .Put<int32_t>(-123456)                                  // count
        .Put<double>(1.0 / 3.0)                                 // precise: no padding before a double
        .String("")                                             // missing: null is written empty
        .Put<uint8_t>(200).Align()                              // small (byte enum)
        .Put<int32_t>(1000000)                                  // wide (int enum)
        .Put<int32_t>(3).Put<int32_t>(7).Put<int32_t>(-1).Put<int32_t>(65536)   // numbers: the list's count
        .Put<int32_t>(2).Put<int32_t>(3).String("gate")         // route[0] (its loop is left out)
        .Put<int32_t>(0).String("unnamed")                      // route[1]: null, replaced by a new one
        .Put<int32_t>(target.GetInstanceID()).Put<int32_t>(0)   // target
        .Put<int32_t>(77)                                       // marked (private, marked to serialize)
        .Put<int32_t>(partner->GetInstanceID()).Put<int32_t>(0) // partner
        // chain: the values of levels 1 to 8, where the walk of level 8 ends
        // at its nested field; then the fields after the nested ones of levels 6, 4, 2.
        .Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(3).Put<int32_t>(4)
        .Put<int32_t>(5).Put<int32_t>(6).Put<int32_t>(7).Put<int32_t>(8)
        .Put<int32_t>(106).Put<int32_t>(104).Put<int32_t>(102)
        .Put<float>(1.5f).Put<float>(-2.0f).Put<float>(1e-3f)   // position
        .Put<uint8_t>(1).Put<uint8_t>(2).Put<uint8_t>(3).Put<uint8_t>(250)   // shade
        .Put<int32_t>(0)                                        // names: a null list is written empty
        .Put<int32_t>(5).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(1).Put<uint8_t>(0).Align();
    EXPECT_EQ(bytes, expected.Get());

    // The empty behaviour gets its script from the m_Script reference in the bytes, and its fields
    // are then read from the rest of the stream.
    MonoBehaviour* read = NewEmptyBehaviour();
    ASSERT_TRUE(ReadFields(*read, bytes));
    // What the read stored (strings, arrays, lists, nested objects) survives
    // a collection: it was stored where the collector sees it.
    CollectGarbage();
    // Only stored values come back. The loop of route[0] is gone ("3:gate"), and level 8 of the
    // chain reads its after field as 0 because that field is never written.
    EXPECT_EQ(Describe("FieldKinds", *read),
              "flag=True count=-123456 precise=third missing='' small=Last wide=High "
              "numbers=7,-1,65536 route=3:gate;0:unnamed; target=Target marked=77 hidden=4 transient=0 "
              "partner=other chain=1 2+102 3 4+104 5 6+106 7 8+0 position=1.5,-2,0.001 shade=1,2,3,250 "
              "wideInteger=0 doubles=null plain=null names=0 switches=10110");
    // Writing the read behaviour reproduces the original bytes exactly.
    EXPECT_EQ(WriteFields(*read), bytes);
    // Writing filled the null fields it transfers: the list and the array element.
    EXPECT_THAT(Describe("FieldKinds", *source), HasSubstr("route=3:gate+loop;0:unnamed;"));
    EXPECT_THAT(Describe("FieldKinds", *source), HasSubstr("names=0 "));
}

TEST_F(MonoBehaviourSerializationTests, ArraysOfNestedObjectsOfTheStoredLengthAreReadIntoTheirElements)
{
    MonoBehaviour* source = NewBehaviour("FieldKinds", "Kinds");
    // The target reference is null and the partner is the behaviour itself, so the stream refers
    // to no other object.
    CallStatic("FieldKinds", "Fill", {source->GetInstance(), nullptr, source->GetInstance()});
    const Bytes bytes = WriteFields(*source);

    struct Case {
        int32_t length;
        const char* route;   // index:label:mark of each waypoint after the read
    };
    const Case cases[] = {
        {2, "3:gate:9 0:unnamed:9"},   // the stored length: the waypoints keep their mark
        {3, "3:gate:0 0:unnamed:0"},   // another length: a new array of new waypoints
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        MonoBehaviour* read = NewBehaviour("FieldKinds", "Kinds");
        int32_t length = c.length;
        // MarkRoute gives the behaviour a route of this length whose waypoints all carry mark 9,
        // so an element that is reused can be seen by its mark.
        CallStatic("FieldKinds", "MarkRoute", {read->GetInstance(), &length});
        // The same script: the fields are read into the instance there is.
        ASSERT_TRUE(ReadFields(*read, bytes));
        // With 2, the stored length, the existing waypoints are read into and keep their mark 9.
        // With 3, the array is replaced, the new waypoints have mark 0, and the stored two
        // elements fill them.
        EXPECT_EQ(CallStatic("FieldKinds", "RouteVisits", {read->GetInstance()}), c.route);
    }
}

struct TypeTreeCase {
    const char* path;
    const char* type;
    TransferMetaFlags flags;   // without the alignment bits
    bool alignsAfter;
};

TEST_F(MonoBehaviourSerializationTests, TypeTreeDescribesEveryFieldKind)
{
    MonoBehaviour* behaviour = NewBehaviour("FieldKinds", "Kinds");
    // Fields that are not serialized are missing from the type tree, in the same way they are
    // missing from the stream.
    EXPECT_THAT(ScriptFieldNames(*behaviour),
                ElementsAre("flag", "count", "precise", "missing", "small", "wide", "numbers", "route", "target",
                            "marked", "partner", "chain", "position", "shade", "names", "switches"));
    TypeTreeNode root;
    GenerateTypeTree(*behaviour, root);
    EXPECT_EQ(root.typeName, "MonoBehaviour");
    // The root may carry the bit saying some child aligns, and no other flag.
    EXPECT_EQ(root.metaFlags & ~TransferMetaFlags(kMetaFlagAnyChildAligns), 0u);
    const TypeTreeCase cases[] = {
        {"m_Script", "PPtr<MonoScript>", 0x22, false},
        {"m_Name", "string", 1, true},
        {"flag", "UInt8", kByteField, true},
        {"count", "int", kField, false},
        {"precise", "double", kField, false},
        {"missing", "string", kField, false},
        {"missing.Array.data", "char", kField | 1, false},
        {"small", "UInt8", kField, true},
        {"wide", "int", kField, false},
        {"numbers", "vector", kField, false},
        {"numbers.Array.data", "int", kField, false},
        {"route", "Waypoint", kField, false},
        {"route.Array.data", "Generic Mono", kField, false},
        {"route.Array.data.index", "int", kField, false},
        {"route.Array.data.label", "string", kField, false},
        {"target", "PPtr<$GameObject>", kField, false},
        {"target.m_FileID", "SInt32", kField | 1, false},
        {"target.m_PathID", "SInt32", kField | 1, false},
        {"partner", "PPtr<$FieldKinds>", kField, false},
        {"chain", "ChainA", kField, false},
        {"chain.next", "ChainB", kField, false},
        {"position", "Vector3f", kField | kMetaFlagCompactRecord, false},
        {"shade", "ColorRGBA", kField | kMetaFlagCompactRecord, false},
        {"names.Array.data", "string", kField, false},
        {"switches", "vector", kByteField, false},
        {"switches.Array", "Array", kByteField, true},
        {"switches.Array.data", "UInt8", kByteField, false},
    };
    for (const TypeTreeCase& c : cases) {
        SCOPED_TRACE(c.path);
        const TypeTreeNode* node = FindTypeTreeNodeByPath(root, c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->typeName, c.type);
        // Alignment bits are masked out of the flag comparison, and whether a node aligns after
        // itself is checked on its own line below.
        EXPECT_EQ(node->metaFlags & ~TransferMetaFlags(kMetaFlagAlignAfter | kMetaFlagAnyChildAligns), c.flags);
        EXPECT_EQ((node->metaFlags & kMetaFlagAlignAfter) != 0, c.alignsAfter);
    }
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "precise")->byteSize, 8);
    EXPECT_THAT(FieldNames(*behaviour, "route.Array.data"), ElementsAre("index", "label"));
    // Level 8 of the chain holds only the field before its nested one.
    EXPECT_THAT(FieldNames(*behaviour, "chain.next.next.next.next.next.next.next"), ElementsAre("value"));
    EXPECT_THAT(FieldNames(*behaviour, "chain.next.next.next.next.next"), ElementsAre("value", "next", "after"));
}

TEST_F(MonoBehaviourSerializationTests, BaseClassFieldsComeFirstAndPrivateFieldsNeedTheirOwnClassFlagOrAMark)
{
    MonoBehaviour* behaviour = NewBehaviour("DerivedFields", "Derived");
    // The base class serializes its private fields; the derived class does
    // not inherit that, so only its marked private field is stored. The
    // hidden base field is stored once per class.
    EXPECT_THAT(ScriptFieldNames(*behaviour), ElementsAre("shared", "own", "shared", "derivedMarked"));
    const Bytes bytes = WriteFields(*behaviour);
    // The four script fields are 4-byte ints at the end of the stream, so the last 16 bytes are
    // exactly those fields, in type-tree order.
    const Bytes fields(bytes.end() - 16, bytes.end());
    EXPECT_EQ(fields, StreamBuilder().Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(3).Put<int32_t>(5).Get());
}

TEST_F(MonoBehaviourSerializationTests, EnumsOfOtherBaseTypesAreReportedAndLeftOut)
{
    MonoBehaviour* behaviour = NewBehaviour("UnsupportedEnumFields", "Enums");
    ConsoleCapture capture;
    // Both enum fields with an unsupported base type are left out. The only script field left is
    // after, which is written last as 3.
    EXPECT_THAT(ScriptFieldNames(*behaviour), ElementsAre("after"));
    const Bytes bytes = WriteFields(*behaviour);
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), StreamBuilder().Put<int32_t>(3).Get());
    MonoBehaviour* read = NewEmptyBehaviour();
    EXPECT_TRUE(ReadFields(*read, bytes));
    std::vector<std::string> messages;
    for (const ConsoleCapture::Report& report : capture.Reports())
        messages.push_back(report.message);
    // Once per kind of transfer for the field and for the array.
    const std::vector<std::string> pair = {"Unsupported enum type: unsupported", "Unsupported enum type: unsupportedArray"};
    std::vector<std::string> expected;
    // The capture saw three transfers: the type tree behind ScriptFieldNames, the write and the
    // read. Each logged the same pair of messages.
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), pair.begin(), pair.end());
    EXPECT_EQ(messages, expected);
}

// ---- References ----

TEST_F(MonoBehaviourSerializationTests, ReferencesToDestroyedObjectsReadBackAsNull)
{
    GameObject& target = NewGameObject("Target");
    MonoBehaviour* partner = NewBehaviour("FieldKinds", "Partner");
    MonoBehaviour* source = NewBehaviour("FieldKinds", "Kinds");
    CallStatic("FieldKinds", "PointAt", {source->GetInstance(), GetManagedTwin(&target), partner->GetInstance()});
    const Bytes bytes = WriteFields(*source);

    // Both referents are destroyed before the read, so their instance IDs no longer lead to any
    // object.
    DestroyObjectImmediately(&target);
    DestroyObjectImmediately(partner);
    MonoBehaviour* read = NewEmptyBehaviour();
    ASSERT_TRUE(ReadFields(*read, bytes));
    const std::string fields = Describe("FieldKinds", *read);
    EXPECT_THAT(fields, HasSubstr(" target=null "));
    EXPECT_THAT(fields, HasSubstr(" partner=null "));
}

TEST_F(MonoBehaviourSerializationTests, AReferenceToAnObjectOfAnotherClassReadsBackAsNull)
{
    GameObject& target = NewGameObject("Target");
    MonoBehaviour* source = NewBehaviour("FieldKinds", "Kinds");
    // The partner field (a FieldKinds) is given the game object's ID.
    CallStatic("FieldKinds", "PointAt", {source->GetInstance(), GetManagedTwin(&target), source->GetInstance()});
    Bytes bytes = WriteFields(*source);
    const StreamBuilder selfID = StreamBuilder().Put<int32_t>(source->GetInstanceID());
    // The first occurrence of the behaviour's own instance ID after byte 24 is taken to be the
    // partner reference, and the game object's ID is written over it.
    const auto at = std::search(bytes.begin() + 24, bytes.end(), selfID.Get().begin(), selfID.Get().end());
    ASSERT_NE(at, bytes.end());
    const StreamBuilder targetID = StreamBuilder().Put<int32_t>(target.GetInstanceID());
    std::copy(targetID.Get().begin(), targetID.Get().end(), at);

    MonoBehaviour* read = NewEmptyBehaviour();
    ASSERT_TRUE(ReadFields(*read, bytes));
    // The target still resolves. The partner ID names an object that is not a FieldKinds, so the
    // partner reads back as null, and PointAt left marked at 0.
    EXPECT_THAT(Describe("FieldKinds", *read), HasSubstr(" target=Target marked=0 hidden=4 transient=0 partner=null "));
}

TEST_F(MonoBehaviourSerializationTests, CloningMovesReferencesIntoTheClonedSet)
{
    GameObject& outside = NewGameObject("Outside");
    GameObject& original = NewGameObject("Original");
    MonoBehaviour& behaviour = AddScript(original, "FieldKinds");
    CallStatic("FieldKinds", "Fill", {behaviour.GetInstance(), GetManagedTwin(&original), behaviour.GetInstance()});

    // Cloning the game object also clones its behaviour. References to objects inside the cloned
    // set are redirected to their clones.
    Object* clone = InstantiateObject(original, Vector3f(0, 0, 0), Quaternionf::identity);
    ASSERT_NE(clone, nullptr);
    GameObject& copy = *static_cast<GameObject*>(clone);
    MonoBehaviour* copied = copy.QueryComponent<MonoBehaviour>();
    ASSERT_NE(copied, nullptr);
    // Both references pointed into the cloned set: they point at the clones.
    const std::string fields = Describe("FieldKinds", *copied);
    // The target had pointed at the original game object and now points at its clone. The partner
    // pointed at the behaviour itself and now points at the cloned behaviour.
    EXPECT_THAT(fields, HasSubstr(" target=Original(Clone) "));
    EXPECT_THAT(fields, HasSubstr(" partner=self "));
    EXPECT_THAT(fields, HasSubstr("numbers=7,-1,65536 route=3:gate;0:unnamed; "));

    // A reference to an object outside the cloned set is kept.
    CallStatic("FieldKinds", "PointAt", {behaviour.GetInstance(), GetManagedTwin(&outside), behaviour.GetInstance()});
    GameObject& second = *static_cast<GameObject*>(InstantiateObject(original, Vector3f(0, 0, 0), Quaternionf::identity));
    // This time the target is outside the cloned set, so the clone keeps the reference to the same
    // object.
    EXPECT_THAT(Describe("FieldKinds", *second.QueryComponent<MonoBehaviour>()), HasSubstr(" target=Outside "));
    DestroyObjectImmediately(&copy);
    DestroyObjectImmediately(&second);
}

// ---- Where the fields are read ----

TEST_F(MonoBehaviourSerializationTests, AThreadAttachedToTheRuntimeReadsFieldsAfterTheConstructorRanThere)
{
    GameObject& target = NewGameObject("Target");
    // The main thread is recorded first, so ConstructedFields can later report whether its
    // constructor ran there.
    CallStatic("ConstructedFields", "RecordMainThread", {});
    MonoBehaviour* source = NewBehaviour("ConstructedFields", "Source");
    int32_t stored = 42;   // a value argument is passed by address
    CallStatic("ConstructedFields", "Set", {source->GetInstance(), &stored, GetManagedTwin(&target)});
    const Bytes bytes = WriteFields(*source);

    struct Read {
        MonoBehaviour* behaviour;
        const Bytes* bytes;
        bool complete = false;
    } work{NewEmptyBehaviour(), &bytes};
    Thread thread;
    thread.Run(
        [](void* data) -> void* {
            Read& read = *static_cast<Read*>(data);
            // A new thread is attached to the runtime before any managed work and detached before
            // it returns.
            AttachCurrentThreadToScriptRuntime();
            MemoryReadSource source(read.bytes->data(), read.bytes->size());
            // The read uses the loading-thread flag, and the test checks below that references
            // resolve through the loading-thread lookup.
            StreamReadTransfer transfer(source, kReadForLoadingThread);
            read.behaviour->TransferRead(transfer);
            read.complete = !transfer.IsPastEnd();
            DetachCurrentThreadFromScriptRuntime();
            return nullptr;
        },
        &work);
    // The thread has finished before its results in work are read.
    thread.WaitForExit();
    ASSERT_TRUE(work.complete);
    // The constructor ran on the reading thread (its initialiser seen there),
    // then the stored value replaced the initialiser; the reference resolved
    // through the loading-thread lookup.
    EXPECT_EQ(Describe("ConstructedFields", *work.behaviour), "stored=42 initialised=7 main=False target=Target");
}

TEST_F(MonoBehaviourSerializationTests, AMainThreadLoadReadsFieldsAndReferencesBetweenBehavioursOfTheFile)
{
    MonoBehaviour* first = NewBehaviour("FieldKinds", "First");
    MonoBehaviour* second = NewBehaviour("FieldKinds", "Second");
    CallStatic("FieldKinds", "Fill", {first->GetInstance(), nullptr, second->GetInstance()});
    // Each behaviour's partner is the other one. Fill passes a null target, so the loaded target
    // reads null.
    CallStatic("FieldKinds", "PointAt", {second->GetInstance(), nullptr, first->GetInstance()});

    SerializedFileRoundTrip file;
    // Objects are written in list order, and the loads below use the same positions: 1 for the
    // script, 2 for first, 3 for second.
    ASSERT_TRUE(file.Write({&Script("FieldKinds"), first, second}));
    {
        ScopedObject<MonoBehaviour> loaded = file.Load<MonoBehaviour>(2);
        ASSERT_NE(loaded.Get(), nullptr);
        ScopedObject<MonoBehaviour> partner = file.Load<MonoBehaviour>(3);
        ScopedObject<MonoScript> script = file.Load<MonoScript>(1);
        ASSERT_NE(partner.Get(), nullptr);
        EXPECT_EQ(loaded->GetScript().GetInstanceID(), script->GetInstanceID());
        EXPECT_EQ(Describe("FieldKinds", *loaded.Get()),
                  "flag=True count=-123456 precise=third missing='' small=Last wide=High "
                  "numbers=7,-1,65536 route=3:gate;0:unnamed; target=null marked=77 hidden=4 transient=0 "
                  "partner=other chain=1 2+102 3 4+104 5 6+106 7 8+0 position=1.5,-2,0.001 shade=1,2,3,250 "
                  "wideInteger=0 doubles=null plain=null names=0 switches=10110");
        // The two behaviours of the file point at each other.
        MonoClass* klass = MonoTestEnvironment::Get().ScriptClass("FieldKinds");
        MonoClassField* partnerField = mono_class_get_field_from_name(klass, "partner");
        // After loading, each behaviour's partner field holds the other loaded behaviour's managed
        // instance.
        EXPECT_EQ(GetManagedReferenceField(loaded->GetInstance(), partnerField), partner->GetInstance());
        EXPECT_EQ(GetManagedReferenceField(partner->GetInstance(), partnerField), loaded->GetInstance());
        partner.Destroy();
        loaded.Destroy();
    }
}

TEST_F(MonoBehaviourSerializationTests, CurveFieldsRoundTripThroughAWrittenFile)
{
    MonoBehaviour* behaviour = NewBehaviour("CurveFields", "Curves");
    std::string error;
    const std::vector<std::string> words = {"key", "1", "2", "0", "0", "key", "0", "0", "0", "0"};
    // The words give two keys of five numbers each, time 1 with value 2 first and time 0 with
    // value 0 second. The description lists them by time, 0:0:0:0 before 1:2:0:0.
    ASSERT_TRUE(AssignScriptField(*behaviour, "curve", words, nullptr, nullptr, error)) << error;
    CallStatic("CurveFields", "Loop", {behaviour->GetInstance()});
    const std::string expected = "curve=0:0:0:0,1:2:0:0, at=1 post=Loop";
    EXPECT_THAT(Describe("CurveFields", *behaviour), HasSubstr(expected + " missing=null"));

    SerializedFileRoundTrip file;
    ASSERT_TRUE(file.Write({&Script("CurveFields"), behaviour}));
    // Writing gave the null field a curve of its own.
    EXPECT_THAT(Describe("CurveFields", *behaviour), HasSubstr("missing=0"));
    ScopedObject<MonoBehaviour> loaded = file.Load<MonoBehaviour>(2);
    ASSERT_NE(loaded.Get(), nullptr);
    // The copy loaded from the file describes the same curve and post mode as the original, and
    // the curve that writing gave to missing.
    EXPECT_EQ(Describe("CurveFields", *loaded.Get()), expected + " missing=0 after=5");

    EXPECT_THAT(ScriptFieldNames(*behaviour), ElementsAre("curve", "missing", "after"));
    TypeTreeNode root;
    GenerateTypeTree(*behaviour, root);
    const TypeTreeNode* curve = FindTypeTreeNodeByPath(root, "curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->typeName, "AnimationCurve");
    EXPECT_EQ(FieldNames(*curve), (FieldNameList {"m_Curve", "m_PreInfinity", "m_PostInfinity"}));

    const std::vector<std::string> bad = {"key", "1", "2", "0"};
    // Four words do not form a whole key of five numbers, so the assignment fails with the curve
    // format message.
    EXPECT_FALSE(AssignScriptField(*behaviour, "curve", bad, nullptr, nullptr, error));
    EXPECT_EQ(error, "a curve takes keys as 'key TIME VALUE IN-SLOPE OUT-SLOPE'");
    loaded.Destroy();
}

// ---- Field values given as text (the content tool's scenes) ----

GameObject* FindNamed(const std::string& name, void* context)
{
    // This is the name resolver handed to AssignScriptField. The context is the scene vector, and
    // the first game object with that name is returned, or null if none has it.
    for (GameObject* gameObject : *static_cast<std::vector<GameObject*>*>(context)) {
        if (name == gameObject->GetName())
            return gameObject;
    }
    return nullptr;
}

TEST_F(MonoBehaviourSerializationTests, FieldsAreSetFromWordsOfText)
{
    std::vector<GameObject*> scene = {&NewGameObject("Target"), &NewGameObject("Partner")};
    // Only Partner carries a FieldKinds, so naming Partner resolves the partner field while naming
    // Target fails.
    AddScript(*scene[1], "FieldKinds");
    MonoBehaviour* behaviour = NewBehaviour("FieldKinds", "Kinds");
    struct Case {
        const char* path;
        std::vector<std::string> words;
        const char* result;   // a part of the fields' description, or the error
    };
    // The cases run in order on one behaviour, so later cases build on earlier ones. For example,
    // chain.next.value after chain.value gives "chain=5 6+0", and route.0.label fills the element
    // created when route.1.index was set.
    const Case cases[] = {
        {"flag", {"true"}, "flag=True"},
        {"count", {"-5"}, "count=-5"},
        {"precise", {"0.25"}, "precise=0.25"},
        {"missing", {"two words"}, "missing='two words'"},
        {"small", {"Last"}, "small=Last"},
        {"small", {"1"}, "small=First"},
        {"wide", {"-5"}, "wide=Low"},
        {"numbers", {"1", "2", "3"}, "numbers=1,2,3"},
        {"target", {"Target"}, "target=Target"},
        {"partner", {"Partner"}, "partner=other"},
        {"marked", {"5"}, "marked=5"},
        {"chain.value", {"5"}, "chain=5"},
        {"chain.next.value", {"6"}, "chain=5 6+0"},
        {"position", {"1", "2.5", "-3"}, "position=1,2.5,-3"},
        {"shade", {"1", "2", "3", "255"}, "shade=1,2,3,255"},
        {"names", {"a", "b c"}, "names=2"},
        {"switches", {"true", "false"}, "switches=10"},
        {"switches", {}, "switches="},
        {"unknown", {"1"}, "FieldKinds has no field 'unknown'"},
        {"hidden", {"1"}, "the field 'hidden' of FieldKinds is not serialized"},
        {"count", {"99999999999"}, "'99999999999' for 'count': expected a whole number"},
        {"count", {"1", "2"}, "the field 'count' takes one value"},
        {"flag", {"yes"}, "'yes' for 'flag': expected true or false"},
        {"small", {"Middle"}, "'Middle' for 'small': expected a ByteKind value"},
        {"wideInteger", {"3"}, "a value of type Int64 cannot be given"},
        {"shade", {"1", "2", "3", "256"}, "a Color32 takes 4 numbers from 0 to 255"},
        {"target", {"Nobody"}, "no object 'Nobody' with a GameObject in the scene"},
        {"partner", {"Target"}, "no object 'Target' with a FieldKinds in the scene"},
        {"route", {"Target"}, "'Target': expected a Waypoint value"},
        {"count.value", {"1"}, "the field 'count' holds no nested serializable object"},
        {"route.1.index", {"5"}, "route=null;5:unnamed;"},
        {"route.0.label", {"gate"}, "route=0:gate;5:unnamed;"},
        {"route.0", {"1"}, "the element 'route.0' takes a field name after its index"},
        {"route.99999999.index", {"1"}, "the field 'route' holds no nested serializable object"},
        {"numbers.0.value", {"1"}, "the field 'numbers' holds no array of nested serializable objects"},
        {"chain", {"1", "2"}, "the field 'chain.next' takes 3 values, one per field of ChainB"},
        {"chain.next", {"7", "8"}, "the field 'chain.next' takes 3 values, one per field of ChainB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // A successful case must appear in the description. A space is appended on both sides so
        // that "count=-5" cannot match inside "count=-50".
        if (AssignScriptField(*behaviour, c.path, c.words, &FindNamed, &scene, error))
            EXPECT_THAT(Describe("FieldKinds", *behaviour) + " ", HasSubstr(std::string(c.result) + " "));
        else
            EXPECT_EQ(error, c.result);
    }
    // What was set is what is stored.
    MonoBehaviour* read = NewEmptyBehaviour();
    const Bytes bytes = WriteFields(*behaviour);
    ASSERT_TRUE(ReadFields(*read, bytes));
    EXPECT_EQ(WriteFields(*read), bytes);
    // The failed cases did not disturb the values set earlier, because target, marked and partner
    // still hold them after a write and read.
    EXPECT_THAT(Describe("FieldKinds", *read), HasSubstr("target=Target marked=5 hidden=4 transient=0 partner=other "));
}

TEST_F(MonoBehaviourSerializationTests, ScriptAssetsAreMadeForScriptBehaviourClassesByName)
{
    std::string error;
    MonoScript* script = CreateScriptAssetForClassName("FieldKinds", error);
    ASSERT_NE(script, nullptr) << error;
    EXPECT_EQ(script->GetScriptKind(), kScriptKindBehaviour);
    EXPECT_EQ(script->GetAssemblyName(), kScriptAssembly);
    DestroyObjectImmediately(script);
    // A serializable class that is not a behaviour does not get a script asset.
    EXPECT_EQ(CreateScriptAssetForClassName("Waypoint", error), nullptr);
    EXPECT_EQ(error, "'Waypoint' is not a script behaviour");
    EXPECT_EQ(CreateScriptAssetForClassName("Game.Missing", error), nullptr);
    EXPECT_EQ(error, "no script class 'Game.Missing' in the bundle's assemblies");
    // Script objects, of the game's assemblies or the engine's.
    for (const char* name : {"SettingsAsset", "VeltoEngine.GUISkin"}) {
        MonoScript* object = CreateScriptObjectAssetForClassName(name, error);
        ASSERT_NE(object, nullptr) << name << ": " << error;
        EXPECT_EQ(object->GetScriptKind(), kScriptKindScriptableObject);
        DestroyObjectImmediately(object);
    }
    EXPECT_EQ(CreateScriptObjectAssetForClassName("FieldKinds", error), nullptr);
    EXPECT_EQ(error, "'FieldKinds' is not a script object class");
    // Engine classes do qualify as script objects, but a script behaviour asset is looked up only
    // in the bundle's assemblies.
    EXPECT_EQ(CreateScriptAssetForClassName("VeltoEngine.GUISkin", error), nullptr);
    EXPECT_EQ(error, "no script class 'VeltoEngine.GUISkin' in the bundle's assemblies");
}

TEST(MonoBehaviourSerializationNames, ReferenceTypeNamesHoldLongClassNames)
{
    MonoTestEnvironment& environment = MonoTestEnvironment::Get();
    EXPECT_EQ(BuildScriptPPtrTypeName(environment.ScriptClass("FieldKinds")), "PPtr<$FieldKinds>");
    MonoClass* longName = environment.ScriptClass("AScriptClassWhoseNameIsLongerThanAnyFixedBufferForTypeNamesWouldHold"
                                                  "IfItWereSizedForTheUsualShortClassNamesOfGameScripts");
    ASSERT_NE(longName, nullptr);
    // The reference type name is "PPtr<$" followed by the class's full name, however long it is.
    EXPECT_EQ(BuildScriptPPtrTypeName(longName),
              "PPtr<$AScriptClassWhoseNameIsLongerThanAnyFixedBufferForTypeNamesWouldHold"
              "IfItWereSizedForTheUsualShortClassNamesOfGameScripts>");
}

} // namespace

} // namespace Velto::Testing
