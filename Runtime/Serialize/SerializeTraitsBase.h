#pragma once
#include <cstdint>
#include <type_traits>

namespace Velto {

// How one type is transferred by every transfer kind (TypeTreeBuilder,
// StreamWriteTransfer, StreamReadTransfer, ReferenceRemapTransfer).
//
// The primary template serves records with a field list of their own:
//
//     struct Keyframe {
//         static const char* GetTypeString() { return "Keyframe"; }
//         template<class TransferFunction> void Transfer(TransferFunction& transfer)
//         {
//             transfer.Transfer(time, "time");
//             transfer.Transfer(value, "value");
//         }
//         float time, value;
//     };
//
// Scalars, strings, containers, references and math records have
// specialisations below and in SerializeTraits.h / PPtr.h.
template<class T, class Enable = void>
struct SerializeTraits {
    static const char* GetTypeString(const T*) { return T::GetTypeString(); }
    // False lets the reference remapping skip the value without visiting it.
    static constexpr bool kMayHoldReferences = true;
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Fixed-size scalars: one leaf node of sizeof(T) bytes, their bytes in a stream.
template<class T>
struct SerializeTraitsForBasicType {
    static constexpr bool kMayHoldReferences = false;
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define VELTO_BASIC_SERIALIZE_TRAITS(Type, TypeName)                              \
    template<>                                                                    \
    struct SerializeTraits<Type> : SerializeTraitsForBasicType<Type> {            \
        static const char* GetTypeString(const Type*) { return TypeName; }        \
    }

// int32_t and uint32_t default to "int" and "unsigned int"; a field list asks
// for "SInt32" or "UInt32" with transfer.TransferSInt32 / TransferUInt32.
VELTO_BASIC_SERIALIZE_TRAITS(float, "float");
VELTO_BASIC_SERIALIZE_TRAITS(double, "double");
VELTO_BASIC_SERIALIZE_TRAITS(int32_t, "int");
VELTO_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int");
VELTO_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16");
VELTO_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16");
VELTO_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8");
VELTO_BASIC_SERIALIZE_TRAITS(char, "char");
VELTO_BASIC_SERIALIZE_TRAITS(bool, "bool");

#undef VELTO_BASIC_SERIALIZE_TRAITS

// Enumerations are serialized as "int".
template<class T>
struct SerializeTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static_assert(sizeof(T) == sizeof(int32_t), "serialized enumerations are 32-bit");
    static const char* GetTypeString(const T*) { return "int"; }
    static constexpr bool kMayHoldReferences = false;
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(reinterpret_cast<int32_t&>(data));
    }
};

// True for the scalar types above.
template<class T>
inline constexpr bool kIsBasicSerializeType = false;
template<> inline constexpr bool kIsBasicSerializeType<float> = true;
template<> inline constexpr bool kIsBasicSerializeType<double> = true;
template<> inline constexpr bool kIsBasicSerializeType<int32_t> = true;
template<> inline constexpr bool kIsBasicSerializeType<uint32_t> = true;
template<> inline constexpr bool kIsBasicSerializeType<int16_t> = true;
template<> inline constexpr bool kIsBasicSerializeType<uint16_t> = true;
template<> inline constexpr bool kIsBasicSerializeType<uint8_t> = true;
template<> inline constexpr bool kIsBasicSerializeType<char> = true;
template<> inline constexpr bool kIsBasicSerializeType<bool> = true;

} // namespace Velto
