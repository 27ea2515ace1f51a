// libFuzzer target: the network readers against arbitrary bytes. The first
// byte picks the reader (view IDs, packer without and with delta, compressed
// strings, addresses, peer frames, the network manager's packet dispatch, the
// lightweight-database frames and host-list replies, the master server's own
// messages, received RPCs with their relay, RPC arguments, network instantiate
// and destroy, removal of buffered RPCs, the proxy and facilitator frames, and
// what a server takes from its proxy and facilitator); the rest is the message. Bad bytes must give failed reads, never crashes, and
// whatever reads back must write back the same.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterClassTypes.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/LightweightDatabase.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <algorithm>
#include <map>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Velto;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void FuzzViewIDs(BitStream& stream)
{
    NetworkViewID id;
    while (id.Read(stream)) {
        BitStream again;
        Check(id.Write(again));
        NetworkViewID reread;
        Check(reread.Read(again) && reread == id);
    }
    Check(id.IsUnassigned());
}

// Every overload in turn until a read fails or the bytes run out.
void FuzzPacker(StatePacker& packer, BitStream& stream)
{
    bool flag = false;
    uint8_t small = 0;
    int32_t count = 0;
    float value = 0.0f;
    Vector3f position {};
    Quaternionf rotation {};
    NetworkViewID view;
    uint8_t bytes[5] = {};
    while (packer.IsOk() && stream.GetNumberOfUnreadBits() != 0) {
        packer.Serialize(flag);
        packer.Serialize(small);
        packer.Serialize(count);
        packer.Serialize(value, 1e-5f);
        packer.Serialize(position, 1e-5f);
        packer.Serialize(rotation, 1e-4f);
        packer.Serialize(view);
        packer.Serialize(bytes, static_cast<int32_t>(sizeof(bytes)));
    }
}

void FuzzPlainPacker(BitStream& stream)
{
    StatePacker packer(stream, true);
    FuzzPacker(packer, stream);
}

// The next byte gives the previous state's length, taken from the bytes after it.
void FuzzDeltaPacker(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const size_t previousSize = std::min<size_t>(data[0], size - 1);
    const uint8_t* const previous = data + 1;
    BitStream stream(previous + previousSize, size - 1 - previousSize, false);
    std::vector<uint8_t> newState;
    StatePacker packer(stream, &newState, previous, static_cast<uint32_t>(previousSize), true);
    FuzzPacker(packer, stream);
}

void FuzzCompressedStrings(BitStream& stream)
{
    std::string text;
    while (stream.ReadCompressedString(text)) {
        Check(text.size() <= BitStream::kMaxCompressedStringLength);
        BitStream again;
        Check(again.WriteCompressedString(text));
        std::string reread;
        Check(again.ReadCompressedString(reread) && reread == text);
    }
}

void FuzzAddresses(BitStream& stream)
{
    SystemAddress address;
    while (stream.ReadAddress(address)) {
        BitStream again;
        again.WriteAddress(address);
        SystemAddress reread;
        Check(again.ReadAddress(reread) && reread == address);
    }
}

// The frames a remote peer can send the peer layer, through the checks the
// layer makes before it hands anything on.
void FuzzPeerFrames(const uint8_t* data, size_t size)
{
    HandshakeFrame handshake;
    if (DecodeHandshake(data, size, handshake)) {
        std::vector<uint8_t> again;
        Check(EncodeHandshake(handshake, again) && again == std::vector<uint8_t>(data, data + size));
    }
    HandshakeReplyFrame reply;
    DecodeHandshakeReply(data, size, reply);
    RPCFrame rpc;
    if (DecodeRPCFrame(data, size, rpc)) {
        Check(!rpc.name.empty() && rpc.name.size() <= kMaxRPCNameLength);
        Check(rpc.bits + (static_cast<size_t>(rpc.bitLength) + 7) / 8 == data + size);
        std::vector<uint8_t> again;
        Check(EncodeRPCFrame(rpc, again) && again == std::vector<uint8_t>(data, data + size));
    }
    SystemAddress target;
    DecodeProxiedRPCFrame(data, size, target, rpc);
    PingKind kind;
    uint64_t time = 0;
    DecodePingFrame(data, size, kind, time);
    IsDeliverableRemotePacket(data, size, [](const std::string& name, void*) { return name.size() % 2 == 0; },
                              nullptr);
}

void InitializeOnce()
{
    static const bool initialized = [] {
        InitializeObjectModel();
        return true;
    }();
    (void)initialized;
}

