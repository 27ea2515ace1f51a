#pragma once
#include "Runtime/Utilities/Allocator.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Velto {

// Bump allocator over a list of heap blocks. Memory is never given back one
// allocation at a time: Release rewinds or frees the whole arena. An arena
// belongs to one thread at a time; it does not lock.
class BlockArena {
public:
    explicit constexpr BlockArena(size_t blockSize) : m_BlockSize(blockSize) {}
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // size bytes at a multiple of alignment (a power of two), from the last
    // block when they fit in its remainder, else from a new block of
    // max(block size, size) bytes. Null when the heap has no memory left.
    void* Allocate(size_t size, size_t alignment);

    // freeAll false: frees every block but the first and rewinds the first to
    // its start, so the arena stays ready with one block. freeAll true: frees
    // every block. An empty arena is left as it is.
    void Release(bool freeAll);

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlockCount() const;

private:
    struct Block;
    Block* AddBlock(size_t minimumSize, size_t alignment);

    size_t m_BlockSize;
    Block* m_First = nullptr;
    Block* m_Last = nullptr;
};

// The arena of the current player-loop pass (blocks of 128 KB). It is rewound
// at the end of every pass, so nothing taken from it outlives the pass; main
// thread only.
BlockArena& GetPerFrameArena();

// Serves short-lived data from a BlockArena; Deallocate does nothing, memory
// comes back when the arena is released.
class TemporaryAllocator final : public BaseAllocator {
public:
    explicit TemporaryAllocator(BlockArena& arena) : m_Arena(arena) {}
    void* Allocate(size_t size) override;
    void Deallocate(void* pointer) override {}

private:
    BlockArena& m_Arena;
};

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
