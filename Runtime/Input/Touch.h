#pragma once
#include "Runtime/Utilities/Vector2.h"

#include <cstdint>

namespace Velto {

enum TouchPhase : int32_t {
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCancelled = 4,
};

// The touch record handed to scripts (32 bytes, the managed Touch's layout).
// The platform's touch table fills it; scripts read it through the platform
// facts (PlatformFacts).
struct Touch {
    int32_t fingerId;
    Vector2f position;        // pixels, origin bottom-left
    Vector2f deltaPosition;   // movement accumulated in this frame
    float deltaTime;          // seconds accumulated in this frame, never negative
    int32_t tapCount;
    int32_t phase;            // TouchPhase
};
static_assert(sizeof(Touch) == 32);

} // namespace Velto