// The bytes as a packet from the server a client manager is connecting to,
// and as a packet from a new peer to a server manager (both on loopback; the
// fuzzed sender has no connection, so nothing goes out).
void FuzzManagerPackets(const uint8_t* data, size_t size)
{
    InitializeOnce();
    NetworkPacket packet;
    packet.data.assign(data, data + size);

    NetworkManager* const server = CreateObjectOfClass<NetworkManager>();
    server->SetDebugLevel(2);
    if (server->InitializeServer(0, 4, "127.0.0.1")) {
        packet.sender = {0x7F000001u, 9};
        server->HandlePacket(packet);
        server->HandlePacket(packet);   // the same again, now from a player when the first was 131
    }
    NetworkManager* const client = CreateObjectOfClass<NetworkManager>();
    client->SetDebugLevel(2);
    if (server->GetPort() != 0 && client->ConnectToServer("127.0.0.1", server->GetPort(), "") == 0) {
        packet.sender = {0x7F000001u, server->GetPort()};
        client->HandlePacket(packet);
        client->HandlePacket(packet);
    }
    DeleteObjectInstance(client);
    DeleteObjectInstance(server);
}

// The database frames a master server and a client exchange, and a query
// reply read as a host list: whatever decodes must encode back the same.
void FuzzDatabaseFrames(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    std::vector<uint8_t> again;
    DatabaseTable table;
    if (DecodeDatabaseQueryReply(data, size, table)) {
        Check(EncodeDatabaseQueryReply(table, again) && again == input);
        std::vector<HostData> hosts;
        Check(ParseHostListReply(data, size, "fuzz", hosts) && hosts.size() <= table.rows.size());
    }
    DatabaseQuery query;
    if (DecodeDatabaseQuery(data, size, query))
        Check(EncodeDatabaseQuery(query, again) && again == input);
    DatabaseRowUpdate update;
    if (DecodeDatabaseRowUpdate(data, size, update))
        Check(EncodeDatabaseRowUpdate(update, again) && again == input);
    DatabaseRowRemoval removal;
    if (DecodeDatabaseRowRemoval(data, size, removal))
        Check(EncodeDatabaseRowRemoval(removal, again) && again == input);
}

