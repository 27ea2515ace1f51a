/*
 * Implements an audio sink with no device. Start records the mixer, rate and block size under the
 * lock and, in timer mode, starts a thread that mixes as real time passes. Advance is the one path
 * that calls the mixer, in both the timer and the manual modes. Stop must end the thread before it
 * clears the mixer, and the destructor calls Stop so the thread never outlives the sink.
 */
#include "Runtime/Audio/Kit/NullSink.h"

#include "Runtime/Audio/Kit/Mixer.h"

#include <algorithm>
#include <chrono>

namespace Velto::AudioKit {

NullSink::NullSink(bool useTimer) : m_UseTimer(useTimer)
{
}

NullSink::~NullSink()
{
    Stop();
}

bool NullSink::Start(Mixer& mixer, int32_t sampleRate, uint32_t blockFrames)
{
    // Calling Stop first means a restart never leaves a second timer thread running against the
    // same scratch buffer.
    Stop();
    {
        Mutex::AutoLock lock(m_Lock);
        m_Mixer = &mixer;
        m_SampleRate = sampleRate;
        // The block is held at one frame or more, so the loop in Advance always makes progress.
        m_BlockFrames = std::max<uint32_t>(blockFrames, 1);
        // Two floats per frame, because the mixer writes interleaved stereo.
        m_Scratch.assign(static_cast<size_t>(m_BlockFrames) * 2, 0.0f);
    }
    if (m_UseTimer) {
        // The flag is reset here because the last Stop left it set.
        m_StopRequested.store(false);
        m_Thread.Run(&NullSink::TimerThread, this);
        if (!m_Thread.IsRunning()) {
            Mutex::AutoLock lock(m_Lock);
            m_Mixer = nullptr;
            return false;
        }
    }
    return true;
}

void NullSink::Stop()
{
    if (m_Thread.IsRunning()) {
        // The wake signal cuts short the thread's wait between blocks, so the join does not wait
        // out a block period.
        m_StopRequested.store(true);
        m_Wake.Signal();
        m_Thread.WaitForExit(true);
    }
    Mutex::AutoLock lock(m_Lock);
    m_Mixer = nullptr;
}

void NullSink::Advance(uint64_t frames)
{
    // Holding the lock for the whole loop stops Stop from clearing the mixer in the middle of a
    // Mix call.
    Mutex::AutoLock lock(m_Lock);
    while (m_Mixer != nullptr && frames > 0) {
        const uint32_t block = static_cast<uint32_t>(std::min<uint64_t>(frames, m_BlockFrames));
        m_Mixer->Mix(m_Scratch.data(), block);
        frames -= block;
    }
}

void* NullSink::TimerThread(void* sink)
{
    static_cast<NullSink*>(sink)->RunTimer();
    return nullptr;
}

// Mixes whole blocks as real time passes, a block period at a time.
void NullSink::RunTimer()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    uint64_t mixed = 0;
    const double blockSeconds = static_cast<double>(m_BlockFrames) / m_SampleRate;
    while (!m_StopRequested.load()) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // The due count comes from the time elapsed since start, not from summing waits, so late
        // wakeups never add up to drift. For example, 1.5 s at 48000 Hz gives 72000 frames due,
        // and the shortfall is mixed in one Advance.
        const uint64_t due = static_cast<uint64_t>(elapsed * m_SampleRate);
        if (due > mixed) {
            Advance(due - mixed);
            mixed = due;
        }
        m_Wake.WaitFor(blockSeconds);
    }
}

} // namespace Velto::AudioKit
