// Remote procedure calls through the real server manager (in its manager
// slot): two raw clients on 127.0.0.1 speak the protocol by hand, one sends,
// the other watches what the server relays. The views' game objects carry no
// scripts, so the server's own call only logs that no script has the method;
// the script side is in RPCScriptTests.
#include "Runtime/BaseClasses/NullScriptHost.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"
#include "NetworkTestSupport.h"
#include "Support/ConsoleCapture.h"
#include "Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Velto::Testing {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr uint32_t kLoopbackHost = 0x7F000001u;
constexpr const char* kPing = "Ping";
constexpr const char* kInstantiate = "__RPCNetworkInstantiate";
constexpr const char* kDestroy = "__RPCNetworkDestroy";
const NetworkViewID kSceneView {0, 1, NetworkViewID::kTypeScene};
const GUID kDroneAsset {{0x11u, 0x22u, 0x33u, 0x44u}};
const GUID kPairAsset {{0x55u, 0x66u, 0x77u, 0x88u}};

// ---- Payloads ----

// A script RPC payload: view ID, 3-bit mode field, the to-one-player bit and
// target for mode 3, then one int argument.
BitStream ScriptPayload(const NetworkViewID& viewID, uint32_t modeField, int32_t target = -1, int32_t argument = 7)
{
    BitStream stream;
    viewID.Write(stream);
    stream.WriteBitsRightAligned(modeField, 3);
    if ((modeField & 3) == 3) {
        stream.WriteBit(target >= 0);
        if (target >= 0)
            stream.WriteInt32(target);
    }
    stream.WriteInt32(argument);
    return stream;
}

