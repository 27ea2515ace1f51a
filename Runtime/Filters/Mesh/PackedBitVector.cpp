/*
 * Writes and reads number streams packed at a fixed bit size per item through BitWriter and
 * BitReader. Floats are scaled from their start and range into codes 0 to 2^b - 1, with a second
 * form that reserves the top two codes for infinities; integers take the bit width of their
 * largest value; quaternions drop their largest component and take 32 bits each. Packing rewrites
 * m_Data zeroed; unpacking checks the sizes before reading.
 */
#include "Runtime/Filters/Mesh/PackedBitVector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace Velto {

namespace {

// Writes and reads values of up to 32 bits at a running bit position.
class BitWriter {
public:
    // Only ORs set bits in, so m_Data must be zeroed and large enough for every bit beforehand;
    // the pack methods assign it with zeros first.
    explicit BitWriter(std::vector<uint8_t>& data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        // Write(5, 3) at bit 6 sets bit 6 of byte 0, leaves bit 7 clear and sets bit 0 of byte 1.
        for (int i = 0; i < bits; ++i, ++m_Bit) {
            if ((value >> i) & 1u)
                m_Data[m_Bit >> 3] |= static_cast<uint8_t>(1u << (m_Bit & 7));
        }
    }

private:
    std::vector<uint8_t>& m_Data;
    size_t m_Bit = 0;
};

class BitReader {
public:
    // Starting at any bit lets item first be read from bit first * bitSize without reading the
    // earlier items.
    BitReader(const std::vector<uint8_t>& data, size_t startBit) : m_Data(data), m_Bit(startBit) {}
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Bit)
            value |= static_cast<uint32_t>((m_Data[m_Bit >> 3] >> (m_Bit & 7)) & 1u) << i;
        return value;
    }

private:
    const std::vector<uint8_t>& m_Data;
    size_t m_Bit;
};

// Rounded up to whole bytes in 64-bit arithmetic: 3 items of 5 bits are 15 bits, 2 bytes.
size_t ByteCount(uint64_t items, uint64_t bitSize)
{
    return static_cast<size_t>((items * bitSize + 7) / 8);
}

// 2^bits - 1 without overflow up to 32 bits.
double MaxQuantum(int bits)
{
    return static_cast<double>((uint64_t {1} << bits) - 1);
}

// 2 bits of component index plus 1 sign bit; with 9 + 10 + 10 this makes 32 bits per quaternion.
constexpr int kQuatHeaderBits = 3;

// The bit size of quaternion component j when component index is the largest.
int QuatComponentBits(int j, int largest)
{
    // With largest 3 (w), component 0 (x) gets 9 bits; with largest 0, component 1 (y) does.
    return j == (largest + 1) % 4 ? 9 : 10;
}

} // namespace

// ---- Floats ----

void PackedFloatVector::PackFloats(std::span<const float> values, int bitSize, bool grow)
{
    if (std::any_of(values.begin(), values.end(), [](float v) { return std::isinf(v); })) {
        PackFloatsWithInfinities(values, bitSize, grow);
        return;
    }
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    // A NaN never replaces the running minimum or maximum, since every comparison with it is
    // false.
    for (const float v : values) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    }
    m_Range = maximum - minimum;
    m_Start = minimum;
    m_NumItems = static_cast<uint32_t>(values.size());
    // bitSize 8 with range 100 gains ceil(6.64) = 7 bits, giving 15; a range of 0.25 loses 2,
    // giving 6.
    if (grow && m_Range > 0.0f && std::isfinite(m_Range))
        bitSize = static_cast<int>(static_cast<float>(bitSize) + std::ceil(std::log2(m_Range)));
    m_BitSize = static_cast<uint8_t>(std::clamp(bitSize, 0, 32));
    m_Data.assign(ByteCount(m_NumItems, m_BitSize), 0);
    const double scale = MaxQuantum(m_BitSize);
    // With a zero range this is infinity, and (v - start) * infinity is NaN, which the next step
    // maps to 0.
    const float inverseRange = 1.0f / m_Range;
    BitWriter writer(m_Data);
    for (const float v : values) {
        float x = (v - m_Start) * inverseRange;
        x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
        // Truncated to a code: with 8 bits and values 0 to 10, 5 becomes 0.5 * 255 = 127.5,
        // written as 127.
        writer.Write(static_cast<uint32_t>(static_cast<double>(x) * scale), m_BitSize);
    }
}