// Messages 200-202 and 78 from the master server: the decoders, then the
// client's handling of 78, 200 and 202 (201 would contact the address it names).
void FuzzMasterServerMessages(const uint8_t* data, size_t size)
{
    static const bool initialized = [] {
        InitializeObjectModel();
        return true;
    }();
    (void)initialized;
    uint32_t identifier = 0;
    DecodeMasterServerIdentifier(data, size, identifier);
    SystemAddress master;
    SystemAddress facilitator;
    if (DecodeMasterServerRedirect(data, size, master, facilitator))
        Check(master.host != 0 && master.port != 0);
    std::string text;
    if (DecodeMasterServerMessage(data, size, text)) {
        Check(text.size() + 5 <= size);
        for (const char c : text)
            Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    if (size == 0 || data[0] == kIDMasterServerRedirect)
        return;
    MasterServerInterface* const client = CreateObjectOfClass<MasterServerInterface>();
    NetworkPacket packet;
    packet.data.assign(data, data + size);
    packet.sender = {0x7F000001u, 23466};
    if (data[0] == kIDDatabaseQueryReply || data[0] == kIDMasterServerIdentifier ||
        data[0] == kIDMasterServerMessage)
        client->ProcessPacket(packet);
    DeleteObjectInstance(client);
}

// ---- RPCs ----

constexpr SystemAddress kFuzzSender {0x7F000001u, 9};
const GUID kFuzzAsset {{1u, 2u, 3u, 4u}};

// A server manager in the manager slot with the fuzzed sender as player 1, a
// scene view (ID 1) and a two-view prefab. Made once; RPC buffer emptied per
// run. Its buffer's bounds are small, so that calls reach every one of them.
struct RPCServer {
    NetworkManager* manager = nullptr;
    GameObject* prefab = nullptr;

    RPCServer()
    {
        InitializeOnce();
        manager = CreateObjectOfClass<NetworkManager>();
        SetManagerByIndex(kNetworkManagerSlot, manager);
        manager->SetDebugLevel(2);
        NetworkRPCBuffer::Limits limits;
        limits.callsPerPlayer = 2;
        limits.bytesPerCall = 256;
        limits.bytesPerHost = 1024;
        limits.bytesInAll = 1024;
        manager->SetRPCBufferLimits(limits);
        manager->RegisterRPC("Ping");
        GameObject& target = CreateGameObjectWithComponents("Fuzz Target", {"Transform", "NetworkView"});
        target.QueryComponent<NetworkView>()->SetViewID(NetworkViewID {0, 1, NetworkViewID::kTypeScene});
        prefab = &CreateGameObjectWithComponents("Fuzz Prefab", {"Transform", "NetworkView", "NetworkView"});
        std::map<GUID, PPtr<GameObject>, GUIDLess> map;
        map[kFuzzAsset] = PPtr<GameObject>(prefab);
        manager->SetAssetToPrefab(map);
        if (manager->InitializeServer(0, 4, "127.0.0.1")) {
            NetworkPacket hello;
            BitStream stream;
            stream.WriteUInt8(kIDClientInitialization);
            stream.WriteInt32(1);
            hello.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
            hello.sender = kFuzzSender;
            manager->HandlePacket(hello);
        }
    }
};

RPCServer& GetRPCServer()
{
    static RPCServer server;
    server.manager->RemoveRPCs(-1, NetworkViewID {}, ~0u);
    Check(server.manager->GetBufferedRPCs().empty() && server.manager->GetBufferedRPCBytes() == 0);
    return server;
}

// The next byte picks the RPC's name (a script RPC, instantiate or destroy);
// the rest is its payload, from player 1 to the server, sent three times:
// whatever is buffered stays within the buffer's bounds.
void FuzzReceivedRPC(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    static const char* const kNames[] = {"Ping", "__RPCNetworkInstantiate", "__RPCNetworkDestroy"};
    RPCServer& server = GetRPCServer();
    RPCFrame frame;
    frame.name = kNames[data[0] % 3];
    frame.hasTimestamp = true;
    frame.timestamp = 1000;
    frame.bits = data + 1;
    frame.bitLength = static_cast<uint32_t>((size - 1) * 8);
    NetworkPacket packet;
    if (!EncodeRPCFrame(frame, packet.data))
        return;
    packet.sender = kFuzzSender;
    const NetworkRPCBuffer::Limits& limits = server.manager->GetRPCBufferLimits();
    for (int round = 0; round < 3; ++round) {
        server.manager->HandlePacket(packet);
        Check(server.manager->GetBufferedRPCBytes() <= limits.bytesPerHost);
        for (const BufferedRPC& entry : server.manager->GetBufferedRPCs())
            Check(entry.data.size() <= limits.bytesPerCall && entry.host == kFuzzSender.host);
    }
}

// Instantiate payloads straight into the manager (no rights check): whatever
// is cloned is destroyed again.
void FuzzInstantiatePayload(BitStream& stream)
{
    RPCServer& server = GetRPCServer();
    if (GameObject* clone = server.manager->InstantiateFromMessage(stream, 1, 0)) {
        Check(clone != server.prefab);
        DestroyObjectImmediately(clone);
    }
}

// The next byte picks a signature from a fixed table (no scripts involved).
void FuzzRPCArguments(const uint8_t* data, size_t size)
{
    using K = RPCParameterKind;
    static const std::vector<std::vector<K>> kSignatures = {
        {K::Bool, K::Int, K::Float},
        {K::String, K::String},
        {K::NetworkPlayer, K::NetworkViewID, K::MessageInfo},
        {K::Vector3, K::Quaternion},
        {K::ByteArray, K::ByteArray},
        {K::Int, K::MessageInfo},
        {K::String, K::ByteArray, K::Bool},
        {K::Unsupported},
        std::vector<K>(kMaxRPCParameters + 1, K::Bool),
    };
    if (size == 0)
        return;
    const std::vector<K>& kinds = kSignatures[data[0] % kSignatures.size()];
    BitStream stream(data + 1, size - 1, false);
    BlockArena arena(1024);
    std::vector<RPCArgument> arguments;
    RPCCallContext context;
    const bool matched = UnpackRPCArguments(stream, kinds, context, arena, arguments);
    Check(arguments.size() == kinds.size());
    for (const RPCArgument& argument : arguments) {
        if (argument.kind == K::ByteArray && argument.value != nullptr)
            Check(argument.size <= static_cast<uint32_t>(kMaxRPCByteArrayLength));
        if (argument.kind == K::String && argument.value != nullptr)
            Check(argument.size <= BitStream::kMaxCompressedStringLength);
    }
    (void)matched;
}

// Message 130 from player 1.
void FuzzRemoveRPCs(const uint8_t* data, size_t size)
{
    RPCServer& server = GetRPCServer();
    NetworkPacket packet;
    packet.data.push_back(kIDRemoveRPCs);
    packet.data.insert(packet.data.end(), data, data + size);
    packet.sender = kFuzzSender;
    server.manager->HandlePacket(packet);
}

// ---- Proxy and facilitator ----

// The frames of the proxy and the facilitator: whatever reads must write
// back to something that reads the same.
void FuzzProxyFrames(const uint8_t* data, size_t size)
{
    ProxyClientInitialization init;
    if (ReadProxyClientInitialization(data, size, init)) {
        Check(init.password.size() <= kMaxPasswordLength && (init.hasPassword || init.password.empty()));
        BitStream again;
        WriteProxyClientInitialization(again, init);
        ProxyClientInitialization reread;
        Check(ReadProxyClientInitialization(again.GetData(), again.GetNumberOfBytesUsed(), reread));
        Check(reread.server == init.server && reread.password == init.password && reread.useNat == init.useNat);
    }
    ProxyRegistrationReply reply;
    if (ReadProxyRegistrationReply(data, size, reply))
        Check(size >= kProxyRegistrationReplySize);
    SystemAddress address;
    uint8_t identifier = 0;
    if (size != 0 && ReadRelayHeader(data, size, data[0], address) && RelayedMessageIdentifier(data, size, identifier))
        Check(size > kRelayHeaderSize);
    NatConnectAtFrame connectAt;
    if (DecodeNatConnectAt(data, size, connectAt)) {
        std::vector<uint8_t> again;
        EncodeNatConnectAt(connectAt, again);
        Check(again == std::vector<uint8_t>(data, data + size));
    }
    uint64_t guid = 0;
    if (size != 0 && DecodeNatGuidFrame(data, size, data[0], guid)) {
        std::vector<uint8_t> again;
        EncodeNatGuidFrame(data[0], guid, again);
        Check(again == std::vector<uint8_t>(data, data + size));
    }
    BitStream stream(data, size, false);
    bool hasPassword = false;
    std::string password;
    if (ReadPasswordBlock(stream, hasPassword, password))
        Check(password.size() <= kMaxPasswordLength && password.size() <= size);
}

// A server using a proxy and a facilitator (neither contacted) takes the
// bytes behind each identifier they may send, from their addresses. The
// proxied players a relayed 131 made leave again.
void FuzzServiceMessages(const uint8_t* data, size_t size)
{
    static NetworkManager* const server = [] {
        InitializeOnce();
        NetworkManager* manager = CreateObjectOfClass<NetworkManager>();
        manager->SetDebugLevel(2);
        manager->InitializeServer(0, 4, "127.0.0.1");
        manager->GetServices().SetProxy("127.0.0.1", 10746);
        manager->GetServices().SetUseProxy(true);
        manager->GetServices().ResolveProxyAddress();
        manager->GetServices().SetFacilitator("127.0.0.1", 50005);
        manager->GetServices().ResolveFacilitatorAddress(true);
        manager->GetServices().SetUseNat(true);
        return manager;
    }();
    const SystemAddress proxy {0x7F000001u, 10746};
    const SystemAddress facilitator {0x7F000001u, 50005};
    const std::pair<uint8_t, SystemAddress> kSenders[] = {
        {kIDProxyRelayed, proxy}, {kIDProxyRegistration, proxy}, {kIDInvalidPassword, proxy},
        {kIDNatTargetNotConnected, facilitator}, {kIDNatTargetUnresponsive, facilitator},
        {kIDNatConnectAt, facilitator}, {kIDProxyRelayed, kFuzzSender},
    };
    for (const auto& [identifier, sender] : kSenders) {
        NetworkPacket packet;
        packet.data.push_back(identifier);
        packet.data.insert(packet.data.end(), data, data + size);
        packet.sender = sender;
        server->HandlePacket(packet);
    }
    const std::vector<NetworkConnection> players = server->GetPlayers();
    for (const NetworkConnection& player : players) {
        Check(player.IsProxied() && player.GetAddress().host != 0);
        NetworkPacket goodbye;
        AppendRelayHeader(kIDProxyRelayed, player.GetAddress(), goodbye.data);
        goodbye.data.push_back(kIDDisconnectionNotification);
        goodbye.sender = proxy;
        server->HandlePacket(goodbye);
    }
    Check(server->GetPlayerCount() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t reader = data[0];
    ++data;
    --size;
    BitStream stream(data, size, false);
    switch (reader % 15) {
    case 0: FuzzViewIDs(stream); break;
    case 1: FuzzPlainPacker(stream); break;
    case 2: FuzzDeltaPacker(data, size); break;
    case 3: FuzzCompressedStrings(stream); break;
    case 4: FuzzAddresses(stream); break;
    case 5: FuzzPeerFrames(data, size); break;
    case 6: FuzzManagerPackets(data, size); break;
    case 7: FuzzDatabaseFrames(data, size); break;
    case 8: FuzzMasterServerMessages(data, size); break;
    case 9: FuzzReceivedRPC(data, size); break;
    case 10: FuzzRPCArguments(data, size); break;
    case 11: FuzzInstantiatePayload(stream); break;
    case 12: FuzzRemoveRPCs(data, size); break;
    case 13: FuzzProxyFrames(data, size); break;
    case 14: FuzzServiceMessages(data, size); break;
    }
    return 0;
}