std::vector<uint8_t> BytesOf(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// A script RPC payload payloadBytes long, header included: view ID, mode
// field (not 3), then bytes of 0x5A.
BitStream CallOfSize(uint32_t modeField, size_t payloadBytes)
{
    BitStream stream;
    kSceneView.Write(stream);
    stream.WriteBitsRightAligned(modeField, 3);
    const std::vector<uint8_t> argument(payloadBytes - stream.GetNumberOfBytesUsed(), 0x5A);
    stream.WriteBytes(argument.data(), argument.size());
    return stream;
}

// The payload sizes of Ping calls that together cost the buffer exactly cost
// bytes (NetworkRPCBuffer::CostOf): calls of 60 KB, the rest in two smaller
// ones.
std::vector<size_t> PayloadsCosting(size_t cost)
{
    const size_t entry = NetworkRPCBuffer::CostOf(kPing, 0);
    const size_t large = 60 * 1024;
    std::vector<size_t> payloads;
    while (cost >= 2 * (entry + large)) {
        payloads.push_back(large);
        cost -= entry + large;
    }
    const size_t half = cost / 2;
    payloads.push_back(half - entry);
    payloads.push_back(cost - half - entry);
    return payloads;
}

struct InstantiateFields {
    int32_t group = 0;
    GUID asset = kDroneAsset;
    uint8_t componentIndex = 255;
    Vector3f position {1.0f, 2.0f, 3.0f};
    Quaternionf rotation {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<NetworkViewID> viewIDs;
    int32_t count = -2;   // -2: the number of view IDs
};

BitStream InstantiatePayload(const InstantiateFields& fields)
{
    BitStream stream;
    StatePacker packer(stream, false);
    int32_t group = fields.group;
    packer.Serialize(group);
    for (uint32_t word : fields.asset.data) {
        int32_t value = static_cast<int32_t>(word);
        packer.Serialize(value);
    }
    uint8_t index = fields.componentIndex;
    packer.Serialize(index);
    Vector3f position = fields.position;
    Quaternionf rotation = fields.rotation;
    packer.Serialize(position, 0.0f);
    packer.Serialize(rotation, 0.0f);
    int32_t count = fields.count == -2 ? static_cast<int32_t>(fields.viewIDs.size()) : fields.count;
    packer.Serialize(count);
    for (NetworkViewID viewID : fields.viewIDs)
        packer.Serialize(viewID);
    return stream;
}

BitStream ViewIDPayload(const NetworkViewID& viewID)
{
    BitStream stream;
    viewID.Write(stream);
    return stream;
}

std::vector<uint8_t> RemoveRPCsMessage(int32_t playerID, const NetworkViewID& viewID, uint32_t mask)
{
    BitStream stream;
    stream.WriteUInt8(kIDRemoveRPCs);
    stream.WriteInt32(playerID);
    viewID.Write(stream);
    stream.WriteUInt32(mask);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// ---- Raw players ----

struct ReceivedRPC {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t bitLength = 0;
};

// A client made of a bare peer: connects, announces itself (131) and records
// every RPC and other message the server sends it, in order.
struct RawPlayer {
    std::unique_ptr<NetworkPeer> peer = std::make_unique<NetworkPeer>();
    std::vector<ReceivedRPC> rpcs;
    std::vector<uint8_t> identifiers;   // of every message, RPCs included
    int32_t playerID = -1;
    int32_t batch = -1;
    int32_t batchSize = 0;

    static void Record(const RPCParameters& parameters, void* player)
    {
        ReceivedRPC call;
        call.name = parameters.name;
        call.data.assign(parameters.data, parameters.data + (parameters.bitLength + 7) / 8);
        call.bitLength = parameters.bitLength;
        static_cast<RawPlayer*>(player)->rpcs.push_back(std::move(call));
    }
    void Poll()
    {
        PollPeer(*peer, [&](uint8_t identifier, const NetworkPacket& packet) {
            identifiers.push_back(identifier);
            if (identifier == kIDServerInitialization)
                ReadInitialization(packet);
        });
    }
    void ReadInitialization(const NetworkPacket& packet)
    {
        BitStream stream(packet.data.data(), packet.data.size(), false);
        int32_t protocol = 0, server = 0, count = 0;
        stream.IgnoreBits(8);
        stream.ReadInt32(protocol);
        stream.ReadInt32(server);
        stream.ReadInt32(playerID);
        stream.ReadInt32(batchSize);
        stream.ReadInt32(count);
        stream.ReadInt32(batch);
    }
    // Connects from host (an address of 127.0.0.0/8) to the server on 127.0.0.1.
    bool Join(NetworkManager& server, const char* host = kLoopback)
    {
        for (const char* name : {kPing, kInstantiate, kDestroy})
            peer->RegisterRPC(name, &RawPlayer::Record, this);
        if (!peer->Startup(1, 0, host) || !peer->Connect(kLoopback, server.GetPort(), ""))
            return false;
        if (!PumpManagerUntil(server, [&] {
                Poll();
                return !identifiers.empty();
            }))
            return false;
        const std::vector<uint8_t> hello = Int32Message(kIDClientInitialization, {1});
        if (!peer->Send(hello.data(), hello.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                        ServerAddress(server), false))
            return false;
        return PumpManagerUntil(server, [&] {
            Poll();
            return playerID > 0;
        });
    }
    SystemAddress ServerAddress(const NetworkManager& server) const { return {kLoopbackHost, server.GetPort()}; }
    bool SendRPC(NetworkManager& server, const char* name, const BitStream& payload)
    {
        const uint64_t stamp = 5000;
        return peer->RPC(name, &payload, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                         ServerAddress(server), false, &stamp);
    }
    bool SendMessage(NetworkManager& server, const std::vector<uint8_t>& bytes)
    {
        return peer->Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                          ServerAddress(server), false);
    }
    // The first allocated view ID of this player's batch (never 0).
    NetworkViewID OwnViewID(uint32_t offset) const
    {
        return NetworkViewID {0, static_cast<uint32_t>(batch * batchSize) + 1 + offset, NetworkViewID::kTypeAllocated};
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const ReceivedRPC& call : rpcs)
            names.push_back(call.name);
        return names;
    }
};

// ---- Notifications and destruction ----

std::vector<std::string> g_Events;
std::vector<InstanceID> g_Destroyed;

void RecordNotification(const MessageIdentifier& message, MessageData&)
{
    g_Events.push_back(message.name);
}

// Records Object.Destroy asked of the script host.
class DestroyRecordingScriptHost final : public NullScriptHost {
public:
    void DestroyObjectFromScript(InstanceID instanceID, float) override { g_Destroyed.push_back(instanceID); }
};

class RPCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Events.clear();
        g_Destroyed.clear();
        SetNetworkMessageDelivery(&RecordNotification);
        SetScriptHost(&m_ScriptHost);
        SetManagerByIndex(kNetworkManagerSlot, m_Manager.Get());
        m_Manager->SetDebugLevel(1);
        // The tests read every refusal from the log (Settle's marker is one):
        // none may be left to a summary, nor to the lines' budget across
        // hosts.
        m_Manager->SetBadMessageLimits({1000, 1000, 10.0, 100000, 60.0});
        m_Manager->RegisterRPC(kPing);
        m_Target = &CreateGameObjectWithComponents("Target", {"Transform", "NetworkView"});
        m_Target->QueryComponent<NetworkView>()->SetViewID(kSceneView);
        MakePrefab();
        ASSERT_TRUE(m_Manager->InitializeServer(0, m_MaxConnections, kLoopback));
        ASSERT_TRUE(m_A.Join(*m_Manager));
        ASSERT_TRUE(m_B.Join(*m_Manager));
        ASSERT_EQ(m_A.playerID, 1);
        ASSERT_EQ(m_B.playerID, 2);
        ASSERT_NE(m_A.batch, m_B.batch);
    }
    void TearDown() override
    {
        m_Manager->Disconnect(0, true);
        for (GameObject* gameObject : m_Made)
            DestroyObjectImmediately(gameObject);
        DestroyClones();
        SetManagerByIndex(kNetworkManagerSlot, nullptr);
        SetScriptHost(nullptr);
        SetNetworkMessageDelivery(&SendMessageToAllActiveGameObjects);
    }

    // The drone prefab: two views on the root, one on a child; the pair
    // prefab: two views on its only object.
    void MakePrefab()
    {
        m_Prefab = &CreateGameObjectWithComponents("Drone", {"Transform", "NetworkView", "NetworkView"});
        GameObject& child = CreateGameObjectWithComponents("Rotor", {"Transform", "NetworkView"});
        child.GetTransformPtr()->ReparentTransform(m_Prefab->GetTransformPtr(), false);
        GameObject& pair = CreateGameObjectWithComponents("Pair", {"Transform", "NetworkView", "NetworkView"});
        m_Made = {&child, m_Prefab, &pair, m_Target};
        std::map<GUID, PPtr<GameObject>, GUIDLess> map;
        map[kDroneAsset] = PPtr<GameObject>(m_Prefab);
        map[kPairAsset] = PPtr<GameObject>(&pair);
        m_Manager->SetAssetToPrefab(map);
    }
    void DestroyClones()
    {
        for (const NetworkViewID& viewID : m_CloneIDs) {
            if (NetworkView* view = m_Manager->FindView(viewID)) {
                GameObject* gameObject = view->GetGameObjectPtr();
                Transform* root = gameObject->GetTransformPtr();
                while (root->GetParent() != nullptr)
                    root = root->GetParent();
                DestroyObjectImmediately(root->GetGameObjectPtr());
            }
        }
    }
    // A instantiates the drone with the first three IDs of its batch.
    InstantiateFields InstantiateDroneForA()
    {
        InstantiateFields fields;
        fields.viewIDs = {m_A.OwnViewID(0), m_A.OwnViewID(1), m_A.OwnViewID(2)};
        m_CloneIDs = fields.viewIDs;
        EXPECT_TRUE(m_A.SendRPC(*m_Manager, kInstantiate, InstantiatePayload(fields)));
        Settle();
        return fields;
    }
    // Lets the server handle what A sent, then has A send a valid mode-1 Ping
    // as a marker: B has seen everything relayed before it once it has the marker.
    void Settle()
    {
        const size_t before = m_B.rpcs.size();
        ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1, -1, 999)));
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
            m_A.Poll();
            m_B.Poll();
            for (size_t index = before; index < m_B.rpcs.size(); ++index) {
                if (m_B.rpcs[index].name == kPing && m_B.rpcs[index].data == MarkerBytes())
                    return true;
            }
            return false;
        }));
    }
    static std::vector<uint8_t> MarkerBytes()
    {
        const BitStream marker = ScriptPayload(kSceneView, 1, -1, 999);
        return std::vector<uint8_t>(marker.GetData(), marker.GetData() + marker.GetNumberOfBytesUsed());
    }
    // What B received before the marker, by name.
    std::vector<std::string> RelayedToB() const
    {
        std::vector<std::string> names = m_B.Names();
        if (!names.empty() && names.back() == kPing)
            names.pop_back();
        return names;
    }

    int32_t m_MaxConnections = 4;
    ObjectModelReady m_Ready;
    ConsoleCapture m_Console;
    DestroyRecordingScriptHost m_ScriptHost;
    ScopedObject<NetworkManager> m_Manager = ScopedObject<NetworkManager>::Create();
    RawPlayer m_A;
    RawPlayer m_B;
    GameObject* m_Target = nullptr;
    GameObject* m_Prefab = nullptr;
    std::vector<GameObject*> m_Made;
    std::vector<NetworkViewID> m_CloneIDs;
};

