// One state-sync tick of a server with 100 and 1,000 transform views (reliable
// delta-compressed, every view moved since the last tick) to one client on
// 127.0.0.1, against a floor that sends the same payloads (the update messages
// the client received from the engine) through ENet directly: one reliable
// packet per view and one flush per tick. On both sides the client waits for
// the datagrams on a thread of its own, as the engine's peers do. Only the
// tick is timed; between ticks the client receives everything and the server
// sees it acknowledged.
// Compare the two times at each view count: the aim is at most 3x the floor.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPeer.h"
#include "Runtime/Network/NetworkPeerFrames.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/Vector3.h"
#include "tests/Support/ManualClock.h"
#include "tests/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Velto;
using Clock = std::chrono::steady_clock;

constexpr const char* kLoopback = "127.0.0.1";
constexpr uint32_t kDeadlineMs = 5000;
// Time for the server's service thread to take the client's acknowledgements.
constexpr auto kAcknowledgeWait = std::chrono::microseconds(300);

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "state sync benchmark: %s\n", what);
    std::abort();
}

template<class Until>
void PumpUntil(NetworkManager& manager, Until until)
{
    const uint64_t end = NetworkPeer::GetTime() + kDeadlineMs;
    while (!until()) {
        if (NetworkPeer::GetTime() >= end)
            Fail("timed out");
        manager.NetworkUpdate();
        std::this_thread::yield();
    }
}

// A server manager with viewCount transform views and a raw client that has
// completed the client initialisation, on a manual clock.
class SyncScene {
public:
    explicit SyncScene(int viewCount)
    {
        SetManagerByIndex(kNetworkManagerSlot, m_Manager.Get());
        for (int i = 0; i < viewCount; ++i) {
            GameObject& object = CreateGameObjectWithComponents("View", {"Transform", "NetworkView"});
            NetworkView* view = object.QueryComponent<NetworkView>();
            view->SetObserved(object.GetTransformPtr());
            view->SetViewID(NetworkViewID {0, static_cast<uint32_t>(i + 1), NetworkViewID::kTypeScene});
            m_Objects.push_back(&object);
        }
        m_Manager->SetSendRate(0.0f);   // nothing goes out during the handshake
        if (!m_Manager->InitializeServer(0, 4, kLoopback) || !m_Client.Startup(1, 0, kLoopback) ||
            !m_Client.Connect(kLoopback, m_Manager->GetPort(), ""))
            Fail("no connection");
        std::unique_ptr<NetworkPacket> packet;
        PumpUntil(*m_Manager, [&] { return (packet = m_Client.Receive()) != nullptr; });
        const SystemAddress server = packet->sender;
        BitStream initialization;
        initialization.WriteUInt8(kIDClientInitialization);
        initialization.WriteInt32(1);
        m_Client.Send(initialization, PacketPriority::High, PacketReliability::ReliableOrdered, 0, server, false);
        PumpUntil(*m_Manager, [&] { return (packet = m_Client.Receive()) != nullptr; });
        m_Manager->SetSendRate(15.0f);
        Tick();   // the initial states
        Drain(nullptr);
    }
    ~SyncScene()
    {
        m_Manager->Disconnect(0, true);
        m_Client.Shutdown(0);
        for (GameObject* object : m_Objects)
            DestroyGameObjectHierarchy(*object);
        SetManagerByIndex(kNetworkManagerSlot, nullptr);
    }

    // Moves every view, then runs the manager's update one send period later.
    void Tick()
    {
        ++m_Tick;
        for (size_t i = 0; i < m_Objects.size(); ++i) {
            const float x = static_cast<float>(i) + static_cast<float>(m_Tick % 2) * 0.5f;
            m_Objects[i]->GetTransformPtr()->SetLocalPosition(Vector3f(x, 1.0f, -2.0f));
        }
        m_Clock.now += 1.0;
        m_Manager->NetworkUpdate();
    }
    // Waits until the client has every view's message (kept in outMessages when given).
    void Drain(std::vector<std::vector<uint8_t>>* outMessages)
    {
        const uint64_t end = NetworkPeer::GetTime() + kDeadlineMs;
        for (size_t received = 0; received < m_Objects.size();) {
            if (NetworkPeer::GetTime() >= end)
                Fail("the client did not receive every state");
            std::unique_ptr<NetworkPacket> packet = m_Client.Receive();
            if (packet == nullptr) {
                std::this_thread::yield();
                continue;
            }
            ++received;
            if (outMessages != nullptr)
                outMessages->push_back(std::move(packet->data));
        }
        std::this_thread::sleep_for(kAcknowledgeWait);
    }

private:
    Testing::ObjectModelReady m_Ready;
    Testing::ManualClock m_Clock;
    Testing::ScopedObject<NetworkManager> m_Manager = Testing::ScopedObject<NetworkManager>::Create();
    NetworkPeer m_Client;
    std::vector<GameObject*> m_Objects;
    int m_Tick = 0;
};

