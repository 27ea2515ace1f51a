// Runs under the thread and address sanitizers too (see the audio entries of
// tests/CMakeLists.txt): a mixer thread mixes while other threads create,
// play and release sounds.
#include "Runtime/Audio/Kit/SoftwareSystem.h"

#include "Runtime/Audio/Kit/KitTestSupport.h"
#include "Runtime/Audio/Kit/NullSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace Velto {
namespace {

using namespace AudioKit;

// Each test runs on a system with 8 voices over a NullSink, while a second thread keeps mixing 64
// frames at a time, so every test body races the mixer.
class KitThreadingTests : public testing::Test {
protected:
    KitThreadingTests()
    {
        auto sink = std::make_unique<NullSink>(false);
        // The raw pointer is taken before the unique_ptr moves into the system, which then owns
        // the sink; the mixing thread uses this pointer.
        m_Sink = sink.get();
        m_System = std::make_unique<SoftwareSystem>(std::move(sink));
        EXPECT_EQ(m_System->setDSPBufferSize(64, 4), kOK);
        EXPECT_EQ(m_System->init(8, 0, nullptr), kOK);
        m_Wave = Testing::MakeWavBytes(std::vector<float>(4096, 0.5f), 1, 44100);
        // The thread starts only after init and the wave bytes exist, and it loops until m_Stop is
        // set.
        m_Mixing = std::thread([this] {
            while (!m_Stop.load())
                m_Sink->Advance(64);
        });
    }
    // Joins before any member is destroyed, so the mixing thread never touches the system after it
    // is gone; destroying a joinable std::thread would call std::terminate.
    ~KitThreadingTests() override
    {
        m_Stop = true;
        m_Mixing.join();
    }

    Sound* CreateSound(uint32_t mode)
    {
        CreateSoundExInfo info {};
        info.length = static_cast<uint32_t>(m_Wave.size());
        Sound* sound = nullptr;
        // The loading thread calls this too, while other threads only read the shared wave bytes.
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(m_Wave.data()), mode | kModeOpenMemory,
                                        &info, &sound),
                  kOK);
        return sound;
    }

    // The number of rounds depends on machine speed, so the tests expect only that at least one
    // round ran.
    template<class Body>
    static void RepeatFor(std::chrono::milliseconds duration, Body body)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
            body();
    }

    NullSink* m_Sink = nullptr;
    std::unique_ptr<SoftwareSystem> m_System;
    std::vector<uint8_t> m_Wave;
    std::atomic<bool> m_Stop {false};
    std::thread m_Mixing;
};

// Each round plays a looping sound, changes its rate and yields so the mixer can read it, then
// releases it.
TEST_F(KitThreadingTests, ReleasingSoundsWhileTheMixerReadsThemIsSafe)
{
    int released = 0;
    RepeatFor(std::chrono::milliseconds(300), [&] {
        Sound* sound = CreateSound(kModeLoopNormal);
        ASSERT_NE(sound, nullptr);
        Channel channel;
        ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
        channel.setFrequency(48000.0f);
        std::this_thread::yield();
        EXPECT_EQ(sound->release(), kOK);
        bool playing = false;
        // The handle is invalid as soon as release returns, even while the mixer thread is
        // running.
        EXPECT_EQ(channel.isPlaying(&playing), kErrInvalidHandle);
        ++released;
    });
    EXPECT_GT(released, 0);
}

TEST_F(KitThreadingTests, SoundsAreCreatedOnALoadingThreadWhileTheMainThreadPlays)
{
    std::atomic<int> created {0};
    std::thread loading([&] {
        RepeatFor(std::chrono::milliseconds(200), [&] {
            if (Sound* sound = CreateSound(kModeLoopOff)) {
                ++created;
                sound->release();
            }
        });
    });
    Sound* sound = CreateSound(kModeLoopOff);
    RepeatFor(std::chrono::milliseconds(200), [&] {
        Channel channel;
        m_System->playSound(-1, sound, false, &channel);
        uint32_t hi = 0;
        uint32_t lo = 0;
        // The clock is read and the delay set under one lock, so no block is mixed between the
        // read and the start time 32 frames later.
        m_System->lockDSP();
        m_System->getDSPClock(&hi, &lo);
        channel.setDelay(kDelayDSPClockStart, hi, lo + 32);
        m_System->unlockDSP();
        m_System->update();
    });
    loading.join();
    EXPECT_GT(created.load(), 0);
}