// ---- Relay ----

TEST_F(RPCTest, RelayReachesThePlayersItsModeNames)
{
    struct Case {
        const char* name;
        uint32_t modeField;
        int32_t target;   // mode 3: -1 none
        int32_t toA;      // calls A receives (the sender)
        int32_t toB;
    };
    const Case kCases[] = {
        {"mode 0: the server only", 0, -1, 0, 0},
        {"mode 1: all but the sender", 1, -1, 0, 1},
        {"mode 2: all but the sender", 2, -1, 0, 1},
        {"mode 3 to player 2", 3, 2, 0, 1},
        {"mode 3 to player 1 (the sender itself)", 3, 1, 1, 0},
        {"mode 3 without a target", 3, -1, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_A.rpcs.clear();
        m_B.rpcs.clear();
        ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, c.modeField, c.target, 1)));
        Settle();
        // The marker orders what B gets; a call relayed back to A is waited for.
        if (c.toA > 0) {
            EXPECT_TRUE(PumpManagerUntil(*m_Manager, [&] {
                m_A.Poll();
                return !m_A.rpcs.empty();
            }));
        }
        EXPECT_EQ(static_cast<int32_t>(m_A.rpcs.size()), c.toA);
        EXPECT_EQ(static_cast<int32_t>(RelayedToB().size()), c.toB);
        EXPECT_TRUE(m_Console.Contains("RPC call failed because the function 'Ping' does not exist in any script "
                                       "attached to'Target'"));
    }
    EXPECT_TRUE(m_Manager->GetBufferedRPCs().empty());
}

TEST_F(RPCTest, ModeThreeRelaysWithoutTheTargetAndTheBitCleared)
{
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 3, 2, 42)));
    Settle();
    ASSERT_EQ(RelayedToB().size(), 1u);
    BitStream relayed(m_B.rpcs[0].data.data(), m_B.rpcs[0].data.size(), false);
    NetworkViewID viewID;
    uint32_t mode = 0;
    bool toOne = true;
    int32_t argument = 0;
    ASSERT_TRUE(viewID.Read(relayed) && relayed.ReadBitsRightAligned(mode, 3) && relayed.ReadBit(toOne) &&
                relayed.ReadInt32(argument));
    EXPECT_EQ(viewID, kSceneView);
    EXPECT_EQ(mode, 3u);
    EXPECT_FALSE(toOne);
    EXPECT_EQ(argument, 42);
}

TEST_F(RPCTest, ABufferedRPCReachesALaterPlayerBeforeItIsAnnounced)
{
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1 + 4, -1, 5)));
    Settle();
    ASSERT_EQ(m_Manager->GetBufferedRPCs().size(), 1u);
    EXPECT_EQ(m_Manager->GetBufferedRPCs()[0].playerID, 1);

    g_Events.clear();
    RawPlayer late;
    ASSERT_TRUE(late.Join(*m_Manager));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
        late.Poll();
        return !late.rpcs.empty();
    }));
    // The reply, then the buffer, both before the scripts hear of the player.
    const auto reply = std::find(late.identifiers.begin(), late.identifiers.end(), kIDServerInitialization);
    const auto rpc = std::find(late.identifiers.begin(), late.identifiers.end(), kIDRPC);
    EXPECT_LT(reply, rpc);
    EXPECT_EQ(late.rpcs[0].name, kPing);
    EXPECT_EQ(g_Events, std::vector<std::string>({"OnPlayerConnected"}));
}

