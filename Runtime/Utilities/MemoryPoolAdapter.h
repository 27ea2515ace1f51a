#pragma once
#include "Runtime/Utilities/MemoryPool.h"

#include <cstddef>
#include <new>

namespace Velto {

// Standard-library allocator for node containers (std::map, std::set, std::list)
// whose single nodes come from a MemoryPool; anything that does not fit one
// pool block (arrays, larger nodes) goes to the heap. The pool must outlive
// the container.
template<class T>
class MemoryPoolAdapter {
public:
    using value_type = T;

    explicit MemoryPoolAdapter(MemoryPool& pool) : m_Pool(&pool) {}
    template<class U>
    MemoryPoolAdapter(const MemoryPoolAdapter<U>& other) : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t count)
    {
        if (UsesPool(count)) {
            if (void* const block = m_Pool->AllocateBlock())
                return static_cast<T*>(block);
            throw std::bad_alloc();
        }
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }
    void deallocate(T* pointer, size_t count)
    {
        if (UsesPool(count))
            m_Pool->Deallocate(pointer);
        else
            ::operator delete(pointer);
    }

    MemoryPool* GetPool() const { return m_Pool; }
    template<class U>
    bool operator==(const MemoryPoolAdapter<U>& other) const
    {
        return m_Pool == other.GetPool();
    }

private:
    bool UsesPool(size_t count) const
    {
        return count == 1 && sizeof(T) <= m_Pool->GetBlockSize() && alignof(T) <= alignof(std::max_align_t);
    }

    MemoryPool* m_Pool;
};

} // namespace Velto