TEST_F(KitThreadingTests, EffectsAndReverbsChangeWhileTheMixerRunsThem)
{
    Sound* sound = CreateSound(kModeLoopNormal | kMode3D);
    Channel channel;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("Effects", &group), kOK);
    channel.setChannelGroup(group);
    Reverb* reverb = nullptr;
    ASSERT_EQ(m_System->createReverb(&reverb), kOK);
    reverb->setActive(true);
    int round = 0;
    RepeatFor(std::chrono::milliseconds(300), [&] {
        ++round;
        DSP* dsp = nullptr;
        const int32_t types[] = {kDSPTypeLowPass, kDSPTypeHighPass, kDSPTypeEcho, kDSPTypeDistortion, kDSPTypeChorus,
                                 kDSPTypeSfxReverb};
        ASSERT_EQ(m_System->createDSPByType(types[round % 6], &dsp), kOK);
        group->addDSP(dsp);
        dsp->setParameter(0, static_cast<float>(round % 100) * 10.0f);
        dsp->setBypass(round % 3 == 0);
        const Vector3f position {static_cast<float>(round % 20), 0.0f, 0.0f};
        reverb->set3DAttributes(&position, 5.0f, 15.0f);
        ReverbProperties properties {};
        properties.room = -(round % 2000);
        properties.decayTime = 0.5f + static_cast<float>(round % 10);
        properties.density = static_cast<float>(round % 100);
        reverb->setProperties(&properties);
        channel.set3DConeSettings(90.0f, 180.0f, 0.5f);
        std::this_thread::yield();
        // Even rounds detach the DSP before releasing it, odd ones release it while still attached
        // to the group, so both paths run against the mixer.
        if (round % 2 == 0)
            dsp->remove();
        dsp->release();
    });
    EXPECT_GT(round, 0);
}

TEST_F(KitThreadingTests, ClosingWhileMixingStopsCleanly)
{
    Sound* sound = CreateSound(kModeLoopNormal);
    Channel channel;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_System->close(), kOK);
    // Called here and by the still-running mixing thread until teardown, after the system was
    // closed.
    m_Sink->Advance(64);   // stopped: no mixing, no access to released sounds
}

TEST_F(KitThreadingTests, AVoiceCallWaitsWhileAnotherThreadHoldsTheDSPLock)
{
    Sound* sound = CreateSound(kModeLoopNormal);
    Channel channel;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    // The holder's own calls go straight in, however often it took the lock.
    ASSERT_EQ(m_System->lockDSP(), kOK);
    // The lock counts: taken twice by the same thread, its own voice calls still go straight
    // through.
    ASSERT_EQ(m_System->lockDSP(), kOK);
    EXPECT_EQ(channel.setVolume(0.5f), kOK);
    ASSERT_EQ(m_System->unlockDSP(), kOK);
    EXPECT_EQ(channel.setVolume(0.25f), kOK);
    std::atomic<bool> done {false};
    std::thread other([&] {
        channel.setVolume(0.75f);
        done = true;
    });
    // The 50 ms only gives the other thread time to reach its call; a wait that does not happen
    // would show as done being true.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());   // still held once
    float volume = -1.0f;
    EXPECT_EQ(channel.getVolume(&volume), kOK);
    EXPECT_EQ(volume, 0.25f);
    ASSERT_EQ(m_System->unlockDSP(), kOK);
    other.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(channel.getVolume(&volume), kOK);
    EXPECT_EQ(volume, 0.75f);
}

} // namespace
} // namespace Velto
