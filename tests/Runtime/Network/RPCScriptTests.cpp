// Received RPCs reaching scripts: argument unpacking by declared parameter
// type, the RPC attribute, the walk over a game object's scripts and the
// registration of RPC names while a script's method table is built
// (managed/NetworkScripts.cs). The payloads are built here as a sender
// writes them; no peer is needed.
#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Velto::Testing {
namespace {

// The view ID placed in the call context; it appears in the info trace as "SceneID: 4 Level
// Prefix: 0".
const NetworkViewID kView {0, 4, NetworkViewID::kTypeScene};
constexpr const char* kMismatch =
    "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of "
    "'RpcTarget'.";

std::string Mismatch(const char* method)
{
    std::string text = kMismatch;
    text.replace(text.find("%s"), 2, method);
    return text;
}

// Writes a declared length, then present bytes counting up from 1, so the length can disagree with
// what follows. (3, 3) writes 3 followed by bytes 1 2 3; (10, 2) declares 10 but supplies only 1
// 2.
void WriteBytes(BitStream& stream, int32_t length, int32_t present)
{
    stream.WriteInt32(length);
    for (int32_t index = 0; index < present; ++index)
        stream.WriteUInt8(static_cast<uint8_t>(index + 1));
}

struct ArgumentCase {
    const char* name;
    const char* method;
    std::function<void(BitStream&)> write;
    std::vector<std::string> trace;   // empty: never called
    std::string error;                // empty: none
};

class RPCScriptTest : public ScriptBehaviourTest {
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // Puts the test's manager in the network manager slot; TearDown destroys the test objects
        // before it empties the slot.
        SetManagerByIndex(kNetworkManagerSlot, m_Manager.Get());
        m_Context.senderPlayerID = 3;
        m_Context.viewID = kView;
        // With a sender of 3 and 2500 ms, the info trace reads "from 3 at 2.5".
        m_Context.timestampMs = 2500;
    }
    void TearDown() override
    {
        DestroyTestObjects();
        SetManagerByIndex(kNetworkManagerSlot, nullptr);
        ScriptBehaviourTest::TearDown();
    }
    // Calls the method on the game object with the payload; the trace it left.
    std::vector<std::string> Call(GameObject& gameObject, const char* method,
                                  const std::function<void(BitStream&)>& write, uint32_t* outReadBits = nullptr)
    {
        // Discards earlier trace entries, so the trace returned below holds only this call's.
        TakeTrace();
        BitStream stream;
        write(stream);
        // The same stream is read from its start, so the read offset afterwards is the number of
        // bits the call consumed.
        InvokeRPCOnGameObject(gameObject, method, stream, m_Context);
        if (outReadBits != nullptr)
            *outReadBits = stream.GetReadOffset();
        return TakeTrace();
    }

    ConsoleCapture m_Console;
    ScopedObject<NetworkManager> m_Manager = ScopedObject<NetworkManager>::Create();
    RPCCallContext m_Context;
};

TEST_F(RPCScriptTest, ArgumentsByDeclaredType)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "RpcTarget");
    const ArgumentCase kCases[] = {
        {"bool", "TakeBool", [](BitStream& s) { s.WriteBit(true); }, {"bool True"}, ""},
        {"int", "TakeInt", [](BitStream& s) { s.WriteInt32(-5); }, {"int -5"}, ""},
        {"float", "TakeFloat", [](BitStream& s) { s.WriteFloat(2.5f); }, {"float 2.5"}, ""},
        {"string", "TakeString", [](BitStream& s) { s.WriteCompressedString("hello"); }, {"string hello"}, ""},
        {"a string that fails to decode is null", "TakeString", [](BitStream& s) { s.WriteUInt16(5000); },
         {"string null"}, ""},
        {"player", "TakePlayer", [](BitStream& s) { s.WriteInt32(3); }, {"player 3"}, ""},
        {"view ID", "TakeViewID", [](BitStream& s) { NetworkViewID {0, 7, 0}.Write(s); }, {"view AllocatedID: 7"},
         ""},
        {"vector", "TakeVector",
         [](BitStream& s) {
             s.WriteFloat(1.0f);
             s.WriteFloat(-2.0f);
             s.WriteFloat(0.5f);
         },
         {"vector 1 -2 0.5"}, ""},
        {"rotation in field order", "TakeRotation",
         [](BitStream& s) {
             for (float value : {0.0f, 0.5f, 0.0f, 1.0f})
                 s.WriteFloat(value);
         },
         {"rotation 0 0.5 0 1"}, ""},
        {"byte array", "TakeBytes", [](BitStream& s) { WriteBytes(s, 3, 3); }, {"bytes 3 1 2 3"}, ""},
        {"empty byte array", "TakeBytes", [](BitStream& s) { WriteBytes(s, 0, 0); }, {"bytes 0"}, ""},
        {"negative byte-array length", "TakeBytes", [](BitStream& s) { WriteBytes(s, -1, 4); }, {},
         Mismatch("TakeBytes")},
        {"byte-array length beyond the payload", "TakeBytes", [](BitStream& s) { WriteBytes(s, 10, 2); }, {},
         Mismatch("TakeBytes")},
        {"byte-array length above 64 KiB", "TakeBytes", [](BitStream& s) { WriteBytes(s, 65537, 65537); }, {},
         Mismatch("TakeBytes")},
        {"int and info", "TakeIntAndInfo", [](BitStream& s) { s.WriteInt32(9); },
         {"int 9 from 3 at 2.5 for SceneID: 4 Level Prefix: 0"}, ""},
        {"char is not supported", "TakeChar", [](BitStream& s) { s.WriteInt32(1); }, {}, Mismatch("TakeChar")},
        {"double is not supported", "TakeDouble", [](BitStream& s) { s.WriteInt32(1); }, {}, Mismatch("TakeDouble")},
        {"an int array is not a byte array", "TakeInts", [](BitStream& s) { WriteBytes(s, 1, 1); }, {},
         Mismatch("TakeInts")},
        {"a missing argument", "TakeInt", [](BitStream& s) { s.WriteUInt8(1); }, {}, Mismatch("TakeInt")},
        {"no RPC attribute", "NotMarked", [](BitStream& s) { s.WriteInt32(1); }, {},
         "RPC call failed because the function 'NotMarked' in 'RpcTarget' does not have the RPC attribute"},
        {"no such method", "Nowhere", [](BitStream& s) { s.WriteInt32(1); }, {},
         "RPC call failed because the function 'Nowhere' does not exist in any script attached to'Target'"},
    };
    for (const ArgumentCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every report of the call (the console counts a repeat within the second).
        const size_t before = m_Console.Reports().size();
        EXPECT_EQ(Call(target, c.method, c.write), c.trace);
        std::string logged;
        for (size_t i = before; i < m_Console.Reports().size(); ++i)
            logged += m_Console.Reports()[i].message + "\n";
        if (!c.error.empty()) {
            EXPECT_NE(logged.find(c.error), std::string::npos) << logged;
        } else {
            // A call that succeeds must log nothing that mentions RPC.
            EXPECT_EQ(logged.find("RPC"), std::string::npos) << logged;
        }
    }
}

