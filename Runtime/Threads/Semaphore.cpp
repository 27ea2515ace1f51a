/*
 * Wraps an unnamed POSIX semaphore with a created flag that turns every call into a no-op after a
 * failed or undone creation, and logs each platform failure with errno.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>

namespace Velto {

namespace {

void ReportSemaphoreError(const char* operation)
{
    VELTO_ERROR("Failed to %s a semaphore (errno:%d)\n", operation, errno);
}

} // namespace

void Semaphore::Create()
{
    // pshared 0 keeps the semaphore to this process's threads; the count starts at 0.
    m_Created = sem_init(&m_Semaphore, 0, 0) == 0;
    if (!m_Created)
        ReportSemaphoreError("open");
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    // Cleared before destroying, so a second Destroy returns at once.
    m_Created = false;
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreError("close");
}

bool Semaphore::Wait()
{
    // A semaphore that failed to open (logged then) holds no state to wait on.
    if (!m_Created)
        return false;
    for (;;) {
        if (sem_wait(&m_Semaphore) == 0)
            return true;
        if (errno != EINTR)
            break;
    }
    ReportSemaphoreError("wait on");
    return false;
}

void Semaphore::Post()
{
    if (!m_Created)
        return;
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreError("post to");
}

} // namespace Velto