void PackedFloatVector::PackFloatsWithInfinities(std::span<const float> values, int bitSize, bool grow)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool any = false;
    // Start and range come from finite values only; with none, both stay 0.
    for (const float v : values) {
        if (!std::isfinite(v))
            continue;
        minimum = any ? std::min(minimum, v) : v;
        maximum = any ? std::max(maximum, v) : v;
        any = true;
    }
    const float range = maximum - minimum;
    // The sign bit marks this form; a zero range is stored as -0.
    m_Range = -range;
    m_Start = minimum;
    m_NumItems = static_cast<uint32_t>(values.size());
    if (grow && range > 0.0f && std::isfinite(range))
        bitSize = static_cast<int>(static_cast<float>(bitSize) + std::ceil(std::log2(range)));
    // At least 2 bits, so the two reserved codes exist beside the finite ones.
    m_BitSize = static_cast<uint8_t>(std::clamp(bitSize, kMinInfinityBits, 32));
    m_Data.assign(ByteCount(m_NumItems, m_BitSize), 0);
    // Code top is +inf and top - 1 is -inf, finite values use 0 to top - 2: with 2 bits that is 3,
    // 2, and 0 to 1.
    const uint32_t top = static_cast<uint32_t>(MaxQuantum(m_BitSize));
    const double scale = static_cast<double>(top - 2);
    const float inverseRange = 1.0f / range;
    BitWriter writer(m_Data);
    for (const float v : values) {
        if (std::isinf(v)) {
            writer.Write(v > 0.0f ? top : top - 1, m_BitSize);
            continue;
        }
        float x = (v - m_Start) * inverseRange;
        x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
        writer.Write(static_cast<uint32_t>(static_cast<double>(x) * scale), m_BitSize);
    }
}

bool PackedFloatVector::UnpackFloats(float* out, int first, int count) const
{
    if (count < 0)
        count = static_cast<int>(m_NumItems);
    // first + count in 64 bits cannot overflow; a too-short m_Data fails instead of being read
    // past its end.
    if (m_BitSize > 32 || first < 0 || static_cast<uint64_t>(first) + static_cast<uint64_t>(count) > m_NumItems ||
        m_Data.size() < ByteCount(m_NumItems, m_BitSize))
        return false;
    if (HasInfinities())
        return UnpackFloatsWithInfinities(out, first, count);
    // All values equal (or nothing quantised): every item is the start.
    if (m_BitSize == 0 || !(m_Range > 0.0f) || !std::isfinite(m_Range)) {
        std::fill(out, out + count, m_Start);
        return true;
    }
    // Inverse of packing: code 127 of 8 bits over range 10 decodes to 127 / 25.5 + start, about
    // 4.98 above the start.
    const double divisor = MaxQuantum(m_BitSize) * static_cast<double>(1.0f / m_Range);
    BitReader reader(m_Data, static_cast<size_t>(first) * m_BitSize);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<double>(reader.Read(m_BitSize)) / divisor + m_Start);
    return true;
}

bool PackedFloatVector::UnpackFloatsWithInfinities(float* out, int first, int count) const
{
    const uint32_t top = static_cast<uint32_t>(MaxQuantum(m_BitSize));
    // Negating recovers the finite range; a stored -0 gives 0, and every finite item then decodes
    // to the start.
    const float range = -m_Range;
    // Finite values all equal (or a range that is no number): the start.
    const bool quantised = range > 0.0f && std::isfinite(range);
    const double divisor = quantised ? static_cast<double>(top - 2) * static_cast<double>(1.0f / range) : 1.0;
    BitReader reader(m_Data, static_cast<size_t>(first) * m_BitSize);
    for (int i = 0; i < count; ++i) {
        const uint32_t q = reader.Read(m_BitSize);
        if (q >= top - 1)
            out[i] = q == top ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        else
            out[i] = quantised ? static_cast<float>(static_cast<double>(q) / divisor + m_Start) : m_Start;
    }
    return true;
}

// ---- Integers ----

void PackedIntVector::PackInts(std::span<const uint16_t> values)
{
    const std::vector<uint32_t> wide(values.begin(), values.end());
    PackInts(std::span<const uint32_t>(wide));
}

