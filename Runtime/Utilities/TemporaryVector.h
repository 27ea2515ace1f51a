#pragma once
#include "Runtime/Utilities/BlockArena.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Velto {

// Growable array whose storage comes from a BlockArena (the per-frame arena by
// default). Capacity doubles like a standard vector; old storage is left in
// the arena. Only for plain data that needs no destructor, and only for lists
// that die with the arena's next release.
template <typename T>
class TemporaryVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "TemporaryVector holds plain data only");

public:
    explicit TemporaryVector(BlockArena& arena = GetPerFrameArena()) : m_Arena(&arena) {}

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& back() { return m_Data[m_Size - 1]; }

    void clear() { m_Size = 0; }
    // False when the arena has no memory left; the vector is then unchanged.
    bool reserve(size_t capacity)
    {
        if (capacity <= m_Capacity)
            return true;
        void* storage = m_Arena->Allocate(capacity * sizeof(T), kAlignment);
        if (storage == nullptr)
            return false;
        if (m_Size != 0)
            std::memcpy(storage, m_Data, m_Size * sizeof(T));
        m_Data = static_cast<T*>(storage);
        m_Capacity = capacity;
        return true;
    }
    bool resize(size_t size)
    {
        if (size > m_Capacity && !reserve(size))
            return false;
        for (size_t i = m_Size; i < size; ++i)
            m_Data[i] = T();
        m_Size = size;
        return true;
    }
    bool push_back(const T& value)
    {
        if (m_Size == m_Capacity && !reserve(m_Capacity == 0 ? 1 : m_Capacity * 2))
            return false;
        m_Data[m_Size++] = value;
        return true;
    }
    void pop_back() { --m_Size; }

private:
    // Arena storage is 4-byte aligned; wider types get their own alignment.
    static constexpr size_t kAlignment = alignof(T) > 4 ? alignof(T) : 4;

    BlockArena* m_Arena;
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

} // namespace Velto
