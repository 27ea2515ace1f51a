#pragma once
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

// Bit-packed number streams of compressed assets: item i occupies stream bits
// i * b to (i + 1) * b - 1 for a bit size b, stream bit k being bit (k mod 8)
// of byte (k div 8), every value least significant bit first. All three forms
// are serialized as "PackedBitVector". Packing runs when an asset is written,
// unpacking when it is read; unpacking checks the counts against the data and
// answers false (writing nothing) for a stream that is too short.
namespace Velto {

// Floats quantised against one start and range. Values that include an
// infinity (the stepped slopes of animation curves) keep them: the finite
// values are quantised into every code but the top two, which stand for -inf
// and +inf, and the range is stored negated (its sign bit marks the form; a
// zero range is -0). Vectors without infinities are stored exactly as before.
struct PackedFloatVector {
    static constexpr int kMinInfinityBits = 2;

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;   // largest minus smallest (finite) value; negated with infinities
    float m_Start = 0.0f;   // smallest (finite) value
    uint8_t m_BitSize = 0;  // 0 to 32; at least kMinInfinityBits with infinities
    std::vector<uint8_t> m_Data;

    // With grow set the bit size gains ceil(log2(range)) bits (not when the
    // range is 0, where every item decodes to the start).
    void PackFloats(std::span<const float> values, int bitSize, bool grow);
    // count items from item first; count -1 means all of them.
    bool UnpackFloats(float* out, int first, int count) const;
    // (A negative range below kMinInfinityBits is a plain vector without a
    // quantised value, as an empty one is: every item is the start.)
    bool HasInfinities() const { return std::signbit(m_Range) && m_BitSize >= kMinInfinityBits; }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

private:
    void PackFloatsWithInfinities(std::span<const float> values, int bitSize, bool grow);
    bool UnpackFloatsWithInfinities(float* out, int first, int count) const;
};

// Unsigned integers in as many bits as the largest one needs.
struct PackedIntVector {
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    void PackInts(std::span<const uint32_t> values);
    void PackInts(std::span<const uint16_t> values);
    // m_NumItems values into out; the 16-bit form fails (writing nothing)
    // when a value does not fit.
    bool UnpackInts(uint32_t* out) const;
    bool UnpackInts(uint16_t* out) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unit quaternions (x, y, z, w) in 32 bits each: the index and sign of the
// largest component, the other three quantised to 9, 10 and 10 bits.
struct PackedQuatVector {
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    // count quaternions of four floats each.
    void PackQuats(const float* quaternions, int count);
    // Four floats per item into out.
    bool UnpackQuats(float* out) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

} // namespace Velto
