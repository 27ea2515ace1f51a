#pragma once
#include "Runtime/Threads/ThreadEvent.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Velto {

class Thread;

// Keeps a file in step with values that change in memory, so that a change
// reaches the disk without waiting for a save that a killed or crashed
// process never makes. The owner marks each change; with background saves on,
// a thread of the saver's own writes the file a moment after a change
// (kDelaySeconds: the changes of that moment make one write), away from the
// frame. SaveNow writes at once on the calling thread.
//
// Writes never overlap and run in the order their snapshots are taken: an
// at-once save waits for a background write in progress and is never
// overwritten by an older snapshot. A change made while a write runs is
// written by the next one.
class BackgroundSaver {
public:
    // A change is written this long after it at the latest, plus the write's
    // own time.
    static constexpr double kDelaySeconds = 0.5;

    // Takes a snapshot of the owner's values (under the owner's own lock) and
    // writes it whole (atomically); false with the reason on failure. Called
    // with the saver's write lock held.
    using WriteFunction = bool (*)(std::string& outError);

    explicit BackgroundSaver(WriteFunction write);
    // Ends the thread (after a write in progress); writes nothing more.
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    // Starts or ends the saver's thread; off at first. Ending waits for a
    // write in progress and leaves later changes to SaveNow.
    void SetBackgroundSaves(bool on);
    bool HasBackgroundSaves() const { return m_Thread != nullptr; }

    // The values changed; any thread.
    void MarkChanged();

    // Writes now, on the calling thread, when anything changed since the
    // last write. A failure is reported. True when the file holds every
    // change.
    bool SaveNow();

    // Runs reset with no write in progress or starting (the owner forgets or
    // replaces its values and its file), then counts every change as saved.
    template<typename Reset>
    void Forget(Reset reset)
    {
        std::lock_guard<std::mutex> lock(m_WriteMutex);
        reset();
        m_Saved = m_Changes.load();
    }

private:
    static void* ThreadMain(void* saver);
    void RunThread();
    // With the write lock held.
    bool Write(bool inBackground);

    WriteFunction m_Write;
    std::mutex m_WriteMutex;
    std::atomic<uint64_t> m_Changes{0};
    uint64_t m_Saved = 0;                 // guarded by m_WriteMutex
    std::string m_LastBackgroundFailure;  // guarded by m_WriteMutex
    std::atomic<bool> m_StopRequested{false};
    ThreadEvent m_Wake;
    std::unique_ptr<Thread> m_Thread;   // changed by the owner's thread only
};

} // namespace Velto
