#pragma once
#include "Runtime/Audio/Kit/AudioSink.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadEvent.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Velto::AudioKit {

// The output without a device: the mixed frames are dropped. With a timer the
// sink mixes on a thread of its own as fast as real time passes; without one
// the clock moves only when the owner calls Advance (tests).
class NullSink final : public AudioSink {
public:
    explicit NullSink(bool useTimer);
    ~NullSink() override;

    bool HasDevice() const override { return false; }
    bool Start(Mixer& mixer, int32_t sampleRate, uint32_t blockFrames) override;
    void Stop() override;

    // Mixes and drops frames now, in blocks; nothing when not started.
    void Advance(uint64_t frames);

private:
    static void* TimerThread(void* sink);
    void RunTimer();

    const bool m_UseTimer;
    Mutex m_Lock;   // guards m_Mixer against Stop while Advance runs
    Mixer* m_Mixer = nullptr;
    int32_t m_SampleRate = 0;
    uint32_t m_BlockFrames = 0;
    std::vector<float> m_Scratch;
    Thread m_Thread;
    // Signalled by Stop: the timer thread waits on it between blocks, so a stop
    // ends the thread at once instead of after the rest of a block period.
    ThreadEvent m_Wake;
    std::atomic<bool> m_StopRequested{false};
};

} // namespace Velto::AudioKit
