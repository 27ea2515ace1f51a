#pragma once
#include <cstddef>
#include <cstdint>

namespace Velto {

// Source of memory for engine objects and labelled containers. Memory goes
// back to the allocator that gave it, which is why every object and container
// records its allocator in an AllocatorLabel.
class BaseAllocator {
public:
    virtual ~BaseAllocator() = default;

    // A block of at least size bytes, or null when no memory is left.
    virtual void* Allocate(size_t size) = 0;
    virtual void Deallocate(void* pointer) = 0;

    // Asked by a labelled container before it allocates count elements: true
    // sends the block to the plain heap instead (the container then sets the
    // heap-fallback mark of its label).
    virtual bool WantsHeapFallback(size_t count, void* context) const { return false; }
    // Asked before a container whose label carries the heap-fallback mark frees
    // a block: false sends the block to the plain heap's free instead.
    virtual bool CanDeallocate(const void* pointer, void* context) const { return true; }
    // 0 for every allocator of the engine.
    virtual int GetStateWord() const { return 0; }
};

// The process-wide heap allocator (malloc and free). One instance exists from
// static initialisation until the process ends; it is never destroyed.
class VeltoDefaultAllocator final : public BaseAllocator {
public:
    constexpr VeltoDefaultAllocator() = default;
    void* Allocate(size_t size) override;
    void Deallocate(void* pointer) override;
};

VeltoDefaultAllocator& GetDefaultAllocator();

// One word naming the allocator that gave an object or container its memory.
// Bit 0 is the heap-fallback mark of labelled containers; the allocator
// pointer itself is always at least 2-byte aligned, so the bit is free.
class AllocatorLabel {
public:
    // The default allocator: the label of almost every object and container.
    AllocatorLabel();
    explicit AllocatorLabel(BaseAllocator* allocator) : m_Word(reinterpret_cast<uintptr_t>(allocator)) {}

    BaseAllocator* GetAllocator() const { return reinterpret_cast<BaseAllocator*>(m_Word & ~uintptr_t(1)); }
    bool HasHeapFallbackMark() const { return (m_Word & 1) != 0; }
    void SetHeapFallbackMark(bool mark) { m_Word = (m_Word & ~uintptr_t(1)) | (mark ? 1 : 0); }

private:
    uintptr_t m_Word;
};

} // namespace Velto
