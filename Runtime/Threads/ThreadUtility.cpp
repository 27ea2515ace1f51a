#include "Runtime/Threads/ThreadUtility.h"

#include <atomic>
#include <pthread.h>

namespace Velto {

namespace {
// Static initialisation runs on the process's first thread, which is the main
// thread until start-up records it explicitly.
std::atomic<ThreadID> g_MainThread{static_cast<ThreadID>(pthread_self())};
} // namespace

ThreadID CurrentThreadID()
{
    return static_cast<ThreadID>(pthread_self());
}

bool IsCurrentThread(ThreadID thread)
{
    return pthread_equal(static_cast<pthread_t>(thread), pthread_self()) != 0;
}

void SetMainThreadID(ThreadID thread)
{
    g_MainThread.store(thread);
}

ThreadID GetMainThreadID()
{
    return g_MainThread.load();
}

bool CurrentThreadIsMainThread()
{
    return IsCurrentThread(GetMainThreadID());
}

} // namespace Velto
