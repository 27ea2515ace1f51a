#pragma once
#include "Runtime/Utilities/Allocator.h"

#include <cstddef>
#include <new>

namespace Velto {

// Standard-library allocator that takes its memory from an engine allocator,
// so that a container's storage comes from the same place as the blocks it
// manages (a temporary arena, for instance).
template<class T>
class BaseAllocatorAdapter {
public:
    using value_type = T;

    explicit BaseAllocatorAdapter(BaseAllocator& allocator) : m_Allocator(&allocator) {}
    template<class U>
    BaseAllocatorAdapter(const BaseAllocatorAdapter<U>& other) : m_Allocator(other.GetAllocator())
    {
    }

    T* allocate(size_t count)
    {
        void* const memory = m_Allocator->Allocate(count * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();   // the standard containers cannot take null
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { m_Allocator->Deallocate(pointer); }

    BaseAllocator* GetAllocator() const { return m_Allocator; }
    template<class U>
    bool operator==(const BaseAllocatorAdapter<U>& other) const
    {
        return m_Allocator == other.GetAllocator();
    }

private:
    BaseAllocator* m_Allocator;
};

} // namespace Velto
