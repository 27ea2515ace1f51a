/*
 * Implements StatePacker. Per-type codecs state how a value compares with its previous value and
 * how it goes to the stream when it changed. Each Serialize overload routes through
 * SerializeValue, which handles delta writing itself and hands every other case to SerializeOther.
 * The previous state is consumed in order by TakePrevious, and the new state is appended by
 * AppendState into spare bytes that the destructor trims. Stream and state buffers are both
 * positional, so writer and reader must call Serialize with the same types in the same order.
 */
#include "Runtime/Network/StatePacker.h"

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Velto {

// View IDs are copied into and out of the state buffers as raw bytes of sizeof(NetworkViewID), so
// the struct must match the 12-byte layout.
static_assert(sizeof(NetworkViewID) == 12, "a view ID's state is its three 32-bit fields");

// How each delta-capable type goes to the stream and compares with its
// previous value. WriteChanged writes the change bit 1 and the value; types
// that fit one field give it as ChangedField (kChangedBits long).
namespace {

// A changed uint8 is a 1 bit followed by its 8 bits: for 5, ChangedField gives 0x105, which is
// written as 1 then 00000101.
struct UInt8Codec {
    static constexpr bool kFitsOneField = true;
    static constexpr uint32_t kChangedBits = 9;
    static uint64_t ChangedField(uint8_t v) { return 0x100u | v; }
    static bool Same(uint8_t a, uint8_t b, float) { return a == b; }
    static bool WriteChanged(BitStream& s, uint8_t v) { return s.WriteBitsMsbFirst(ChangedField(v), 9), true; }
    static bool WriteValue(BitStream& s, uint8_t v) { return s.WriteUInt8(v), true; }
    static bool ReadValue(BitStream& s, uint8_t& v) { return s.ReadUInt8(v); }
};

// A changed int32 is a 1 bit followed by its 32 bits taken as unsigned: for -1 the field is
// 0x1FFFFFFFF.
struct Int32Codec {
    static constexpr bool kFitsOneField = true;
    static constexpr uint32_t kChangedBits = 33;
    static uint64_t ChangedField(int32_t v) { return (uint64_t(1) << 32) | static_cast<uint32_t>(v); }
    static bool Same(int32_t a, int32_t b, float) { return a == b; }
    static bool WriteChanged(BitStream& s, int32_t v) { return s.WriteBitsMsbFirst(ChangedField(v), 33), true; }
    static bool WriteValue(BitStream& s, int32_t v) { return s.WriteInt32(v), true; }
    static bool ReadValue(BitStream& s, int32_t& v) { return s.ReadInt32(v); }
};

// The float's bit pattern is sent unchanged. With threshold 0, Same is never true, because fabs is
// never below 0.
struct FloatCodec {
    static constexpr bool kFitsOneField = true;
    static constexpr uint32_t kChangedBits = 33;
    static uint64_t ChangedField(float v) { return (uint64_t(1) << 32) | std::bit_cast<uint32_t>(v); }
    static bool Same(float a, float b, float threshold) { return std::fabs(a - b) < threshold; }
    static bool WriteChanged(BitStream& s, float v) { return s.WriteBitsMsbFirst(ChangedField(v), 33), true; }
    static bool WriteValue(BitStream& s, float v) { return s.WriteFloat(v), true; }
    static bool ReadValue(BitStream& s, float& v) { return s.ReadFloat(v); }
};

// WriteChanged writes the change bit and then the packed ID. Write's result becomes its return
// value, which feeds m_Ok.
struct ViewIDCodec {
    static constexpr bool kFitsOneField = false;   // packed in one of several forms
    static bool Same(const NetworkViewID& a, const NetworkViewID& b, float) { return a == b; }
    static bool WriteChanged(BitStream& s, const NetworkViewID& v)
    {
        s.WriteBit(true);
        return v.Write(s);
    }
    static bool WriteValue(BitStream& s, const NetworkViewID& v) { return v.Write(s); }
    // Reading into a temporary leaves v untouched when the read fails.
    static bool ReadValue(BitStream& s, NetworkViewID& v)
    {
        NetworkViewID read;
        if (!read.Read(s))
            return false;
        v = read;
        return true;
    }
};

} // namespace

StatePacker::StatePacker(BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

// A null previousState forces the size to 0, so every TakePrevious yields zeros.
StatePacker::StatePacker(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                         uint32_t previousSize, bool reading)
    : m_Stream(stream)
    , m_PreviousState(previousState)
    , m_PreviousSize(previousState != nullptr ? previousSize : 0)
    , m_NewState(newState)
    , m_Reading(reading)
{
    // The cursor starts at newState's existing end, so values go after bytes already there.
    // Because cursor and end are equal, the first append grows the buffer.
    if (newState != nullptr) {
        m_NewStateCursor = newState->data() + newState->size();
        m_NewStateEnd = m_NewStateCursor;
    }
}

StatePacker::~StatePacker()
{
    // This removes the spare bytes that GrowNewState added, so newState holds exactly the appended
    // values only after destruction.
    if (m_NewState != nullptr)
        m_NewState->resize(static_cast<size_t>(m_NewStateCursor - m_NewState->data()));
}

// ---- State buffers ----

inline void StatePacker::TakePrevious(void* outBytes, uint32_t byteCount)
{
    // The position advances even past the end. With previousSize 6, taking 4 bytes at position 4
    // gives zeros, since 8 is greater than 6.
    if (m_PreviousPosition + byteCount <= m_PreviousSize)
        std::memcpy(outBytes, m_PreviousState + m_PreviousPosition, byteCount);
    else
        std::memset(outBytes, 0, byteCount);
    m_PreviousPosition += byteCount;
}

// The new state grows in doubling steps past its used bytes, so that
// appending a value is a copy, not a call; the destructor trims it.
inline void StatePacker::AppendState(const void* bytes, uint32_t byteCount)
{
    if (static_cast<size_t>(m_NewStateEnd - m_NewStateCursor) < byteCount)
        GrowNewState(byteCount);
    std::memcpy(m_NewStateCursor, bytes, byteCount);
    m_NewStateCursor += byteCount;
}

void StatePacker::GrowNewState(uint32_t byteCount)
{
    // The used count is taken before resize, which may reallocate, and both pointers are rebuilt
    // afterwards. With used 64, size 64 and need 4, the buffer becomes max(68, 128, 64) = 128
    // bytes.
    const size_t used = static_cast<size_t>(m_NewStateCursor - m_NewState->data());
    m_NewState->resize(std::max<size_t>({used + byteCount, m_NewState->size() * 2, 64}));
    m_NewStateCursor = m_NewState->data() + used;
    m_NewStateEnd = m_NewState->data() + m_NewState->size();
}

// ---- Values ----

// Reading and writing without delta: one call per value is fine here.
template<class Codec, class T>
__attribute__((noinline)) void StatePacker::SerializeOther(T& value)
{
    if (m_NewState == nullptr) {
        if (m_Reading) {
            // Once m_Ok is false, short-circuiting skips the read and the value keeps what it had.
            m_Ok = m_Ok && Codec::ReadValue(m_Stream, value);
            return;
        }
        // The write happens even when m_Ok is already false, and writing without delta always
        // counts as a change.
        m_Ok = Codec::WriteValue(m_Stream, value) && m_Ok;
        m_Changed = true;
        return;
    }
    // Only delta reading reaches this point: a change bit, then the value when the bit is set.
    T previous;
    TakePrevious(&previous, sizeof(T));
    bool changed = false;
    T read = previous;
    if (!m_Ok || !m_Stream.ReadBit(changed) || (changed && !Codec::ReadValue(m_Stream, read))) {
        m_Ok = false;
        // On failure the previous value is still appended, so later values stay aligned in the new
        // state.
        AppendState(&previous, sizeof(T));
        return;
    }
    // When the change bit is 0, the value becomes the previous state's value.
    value = read;
    AppendState(&value, sizeof(T));
}

// Writing with delta, the per-frame path of state synchronisation: inline,
// so that a vector's or quaternion's components need no call each.
template<class Codec, class T>
inline void StatePacker::SerializeValue(T& value, float threshold)
{
    if (m_NewState == nullptr || m_Reading) {
        SerializeOther<Codec>(value);
        return;
    }
    T previous;
    TakePrevious(&previous, sizeof(T));
    if constexpr (Codec::kFitsOneField) {
        // Without branches: changes come and go with the data.
        const bool same = Codec::Same(value, previous, threshold);
        const uint64_t field = Codec::ChangedField(value);
        // An unchanged value costs one 0 bit; a changed one costs the full field, for example 9
        // bits for uint8.
        m_Stream.WriteBitsMsbFirst(same ? 0 : field, same ? 1 : Codec::kChangedBits);
        // An unchanged value keeps the previous value in the new state, so a drift within the
        // threshold adds up.
        AppendState(same ? &previous : &value, sizeof(T));
        m_Changed = m_Changed || !same;
        return;
    }
    if (Codec::Same(value, previous, threshold)) {
        m_Stream.WriteBit(false);
        AppendState(&previous, sizeof(T));
        return;
    }
    // A view ID that fails to pack clears m_Ok, but it is still recorded in the new state.
    m_Ok = Codec::WriteChanged(m_Stream, value) && m_Ok;
    AppendState(&value, sizeof(T));
    m_Changed = true;
}

// A bool is always exactly one bit with no change bit, even with delta; the state keeps it as one
// byte.
void StatePacker::Serialize(bool& value)
{
    uint8_t previous = 0;
    if (m_NewState != nullptr)
        TakePrevious(&previous, 1);
    if (m_Reading) {
        bool read = false;
        if (m_Ok && m_Stream.ReadBit(read))
            value = read;
        else
            m_Ok = false;
    } else {
        m_Stream.WriteBit(value);
        // Without delta, a bool always counts as changed; with delta, it counts only when it
        // differs from the previous byte.
        m_Changed = m_Changed || m_NewState == nullptr || previous != static_cast<uint8_t>(value);
    }
    if (m_NewState != nullptr) {
        const uint8_t byte = value ? 1 : 0;
        AppendState(&byte, 1);
    }
}

void StatePacker::Serialize(uint8_t& value)
{
    SerializeValue<UInt8Codec>(value, 0.0f);
}

void StatePacker::Serialize(int32_t& value)
{
    SerializeValue<Int32Codec>(value, 0.0f);
}

void StatePacker::Serialize(float& value, float threshold)
{
    SerializeValue<FloatCodec>(value, threshold);
}

void StatePacker::Serialize(Vector3f& value, float threshold)
{
    // Each component carries its own change bit, so only the components that moved are sent.
    SerializeValue<FloatCodec>(value.x, threshold);
    SerializeValue<FloatCodec>(value.y, threshold);
    SerializeValue<FloatCodec>(value.z, threshold);
}

// In the record's field order: x, y, z, w.
void StatePacker::Serialize(Quaternionf& value, float threshold)
{
    SerializeValue<FloatCodec>(value.x, threshold);
    SerializeValue<FloatCodec>(value.y, threshold);
    SerializeValue<FloatCodec>(value.z, threshold);
    SerializeValue<FloatCodec>(value.w, threshold);
}

void StatePacker::Serialize(NetworkViewID& value)
{
    SerializeValue<ViewIDCodec>(value, 0.0f);
}

void StatePacker::Serialize(uint8_t* bytes, int32_t length)
{
    // A negative length fails before the stream or the state is touched.
    if (length < 0) {
        m_Ok = false;
        return;
    }
    const uint32_t byteCount = static_cast<uint32_t>(length);
    if (m_NewState != nullptr) {
        // Skip the previous state's copy: its length, then its bytes.
        int32_t previousLength = 0;
        // The previous copy's length prefix is read, then its bytes are skipped; a zero or
        // negative length skips nothing.
        TakePrevious(&previousLength, sizeof(previousLength));
        m_PreviousPosition += previousLength > 0 ? static_cast<size_t>(previousLength) : 0;
    }
    if (m_Reading) {
        m_Ok = m_Ok && m_Stream.ReadBytes(bytes, byteCount);
    } else {
        m_Stream.WriteBytes(bytes, byteCount);
        m_Changed = true;
    }
    if (m_NewState != nullptr) {
        // The length is recorded before the bytes so that the next packer can skip them at 478.
        AppendState(&length, sizeof(length));
        if (byteCount != 0)
            AppendState(bytes, byteCount);
    }
}

} // namespace Velto
