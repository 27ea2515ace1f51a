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
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportSemaphoreError("open");
}

void Semaphore::Destroy()
{
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreError("close");
}

bool Semaphore::Wait()
{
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
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreError("post to");
}

} // namespace Velto