TEST_F(RPCTest, RemovingWithAnyPlayerAnyViewAndEveryGroupEmptiesTheBuffer)
{
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1 + 4)));
    ASSERT_TRUE(m_B.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 2 + 4)));
    Settle();
    ASSERT_EQ(m_Manager->GetBufferedRPCs().size(), 2u);
    m_Manager->RemoveRPCs(-1, NetworkViewID {}, 0xFFFFFFFFu);
    EXPECT_TRUE(m_Manager->GetBufferedRPCs().empty());
    EXPECT_TRUE(m_Console.Contains("2 RPC function were removed with RemoveRPC"));
}

TEST_F(RPCTest, RemovingMatchesPlayerViewAndGroup)
{
    struct Case {
        const char* name;
        int32_t playerID;
        NetworkViewID viewID;
        uint32_t mask;
        size_t left;
    };
    const Case kCases[] = {
        {"another player", 2, NetworkViewID {}, ~0u, 1},
        {"another view", -1, NetworkViewID {0, 2, 1}, ~0u, 1},
        {"group 0 not in the mask", -1, NetworkViewID {}, 0xFFFFFFFEu, 1},
        {"the sender", 1, NetworkViewID {}, 1u, 0},
        {"the view", -1, kSceneView, 1u, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1 + 4)));
        Settle();
        ASSERT_EQ(m_Manager->GetBufferedRPCs().size(), 1u);
        m_Manager->RemoveRPCs(c.playerID, c.viewID, c.mask);
        EXPECT_EQ(m_Manager->GetBufferedRPCs().size(), c.left);
        m_Manager->RemoveRPCs(-1, NetworkViewID {}, ~0u);
    }
}

// ---- Instantiate and destroy ----

TEST_F(RPCTest, InstantiateGivesRootRootThenChildTheIDsInOrder)
{
    const InstantiateFields fields = InstantiateDroneForA();
    NetworkView* first = m_Manager->FindView(fields.viewIDs[0]);
    NetworkView* second = m_Manager->FindView(fields.viewIDs[1]);
    NetworkView* child = m_Manager->FindView(fields.viewIDs[2]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(child, nullptr);
    GameObject* clone = first->GetGameObjectPtr();
    EXPECT_EQ(clone, second->GetGameObjectPtr());
    EXPECT_EQ(clone->GetComponentPtrAtIndex(1), first);
    EXPECT_EQ(clone->GetComponentPtrAtIndex(2), second);
    EXPECT_EQ(child->GetTransformPtr()->GetParent(), clone->GetTransformPtr());
    EXPECT_NE(clone, m_Prefab);
    const Vector3f position = clone->GetTransformPtr()->GetLocalPosition();
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    // Relayed to the other player and kept for later ones.
    EXPECT_EQ(RelayedToB(), std::vector<std::string>({kInstantiate}));
    ASSERT_EQ(m_Manager->GetBufferedRPCs().size(), 1u);
    EXPECT_EQ(m_Manager->GetBufferedRPCs()[0].name, kInstantiate);
    EXPECT_EQ(m_Manager->GetBufferedRPCs()[0].playerID, 1);
}

TEST_F(RPCTest, InstantiateEdgeCases)
{
    struct Case {
        const char* name;
        GUID asset;
        uint8_t componentIndex;
        int32_t idCount;
        int32_t group;
        const char* message;
        int32_t viewsMade;   // of the IDs sent
    };
    const Case kCases[] = {
        {"three IDs for two views", kPairAsset, 255, 3, 0,
         "Network.Instantiate received non-matching number of view id's as contained in prefab", 2},
        {"index equal to the component count", kPairAsset, 3, 2, 0,
         "Network.Instantiate component index is out of bounds.", 0},
        {"an unknown asset", GUID {{9u, 9u, 9u, 9u}}, 255, 2, 0,
         "Network.Instantiate on the receiving client failed because the asset couldn't be found", 0},
        {"a disabled group", kDroneAsset, 255, 3, 33, "", 0},
    };
    uint32_t next = 10;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t buffered = m_Manager->GetBufferedRPCs().size();
        m_B.rpcs.clear();
        InstantiateFields fields;
        fields.asset = c.asset;
        fields.componentIndex = c.componentIndex;
        fields.group = c.group;
        for (int32_t index = 0; index < c.idCount; ++index)
            fields.viewIDs.push_back(m_A.OwnViewID(next++));
        m_CloneIDs.insert(m_CloneIDs.end(), fields.viewIDs.begin(), fields.viewIDs.end());
        ASSERT_TRUE(m_A.SendRPC(*m_Manager, kInstantiate, InstantiatePayload(fields)));
        Settle();
        int32_t made = 0;
        for (const NetworkViewID& viewID : fields.viewIDs)
            made += m_Manager->FindView(viewID) != nullptr ? 1 : 0;
        EXPECT_EQ(made, c.viewsMade);
        if (c.message[0] != '\0') {
            EXPECT_TRUE(m_Console.Contains(c.message));
        }
        const bool relayed = c.group < 32;
        EXPECT_EQ(RelayedToB().size(), relayed ? 1u : 0u);
        EXPECT_EQ(m_Manager->GetBufferedRPCs().size(), buffered + (relayed ? 1 : 0));
    }
}

