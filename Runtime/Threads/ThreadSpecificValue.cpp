/*
 * Wraps one pthread key; each thread reads and sets only its own value under it.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

ThreadSpecificValue::ThreadSpecificValue()
{
    // No destructor callback is registered, so a thread's value is not released when that thread
    // exits.
    const int rc = pthread_key_create(&m_Key, nullptr);
    if (rc != 0)
        VELTO_ERROR("rc != 0");
}

ThreadSpecificValue::~ThreadSpecificValue()
{
    const int rc = pthread_key_delete(m_Key);
    if (rc != 0)
        VELTO_ERROR("rc != 0");
}

void* ThreadSpecificValue::GetThreadSpecificValue() const
{
    return pthread_getspecific(m_Key);
}

void ThreadSpecificValue::SetThreadSpecificValue(void* value)
{
    pthread_setspecific(m_Key, value);
}

} // namespace Velto
