#pragma once
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

// Keyframe curves with cubic Hermite segments between neighbouring keys, in
// three forms sharing one template: float (clip float curves, script curves,
// custom audio curves), Vector3f (clip position and scale) and Quaternionf
// (clip rotation). Main thread only: evaluation refills the caches.
namespace Velto {

// Wrap codes as a curve stores them (pre- and post-infinity).
enum CurveWrapMode : int32_t {
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// The script-facing wrap mode (2 loop, 4 ping-pong, 1 once, 8 clamp forever,
// 0 default) to the stored code: 2 -> repeat, 4 -> ping-pong, else clamp.
int32_t WrapModeToCurveWrapMode(int32_t wrapMode);
// Stored code to wrap mode: repeat -> 2, ping-pong -> 4, else 8.
int32_t CurveWrapModeToWrapMode(int32_t curveWrapMode);

// t - floor(t / length) * length.
inline float Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}
// length - |Repeat(t, 2 length) - length|.
inline float PingPong(float t, float length)
{
    return length - std::fabs(Repeat(t, length * 2.0f) - length);
}
// a / b when |b| > 1e-5, else 0.
inline float SafeDivide(float a, float b)
{
    return std::fabs(b) > 1e-5f ? a / b : 0.0f;
}
// Cubic Hermite basis over s in [0, 1] with end values p0, p1 and tangents m0, m1.
inline float HermiteInterpolate(float s, float p0, float m0, float m1, float p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return p0 * (2.0f * s3 - 3.0f * s2 + 1.0f) + m0 * (s3 - 2.0f * s2 + s) + m1 * (s3 - s2) +
           p1 * (-2.0f * s3 + 3.0f * s2);
}

// One key. A slope of exactly +infinity makes the segment a step. The float
// form is 16 bytes and has the layout of the managed Keyframe.
template<class T>
struct KeyframeTpl {
    float time;
    T value;
    T inSlope;    // value per second arriving at the key
    T outSlope;   // value per second leaving the key

    KeyframeTpl() = default;   // uninitialised, like the math records
    KeyframeTpl(float inTime, const T& inValue)   // both slopes zero
        : time(inTime)
        , value(inValue)
        , inSlope {}
        , outSlope {}
    {
    }
    KeyframeTpl(float inTime, const T& inValue, const T& in, const T& out)
        : time(inTime)
        , value(inValue)
        , inSlope(in)
        , outSlope(out)
    {
    }

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

using Keyframe = KeyframeTpl<float>;
static_assert(sizeof(Keyframe) == 16 && sizeof(KeyframeTpl<Vector3f>) == 40 &&
              sizeof(KeyframeTpl<Quaternionf>) == 52);

// One cached segment: value = ((c0 t + c1) t + c2) t + c3 with t = sample
// time - time, for sample times in [time, timeEnd).
template<class T>
struct AnimationCurveCache {
    int32_t index = 0;   // left key of the segment; the hint of the next lookup
    float time = std::numeric_limits<float>::infinity();   // +infinity: empty
    float timeEnd = 0.0f;
    T coeff[4] {};

    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
    }
    bool Contains(float x) const { return time <= x && x < timeEnd; }
    T Evaluate(float x) const
    {
        const float t = x - time;
        return t * (t * (t * coeff[0] + coeff[1]) + coeff[2]) + coeff[3];
    }
};

// A fresh curve version (process-wide, never 0); any thread.
uint64_t NextAnimationCurveVersion();

// A curve's version: a copy takes the original's (their keys are the same);
// a curve moved from gets a fresh one (its keys are gone).
class AnimationCurveVersion {
public:
    AnimationCurveVersion() = default;
    AnimationCurveVersion(const AnimationCurveVersion&) = default;
    AnimationCurveVersion& operator=(const AnimationCurveVersion&) = default;
    AnimationCurveVersion(AnimationCurveVersion&& other) noexcept : m_Value(other.m_Value)
    {
        other.m_Value = NextAnimationCurveVersion();
    }
    AnimationCurveVersion& operator=(AnimationCurveVersion&& other) noexcept
    {
        m_Value = other.m_Value;
        other.m_Value = NextAnimationCurveVersion();
        return *this;
    }

    uint64_t Get() const { return m_Value; }
    void Renew() { m_Value = NextAnimationCurveVersion(); }

private:
    uint64_t m_Value = 0;   // every curve without a change since its construction: no keys, clamped
};

// A sorted list of keys with two evaluation caches: the wrapping evaluation's
// (float form only) and the clamped evaluation's. Keys with a not-a-number
// time sort last and are never evaluated.
template<class T>
class AnimationCurveTpl {
public:
    using Key = KeyframeTpl<T>;
    using KeyframeArray = std::vector<Key>;

