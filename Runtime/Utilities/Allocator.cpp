#include "Runtime/Utilities/Allocator.h"

#include <cstdlib>

namespace Velto {

namespace {

// Constant-initialised and never destroyed, so objects torn down during exit
// can still give their memory back.
union DefaultAllocatorStorage {
    constexpr DefaultAllocatorStorage() : allocator() {}
    ~DefaultAllocatorStorage() {}
    VeltoDefaultAllocator allocator;
};
constinit DefaultAllocatorStorage g_DefaultAllocator;

} // namespace

void* VeltoDefaultAllocator::Allocate(size_t size)
{
    return std::malloc(size);
}

void VeltoDefaultAllocator::Deallocate(void* pointer)
{
    std::free(pointer);
}

VeltoDefaultAllocator& GetDefaultAllocator()
{
    return g_DefaultAllocator.allocator;
}

AllocatorLabel::AllocatorLabel() : AllocatorLabel(&GetDefaultAllocator()) {}

} // namespace Velto
