#pragma once
#include "Runtime/BaseClasses/PlatformFacts.h"

namespace Velto::Testing {

// Installs stand-in platform facts while it lives, then brings back the ones
// installed before (the Linux player's in the test programs).
class ScopedPlatformFacts {
public:
    explicit ScopedPlatformFacts(PlatformFacts& facts)
        : m_Previous(IsNullPlatformFactsInstalled() ? nullptr : &GetPlatformFacts())
    {
        SetPlatformFacts(&facts);
    }
    ~ScopedPlatformFacts() { SetPlatformFacts(m_Previous); }
    ScopedPlatformFacts(const ScopedPlatformFacts&) = delete;
    ScopedPlatformFacts& operator=(const ScopedPlatformFacts&) = delete;

private:
    PlatformFacts* m_Previous;
};

} // namespace Velto::Testing