    // No keys, both caches empty, both wrap codes clamp.
    AnimationCurveTpl() = default;

    // Wrapping evaluation: before the first key by the pre code, at and after
    // the last by the post code. 0 without keys. Used on the float form; the
    // clip's Vector3 and Quaternion curves are evaluated clamped.
    T Evaluate(float time)
    {
        return m_EvaluationCache.Contains(time) ? m_EvaluationCache.Evaluate(time) : EvaluateSlow(time);
    }
    // Clamped evaluation: the first key's value before it, the last key's
    // after it. 0 without keys. Quaternions come back unnormalised.
    T EvaluateClamp(float time)
    {
        return m_ClampCache.Contains(time) ? m_ClampCache.Evaluate(time) : EvaluateClampSlow(time);
    }
    // The time the wrap codes map a time to (strictly after the last key for the post code).
    float WrapTime(float time) const;
    // Uncached evaluation at the wrapped time; leaves the caches alone.
    T EvaluateWithoutCache(float time) const;

    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // Index of the inserted key, or -1 when a key has exactly that time.
    int AddKey(const Key& key);
    // A key with flat slopes, then the slopes of it and its neighbours
    // smoothed with weight 0; -1 as AddKey.
    int AddKeySmoothed(float time, const T& value);
    // Removes keys [first, last).
    void RemoveKeys(int first, int last);
    // Replaces key index by key and answers its new index. A time within
    // 1e-5 of a neighbour, or exactly on a remaining key, keeps the old time.
    int MoveKey(int index, const Key& key);
    // Both slopes of key index: the secant slopes of its segments, the middle
    // keys' blended by weight (0 the mean).
    void SmoothTangents(int index, float weight);
    // Segment holding time (left key index), -1 unless strictly inside the key range.
    int FindIndex(float time) const;
    // Ascending time, not-a-number times last; invalidates.
    void Sort();
    // Replaces the keys without sorting; invalidates.
    void Assign(const Key* first, const Key* last);
    // Empties both caches and gives the curve a new version; every change of
    // the keys or wrap codes goes through it.
    void InvalidateCache();
    // Names the curve's keys and wrap codes: two curves of the same version
    // hold the same ones, and every change gives a version not seen before.
    // So a caller keeps something computed from the curve while the version
    // stays the same.
    uint64_t GetVersion() const { return m_Version.Get(); }

    void SetPreInfinity(int32_t wrapMode);
    void SetPostInfinity(int32_t wrapMode);
    int32_t GetPreInfinity() const { return CurveWrapModeToWrapMode(m_PreInfinity); }
    int32_t GetPostInfinity() const { return CurveWrapModeToWrapMode(m_PostInfinity); }
    // The stored codes.
    int32_t GetPreInfinityCode() const { return m_PreInfinity; }
    int32_t GetPostInfinityCode() const { return m_PostInfinity; }
    void SetInfinityCodes(int32_t pre, int32_t post);

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[static_cast<size_t>(index)]; }
    const KeyframeArray& GetKeys() const { return m_Curve; }
    bool IsValid() const { return m_Curve.size() >= 2; }

    static const char* GetTypeString() { return "AnimationCurve"; }
    // "m_Curve", "m_PreInfinity", "m_PostInfinity"; reading invalidates the
    // caches and moves keys with a not-a-number time to the end.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    using Cache = AnimationCurveCache<T>;

    T EvaluateSlow(float time);
    T EvaluateClampSlow(float time);
    // Number of keys taking part in evaluation (those before the not-a-number times).
    int EvaluatedKeyCount() const;
    // The key pair around time, starting from the cache's segment.
    void FindIndexForSampling(const Cache& cache, int count, float time, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    // Holds value over [start, end).
    static void SetConstantCache(Cache& cache, float start, float end, const T& value);
    void RepairAfterRead();

    Cache m_EvaluationCache;
    Cache m_ClampCache;
    KeyframeArray m_Curve;
    int32_t m_PreInfinity = kCurveWrapClamp;
    int32_t m_PostInfinity = kCurveWrapClamp;
    AnimationCurveVersion m_Version;
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

template<class T>
template<class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Curve, "m_Curve", 1);
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", 1);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", 1);
    if constexpr (TransferFunction::kIsReading)
        RepairAfterRead();
}

} // namespace Velto
