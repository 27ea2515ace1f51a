/*
 * Converts one quaternion rotation curve to and from its packed stored form. CompressQuatCurve
 * copies each key into flat arrays and packs them: times through CompressTimes, values as
 * quaternions and slopes at 6 bits. It also records the infinity codes and path.
 * DecompressQuatCurve checks that the packed counts agree, unpacks them and rebuilds the keys.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Velto {

namespace {

constexpr int kSlopeBits = 6;
constexpr int kFloatsPerQuat = 4;

bool SlopesAgree(const KeyframeTpl<Quaternionf>& key)
{
    return key.inSlope == key.outSlope;
}

} // namespace

void CompressedAnimationCurve::CompressTimes(std::span<const float> times, PackedIntVector& out)
{
    // Starting at 0 means the origin moves only for negative times. For {0.5, 1.234} it stays 0,
    // so the centiseconds are 50 and 123, stored as 50 and 73.
    float minimum = 0.0f;
    for (const float t : times)
        minimum = std::min(minimum, t);
    std::vector<uint32_t> deltas;
    deltas.reserve(times.size());
    uint32_t previous = 0;
    for (const float t : times) {
        // Clamped so that times beyond the 32-bit range stay defined.
        const double centiseconds = std::clamp(std::trunc(static_cast<double>((t - minimum) * 100.0f)), 0.0,
                                               static_cast<double>(std::numeric_limits<uint32_t>::max()));
        const uint32_t current = static_cast<uint32_t>(centiseconds);
        // The first difference holds its full centisecond count.
        deltas.push_back(current - previous);
        previous = current;
    }
    out.PackInts(deltas);
}

bool CompressedAnimationCurve::DecompressTimes(const PackedIntVector& in, std::vector<float>& out)
{
    std::vector<uint32_t> deltas(in.m_NumItems);
    if (!in.UnpackInts(deltas.data()))
        return false;
    out.resize(deltas.size());
    // A 64-bit sum keeps the running total from wrapping; differences 50 and 73 give 0.5 and 1.23.
    uint64_t sum = 0;
    for (size_t i = 0; i < deltas.size(); ++i) {
        sum += deltas[i];
        out[i] = static_cast<float>(static_cast<double>(sum) * 0.01);
    }
    return true;
}

void CompressedAnimationCurve::CompressQuatCurve(const std::string& path, const AnimationCurveQuat& curve)
{
    // Keys with a not-a-number time are never evaluated and are not stored.
    const auto& keys = curve.GetKeys();
    size_t count = 0;
    // Counting stops at the first not-a-number time, so later keys are dropped even if their times
    // are numbers.
    while (count < keys.size() && !std::isnan(keys[count].time))
        ++count;
    std::vector<float> times(count);
    std::vector<float> values(count * kFloatsPerQuat);
    // All in-slopes come first, then all out-slopes; with 3 keys, floats 0 to 11 hold in-slopes
    // and 12 to 23 hold out-slopes.
    std::vector<float> slopes(count * kFloatsPerQuat * 2);
    bool agree = true;
    for (size_t i = 0; i < count; ++i) {
        const auto& key = keys[i];
        times[i] = key.time;
        std::memcpy(&values[i * kFloatsPerQuat], &key.value, sizeof(Quaternionf));
        std::memcpy(&slopes[i * kFloatsPerQuat], &key.inSlope, sizeof(Quaternionf));
        std::memcpy(&slopes[(count + i) * kFloatsPerQuat], &key.outSlope, sizeof(Quaternionf));
        agree = agree && SlopesAgree(key);
    }
    CompressTimes(times, m_Times);
    m_Values.PackQuats(values.data(), static_cast<int>(count));
    // When every key agrees, only the in-slopes are packed (4k floats instead of 8k), and
    // DecompressQuatCurve tells the layouts apart by that count.
    m_Slopes.PackFloats(std::span<const float>(slopes).first(agree ? count * kFloatsPerQuat : slopes.size()),
                        kSlopeBits, false);
    m_PreInfinity = curve.GetPreInfinityCode();
    m_PostInfinity = curve.GetPostInfinityCode();
    m_Path = path;
}

bool CompressedAnimationCurve::DecompressQuatCurve(std::string& path, AnimationCurveQuat& curve) const
{
    path = m_Path;
    // Cleared first so that every early false return leaves an empty curve.
    curve.Assign(nullptr, nullptr);
    curve.SetInfinityCodes(m_PreInfinity, m_PostInfinity);
    const uint64_t count = m_Times.m_NumItems;
    const uint64_t slopeFloats = count * kFloatsPerQuat;
    // The quaternion data bounds the key count before anything is allocated.
    if (m_Values.m_NumItems != count || m_Values.m_Data.size() / 4 < count ||
        (m_Slopes.m_NumItems != slopeFloats && m_Slopes.m_NumItems != 2 * slopeFloats))
        return false;
    std::vector<float> times;
    std::vector<float> values(count * kFloatsPerQuat);
    std::vector<float> slopes(m_Slopes.m_NumItems);
    if (!DecompressTimes(m_Times, times) || !m_Values.UnpackQuats(values.data()) ||
        !m_Slopes.UnpackFloats(slopes.data(), 0, -1))
        return false;
    const bool separateOut = m_Slopes.m_NumItems == 2 * slopeFloats;
    std::vector<KeyframeTpl<Quaternionf>> keys(count);
    for (size_t j = 0; j < count; ++j) {
        auto& key = keys[j];
        key.time = times[j];
        std::memcpy(&key.value, &values[j * kFloatsPerQuat], sizeof(Quaternionf));
        std::memcpy(&key.inSlope, &slopes[j * kFloatsPerQuat], sizeof(Quaternionf));
        // With 4k floats the out-slope is read from the in-slope slot; stored separately with 2
        // keys, key 1's out-slope starts at (2 + 1) * 4 = 12.
        const size_t outAt = separateOut ? (count + j) * kFloatsPerQuat : j * kFloatsPerQuat;
        std::memcpy(&key.outSlope, &slopes[outAt], sizeof(Quaternionf));
    }
    curve.Assign(keys.data(), keys.data() + keys.size());
    return true;
}

} // namespace Velto
