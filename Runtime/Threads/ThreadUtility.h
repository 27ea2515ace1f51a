#pragma once
#include <cstdint>

namespace Velto {

// Identity of a thread, comparable across threads.
using ThreadID = uint64_t;

ThreadID CurrentThreadID();
bool IsCurrentThread(ThreadID thread);

// The main thread is the one that starts the engine; until start-up records
// it, the thread that ran static initialisation counts as the main thread.
void SetMainThreadID(ThreadID thread);
ThreadID GetMainThreadID();
bool CurrentThreadIsMainThread();

} // namespace Velto
