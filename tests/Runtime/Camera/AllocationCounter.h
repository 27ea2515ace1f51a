#pragma once

namespace Velto::Testing {

// Counts the heap allocations (operator new) of this test binary, on any
// thread, while it lives.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long Count() const;
};

} // namespace Velto::Testing
