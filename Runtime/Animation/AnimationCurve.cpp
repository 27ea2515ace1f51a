/*
 * Implements the keyframe curve for float, vector and quaternion values. Keys stay ordered by time
 * with not-a-number times at the end, where EvaluatedKeyCount drops them from evaluation.
 * EvaluateSlow and EvaluateClampSlow find the segment around the time, build its cubic Hermite
 * polynomial and store it with its time span in m_EvaluationCache or m_ClampCache, while
 * EvaluateWithoutCache interpolates directly and writes no cache. The editing methods invalidate
 * both caches and renew m_Version.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace Velto {

namespace {

// An infinite slope marks a stepped tangent; as a span end it leaves the constant cache open after
// the last key.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Shortest segment the cached polynomial divides by.
constexpr float kMinimumSegmentLength = 1e-4f;
// How far before the first key the clamped pre-range cache reaches.
constexpr float kPreRangeCacheLength = 1000.0f;
// Key times this close count as the same place when a key is moved.
constexpr float kMoveSnapDistance = 1e-5f;

// The components of an element value as plain floats.
template<class T>
constexpr int kComponentCount = static_cast<int>(sizeof(T) / sizeof(float));

// Values are reinterpreted as sizeof(T)/sizeof(float) consecutive floats, so each type
// instantiated below must consist of floats alone.
template<class T>
std::array<float, kComponentCount<T>> Components(const T& value)
{
    std::array<float, kComponentCount<T>> out;
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

template<class T>
T FromComponents(const std::array<float, kComponentCount<T>>& components)
{
    T value;
    std::memcpy(&value, components.data(), sizeof(T));
    return value;
}

// A rotation holds all four components when any of them steps; the other
// forms decide per component.
template<class T>
constexpr bool kStepsWhole = std::is_same_v<T, Quaternionf>;

// Only +infinity marks a step; -infinity and not-a-number slopes are interpolated.
bool IsStep(float slope)
{
    return slope == kInfinity;
}

template<class T>
bool AnyStep(const std::array<float, kComponentCount<T>>& leftOut, const std::array<float, kComponentCount<T>>& rightIn)
{
    for (int k = 0; k < kComponentCount<T>; ++k) {
        if (IsStep(leftOut[k]) || IsStep(rightIn[k]))
            return true;
    }
    return false;
}

// Order of keys by time with not-a-number times last (a strict weak order).
template<class Key>
bool KeySortsBefore(const Key& a, const Key& b)
{
    // Plain < on a not-a-number time is false both ways, which would break sorting and the binary
    // searches.
    return !std::isnan(a.time) && (std::isnan(b.time) || a.time < b.time);
}

} // namespace

// 2 repeats, 4 ping-pongs and every other number clamps.
int32_t WrapModeToCurveWrapMode(int32_t wrapMode)
{
    switch (wrapMode) {
    case 2:
        return kCurveWrapRepeat;
    case 4:
        return kCurveWrapPingPong;
    default:
        return kCurveWrapClamp;
    }
}

// Clamp and any unknown code map to 8, so a wrap mode of 0 given to SetPreInfinity converts back
// as 8.
int32_t CurveWrapModeToWrapMode(int32_t curveWrapMode)
{
    switch (curveWrapMode) {
    case kCurveWrapRepeat:
        return 2;
    case kCurveWrapPingPong:
        return 4;
    default:
        return 8;
    }
}

// ---- Evaluation ----

template<class T>
int AnimationCurveTpl<T>::EvaluatedKeyCount() const
{
    // Relies on not-a-number keys sitting at the end, as Sort and RepairAfterRead leave them.
    int count = GetKeyCount();
    while (count > 0 && std::isnan(m_Curve[static_cast<size_t>(count - 1)].time))
        --count;
    return count;
}

// The cached index is clamped first, so a stale or invalidated cache only costs search time. A
// time after the hint key tries the three segments after it, a time at or before it tries the hint
// and the two keys below, and then a binary search runs. Example: key times 0 to 5, hint 2, time
// 3.5: next 3 fails, next 4 holds, giving segment (3, 4).
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, int count, float time, int& lhs, int& rhs) const
{
    const int last = count - 1;
    const int hint = std::clamp(cache.index, 0, last);
    if (time > m_Curve[static_cast<size_t>(hint)].time) {
        for (int j = 0; j < 3; ++j) {
            const int next = hint + j + 1;
            if (next < count && time < m_Curve[static_cast<size_t>(next)].time) {
                lhs = hint + j;
                rhs = std::min(next, last);
                return;
            }
        }
    } else {
        for (int j = 0; j < 3; ++j) {
            const int k = hint - j;
            if (k >= 0 && time >= m_Curve[static_cast<size_t>(k)].time) {
                lhs = k;
                rhs = std::min(k + 1, last);
                return;
            }
        }
    }
    const auto end = m_Curve.begin() + count;
    const int upper = static_cast<int>(
        std::upper_bound(m_Curve.begin(), end, time, [](float t, const Key& key) { return t < key.time; }) -
        m_Curve.begin());
    // Callers keep time at or after the first key; a time before it reads the first segment.
    lhs = std::max(upper - 1, 0);
    // At or after the last key both indices are the last key, a zero-length segment.
    rhs = std::min(upper, last);
}

// coeff[0..3] are the cubic, square, linear and constant terms in time since the left key.
// Example: keys (0, 0) and (2, 4), both slopes 0: dx 2, dy 4, terms -1, 3, 0, 0, and at t = 2 that
// gives -8 + 12 = 4.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Key& left = m_Curve[static_cast<size_t>(lhs)];
    const Key& right = m_Curve[static_cast<size_t>(rhs)];
    cache.index = lhs;
    // The offset places the span in the caller's time, such as unwrapped time for a repeating
    // curve.
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;
    float dx = right.time - left.time;
    // Keys of equal time, or a segment from the last key to itself, would otherwise divide by
    // zero.
    if (dx < kMinimumSegmentLength)
        dx = kMinimumSegmentLength;
    const auto p0 = Components(left.value);
    const auto p1 = Components(right.value);
    const auto m1 = Components(left.outSlope);
    const auto m2 = Components(right.inSlope);
    // For quaternions one stepped component holds the whole rotation, so held and interpolated
    // components never mix.
    const bool holdAll = kStepsWhole<T> && AnyStep<T>(m1, m2);
    // One division per segment, not two per component.
    const float inverseDx = 1.0f / dx;
    const float inverseDx2 = inverseDx * inverseDx;
    std::array<float, kComponentCount<T>> c0, c1, c2, c3;
    for (int k = 0; k < kComponentCount<T>; ++k) {
        if (holdAll || IsStep(m1[k]) || IsStep(m2[k])) {
            c0[k] = c1[k] = c2[k] = 0.0f;
            c3[k] = p0[k];
            continue;
        }
        const float dy = p1[k] - p0[k];
        c0[k] = (dx * m1[k] + dx * m2[k] - 2.0f * dy) * inverseDx2 * inverseDx;
        c1[k] = (3.0f * dy - 2.0f * dx * m1[k] - dx * m2[k]) * inverseDx2;
        c2[k] = m1[k];
        c3[k] = p0[k];
    }
    cache.coeff[0] = FromComponents<T>(c0);
    cache.coeff[1] = FromComponents<T>(c1);
    cache.coeff[2] = FromComponents<T>(c2);
    cache.coeff[3] = FromComponents<T>(c3);
}

// Only the constant term is nonzero, so the cache yields value anywhere in [start, end]; index is
// left as it was.
template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, const T& value)
{
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = T {};
    cache.coeff[3] = value;
}

// Cases in order: fewer than two keys; clamped past either end, cached as a constant; inside the
// keys, cached as a polynomial; all keys at one time; repeat, cached in unwrapped time; the rest
// evaluated uncached.
template<class T>
T AnimationCurveTpl<T>::EvaluateSlow(float x)
{
    const int count = EvaluatedKeyCount();
    if (count < 2)
        return count == 1 ? m_Curve[0].value : T {};
    const Key& firstKey = m_Curve[0];
    const Key& lastKey = m_Curve[static_cast<size_t>(count - 1)];
    const float first = firstKey.time;
    const float last = lastKey.time;
    if (x >= last && m_PostInfinity == kCurveWrapClamp) {
        SetConstantCache(m_EvaluationCache, last, kInfinity, lastKey.value);
        return lastKey.value;
    }
    if (x < first && m_PreInfinity == kCurveWrapClamp) {
        // The span reaches 1000 before x, so nearby earlier samples fall inside it too.
        SetConstantCache(m_EvaluationCache, x - kPreRangeCacheLength, first, firstKey.value);
        return firstKey.value;
    }
    int lhs = 0;
    int rhs = 0;
    if (x >= first && x < last) {
        FindIndexForSampling(m_EvaluationCache, count, x, lhs, rhs);
        CalculateCacheData(m_EvaluationCache, lhs, rhs, 0.0f);
        return m_EvaluationCache.Evaluate(x);
    }
    // Keys all at one time: nothing to wrap over.
    if (!(last > first))
        return x >= last ? lastKey.value : firstKey.value;
    // Past the last key only a non-clamping post mode gets here, and below the first key only a
    // non-clamping pre mode.
    const int32_t code = x >= last ? m_PostInfinity : m_PreInfinity;
    if (code == kCurveWrapRepeat) {
        // Cached in unwrapped time, so the following samples of this loop pass hit it.
        const float wrapped = first + Repeat(x - first, last - first);
        FindIndexForSampling(m_EvaluationCache, count, wrapped, lhs, rhs);
        // Storing the span at the wrapped key times plus x - wrapped makes Evaluate(x) land at the
        // same point of the polynomial as the wrapped time.
        CalculateCacheData(m_EvaluationCache, lhs, rhs, x - wrapped);
        return m_EvaluationCache.Evaluate(x);
    }
    // Ping-pong, and a not-a-number time.
    return EvaluateWithoutCache(x);
}

// Clamps at both ends whatever the wrap modes. A single key, or x exactly on the last key, gives a
// segment from that key to itself.
template<class T>
T AnimationCurveTpl<T>::EvaluateClampSlow(float x)
{
    const int count = EvaluatedKeyCount();
    if (count == 0)
        return T {};
    const Key& firstKey = m_Curve[0];
    const Key& lastKey = m_Curve[static_cast<size_t>(count - 1)];
    if (x > lastKey.time) {
        SetConstantCache(m_ClampCache, lastKey.time, kInfinity, lastKey.value);
        return lastKey.value;
    }
    if (x < firstKey.time) {
        SetConstantCache(m_ClampCache, x - kPreRangeCacheLength, firstKey.time, firstKey.value);
        return firstKey.value;
    }
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_ClampCache, count, x, lhs, rhs);
    CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    return m_ClampCache.Evaluate(x);
}

// Maps a time outside the keys into [first, last] by that end's mode; when all keys share one
// time, every outside time maps to it.
template<class T>
float AnimationCurveTpl<T>::WrapTime(float x) const
{
    const int count = EvaluatedKeyCount();
    if (count == 0)
        return x;
    const float first = m_Curve[0].time;
    const float last = m_Curve[static_cast<size_t>(count - 1)].time;
    int32_t code = 0;
    if (x < first)
        code = m_PreInfinity;
    else if (x > last)
        code = m_PostInfinity;
    else
        return x;
    if (!(last > first))
        return first;
    switch (code) {
    case kCurveWrapRepeat:
        return first + Repeat(x - first, last - first);
    case kCurveWrapPingPong:
        return first + PingPong(x - first, last - first);
    default:
        return x < first ? first : last;
    }
}

// Reads m_EvaluationCache only for its search hint and never writes it.
template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float x) const
{
    const int count = EvaluatedKeyCount();
    if (count < 2)
        return count == 1 ? m_Curve[0].value : T {};
    const float t = WrapTime(x);
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_EvaluationCache, count, t, lhs, rhs);
    const Key& left = m_Curve[static_cast<size_t>(lhs)];
    const Key& right = m_Curve[static_cast<size_t>(rhs)];
    const float dx = right.time - left.time;
    const auto p0 = Components(left.value);
    const auto p1 = Components(right.value);
    const auto m0 = Components(left.outSlope);
    const auto m1 = Components(right.inSlope);
    // A zero-length segment holds the left value instead of dividing by zero.
    const bool holdAll = dx == 0.0f || (kStepsWhole<T> && AnyStep<T>(m0, m1));
    // With s normalized to [0, 1], the slopes are scaled by dx to become tangents over the
    // segment.
    const float s = dx == 0.0f ? 0.0f : (t - left.time) / dx;
    std::array<float, kComponentCount<T>> out;
    for (int k = 0; k < kComponentCount<T>; ++k) {
        if (holdAll || IsStep(m0[k]) || IsStep(m1[k]))
            out[k] = p0[k];
        else
            out[k] = HermiteInterpolate(s, p0[k], dx * m0[k], dx * m1[k], p1[k]);
    }
    return FromComponents<T>(out);
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    const int count = EvaluatedKeyCount();
    // Inverted for an empty curve, so merging it with min and max changes nothing.
    if (count == 0)
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve[static_cast<size_t>(count - 1)].time};
}

// ---- Key editing ----

uint64_t NextAnimationCurveVersion()
{
    // Curves are read on the loading thread as well.
    static std::atomic<uint64_t> s_LastVersion {0};
    // fetch_add returns the previous value, so the first version handed out is 1.
    return s_LastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_EvaluationCache.Invalidate();
    m_ClampCache.Invalidate();
    m_Version.Renew();
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCache();
    // A not-a-number time goes before the first not-a-number key and is never rejected as a
    // duplicate, since == is false for it.
    const auto at = std::lower_bound(m_Curve.begin(), m_Curve.end(), key, KeySortsBefore<Key>);
    // An equal time returns -1 with the keys unchanged, though the caches are already invalidated.
    if (at != m_Curve.end() && at->time == key.time)
        return -1;
    const auto inserted = m_Curve.insert(at, key);   // may reallocate: begin() only afterwards
    return static_cast<int>(inserted - m_Curve.begin());
}

template<class T>
int AnimationCurveTpl<T>::AddKeySmoothed(float time, const T& value)
{
    // Weight 0 averages both sides, so the new key and each neighbour get slopes that follow the
    // new value.
    const int index = AddKey(Key(time, value));
    if (index < 0)
        return -1;
    if (index > 0)
        SmoothTangents(index - 1, 0.0f);
    SmoothTangents(index, 0.0f);
    if (index + 1 < GetKeyCount())
        SmoothTangents(index + 1, 0.0f);
    return index;
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    // Clamping turns out-of-range or reversed bounds into a smaller or empty removal: with 5 keys,
    // (3, 1) removes nothing.
    first = std::clamp(first, 0, GetKeyCount());
    last = std::clamp(last, first, GetKeyCount());
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const int count = EvaluatedKeyCount();
    // Times on or outside the end keys return -1. Example: key times 0, 1, 2: time 1.5 gives lower
    // 2 and segment 1; time 1 gives lower 1 and segment 0.
    if (count < 2 || !(m_Curve[0].time < time && time < m_Curve[static_cast<size_t>(count - 1)].time))
        return -1;
    const auto end = m_Curve.begin() + count;
    const int lower = static_cast<int>(
        std::lower_bound(m_Curve.begin(), end, time, [](const Key& key, float t) { return key.time < t; }) -
        m_Curve.begin());
    return std::clamp(lower - 1, 0, count - 2);
}

template<class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Key& key)
{
    // An invalid index returns -1 and leaves the curve alone.
    if (index < 0 || index >= GetKeyCount())
        return -1;
    const float oldTime = m_Curve[static_cast<size_t>(index)].time;
    RemoveKeys(index, index + 1);
    Key moved = key;
    const int count = GetKeyCount();
    const int last = count - 1;
    const int b = FindIndex(moved.time);
    if (b >= 0) {
        const auto near = [&](int i) {
            return std::fabs(moved.time - m_Curve[static_cast<size_t>(i)].time) < kMoveSnapDistance;
        };
        // A new time within 1e-5 of the keys around its segment, or of the last key, falls back to
        // the old time, while the value and slopes still change.
        if ((b > 0 && near(std::min(b - 1, last))) || near(std::min(b, last)) ||
            (b + 1 < count && near(std::min(b + 1, last))) || near(last))
            moved.time = oldTime;
    }
    // Exactly onto a remaining key (the first or last one, which the search
    // above does not reach): the key stays where it was instead of being lost.
    const auto same = std::find_if(m_Curve.begin(), m_Curve.end(), [&](const Key& k) { return k.time == moved.time; });
    if (same != m_Curve.end())
        moved.time = oldTime;
    const int added = AddKey(moved);
    if (added >= 0)
        return added;
    // Its old time is taken too (keys of equal time): back into its old place.
    m_Curve.insert(m_Curve.begin() + index, moved);
    return index;
}

template<class T>
void AnimationCurveTpl<T>::SmoothTangents(int index, float weight)
{
    // Fewer than two keys or an invalid index changes nothing and keeps the caches.
    const int count = GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    InvalidateCache();
    const auto slopeBetween = [&](int a, int b) {
        const Key& left = m_Curve[static_cast<size_t>(a)];
        const Key& right = m_Curve[static_cast<size_t>(b)];
        const auto v0 = Components(left.value);
        const auto v1 = Components(right.value);
        std::array<float, kComponentCount<T>> slope;
        for (int k = 0; k < kComponentCount<T>; ++k)
            slope[k] = SafeDivide(v1[k] - v0[k], right.time - left.time);
        return slope;
    };
    std::array<float, kComponentCount<T>> slope;
    // End keys take the slope of their only segment; inner keys blend the incoming slope s1 and
    // outgoing s2 by weight: 1 gives s1, -1 gives s2, and 0 their mean, so s1 2 and s2 4 give 3.
    if (index == 0) {
        slope = slopeBetween(0, 1);
    } else if (index == count - 1) {
        slope = slopeBetween(count - 2, count - 1);
    } else {
        const auto s1 = slopeBetween(index - 1, index);
        const auto s2 = slopeBetween(index, index + 1);
        for (int k = 0; k < kComponentCount<T>; ++k)
            slope[k] = s1[k] * (weight + 1.0f) * 0.5f + s2[k] * (1.0f - weight) * 0.5f;
    }
    Key& key = m_Curve[static_cast<size_t>(index)];
    key.inSlope = key.outSlope = FromComponents<T>(slope);
}

template<class T>
void AnimationCurveTpl<T>::Sort()
{
    InvalidateCache();
    // Not-a-number times end up last, which EvaluatedKeyCount relies on.
    std::sort(m_Curve.begin(), m_Curve.end(), KeySortsBefore<Key>);
}

template<class T>
void AnimationCurveTpl<T>::Assign(const Key* first, const Key* last)
{
    InvalidateCache();
    // Keys are taken in the given order, without sorting.
    m_Curve.assign(first, last);
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int32_t wrapMode)
{
    // Takes a wrap-mode number; SetInfinityCodes takes curve codes as they are.
    m_PreInfinity = WrapModeToCurveWrapMode(wrapMode);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int32_t wrapMode)
{
    m_PostInfinity = WrapModeToCurveWrapMode(wrapMode);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetInfinityCodes(int32_t pre, int32_t post)
{
    m_PreInfinity = pre;
    m_PostInfinity = post;
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::RepairAfterRead()
{
    InvalidateCache();
    // Moves not-a-number keys to the end while keeping the order of the rest; the other keys are
    // not re-sorted.
    std::stable_partition(m_Curve.begin(), m_Curve.end(), [](const Key& key) { return !std::isnan(key.time); });
}

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

} // namespace Velto
