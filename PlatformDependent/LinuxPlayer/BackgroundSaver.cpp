#include "PlatformDependent/LinuxPlayer/BackgroundSaver.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>

namespace Velto {

BackgroundSaver::BackgroundSaver(WriteFunction write) : m_Write(write) {}

BackgroundSaver::~BackgroundSaver()
{
    SetBackgroundSaves(false);
}

void BackgroundSaver::SetBackgroundSaves(bool on)
{
    if (on == HasBackgroundSaves())
        return;
    if (on) {
        m_StopRequested.store(false);
        m_Thread = std::make_unique<Thread>();
        m_Thread->Run(&BackgroundSaver::ThreadMain, this);
        // A thread that could not be made is reported by Run; changes then
        // wait for SaveNow. Changes marked before the thread started left the
        // event set: the thread writes them first.
        if (!m_Thread->IsRunning())
            m_Thread.reset();
        return;
    }
    m_StopRequested.store(true);
    m_Wake.Signal();
    m_Thread->WaitForExit();
    m_Thread.reset();
}

void BackgroundSaver::MarkChanged()
{
    m_Changes.fetch_add(1);
    m_Wake.Signal();
}

bool BackgroundSaver::SaveNow()
{
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    return Write(false);
}

void* BackgroundSaver::ThreadMain(void* saver)
{
    static_cast<BackgroundSaver*>(saver)->RunThread();
    return nullptr;
}

void BackgroundSaver::RunThread()
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        m_Wake.Wait();
        // The changes of the next moment join this write. A change signalled
        // in it is made before the snapshot below, so the write holds it; one
        // signalled after the snapshot leaves the event set for the next turn.
        const Clock::time_point due =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kDelaySeconds));
        for (Clock::time_point now = Clock::now(); now < due && !m_StopRequested.load(); now = Clock::now())
            m_Wake.WaitFor(std::chrono::duration<double>(due - now).count());
        if (m_StopRequested.load())
            return;
        std::lock_guard<std::mutex> lock(m_WriteMutex);
        Write(true);
    }
}

bool BackgroundSaver::Write(bool inBackground)
{
    // Read before the snapshot: every change counted here is in it (a change
    // is made before it is counted), and one counted later is written again.
    const uint64_t changes = m_Changes.load();
    if (changes == m_Saved)
        return true;
    std::string failure;
    if (m_Write(failure)) {
        m_Saved = changes;
        m_LastBackgroundFailure.clear();
        return true;
    }
    // A save asked for reports every failure; the background reports a
    // failure once, not again at every change, until a write succeeds.
    if (!inBackground || failure != m_LastBackgroundFailure)
        VELTO_ERROR("%s", failure.c_str());
    if (inBackground)
        m_LastBackgroundFailure = failure;
    return false;
}

} // namespace Velto