TEST_F(RPCTest, AComponentIndexClonesThatComponentsHierarchy)
{
    InstantiateFields fields;
    fields.componentIndex = 2;
    fields.viewIDs = {m_A.OwnViewID(0), m_A.OwnViewID(1), m_A.OwnViewID(2)};
    m_CloneIDs = fields.viewIDs;
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kInstantiate, InstantiatePayload(fields)));
    Settle();
    EXPECT_NE(m_Manager->FindView(fields.viewIDs[2]), nullptr);
    EXPECT_FALSE(m_Console.Contains("non-matching number"));
}

TEST_F(RPCTest, DestroyOfTheSendersViewIsDoneAndRelayed)
{
    const InstantiateFields fields = InstantiateDroneForA();
    NetworkView* view = m_Manager->FindView(fields.viewIDs[0]);
    ASSERT_NE(view, nullptr);
    m_B.rpcs.clear();
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kDestroy, ViewIDPayload(fields.viewIDs[0])));
    Settle();
    EXPECT_EQ(g_Destroyed, std::vector<InstanceID>({view->GetGameObjectPtr()->GetInstanceID()}));
    EXPECT_EQ(RelayedToB(), std::vector<std::string>({kDestroy}));

    // A view of its own that this server does not have: still relayed (group 0).
    m_B.rpcs.clear();
    g_Destroyed.clear();
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kDestroy, ViewIDPayload(m_A.OwnViewID(30))));
    Settle();
    EXPECT_TRUE(g_Destroyed.empty());
    EXPECT_TRUE(m_Console.Contains("Couldn't perform remote Network.Destroy because the network view"));
    EXPECT_EQ(RelayedToB(), std::vector<std::string>({kDestroy}));
}

// ---- Hostile senders ----

TEST_F(RPCTest, HostileSendersAreRefusedWhole)
{
    // B owns a live allocated view and has a buffered call of its own.
    InstantiateFields own;
    own.viewIDs = {m_B.OwnViewID(0), m_B.OwnViewID(1), m_B.OwnViewID(2)};
    m_CloneIDs = own.viewIDs;
    ASSERT_TRUE(m_B.SendRPC(*m_Manager, kInstantiate, InstantiatePayload(own)));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->FindView(own.viewIDs[0]) != nullptr; }));
    // A owns a live view too.
    InstantiateFields mine;
    mine.viewIDs = {m_A.OwnViewID(5), m_A.OwnViewID(6), m_A.OwnViewID(7)};
    m_CloneIDs.insert(m_CloneIDs.end(), mine.viewIDs.begin(), mine.viewIDs.end());
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kInstantiate, InstantiatePayload(mine)));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->FindView(mine.viewIDs[0]) != nullptr; }));
    Settle();
    const NetworkViewID aView = m_A.OwnViewID(0);
    const NetworkViewID bView = m_B.OwnViewID(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto instantiate = [&](std::vector<NetworkViewID> ids, Vector3f position = {0.0f, 0.0f, 0.0f},
                           int32_t count = -2) {
        InstantiateFields fields;
        fields.viewIDs = std::move(ids);
        fields.position = position;
        fields.count = count;
        return InstantiatePayload(fields);
    };
    BitStream truncatedHeader;
    truncatedHeader.WriteUInt8(0x80);   // the first bit says 32-bit form; the rest is missing
    BitStream bigCount = instantiate({aView}, {0.0f, 0.0f, 0.0f}, 0x7FFFFFFF);
    struct Row {
        const char* name;
        const char* expected;
        const char* rpc;   // null: message 130
        BitStream payload;
        std::vector<uint8_t> message;
    };
    std::vector<Row> rows;
    rows.push_back({"instantiate with another player's ID", "a view ID is not from the sender's batches", kInstantiate,
                    instantiate({aView, bView}), {}});
    rows.push_back({"instantiate reusing another player's live ID", "a view ID is not from the sender's batches",
                    kInstantiate, instantiate({own.viewIDs[0]}), {}});
    rows.push_back({"instantiate reusing its own live ID", "a view ID is held by a live view", kInstantiate,
                    instantiate({mine.viewIDs[0]}), {}});
    rows.push_back({"instantiate with a scene ID", "a view ID is not an allocated one", kInstantiate,
                    instantiate({kSceneView}), {}});
    rows.push_back({"instantiate with a zero ID", "a view ID is not an allocated one", kInstantiate,
                    instantiate({NetworkViewID {}}), {}});
    rows.push_back({"instantiate with a repeated ID", "a view ID is repeated", kInstantiate,
                    instantiate({aView, aView}), {}});
    rows.push_back({"instantiate at a NaN position", "its position or rotation is not finite", kInstantiate,
                    instantiate({aView}, {nan, 0.0f, 0.0f}), {}});
    rows.push_back({"instantiate with a negative count", "its view ID count does not fit the payload", kInstantiate,
                    instantiate({aView}, {0.0f, 0.0f, 0.0f}, -1), {}});
    rows.push_back({"instantiate with 2^31 - 1 IDs", "its view ID count does not fit the payload", kInstantiate,
                    std::move(bigCount), {}});
    rows.push_back({"destroy of another player's view", "Refused Network.Destroy of view 'AllocatedID", kDestroy,
                    ViewIDPayload(own.viewIDs[0]), {}});
    rows.push_back({"destroy of a scene view", "Refused Network.Destroy of view 'SceneID: 1 Level Prefix: 0'",
                    kDestroy, ViewIDPayload(kSceneView), {}});
    rows.push_back({"remove every buffered RPC", "Player 1 asked to remove the buffered RPCs of player -1", nullptr,
                    BitStream(), RemoveRPCsMessage(-1, NetworkViewID {}, ~0u)});
    rows.push_back({"mode 3 to a view that does not exist", "because the networkView 'SceneID: 9", kPing,
                    ScriptPayload(NetworkViewID {0, 9, 1}, 3, 2), {}});
    rows.push_back({"a truncated RPC header", "Dropped RPC 'Ping' from", kPing, std::move(truncatedHeader), {}});
    rows.push_back({"a truncated mode-3 target", "its target player is truncated", kPing, [] {
                        BitStream stream;
                        kSceneView.Write(stream);
                        stream.WriteBitsRightAligned(3, 3);
                        stream.WriteBit(true);
                        stream.WriteUInt8(2);
                        return stream;
                    }(),
                    {}});

    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Message 130 removes the sender's own buffered calls, and only those.
        size_t buffered = 0;
        for (const BufferedRPC& entry : m_Manager->GetBufferedRPCs())
            buffered += row.rpc == nullptr && entry.playerID == m_A.playerID ? 0 : 1;
        // Each refusal is reported (the console counts a repeat within the second).
        const size_t reportsBefore = m_Console.Reports().size();
        m_B.rpcs.clear();
        g_Destroyed.clear();
        if (row.rpc != nullptr)
            ASSERT_TRUE(m_A.SendRPC(*m_Manager, row.rpc, row.payload));
        else
            ASSERT_TRUE(m_A.SendMessage(*m_Manager, row.message));
        Settle();
        EXPECT_GT(m_Console.CountReports(row.expected, reportsBefore), 0);
        EXPECT_TRUE(RelayedToB().empty());
        EXPECT_TRUE(g_Destroyed.empty());
        EXPECT_EQ(m_Manager->GetBufferedRPCs().size(), buffered);
        EXPECT_EQ(m_Manager->FindView(aView), nullptr);
        EXPECT_NE(m_Manager->FindView(own.viewIDs[0]), nullptr);
    }
}

