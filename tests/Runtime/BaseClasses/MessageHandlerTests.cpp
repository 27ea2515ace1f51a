/*
 * Exercises the message system: a fixed table of 39 messages numbered in name order, and per-class
 * forwarders built from handlers that classes register when they are declared. Four test classes
 * are declared into the object model. They are native handlers of each parameter kind, a derived
 * class that inherits them and replaces one, a class whose handler's parameter does not fit its
 * message, and a behaviour using the generic script dispatch. Every handler appends to the shared
 * Received() log, which SetUp clears, so a test can check which handlers ran and in what order.
 * The rest covers per-class switching, MessageData packing, forwarder queries and how declared
 * message identifiers are collected and checked for conflicts.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {

// What the test handlers received, in order.
std::vector<std::string>& Received()
{
    // A function-local static, so the log is shared by every test and survives between them; SetUp
    // clears it.
    static std::vector<std::string> received;
    return received;
}

// A component with native handlers of several parameter kinds.
class TestReceiver : public Component {
    // Tests refer to this class directly by its ID 191.
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestReceiver, Component, 191)
public:
    using Super::Super;
    static void RegisterHandlers()
    {
        // Each registration ties one method to one message; the parameter kind is taken from the
        // method's signature, as HandlerParameterKindsComeFromTheMethod checks.
        RegisterMessageHandler<&TestReceiver::OnLevelWasLoaded>(kOnLevelWasLoaded);
        RegisterMessageHandler<&TestReceiver::OnApplicationPause>(kOnApplicationPause);
        RegisterMessageHandler<&TestReceiver::OnJointBreak>(kOnJointBreak);
        RegisterMessageHandler<&TestReceiver::OnDidAddComponent>(kOnDidAddComponent);
        RegisterMessageHandler<&TestReceiver::OnLayersChanged>(kOnLayersChanged);
    }
    void OnLevelWasLoaded(int32_t level) { Received().push_back("level " + std::to_string(level)); }
    void OnApplicationPause(bool paused) { Received().push_back(paused ? "paused" : "resumed"); }
    // std::to_string formats a float with six decimals, so a force of 2.5 is logged as "break
    // 2.500000".
    void OnJointBreak(float force) { Received().push_back("break " + std::to_string(force)); }
    // The logged name is that of the actual object passed in, so a Transform shows as "Transform"
    // though the parameter is typed as Component.
    void OnDidAddComponent(Component* added) { Received().push_back("added " + added->GetClassName()); }
    void OnLayersChanged() { Received().push_back("layers"); }
};
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TestReceiver, ClassKind::Concrete, &TestReceiver::RegisterHandlers, nullptr)

// Inherits its base's handlers and replaces one.
class TestDerivedReceiver : public TestReceiver {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestDerivedReceiver, TestReceiver, 193)
public:
    using Super::Super;
    // Only the pause message is registered here; the other handlers come from TestReceiver, and
    // this one takes the place of the base's pause handler.
    static void RegisterHandlers() { RegisterMessageHandler<&TestDerivedReceiver::OnPauseOwn>(kOnApplicationPause); }
    void OnPauseOwn(bool paused) { Received().push_back(paused ? "derived paused" : "derived resumed"); }
};
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TestDerivedReceiver, ClassKind::Concrete,
                                            &TestDerivedReceiver::RegisterHandlers, nullptr)

// Registers a handler whose parameter (a component) does not fit the
// message's (a collider).
class TestMismatchReceiver : public Component {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestMismatchReceiver, Component, 194)
public:
    using Super::Super;
    static void RegisterHandlers()
    {
        // OnTriggerEnter carries a collider while this method takes a Component, so this
        // registration is dropped; the parameterless layers handler is kept.
        RegisterMessageHandler<&TestMismatchReceiver::OnTriggerEnter>(kOnTriggerEnter);
        RegisterMessageHandler<&TestMismatchReceiver::OnLayersChanged>(kOnLayersChanged);
    }
    void OnTriggerEnter(Component*) { Received().push_back("mismatched trigger"); }
    void OnLayersChanged() { Received().push_back("mismatch layers"); }
};
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TestMismatchReceiver, ClassKind::Concrete,
                                            &TestMismatchReceiver::RegisterHandlers, nullptr)

// A behaviour with a generic dispatch, as script behaviours have.
class TestScriptReceiver : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS_WITH_ID(TestScriptReceiver, Behaviour, 195)
public:
    using Super::Super;
    // One dispatch function and one query cover the whole class rather than one method per
    // message; which messages it takes is checked in GenericDispatchTakesScriptMessagesOnly.
    static void RegisterHandlers() { RegisterScriptMessageHandler(kClassID, &Dispatch, &CanHandle); }
    static void Dispatch(Object*, int32_t messageID, MessageData&)
    {
        // Logs the message's name, so the log shows which message the generic dispatch received.
        Received().push_back(std::string("script ") + GetMessageHandler().GetMessageName(messageID));
    }
    static bool CanHandle(Object* receiver, int32_t messageID, MessageData&)
    {
        // The cast assumes the receiver is a TestScriptReceiver; the per-object flag decides
        // whether this object will take the message.
        return static_cast<TestScriptReceiver*>(receiver)->m_HasMethods;
    }
    // False by default, so a new object refuses every message until a test sets it.
    bool m_HasMethods = false;
};
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TestScriptReceiver, ClassKind::Concrete,
                                            &TestScriptReceiver::RegisterHandlers, nullptr)

namespace {

// Hands each test class's DeclareClass function to the test support when the namespace-scope
// objects are built, before any test runs.
const Testing::TestClassDeclaration kDeclarations[] = {
    Testing::TestClassDeclaration(&TestReceiver::DeclareClass),
    Testing::TestClassDeclaration(&TestDerivedReceiver::DeclareClass),
    Testing::TestClassDeclaration(&TestMismatchReceiver::DeclareClass),
    Testing::TestClassDeclaration(&TestScriptReceiver::DeclareClass),
};

using Testing::ScopedObject;

class MessageHandlerTests : public testing::Test {
protected:
    void SetUp() override
    {
        // The object model is set up before the log is cleared, so any logging done while handlers
        // are registered is discarded as well.
        Testing::InitializeObjectModelForTests();
        Received().clear();
    }
};

struct NumberCase {
    const char* name;
    int32_t messageID;
};
// Message IDs are the indices of the names in alphabetical order, 0 through 38.
constexpr NumberCase kMessageNumbers[] = {
    {"ForceRecreateCollider", 0},   {"OnApplicationFocus", 1},        {"OnApplicationPause", 2},
    {"OnApplicationQuit", 3},       {"OnBecameInvisible", 4},         {"OnBecameVisible", 5},
    {"OnCollisionEnter", 6},        {"OnCollisionExit", 7},           {"OnCollisionStay", 8},
    {"OnConnectedToServer", 9},     {"OnControllerColliderHit", 10},  {"OnDidAddComponent", 11},
    {"OnDidModifyMesh", 12},        {"OnDidModifyMeshBounds", 13},    {"OnDidModifyMeshDelete", 14},
    {"OnDidModifyMeshValidity", 15}, {"OnDisconnectedFromMasterServer", 16}, {"OnDisconnectedFromServer", 17},
    {"OnFailedToConnect", 18},      {"OnFailedToConnectToMasterServer", 19}, {"OnJointBreak", 20},
    {"OnLayersChanged", 21},        {"OnLevelWasLoaded", 22},         {"OnMasterServerEvent", 23},
    {"OnParticleCollision", 24},    {"OnPlayerConnected", 25},        {"OnPlayerDisconnected", 26},
    {"OnPostRender", 27},           {"OnPreCull", 28},                {"OnPreRender", 29},
    {"OnServerInitialized", 30},    {"OnTerrainChanged", 31},         {"OnTransformChanged", 32},
    {"OnTriggerEnter", 33},         {"OnTriggerExit", 34},            {"OnTriggerStay", 35},
    {"OnWillRenderObject", 36},     {"SetLightmapIndex", 37},         {"ShiftLightmapIndex", 38},
};

TEST_F(MessageHandlerTests, MessagesAreNumberedInNameOrder)
{
    const MessageHandler& handler = GetMessageHandler();
    // ASSERT rather than EXPECT, so a wrong count stops the test before the loop indexes by ID.
    ASSERT_EQ(handler.GetMessageCount(), 39);
    for (const NumberCase& c : kMessageNumbers) {
        SCOPED_TRACE(c.name);
        // Name to ID, ID to name and ID to identifier must all agree for every message.
        EXPECT_EQ(handler.MessageNameToID(c.name), c.messageID);
        EXPECT_STREQ(handler.GetMessageName(c.messageID), c.name);
        EXPECT_EQ(handler.GetMessageIdentifierByID(c.messageID).messageID, c.messageID);
    }
    EXPECT_EQ(kOnApplicationPause.messageID, 2);
    EXPECT_EQ(kOnLevelWasLoaded.messageID, 22);
    EXPECT_EQ(kShiftLightmapIndex.messageID, 38);
    // OnDestroyedComponent is not in the handler's table; CollectMessageIdentifiers(true) shows it
    // is collected only as a notification.
    EXPECT_EQ(handler.MessageNameToID("OnDestroyedComponent"), -1);
    EXPECT_EQ(handler.GetMessageParameterClassID(kOnTriggerEnter.messageID), ClassIDs::Collider);
    EXPECT_STREQ(handler.GetMessageIdentifierByID(kOnServerInitialized.messageID).scriptParameterTypeName,
                 "NetworkPlayer");
}

TEST_F(MessageHandlerTests, HandlersReceiveTheirArguments)
{
    ScopedObject<TestReceiver> receiver = ScopedObject<TestReceiver>::Create();
    ScopedObject<Transform> transform = ScopedObject<Transform>::Create();

    MessageData level = MessageData::FromInt(-3);
    MessageData pause = MessageData::FromBool(true);
    MessageData force = MessageData::FromFloat(2.5f);
    // The pointer is tagged as a Component, the parameter class OnDidAddComponent expects.
    MessageData added = MessageData::FromPointer(transform.Get(), ClassIDs::Component);
    // A default MessageData is passed to messages that take no parameter.
    MessageData none;
    DispatchMessageToObject(receiver.Get(), kOnLevelWasLoaded, level);
    DispatchMessageToObject(receiver.Get(), kOnApplicationPause, pause);
    DispatchMessageToObject(receiver.Get(), kOnJointBreak, force);
    DispatchMessageToObject(receiver.Get(), kOnDidAddComponent, added);
    DispatchMessageToObject(receiver.Get(), kOnLayersChanged, none);
    DispatchMessageToObject(receiver.Get(), kOnTransformChanged, none);   // no handler: nothing
    // The log follows dispatch order; OnTransformChanged has no handler and adds nothing.
    EXPECT_THAT(Received(), testing::ElementsAre("level -3", "paused", "break 2.500000", "added Transform", "layers"));
}

TEST_F(MessageHandlerTests, DerivedClassesInheritHandlersAndOverrideThem)
{
    const MessageHandler& handler = GetMessageHandler();
    // 193 is TestDerivedReceiver: it answers the level message through its base's handler, while
    // Component itself has none, so handlers flow only from base to derived.
    EXPECT_TRUE(handler.HasMessageCallback(193, kOnLevelWasLoaded.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(193, kOnApplicationPause.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(ClassIDs::Component, kOnLevelWasLoaded.messageID));

    ScopedObject<TestDerivedReceiver> receiver = ScopedObject<TestDerivedReceiver>::Create();
    MessageData level = MessageData::FromInt(4);
    MessageData pause = MessageData::FromBool(false);
    DispatchMessageToObject(receiver.Get(), kOnLevelWasLoaded, level);
    DispatchMessageToObject(receiver.Get(), kOnApplicationPause, pause);
    // The level handler inherited from TestReceiver still runs, but the pause message reaches only
    // the derived class's own handler.
    EXPECT_THAT(Received(), testing::ElementsAre("level 4", "derived resumed"));
}

TEST_F(MessageHandlerTests, ASwitchedOffMessageSkipsOneClassOnly)
{
    MessageHandler& handler = GetMessageHandler();
    const int32_t layers = kOnLayersChanged.messageID;
    ScopedObject<TestReceiver> receiver = ScopedObject<TestReceiver>::Create();
    ScopedObject<TestDerivedReceiver> derived = ScopedObject<TestDerivedReceiver>::Create();
    MessageData none;

    // Switching a message off for TestReceiver leaves the derived class, which inherited the same
    // handler, and the class's other messages untouched.
    handler.SetMessageEnabled(TestReceiver::kClassID, layers, false);
    EXPECT_FALSE(handler.HasMessageCallback(TestReceiver::kClassID, layers));
    EXPECT_TRUE(handler.HasMessageCallback(TestDerivedReceiver::kClassID, layers));
    EXPECT_TRUE(handler.HasMessageCallback(TestReceiver::kClassID, kOnLevelWasLoaded.messageID));
    DispatchMessageToObject(receiver.Get(), kOnLayersChanged, none);
    DispatchMessageToObject(derived.Get(), kOnLayersChanged, none);
    // The single "layers" entry comes from the derived object; the switched-off base object logged
    // nothing.
    EXPECT_THAT(Received(), testing::ElementsAre("layers"));

    handler.SetMessageEnabled(TestReceiver::kClassID, layers, true);
    EXPECT_TRUE(handler.HasMessageCallback(TestReceiver::kClassID, layers));
    DispatchMessageToObject(receiver.Get(), kOnLayersChanged, none);
    EXPECT_THAT(Received(), testing::ElementsAre("layers", "layers"));

    // Switching on never invents a handler, nor revives a mismatched one;
    // out-of-range numbers are ignored.
    handler.SetMessageEnabled(TestReceiver::kClassID, kOnTransformChanged.messageID, true);
    EXPECT_FALSE(handler.HasMessageCallback(TestReceiver::kClassID, kOnTransformChanged.messageID));
    handler.SetMessageEnabled(TestMismatchReceiver::kClassID, kOnTriggerEnter.messageID, true);
    EXPECT_FALSE(handler.HasMessageCallback(TestMismatchReceiver::kClassID, kOnTriggerEnter.messageID));
    // A class ID of -1 and a message ID equal to the message count are both out of range, and
    // neither call changes anything, as the next line confirms.
    handler.SetMessageEnabled(-1, layers, false);
    handler.SetMessageEnabled(TestReceiver::kClassID, handler.GetMessageCount(), false);
    EXPECT_TRUE(handler.HasMessageCallback(TestReceiver::kClassID, layers));
}

TEST_F(MessageHandlerTests, HandlerWithAMismatchedParameterIsNeverCalled)
{
    const MessageHandler& handler = GetMessageHandler();
    // 194 is TestMismatchReceiver: its trigger handler was dropped when registered, while its
    // layers handler stayed.
    EXPECT_FALSE(handler.HasMessageCallback(194, kOnTriggerEnter.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(194, kOnLayersChanged.messageID));

    ScopedObject<TestMismatchReceiver> receiver = ScopedObject<TestMismatchReceiver>::Create();
    // Even with data of the message's own parameter class, the dropped handler is not called.
    MessageData data = MessageData::FromPointer(receiver.Get(), ClassIDs::Collider);
    DispatchMessageToObject(receiver.Get(), kOnTriggerEnter, data);
    EXPECT_TRUE(Received().empty());
}

TEST_F(MessageHandlerTests, MismatchedParameterIsReported)
{
    // A local handler, separate from the global one, lets forwarders be checked and reported
    // without touching shared state.
    MessageHandler handler;
    handler.Initialize();
    // Forwarders are indexed by class ID, so index 2 stands for the class with ID 2 in the report
    // and in the queries below.
    std::vector<MessageForwarder> forwarders(3);
    forwarders[2].RegisterMessageCallback(kOnTriggerEnter.messageID, [](Object*, int32_t, MessageData&) {},
                                          ClassIDs::Component);
    forwarders[2].RegisterMessageCallback(kOnTriggerExit.messageID, [](Object*, int32_t, MessageData&) {}, 0);
    // The capture must be live before InitializeForwarders, which is where the mismatch is
    // reported.
    Testing::ConsoleCapture capture;
    handler.InitializeForwarders(forwarders);
    EXPECT_TRUE(capture.Contains("The message: OnTriggerEnter in the class with classID: 2 uses a parameter type "
                                 "that is different from the message's parameter type: 2 != 56."));
    EXPECT_FALSE(handler.HasMessageCallback(2, kOnTriggerEnter.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(2, kOnTriggerExit.messageID));   // 0 accepts any parameter
}

TEST_F(MessageHandlerTests, GenericDispatchTakesScriptMessagesOnly)
{
    const MessageHandler& handler = GetMessageHandler();
    // 195 is TestScriptReceiver: the generic dispatch covers OnApplicationQuit and OnTriggerEnter
    // but not OnTransformChanged or OnLayersChanged, and the Behaviour base gets none of it.
    EXPECT_TRUE(handler.HasMessageCallback(195, kOnApplicationQuit.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(195, kOnTriggerEnter.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(195, kOnTransformChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(195, kOnLayersChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(ClassIDs::Behaviour, kOnApplicationQuit.messageID));

    ScopedObject<TestScriptReceiver> script = ScopedObject<TestScriptReceiver>::Create();
    // WillHandle also asks the object through CanHandle, so the answer changes with m_HasMethods;
    // a message the class does not cover stays false even then.
    EXPECT_FALSE(handler.WillHandle(script.Get(), 195, kOnApplicationQuit.messageID));
    script->m_HasMethods = true;
    EXPECT_TRUE(handler.WillHandle(script.Get(), 195, kOnApplicationQuit.messageID));
    EXPECT_FALSE(handler.WillHandle(script.Get(), 195, kOnTransformChanged.messageID));

    MessageData none;
    DispatchMessageToObject(script.Get(), kOnApplicationQuit, none);
    DispatchMessageToObject(script.Get(), kOnTransformChanged, none);
    // Only the covered message reaches Dispatch, and the log carries its name.
    EXPECT_THAT(Received(), testing::ElementsAre("script OnApplicationQuit"));
}

TEST_F(MessageHandlerTests, ForwarderQueries)
{
    MessageForwarder forwarder;
    EXPECT_FALSE(forwarder.HasCallback(kOnApplicationQuit));
    // Asking for a message ID past any registered one answers 0 instead of failing.
    EXPECT_EQ(forwarder.GetParameterClassID(500), 0);
    forwarder.RegisterMessageCallback(5, [](Object*, int32_t, MessageData&) {}, ClassIDs::Collider);
    EXPECT_EQ(forwarder.GetParameterClassID(5), ClassIDs::Collider);
    EXPECT_EQ(forwarder.GetParameterClassID(4), 0);
    EXPECT_NE(forwarder.GetCallback(5), nullptr);
    EXPECT_EQ(forwarder.GetCallback(6), nullptr);

    MessageForwarder derived;
    derived.RegisterMessageCallback(7, [](Object*, int32_t, MessageData&) {}, 0);
    // AddBaseMessages copies the base's callbacks and parameter classes into the derived forwarder
    // and keeps its own registrations.
    derived.AddBaseMessages(forwarder);
    EXPECT_NE(derived.GetCallback(5), nullptr);
    EXPECT_NE(derived.GetCallback(7), nullptr);
    EXPECT_EQ(derived.GetParameterClassID(5), ClassIDs::Collider);
}

TEST_F(MessageHandlerTests, HandlerParameterKindsComeFromTheMethod)
{
    // The parameter class is a compile-time constant drawn from the method's parameter: int32_t,
    // bool and float map to their parameter classes, Component* to Component, and no parameter to
    // 0.
    EXPECT_EQ(MessageMethod<&TestReceiver::OnLevelWasLoaded>::kParameterClassID, ClassIDs::MessageParameterInt);
    EXPECT_EQ(MessageMethod<&TestReceiver::OnApplicationPause>::kParameterClassID, ClassIDs::MessageParameterBool);
    EXPECT_EQ(MessageMethod<&TestReceiver::OnJointBreak>::kParameterClassID, ClassIDs::MessageParameterFloat);
    EXPECT_EQ(MessageMethod<&TestReceiver::OnDidAddComponent>::kParameterClassID, ClassIDs::Component);
    EXPECT_EQ(MessageMethod<&TestReceiver::OnLayersChanged>::kParameterClassID, 0);
}

TEST_F(MessageHandlerTests, MessageDataCarriesAPointerSizedWord)
{
    // The payload is exactly one pointer wide, so a pointer is stored whole beside the separate
    // type tag.
    static_assert(sizeof(MessageData::data) == sizeof(void*));
    int target = 0;
    const MessageData pointer = MessageData::FromPointer(&target, ClassIDs::MessageParameterCollision);
    EXPECT_EQ(pointer.type, ClassIDs::MessageParameterCollision);
    EXPECT_EQ(pointer.GetPointer<int>(), &target);
    // A value above 32 bits checks that the raw-word constructor keeps the full word on a 64-bit
    // build.
    const uintptr_t high = uintptr_t(0x7ffe12345678ull);
    EXPECT_EQ(MessageData(ClassIDs::GameObject, high).GetPointer<void>(), reinterpret_cast<void*>(high));
    EXPECT_EQ(MessageData::FromInt(-7).GetInt(), -7);
    EXPECT_EQ(MessageData::FromFloat(-0.5f).GetFloat(), -0.5f);
    EXPECT_FALSE(MessageData::FromBool(false).GetBool());
}

TEST_F(MessageHandlerTests, ConflictingDeclarationsAreReportedAndTheFirstKept)
{
    Testing::ConsoleCapture capture;
    // Building a MessageIdentifier adds it to the global list, so this second definition of
    // OnApplicationPause, with an int parameter and another script type, is seen by the collection
    // below.
    MessageIdentifier conflicting("OnApplicationPause", MessageIdentifier::kNoOptions, ClassIDs::MessageParameterInt,
                                  "Other");
    // Collecting non-notification messages still yields 39 entries: the conflicting copy is merged
    // away and the first, bool, definition is kept.
    const std::vector<MessageIdentifier> collected = CollectMessageIdentifiers(false);
    EXPECT_EQ(collected.size(), 39u);
    const auto pause = std::find_if(collected.begin(), collected.end(), [](const MessageIdentifier& m) {
        return std::string(m.name) == "OnApplicationPause";
    });
    ASSERT_NE(pause, collected.end());
    EXPECT_EQ(pause->parameterClassID, ClassIDs::MessageParameterBool);
    const std::string definitions =
        "There are conflicting definitions of the message: OnApplicationPause. The parameter of one message has "
        "to be the same across all definitions of that message.";
    int definitionReports = 0;
    for (const Testing::ConsoleCapture::Report& report : capture.Reports())
        definitionReports += report.message.find(definitions) != std::string::npos ? 1 : 0;
    EXPECT_EQ(definitionReports, 2);   // parameter class and script type name
    EXPECT_TRUE(capture.Contains("There are conflicting options of the message: OnApplicationPause"));

    // With true, only notification messages are collected, and the one declared is
    // OnDestroyedComponent.
    const std::vector<MessageIdentifier> notifications = CollectMessageIdentifiers(true);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_STREQ(notifications[0].name, "OnDestroyedComponent");
}

TEST_F(MessageHandlerTests, ADeclaredMessageLeavesTheListWithItsRecord)
{
    // The list size is taken before and after a scope, so only records declared inside it are
    // counted.
    const size_t before = GetMessageIdentifierList().size();
    {
        MessageIdentifier temporary("OnSomethingForATest");
        EXPECT_EQ(GetMessageIdentifierList().size(), before + 1);
        // Copying an identifier does not add a second entry to the list.
        const MessageIdentifier copy = temporary;
        EXPECT_EQ(GetMessageIdentifierList().size(), before + 1);
    }
    // Once the record and its copy leave scope, the list is back to its earlier size.
    EXPECT_EQ(GetMessageIdentifierList().size(), before);
}

} // namespace
} // namespace Velto
