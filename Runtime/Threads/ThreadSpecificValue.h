#pragma once
#include <pthread.h>

namespace Velto {

// One pointer-sized value per thread under one key; null on every thread
// until that thread sets it.
class ThreadSpecificValue {
public:
    ThreadSpecificValue();
    ~ThreadSpecificValue();
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    // The calling thread's value.
    void* GetThreadSpecificValue() const;
    void SetThreadSpecificValue(void* value);

private:
    pthread_key_t m_Key;
};

} // namespace Velto
