#pragma once
#include "Runtime/Serialize/SerializeTraitsBase.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

#include <cstdint>

namespace Velto {

// What the four transfer kinds share: the options word and the per-type
// routines that only pick another type name. Derived is the transfer kind
// (TypeTreeBuilder, StreamWriteTransfer, StreamReadTransfer, ReferenceRemapTransfer).
//
// A class's field list is written once as a member template and runs under
// every kind; it can ask the kind what it is doing through the constants
// kIsReading, kIsWriting, kIsBuildingTypeTree and kIsRemapping.
template<class Derived>
class TransferBase {
public:
    // The streamed kinds move every value through its serialize traits; the
    // type tree builder and the reference remapping replace these.
    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }
    template<class T>
    void TransferWithTypeName(T& data, const char* name, const char* typeName,
                              TransferMetaFlags flags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }
    // Type tree details; only the builder records them.
    void SetVersion(int32_t version) {}
    void AddMetaFlag(TransferMetaFlags flags) {}

    uint32_t GetOptions() const { return m_Options; }
    // Object references are (file ID, path ID) pairs of a serialized file.
    bool IsSerializingForFile() const { return (m_Options & kSerializeForFile) != 0; }

    // 32-bit integers whose type name is "SInt32" or "UInt32" instead of the
    // default "int" and "unsigned int".
    void TransferSInt32(int32_t& value, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        Self().TransferWithTypeName(value, name, "SInt32", flags);
    }
    void TransferUInt32(uint32_t& value, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        Self().TransferWithTypeName(value, name, "UInt32", flags);
    }

protected:
    explicit TransferBase(uint32_t options) : m_Options(options) {}

    Derived& Self() { return static_cast<Derived&>(*this); }

    uint32_t m_Options;
};

} // namespace Velto
