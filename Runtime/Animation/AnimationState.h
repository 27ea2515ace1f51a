#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velto {

class AnimationClip;

// One state of an Animation: a clip played with a weight, speed and time on a
// layer. The fields here are those the blending routines read; the animation
// component fills them.
class AnimationState {
public:
    // speed / clip range end (per second of the clip range).
    float GetNormalizedSpeed() const { return speed / clipRangeEnd; }
    // time / clip range end, computed in double precision.
    float GetNormalizedTime() const { return static_cast<float>(time / static_cast<double>(clipRangeEnd)); }

    float weight = 0.0f;
    int32_t layer = 0;
    double time = 0.0;
    float speed = 1.0f;
    float clipRangeEnd = 1.0f;      // end of the clip's time range
    AnimationClip* clip = nullptr;
    bool enabled = false;
    // One entry per curve bound by the Animation: non-null where this state's
    // clip animates that curve.
    std::vector<const void*> curves;
    int32_t blendMode = 0;           // 0 blended, 1 mixed in a separate pass
    std::string name;
};

} // namespace Velto