TEST_F(RPCScriptTest, AnIntAndTheInfoTakeExactly32Bits)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "RpcTarget");
    uint32_t read = 0;
    // The info parameter takes no bits from the payload, so only the first int is read and the
    // second is left unread: an offset of 32.
    Call(
        target, "TakeIntAndInfo",
        [](BitStream& s) {
            s.WriteInt32(1);
            s.WriteInt32(2);   // trailing bits are ignored
        },
        &read);
    EXPECT_EQ(read, 32u);
}

TEST_F(RPCScriptTest, AThrowingFirstScriptLetsTheSecondRun)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "RpcTarget");
    AddScript(target, "RpcSecond");
    // The first script's entry appears for both arguments; only the call with 1 also reaches the
    // second script, which records the argument it received.
    EXPECT_EQ(Call(target, "Shared", [](BitStream& s) { s.WriteInt32(0); }),
              std::vector<std::string>({"first shared"}));
    EXPECT_EQ(Call(target, "Shared", [](BitStream& s) { s.WriteInt32(1); }),
              std::vector<std::string>({"first shared", "second shared 1"}));
    EXPECT_TRUE(m_Console.Contains("first script gives up"));
}

TEST_F(RPCScriptTest, AMissingAttributeStopsTheWalk)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "RpcUnmarked");
    AddScript(target, "RpcSecond");
    // The unmarked first script ends the walk, so RpcSecond, which traces this method, is never
    // reached.
    EXPECT_TRUE(Call(target, "Shared", [](BitStream& s) { s.WriteInt32(4); }).empty());
    EXPECT_TRUE(m_Console.Contains("the function 'Shared' in 'RpcUnmarked' does not have the RPC attribute"));
}

TEST_F(RPCScriptTest, AnEnumeratorStartsACoroutine)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "RpcTarget");
    EXPECT_EQ(Call(target, "Later", [](BitStream& s) { s.WriteInt32(6); }), std::vector<std::string>({"later 6"}));
    // Runs one frame so the coroutine started by the call can resume past its first yield.
    Frame();
    const std::vector<std::string> trace = TakeTrace();
    // Searched for rather than compared, because the frame may leave other entries in the trace.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "later resumed"), trace.end());
}

TEST_F(RPCScriptTest, RPCNamesAreRegisteredWhenTheMethodTableIsBuilt)
{
    GameObject& target = NewGameObject("Target");
    AddScript(target, "RpcTarget");
    // Adding the script built its method table, which registered every method that has the RPC
    // attribute with the manager's peer; NotMarked, which lacks the attribute, is not registered.
    EXPECT_TRUE(m_Manager->GetPeer().IsRPCRegistered("TakeInt"));
    EXPECT_TRUE(m_Manager->GetPeer().IsRPCRegistered("Later"));
    EXPECT_FALSE(m_Manager->GetPeer().IsRPCRegistered("NotMarked"));
    // A manager made later learns the names seen before it.
    ScopedObject<NetworkManager> later = ScopedObject<NetworkManager>::Create();
    // TakeBytes was registered before this manager existed, yet its peer knows the name.
    EXPECT_TRUE(later->GetPeer().IsRPCRegistered("TakeBytes"));
}

} // namespace
} // namespace Velto::Testing