bool PackedIntVector::UnpackInts(uint16_t* out) const
{
    if (m_BitSize > 32 || m_Data.size() < ByteCount(m_NumItems, m_BitSize))
        return false;
    std::vector<uint32_t> wide(m_NumItems);
    if (!UnpackInts(wide.data()))
        return false;
    // Any value above 16 bits fails before out is touched.
    for (const uint32_t v : wide) {
        if (v > 0xFFFFu)
            return false;
    }
    std::copy(wide.begin(), wide.end(), out);
    return true;
}

void PackedIntVector::PackInts(std::span<const uint32_t> values)
{
    uint32_t maximum = 0;
    for (const uint32_t v : values)
        maximum = std::max(maximum, v);
    // Largest value 5 gives 3 bits; all zeros or no values give 0 bits and no data, every item
    // then reading back as 0.
    m_BitSize = static_cast<uint8_t>(std::bit_width(maximum));
    m_NumItems = static_cast<uint32_t>(values.size());
    m_Data.assign(ByteCount(m_NumItems, m_BitSize), 0);
    BitWriter writer(m_Data);
    for (const uint32_t v : values)
        writer.Write(v, m_BitSize);
}

bool PackedIntVector::UnpackInts(uint32_t* out) const
{
    if (m_BitSize > 32 || m_Data.size() < ByteCount(m_NumItems, m_BitSize))
        return false;
    BitReader reader(m_Data, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = reader.Read(m_BitSize);
    return true;
}

// ---- Quaternions ----

void PackedQuatVector::PackQuats(const float* quaternions, int count)
{
    // A negative count packs nothing; each item takes exactly 32 bits.
    m_NumItems = static_cast<uint32_t>(std::max(count, 0));
    m_Data.assign(ByteCount(m_NumItems, 32), 0);
    BitWriter writer(m_Data);
    for (uint32_t i = 0; i < m_NumItems; ++i) {
        const float* q = quaternions + 4 * i;
        const float ax = std::fabs(q[0]), ay = std::fabs(q[1]), az = std::fabs(q[2]), aw = std::fabs(q[3]);
        // Ties go to x over y, and w or z wins only when strictly larger: (0.5, 0.5, 0.5, 0.5)
        // picks x.
        int largest = 1;
        if (aw > std::max({ax, ay, az}))
            largest = 3;
        else if (az > std::max(ax, ay))
            largest = 2;
        else if (ax >= ay)
            largest = 0;
        // The largest component is not stored; its sign goes in bit 2, and its value is rebuilt
        // from unit length on unpacking.
        writer.Write(static_cast<uint32_t>(largest + (q[largest] < 0.0f ? 4 : 0)), kQuatHeaderBits);
        for (int j = 0; j < 4; ++j) {
            if (j == largest)
                continue;
            const int bits = QuatComponentBits(j, largest);
            // [-1, 1] maps to [0, 1]: a 0 with 10 bits becomes 0.5 * 1023 = 511.5, written as 511.
            const float x = std::clamp((q[j] + 1.0f) * 0.5f, 0.0f, 1.0f);
            writer.Write(static_cast<uint32_t>(static_cast<double>(x) * MaxQuantum(bits)), bits);
        }
    }
}

bool PackedQuatVector::UnpackQuats(float* out) const
{
    if (m_Data.size() < ByteCount(m_NumItems, 32))
        return false;
    BitReader reader(m_Data, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i) {
        float* q = out + 4 * i;
        const uint32_t header = reader.Read(kQuatHeaderBits);
        const int largest = static_cast<int>(header & 3u);
        float sum = 0.0f;
        for (int j = 0; j < 4; ++j) {
            if (j == largest)
                continue;
            const int bits = QuatComponentBits(j, largest);
            const double quantum = static_cast<double>(reader.Read(bits));
            // Code 511 of 10 bits decodes to 511 / 511.5 - 1, about -0.001.
            q[j] = static_cast<float>(quantum / (MaxQuantum(bits) * 0.5) - 1.0);
            sum += q[j] * q[j];
        }
        // A corrupt item may square past 1; it decodes with a zero largest component.
        q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (header & 4u)
            q[largest] = -q[largest];
    }
    return true;
}

} // namespace Velto
