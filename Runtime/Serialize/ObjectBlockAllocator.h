#pragma once
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/BlockArena.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Velto {

// Memory for the objects read from one serialized file: carved from a few
// large blocks instead of one heap allocation per object. The file holds one
// reference and every object one more. An object destroyed alone gives its
// bytes back for the next object of the same size read from the file; the
// blocks go back to the heap with the last reference, or are rewound when
// every object is gone while the file stays open. Locked: objects may be
// destroyed on any thread.
class ObjectBlockAllocator final : public BaseAllocator {
public:
    // A new allocator holding the file's reference.
    static ObjectBlockAllocator* Create();

    void* Allocate(size_t size) override;
    void Deallocate(void* pointer) override;
    // Drops the file's reference; the allocator deletes itself once no object
    // uses its memory any more.
    void ReleaseFileReference();

    size_t GetLiveObjectCount() const;
    size_t GetBlockCount() const;

private:
    ObjectBlockAllocator();
    ~ObjectBlockAllocator() override = default;

    mutable Mutex m_Mutex;
    BlockArena m_Arena;
    // Given-back slots by size; a file's objects come in few sizes. Each slot
    // keeps its size in the 16 bytes in front of it.
    std::vector<std::pair<size_t, std::vector<void*>>> m_FreeSlots;
    size_t m_LiveObjects = 0;
    bool m_FileReference = true;
};

} // namespace Velto