TEST_F(RPCTest, TheBufferIsCappedPerPlayer)
{
    NetworkRPCBuffer::Limits limits;
    limits.callsPerPlayer = 2;
    m_Manager->SetRPCBufferLimits(limits);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1 + 4, -1, i)));
    Settle();
    ASSERT_EQ(m_Manager->GetBufferedRPCs().size(), 2u);
    m_B.rpcs.clear();
    // The reports of the calls below (the console counts a repeat within the second).
    const size_t reportsBefore = m_Console.Reports().size();
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1 + 4, -1, 3)));
    InstantiateFields fields;
    fields.viewIDs = {m_A.OwnViewID(0), m_A.OwnViewID(1), m_A.OwnViewID(2)};
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kInstantiate, InstantiatePayload(fields)));
    Settle();
    EXPECT_GT(m_Console.CountReports("Refused buffered RPC 'Ping' from player 1: it already holds 2 buffered RPCs",
                                     reportsBefore),
              0);
    EXPECT_GT(m_Console.CountReports("Refused buffered RPC '__RPCNetworkInstantiate' from player 1", reportsBefore),
              0);
    EXPECT_TRUE(RelayedToB().empty());
    EXPECT_EQ(m_Manager->FindView(fields.viewIDs[0]), nullptr);
    EXPECT_EQ(m_Manager->GetBufferedRPCs().size(), 2u);
    // Not run either: only the marker's call reached the (script-less) game object.
    EXPECT_EQ(m_Console.CountReports("does not exist in any script", reportsBefore), 1);
    // Another player still has room.
    ASSERT_TRUE(m_B.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1 + 4)));
    Settle();
    EXPECT_EQ(m_Manager->GetBufferedRPCs().size(), 3u);
}

// A buffer filled whole by others does not keep a player's buffered calls,
// but does not blame the player: however many it sends, they are no bad
// messages of its own (which would disconnect it past their budget), they
// still reach the other players, and one line says so for a period of them.
TEST_F(RPCTest, ABufferFullOfOthersCallsDoesNotKeepNorBlameTheSenders)
{
    NetworkRPCBuffer::Limits limits;
    limits.bytesInAll = NetworkRPCBuffer::CostOf(kPing, 64);
    m_Manager->SetRPCBufferLimits(limits);
    // B's six calls and its marker run on a target without a script: seven
    // bad messages of B's own, within a budget of 10; thirteen, past it, had
    // the full buffer been held against B too.
    m_Manager->SetBadMessageLimits({1, 10, 10.0});
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1 + 4, -1, 0)));
    Settle();
    ASSERT_EQ(m_Manager->GetBufferedRPCs().size(), 1u);
    const size_t consoleBefore = m_Console.Text().size();
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(m_B.SendRPC(*m_Manager, kPing, ScriptPayload(kSceneView, 1 + 4, -1, 10 + i)));
    // B's own marker, sent after its calls, reaches A once they were handled.
    const BitStream marker = ScriptPayload(kSceneView, 1, -1, 998);
    const std::vector<uint8_t> markerBytes(marker.GetData(), marker.GetData() + marker.GetNumberOfBytesUsed());
    m_A.rpcs.clear();
    ASSERT_TRUE(m_B.SendRPC(*m_Manager, kPing, marker));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
        m_A.Poll();
        m_B.Poll();
        return !m_A.rpcs.empty() && m_A.rpcs.back().data == markerBytes;
    }));
    EXPECT_EQ(m_Manager->GetBufferedRPCs().size(), 1u);
    EXPECT_EQ(m_A.rpcs.size(), 7u);
    EXPECT_EQ(CountOf(m_Console.Text(),
                      "Delivered buffered RPC 'Ping' from player 2 without keeping it: the buffer already holds",
                      consoleBefore),
              1)
        << m_Console.Text().substr(consoleBefore);
    EXPECT_EQ(m_Console.Text().find("Disconnecting", consoleBefore), std::string::npos)
        << m_Console.Text().substr(consoleBefore);
    EXPECT_EQ(m_Manager->GetPlayerCount(), 2);
}

