/*
 * Starts a pthread through a wrapper that holds at a start gate until Run has read the default
 * priority and applied the stored class, then runs the entry and clears the running flag;
 * WaitForExit joins it.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <ctime>

namespace Velto {

Thread::~Thread()
{
    // A thread that was created and never joined, or still counts as running, is reported.
    if (m_Running.load() || m_HasThread)
        VELTO_ERROR("***Thread was not cleaned up!***");
}

void* Thread::RunThreadWrapper(void* data)
{
    Thread* thread = static_cast<Thread*>(data);
    // A failed wait (logged) only means the priority may land a moment late.
    thread->m_StartGate.Wait();
    thread->m_Entry(thread->m_UserData);
    // Cleared only after the entry returns; the entry's return value is dropped.
    thread->m_Running.store(false);
    return nullptr;
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    m_UserData = userData;
    m_Entry = entry;
    m_QuitRequested.store(false);
    m_Running.store(true);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    // this is passed to the wrapper, so the Thread object must outlive the new thread.
    const int created = pthread_create(&m_Thread, &attributes, &Thread::RunThreadWrapper, this);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        VELTO_ERROR("Failed to create a thread (error:%d)", created);
        m_Running.store(false);
        return;
    }
    m_HasThread = true;

    // The new thread waits at the start gate, so it is alive while its
    // priority is read and set, and its class holds before the entry runs.
    int outputPolicy = 0;
    sched_param param{};
    if (pthread_getschedparam(m_Thread, &outputPolicy, &param) != 0)
        VELTO_ERROR("pthread_getschedparam(m_Thread, &outputPolicy, &param)");
    else
        m_DefaultPriority = param.sched_priority;
    m_Processor = processor;
    // A new thread already runs at its default priority, so only other classes need applying.
    if (m_Priority != kNormalPriority)
        ApplyPriority(m_Priority);
    m_StartGate.Post();
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        m_QuitRequested.store(true);
    if (m_HasThread) {
        // Joined whenever a thread was created, even one whose entry already returned, so its
        // resources are reclaimed.
        const int rc = pthread_join(m_Thread, nullptr);
        if (rc != 0)
            VELTO_ERROR("Error joining threads: %d", rc);
        m_HasThread = false;
    }
    if (m_Running.load())
        VELTO_ERROR("Thread shouldn't be running anymore");
    m_Running.store(false);
}

int Thread::PriorityForClass(int priorityClass, int minimum, int defaultPriority, int maximum)
{
    switch (priorityClass) {
    case kBelowNormalPriority:
        // With minimum 1, default 50 and maximum 99: 1 + 49 / 2 = 25.
        return minimum + (defaultPriority - minimum) / 2;
    case kNormalPriority:
        return defaultPriority;
    case kHighPriority:
        return maximum;
    default:
        return minimum;
    }
}

void Thread::ApplyPriority(int priorityClass)
{
    int policy = 0;
    sched_param param{};
    // The range follows the thread's current policy.
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0) {
        VELTO_ERROR("pthread_getschedparam(m_Thread, &policy, &param)");
        return;
    }
    param.sched_priority = PriorityForClass(priorityClass, sched_get_priority_min(policy), m_DefaultPriority,
                                            sched_get_priority_max(policy));
    if (pthread_setschedparam(m_Thread, policy, &param) != 0)
        VELTO_ERROR("pthread_setschedparam(m_Thread, policy, &param)");
}

void Thread::SetPriority(int priorityClass)
{
    if (m_Running.load() && m_HasThread && priorityClass != m_Priority)
        ApplyPriority(priorityClass);
    // Stored even when not applied, so Run applies it when the thread starts.
    m_Priority = priorityClass;
}

void Thread::Sleep(double seconds)
{
    // Zero, negative and NaN durations return at once.
    if (!(seconds > 0.0))
        return;
    const time_t whole = static_cast<time_t>(seconds);
    const long micros = static_cast<long>((seconds - static_cast<double>(whole)) * 1000000.0);
    timespec remaining{whole, micros * 1000};
    // For 1.25 s: whole 1, micros 250000, so 250000000 ns; an interrupted sleep resumes with the
    // time left.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

} // namespace Velto