void BM_StateSyncTick(benchmark::State& state)
{
    SyncScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        scene.Tick();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        scene.Drain(nullptr);
    }
    state.counters["views"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StateSyncTick)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- The floor ----

// The update messages of one engine tick, in the order the client got them.
std::vector<std::vector<uint8_t>> CaptureUpdateMessages(int viewCount)
{
    SyncScene scene(viewCount);
    scene.Tick();
    std::vector<std::vector<uint8_t>> messages;
    scene.Drain(&messages);
    return messages;
}

ENetHost* CreateHost(const ENetAddress* address)
{
    ENetHost* const host = enet_host_create(address, 1, 1, 0, 0);
    if (host == nullptr)
        Fail("no ENet host");
    return host;
}

// Two ENet hosts on 127.0.0.1: the server serviced on this thread, the client
// on a thread of its own once connected.
class RawLink {
public:
    RawLink()
    {
        if (enet_initialize() != 0)
            Fail("no ENet");
        ENetAddress address {};
        enet_address_set_host_ip(&address, kLoopback);
        address.port = 0;
        m_Server = CreateHost(&address);
        ENetAddress serverAddress {};
        enet_address_set_host_ip(&serverAddress, kLoopback);
        serverAddress.port = m_Server->address.port;
        m_Client = CreateHost(nullptr);
        enet_host_connect(m_Client, &serverAddress, 1, 0);
        ServiceUntil([&](const ENetEvent& event) { return event.type == ENET_EVENT_TYPE_CONNECT ? 1 : 0; }, 1,
                     m_Server);
        m_ToClient = &m_Server->peers[0];
        ServiceUntil([](const ENetEvent&) { return 0; }, 0, m_Server);   // the client's side of the handshake
        m_ClientThread = std::thread([this] { ServiceClient(); });
    }
    ~RawLink()
    {
        m_Quit = true;
        m_ClientThread.join();
        enet_host_destroy(m_Client);
        enet_host_destroy(m_Server);
        enet_deinitialize();
    }

    void SendTick(const std::vector<std::vector<uint8_t>>& messages)
    {
        for (const std::vector<uint8_t>& message : messages) {
            ENetPacket* const packet = enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
            enet_peer_send(m_ToClient, 0, packet);
        }
        enet_host_flush(m_Server);
    }
    // Services the server until the client received count more packets and
    // the server holds nothing unacknowledged.
    void Drain(int count)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (m_Received.load() < count || m_ToClient->reliableDataInTransit != 0) {
            if (Clock::now() >= end)
                Fail("the raw link timed out");
            ENetEvent event;
            enet_host_service(m_Server, &event, 0);
        }
        m_Received -= count;
    }

private:
    void ServiceClient()
    {
        while (!m_Quit) {
            ENetEvent event;
            if (enet_host_service(m_Client, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
                ++m_Received;
            }
        }
    }
    // Services both hosts on this thread until counted events from the given
    // host add up to count and the link is up with no data in transit.
    template<class Count>
    void ServiceUntil(Count countEvent, int count, ENetHost* counted)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
        int seen = 0;
        while (seen < count || (m_ToClient != nullptr && m_ToClient->reliableDataInTransit != 0) ||
               (m_ToClient != nullptr && m_ToClient->state != ENET_PEER_STATE_CONNECTED)) {
            if (Clock::now() >= end)
                Fail("the raw link timed out");
            for (ENetHost* host : {m_Client, m_Server}) {
                ENetEvent event;
                while (enet_host_service(host, &event, 0) > 0) {
                    if (host == counted)
                        seen += countEvent(event);
                    if (event.type == ENET_EVENT_TYPE_RECEIVE)
                        enet_packet_destroy(event.packet);
                }
            }
        }
    }

    ENetHost* m_Server = nullptr;
    ENetHost* m_Client = nullptr;
    ENetPeer* m_ToClient = nullptr;
    std::thread m_ClientThread;
    std::atomic<bool> m_Quit = false;
    std::atomic<int> m_Received = 0;
};

void BM_RawEnetStateTick(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> messages = CaptureUpdateMessages(static_cast<int>(state.range(0)));
    RawLink link;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        link.SendTick(messages);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        link.Drain(static_cast<int>(messages.size()));
    }
    state.counters["views"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RawEnetStateTick)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
