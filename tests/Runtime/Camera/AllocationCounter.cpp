#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> g_Counters{0};
std::atomic<long> g_Allocations{0};

} // namespace

// The replaced global allocation functions of this binary. GCC, inlining the
// replaced new into its callers, takes the free below for a mismatch with the
// standard new; both sides are this file's malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size)
{
    if (g_Counters.load(std::memory_order_relaxed) != 0)
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// The non-throwing form (std::stable_sort's temporary buffer) must come from
// the same heap as the replaced delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_Counters.load(std::memory_order_relaxed) != 0)
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace Velto::Testing {

AllocationCounter::AllocationCounter()
{
    g_Allocations = 0;
    ++g_Counters;
}

AllocationCounter::~AllocationCounter()
{
    --g_Counters;
}

long AllocationCounter::Count() const
{
    return g_Allocations.load();
}

} // namespace Velto::Testing
