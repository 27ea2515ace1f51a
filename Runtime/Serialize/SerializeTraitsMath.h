/*
 * Gives the math and small value records their serialize traits, so a transfer walks each one
 * field by field under its own type name. Every record here derives from
 * SerializeTraitsForMathRecord, so none reports kMayHoldReferences and reference remapping skips
 * them. The compact records call AddMetaFlag before their first field, so the flag is in force for
 * all their children. ColorRGBA32, Rectf and BitField call SetVersion before their fields. The
 * matrix walks a fixed name table in row order.
 */
#pragma once
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/Serialize/SerializeTraitsBase.h"
#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/Vector4.h"

#include <bit>
#include <cstdint>

// Serialize traits of the math records: a node with the record's type name
// whose children are its fields. Vectors (3 and 4 components), quaternions and
// colours carry kMetaFlagCompactRecord, which their children inherit.
namespace Velto {

// Records without references; Transfer is their field list.
template<class T>
struct SerializeTraitsForMathRecord {
    // Because this is false for every record here, ReferenceRemapTransfer drops the visit at
    // compile time for them. It also drops it for vectors, pairs and maps built only from these
    // records.
    static constexpr bool kMayHoldReferences = false;
};

// x, y, z and w of a compact record.
template<class T, class TransferFunction>
void TransferCompactXYZW(T& data, TransferFunction& transfer)
{
    // The flag is added before the first child, so x, y, z and w are all transferred with it in
    // force. Vector4f and Quaternionf share this helper, so they keep the same child order.
    transfer.AddMetaFlag(kMetaFlagCompactRecord);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}

template<>
struct SerializeTraits<Vector2f> : SerializeTraitsForMathRecord<Vector2f> {
    static const char* GetTypeString(const Vector2f*) { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        // Vector2f adds no compact flag, unlike the three- and four-component records.
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template<>
struct SerializeTraits<Vector3f> : SerializeTraitsForMathRecord<Vector3f> {
    static const char* GetTypeString(const Vector3f*) { return "Vector3f"; }
    template<class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        // The flag and fields are written out here instead of calling TransferCompactXYZW, because
        // that helper also transfers a w field.
        transfer.AddMetaFlag(kMetaFlagCompactRecord);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template<>
struct SerializeTraits<Vector4f> : SerializeTraitsForMathRecord<Vector4f> {
    static const char* GetTypeString(const Vector4f*) { return "Vector4f"; }
    template<class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        TransferCompactXYZW(data, transfer);
    }
};

// w last, as in memory.
template<>
struct SerializeTraits<Quaternionf> : SerializeTraitsForMathRecord<Quaternionf> {
    static const char* GetTypeString(const Quaternionf*) { return "Quaternionf"; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        // Same children and flag as Vector4f, so a quaternion is stored as x, y, z, w.
        TransferCompactXYZW(data, transfer);
    }
};

template<>
struct SerializeTraits<ColorRGBAf> : SerializeTraitsForMathRecord<ColorRGBAf> {
    static const char* GetTypeString(const ColorRGBAf*) { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFlagCompactRecord);
        // Each channel passes kMetaFlagMarked as its own flag, beside the compact flag added
        // above.
        transfer.Transfer(data.r, "r", kMetaFlagMarked);
        transfer.Transfer(data.g, "g", kMetaFlagMarked);
        transfer.Transfer(data.b, "b", kMetaFlagMarked);
        transfer.Transfer(data.a, "a", kMetaFlagMarked);
    }
};

// The four bytes as one UInt32 "rgba" (r in the lowest byte), version 2. On
// the little-endian targets the colour's memory is that UInt32, so the field
// is transferred in place (the transfers only copy its bytes).
template<>
struct SerializeTraits<ColorRGBA32> : SerializeTraitsForMathRecord<ColorRGBA32> {
    // The in-place reinterpretation below needs the colour to be exactly four bytes in
    // little-endian order. On any other target this stops the build rather than storing a
    // different byte order.
    static_assert(sizeof(ColorRGBA32) == sizeof(uint32_t) && std::endian::native == std::endian::little);
    static const char* GetTypeString(const ColorRGBA32*) { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.AddMetaFlag(kMetaFlagCompactRecord);
        // One UInt32 child holds all four channels. For example r=0x11, g=0x22, b=0x33, a=0x44 is
        // transferred as 0x44332211.
        transfer.TransferUInt32(*reinterpret_cast<uint32_t*>(&data), "rgba", kMetaFlagMarked);
    }
};

template<>
struct SerializeTraits<Rectf> : SerializeTraitsForMathRecord<Rectf> {
    static const char* GetTypeString(const Rectf*) { return "Rectf"; }
    template<class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template<>
struct SerializeTraits<BitField> : SerializeTraitsForMathRecord<BitField> {
    static const char* GetTypeString(const BitField*) { return "BitField"; }
    template<class TransferFunction>
    static void Transfer(BitField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // Only the raw bits are stored, as one marked UInt32 named m_Bits.
        transfer.TransferUInt32(data.m_Bits, "m_Bits", kMetaFlagMarked);
    }
};

// Children "e00" ... "e33", where eRC is row R, column C, in row order; the
// matrix itself is column-major.
template<>
struct SerializeTraits<Matrix4x4f> : SerializeTraitsForMathRecord<Matrix4x4f> {
    static const char* GetTypeString(const Matrix4x4f*) { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        // Indexed by row * 4 + column. For example, row 2, column 1 gives index 9, which is "e21".
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // Rows are the outer loop, so children come out e00, e01, … e33 in row order. Each element
        // is reached through Get(row, column) whatever the memory layout.
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
        }
    }
};

template<>
struct SerializeTraits<AABB> : SerializeTraitsForMathRecord<AABB> {
    static const char* GetTypeString(const AABB*) { return "AABB"; }
    template<class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        // Two child records, centre first. The AABB itself sets no version or flag.
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

} // namespace Velto