// The calls of players that left give way, oldest first and no more than it
// takes, to a present player's call when the whole buffer is full; a present
// player's calls never give way, and when those that left hold too little the
// call is run and relayed without being kept.
TEST_F(RPCTest, TheCallsOfPlayersThatLeftGiveWayInAFullBuffer)
{
    const auto call = [](uint32_t modeField, int32_t argument) {
        return ScriptPayload(kSceneView, modeField, -1, argument);
    };
    NetworkRPCBuffer::Limits limits;
    limits.bytesInAll = 4 * NetworkRPCBuffer::CostOf(kPing, call(4, 0).GetNumberOfBytesUsed());
    m_Manager->SetRPCBufferLimits(limits);
    RawPlayer gone;
    ASSERT_TRUE(gone.Join(*m_Manager, "127.0.0.3"));
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(gone.SendRPC(*m_Manager, kPing, call(4, 100 + i)));
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetBufferedRPCs().size() == 3; }));
    gone.peer->Shutdown(500);
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 2; }));
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, call(1 + 4, 0)));
    Settle();
    ASSERT_EQ(m_Manager->GetBufferedRPCBytes(), limits.bytesInAll);

    m_B.rpcs.clear();
    const size_t consoleAtFull = m_Console.Text().size();
    for (int32_t i = 1; i <= 2; ++i)
        ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, call(1 + 4, i)));
    Settle();
    EXPECT_EQ(RelayedToB(), std::vector<std::string>(2, kPing));
    EXPECT_EQ(CountOf(m_Console.Text(), "Removed the 1 oldest buffered RPCs of players that have left to keep RPC "
                                        "'Ping' from player 1",
                      consoleAtFull),
              2);
    std::vector<std::vector<uint8_t>> kept;
    for (const BufferedRPC& entry : m_Manager->GetBufferedRPCs())
        kept.push_back(entry.data);
    EXPECT_EQ(kept, std::vector<std::vector<uint8_t>>({BytesOf(call(4, 102)), BytesOf(call(1 + 4, 0)),
                                                       BytesOf(call(1 + 4, 1)), BytesOf(call(1 + 4, 2))}));
    EXPECT_EQ(m_Manager->GetBufferedRPCBytes(), limits.bytesInAll);

    // A larger call than what the player that left still holds: nothing
    // gives way, and the call is delivered all the same.
    m_B.rpcs.clear();
    const size_t consoleBefore = m_Console.Text().size();
    ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, CallOfSize(1 + 4, call(4, 0).GetNumberOfBytesUsed() + 1)));
    Settle();
    EXPECT_EQ(RelayedToB(), std::vector<std::string>({kPing}));
    EXPECT_EQ(m_Manager->GetBufferedRPCs().size(), 4u);
    EXPECT_EQ(m_Manager->GetBufferedRPCs()[0].data, BytesOf(call(4, 102)));
    EXPECT_EQ(CountOf(m_Console.Text(), "Delivered buffered RPC 'Ping' from player 1 without keeping it",
                      consoleBefore),
              1)
        << m_Console.Text().substr(consoleBefore);
}

// Many addresses at once: the server takes 20 players.
class RPCManyAddressesTest : public RPCTest {
protected:
    RPCManyAddressesTest() { m_MaxConnections = 20; }
};

