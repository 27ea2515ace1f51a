#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <array>
#include <cstddef>

namespace Velto {

// The listeners of one engine event, told in the order they were added: a
// lower layer announces what happened (a shader destroyed, an animation
// state released) and the layers above that care listen; with no listener
// nobody is told. A small fixed list, so that an event announced during the
// process's exit never meets a destroyed one. Main thread only.
template<class... Args>
class Notification {
public:
    using Listener = void (*)(Args...);
    static constexpr size_t kCapacity = 4;

    // A listener added twice is told once.
    void AddListener(Listener listener)
    {
        if (Contains(listener))
            return;
        VELTO_ASSERT(m_Count < kCapacity, "a notification holds four listeners; give it more room");
        if (m_Count < kCapacity)
            m_Listeners[m_Count++] = listener;
    }
    void RemoveListener(Listener listener)
    {
        for (size_t i = 0; i < m_Count; ++i) {
            if (m_Listeners[i] != listener)
                continue;
            for (size_t j = i + 1; j < m_Count; ++j)
                m_Listeners[j - 1] = m_Listeners[j];
            m_Listeners[--m_Count] = nullptr;
            return;
        }
    }
    // Each listener in order; listeners are neither added nor removed meanwhile.
    void Notify(Args... args) const
    {
        for (size_t i = 0; i < m_Count; ++i)
            m_Listeners[i](args...);
    }
    size_t GetListenerCount() const { return m_Count; }

private:
    bool Contains(Listener listener) const
    {
        for (size_t i = 0; i < m_Count; ++i) {
            if (m_Listeners[i] == listener)
                return true;
        }
        return false;
    }

    std::array<Listener, kCapacity> m_Listeners{};
    size_t m_Count = 0;
};

} // namespace Velto
