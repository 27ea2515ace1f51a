#pragma once
#include <cstdint>

namespace Velto {

// Which per-frame operation an update manager calls.
enum class BehaviourPhase : uint8_t { kUpdate, kFixedUpdate, kLateUpdate };

// A shortcut a behaviour offers an update manager for one phase: a plain
// function that does exactly what the behaviour's virtual operation would do,
// given the values below, without reading the behaviour. Offered only while
// nothing the operation checks can change without a call to
// InvalidateBehaviourDirectCalls (BehaviourManager.h).
struct BehaviourDirectCall {
    void (*invoke)(void* target, void (*code)(), int32_t context) = nullptr;
    void* target = nullptr;
    void (*code)() = nullptr;
    int32_t context = 0;
};

} // namespace Velto