// Fifteen other addresses, each within its share and all still connected,
// fill the whole buffer. A player's buffered calls are then still run on the
// server and relayed to the player present, as unbuffered calls would be;
// they are only not kept.
TEST_F(RPCManyAddressesTest, AFullBufferStillRunsAndRelaysAPlayersBufferedCalls)
{
    constexpr int kAddresses = 15;
    const NetworkRPCBuffer::Limits limits = m_Manager->GetRPCBufferLimits();
    std::vector<RawPlayer> others(kAddresses);
    for (int index = 0; index < kAddresses; ++index) {
        const std::string host = "127.0.0." + std::to_string(10 + index);
        ASSERT_TRUE(others[index].Join(*m_Manager, host.c_str()));
    }
    // Calls for the server only (mode 0), kept for later players.
    const size_t share = limits.bytesInAll / kAddresses;
    for (int index = 0; index < kAddresses; ++index) {
        const size_t cost = index + 1 < kAddresses ? share : limits.bytesInAll - share * (kAddresses - 1);
        ASSERT_LE(cost, limits.bytesPerHost);
        for (const size_t payloadBytes : PayloadsCosting(cost))
            ASSERT_TRUE(others[index].SendRPC(*m_Manager, kPing,
                                              CallOfSize(NetworkManager::kBufferedRPCModeBit, payloadBytes)));
    }
    ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
        m_A.Poll();
        m_B.Poll();
        return m_Manager->GetBufferedRPCBytes() == limits.bytesInAll;
    }, 60000));
    ASSERT_EQ(m_Manager->GetPlayerCount(), 2 + kAddresses);

    m_B.rpcs.clear();
    const size_t consoleBefore = m_Console.Text().size();
    const size_t reportsBefore = m_Console.Reports().size();
    std::vector<std::vector<uint8_t>> sent;
    for (int32_t i = 0; i < 5; ++i) {
        const BitStream payload = ScriptPayload(kSceneView, 1 + 4, -1, i);
        sent.push_back(BytesOf(payload));
        ASSERT_TRUE(m_A.SendRPC(*m_Manager, kPing, payload));
    }
    Settle();
    std::vector<std::vector<uint8_t>> relayed;
    for (const ReceivedRPC& rpc : m_B.rpcs)
        relayed.push_back(rpc.data);
    ASSERT_FALSE(relayed.empty());
    relayed.pop_back();   // the marker
    EXPECT_EQ(relayed, sent);
    // Run on the server: each call, and the marker's, reached the
    // (script-less) game object (the log callback hears each; the console
    // counts repeats from one place).
    EXPECT_EQ(m_Console.CountReports("does not exist in any script", reportsBefore), 6);
    EXPECT_EQ(m_Manager->GetBufferedRPCBytes(), limits.bytesInAll);
    for (const BufferedRPC& entry : m_Manager->GetBufferedRPCs())
        ASSERT_NE(entry.playerID, m_A.playerID);
    EXPECT_EQ(CountOf(m_Console.Text(), "Delivered buffered RPC 'Ping' from player 1 without keeping it",
                      consoleBefore),
              1)
        << m_Console.Text().substr(consoleBefore);
    EXPECT_EQ(m_Manager->GetPlayerCount(), 2 + kAddresses);
}

// One address joins again and again, under a new player ID each time, and
// each time buffers calls (for every other player) and leaves: what its
// players leave behind stays within the buffer's bound for one address, and a
// call past the bound for one call is refused outright. Refused calls are
// neither relayed nor kept; a later player receives what was kept.
TEST_F(RPCTest, AnAddressJoiningAgainAndAgainBuffersWithinItsBound)
{
    struct Case {
        const char* name;
        size_t argumentBytes;
        int callsPerJoin;
    };
    const Case kCases[] = {
        {"calls of 200 KB, past the bound of one call", 200 * 1024, 3},
        {"calls of 60 KB", 60 * 1024, 8},
    };
    constexpr int kJoins = 5;
    const NetworkRPCBuffer::Limits limits = m_Manager->GetRPCBufferLimits();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BitStream call;
        kSceneView.Write(call);
        call.WriteBitsRightAligned(2 + NetworkManager::kBufferedRPCModeBit, 3);
        const std::vector<uint8_t> argument(c.argumentBytes, 0x5A);
        call.WriteBytes(argument.data(), argument.size());
        m_B.rpcs.clear();
        for (int join = 0; join < kJoins; ++join) {
            SCOPED_TRACE(join);
            RawPlayer attacker;
            ASSERT_TRUE(attacker.Join(*m_Manager, "127.0.0.3"));
            for (int i = 0; i < c.callsPerJoin; ++i)
                ASSERT_TRUE(attacker.SendRPC(*m_Manager, kPing, call));
            // Relayed, not buffered, once the server handled the calls before it.
            const BitStream marker = ScriptPayload(kSceneView, 1, -1, 1000 + join);
            const std::vector<uint8_t> markerBytes(marker.GetData(), marker.GetData() + marker.GetNumberOfBytesUsed());
            ASSERT_TRUE(attacker.SendRPC(*m_Manager, kPing, marker));
            ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] {
                m_A.Poll();
                m_B.Poll();
                return !m_B.rpcs.empty() && m_B.rpcs.back().data == markerBytes;
            }, 20000));
            attacker.peer->Shutdown(500);
            ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 2; }));
        }
        size_t payloadBytes = 0;
        for (const BufferedRPC& entry : m_Manager->GetBufferedRPCs())
            payloadBytes += entry.data.size();
        EXPECT_LE(payloadBytes, limits.bytesPerHost);
        EXPECT_LE(m_Manager->GetBufferedRPCBytes(), limits.bytesPerHost);
        const size_t relayed = static_cast<size_t>(std::count_if(m_B.rpcs.begin(), m_B.rpcs.end(), [&](const ReceivedRPC& rpc) {
            return rpc.data.size() > c.argumentBytes;
        }));
        EXPECT_EQ(relayed, m_Manager->GetBufferedRPCs().size()) << "only the calls kept were relayed";

        RawPlayer late;
        ASSERT_TRUE(late.Join(*m_Manager, "127.0.0.4"));
        EXPECT_TRUE(PumpManagerUntil(*m_Manager, [&] {
            late.Poll();
            return late.rpcs.size() == m_Manager->GetBufferedRPCs().size();
        }));
        late.peer->Shutdown(500);
        ASSERT_TRUE(PumpManagerUntil(*m_Manager, [&] { return m_Manager->GetPlayerCount() == 2; }));
        m_Manager->RemoveRPCs(-1, NetworkViewID {}, ~0u);
    }
}

} // namespace
} // namespace Velto::Testing
